/*
 * Answers what a numbered or named attribute or built-in is, from tables fixed at compile time.
 * Each object type has a list of rows, and kTypes collects the lists by type code. The lookups by
 * name and by number reach their rows through ScriptAttributes, whose range check covers them, and
 * then scan the rows in turn. The order attribute belongs to no list and is answered before a list
 * is consulted. Built-ins have one table whose position is the number. Nothing here changes at run
 * time, so the functions can be called in any order.
 */
#include "script/rynScriptContract.h"

#include <iterator>

namespace {

constexpr attributeValue I = kAttributeInteger, B = kAttributeBoolean, T = kAttributeText, A = kAttributeAny;

// A row whose read and write numbers are the same.
constexpr scriptAttributeInfo Both(const char* name, uint8_t number, attributeValue value) {
  // The numbers widen from 8 to 16 signed bits here. That leaves -1 free to mean "none" without
  // clashing with a real number from 0 to 255.
  return {name, number, number, value};
}
constexpr scriptAttributeInfo ReadOnly(const char* name, uint8_t number, attributeValue value) {
  // With -1 in the write place, a search for a write number never matches this row, because the
  // uint8_t it is compared with cannot be negative.
  return {name, number, -1, value};
}

// Three read-only rows push the two numberings apart: text is read as 8 but written as 5, while
// reading 5 gives height. A lookup with the wrong write flag therefore finds a different attribute
// instead of failing.
constexpr scriptAttributeInfo kButton[] = {
    {"left", kButtonGetLeft, kButtonSetLeft, I},
    {"top", kButtonGetTop, kButtonSetTop, I},
    {"frame", kButtonGetFrame, kButtonSetFrame, I},
    {"visible", kButtonGetVisible, kButtonSetVisible, B},
    {"enabled", kButtonGetEnabled, kButtonSetEnabled, B},
    ReadOnly("height", kButtonGetHeight, I),
    ReadOnly("homeLeft", kButtonGetHomeLeft, I),
    ReadOnly("homeTop", kButtonGetHomeTop, I),
    {"text", kButtonGetText, kButtonSetText, T},
    {"color", kButtonGetColor, kButtonSetColor, I},
    {"wrapWidth", kButtonGetWrapWidth, kButtonSetWrapWidth, I},
};

constexpr scriptAttributeInfo kColor[] = {
    Both("left", kColorLeft, I),   Both("top", kColorTop, I),         Both("color", kColorColor, I),
    Both("alpha", kColorAlpha, I), Both("visible", kColorVisible, B), Both("enabled", kColorEnabled, B),
    Both("width", kColorWidth, I), Both("height", kColorHeight, I),
};

// Code sees viewMode as a text, although a script file stores the same attribute as a 32-bit
// number.
constexpr scriptAttributeInfo kDisplay[] = {
    Both("width", kDisplayWidth, I),
    Both("height", kDisplayHeight, I),
    Both("viewMode", kDisplayViewMode, T),
};

constexpr scriptAttributeInfo kImage[] = {
    Both("left", kImageLeft, I),   Both("top", kImageTop, I),         Both("rotation", kImageRotation, I),
    Both("frame", kImageFrame, I), Both("visible", kImageVisible, B), Both("alpha", kImageAlpha, I),
};

// The read-only lineCount has the last number, so the rows before it can share one number for
// reading and writing.
constexpr scriptAttributeInfo kLabel[] = {
    Both("left", kLabelLeft, I),
    Both("top", kLabelTop, I),
    Both("color", kLabelColor, I),
    Both("text", kLabelText, T),
    Both("visible", kLabelVisible, B),
    Both("wrapWidth", kLabelWrapWidth, I),
    Both("wrapLineOffset", kLabelWrapLineOffset, I),
    Both("alpha", kLabelAlpha, I),
    Both("wrapHeight", kLabelWrapHeight, I),
    Both("firstLine", kLabelFirstLine, I),
    ReadOnly("lineCount", kLabelLineCount, I),
};

// The numberings agree up to enabled (9). Four read-only rows then take read numbers 10 to 13, so
// colorSelected is read as 14 and written as 10. After selectedRegion, which is read only too, the
// gap is five: textMode is read as 22 and written as 17.
constexpr scriptAttributeInfo kList[] = {
    {"left", kListGetLeft, kListSetLeft, I},
    {"top", kListGetTop, kListSetTop, I},
    {"color", kListGetColor, kListSetColor, I},
    {"frame", kListGetFrame, kListSetFrame, I},
    {"cellCount", kListGetCellCount, kListSetCellCount, I},
    {"itemText", kListGetItemText, kListSetItemText, T},
    {"selectedIndex", kListGetSelectedIndex, kListSetSelectedIndex, I},
    {"firstItem", kListGetFirstItem, kListSetFirstItem, I},
    {"visible", kListGetVisible, kListSetVisible, B},
    {"enabled", kListGetEnabled, kListSetEnabled, B},
    ReadOnly("frameSelected", kListGetFrameSelected, I),
    ReadOnly("frameMouseOver", kListGetFrameMouseOver, I),
    ReadOnly("cellHeight", kListGetCellHeight, I),
    ReadOnly("cellWidth", kListGetCellWidth, I),
    {"colorSelected", kListGetColorSelected, kListSetColorSelected, I},
    {"kind", kListGetKind, kListSetKind, T},
    ReadOnly("selectedRegion", kListGetSelectedRegion, T),
    {"textOffsetX", kListGetTextOffsetX, kListSetTextOffsetX, I},
    {"textOffsetY", kListGetTextOffsetY, kListSetTextOffsetY, I},
    {"textWidth", kListGetTextWidth, kListSetTextWidth, I},
    {"itemIcon", kListGetItemIcon, kListSetItemIcon, I},
    {"itemValue", kListGetItemValue, kListSetItemValue, A},
    {"textMode", kListGetTextMode, kListSetTextMode, I},
};

constexpr scriptAttributeInfo kPointer[] = {
    Both("visible", kPointerVisible, B),
    Both("frame", kPointerFrame, I),
    ReadOnly("x", kPointerX, I),
    ReadOnly("y", kPointerY, I),
};

constexpr scriptAttributeInfo kSlider[] = {
    Both("left", kSliderLeft, I),
    Both("top", kSliderTop, I),
    Both("frameRange", kSliderFrameRange, I),
    Both("frameSlider", kSliderFrameSlider, I),
    Both("minValue", kSliderMinValue, I),
    Both("maxValue", kSliderMaxValue, I),
    Both("value", kSliderValue, I),
    Both("visible", kSliderVisible, B),
    Both("enabled", kSliderEnabled, B),
    ReadOnly("height", kSliderHeight, I),
};

constexpr scriptAttributeInfo kMat[] = {
    Both("left", kMatLeft, I),
    Both("top", kMatTop, I),
    Both("enabled", kMatEnabled, B),
    Both("fileName", kMatFileName, T),
};

constexpr scriptAttributeInfo kAtex[] = {
    Both("left", kAtexLeft, I),           Both("top", kAtexTop, I),
    Both("alpha", kAtexAlpha, I),         Both("visible", kAtexVisible, B),
    Both("uvelocity", kAtexUVelocity, I), Both("vvelocity", kAtexVVelocity, I),
};

constexpr scriptAttributeInfo kAppObj[] = {
    Both("enabled", kAppObjEnabled, B),
    Both("visible", kAppObjVisible, B),
};

constexpr scriptAttributeInfo kCamera[] = {
    Both("enabled", kCameraEnabled, B),
    Both("viewLeft", kCameraViewLeft, I),
    Both("viewTop", kCameraViewTop, I),
    Both("viewWidth", kCameraViewWidth, I),
    Both("viewHeight", kCameraViewHeight, I),
    Both("cameraX", kCameraX, I),
    Both("cameraY", kCameraY, I),
};

// The position is the type code, so the entries must follow scriptObjectType. The empty entry at 9
// is Render and keeps Atex at 10. An entry left off the end would still compile and give that type
// an empty list.
constexpr std::span<const scriptAttributeInfo> kTypes[kScriptObjectTypeCount] = {
    kButton, kColor, kDisplay, kImage, kLabel, kList, kPointer, kSlider, kMat, {}, kAtex, kAppObj, kCamera,
};

// Scans the rows of one type for a read or write number. An unknown type yields an empty list and
// so ends in null, like a number the type lacks. The result points into the constant tables and
// stays valid for the whole run.
const scriptAttributeInfo* Find(int32_t type, uint8_t number, bool write) {
  for (const scriptAttributeInfo& a : ScriptAttributes(type))
    if ((write ? a.set : a.get) == number) return &a;
  return nullptr;
}

// In number order: a row's place is its number.
constexpr scriptBuiltinInfo kBuiltins[] = {
    {kBuiltinRandom, "Random", "int n, int value out"},
    {kBuiltinStateTime, "StateTime", "int time out"},
    {kBuiltinMusicVolume, "MusicVolume", "int percent out"},
    {kBuiltinSetMusicVolume, "SetMusicVolume", "int percent"},
    {kBuiltinIsFullscreen, "IsFullscreen", "bool on out"},
    {kBuiltinMonitorModeText, "MonitorModeText", "int monitor, int mode, text text out"},
    {kBuiltinDisplayModeIndex, "DisplayModeIndex", "int display, int mode out"},
    {kBuiltinSoundVolume, "SoundVolume", "int percent out"},
    {kBuiltinSetSoundVolume, "SetSoundVolume", "int percent"},
    {kBuiltinActionBind, "ActionBind", "int action, int code, int scale"},
    {kBuiltinActionClearBindings, "ActionClearBindings", "int action"},
    {kBuiltinActionBinding, "ActionBinding", "int action, int index, int code out"},
    {kBuiltinControlSetAction, "ControlSetAction", "int set, int index, int action out"},
    {kBuiltinActionName, "ActionName", "int action, text name out"},
    {kBuiltinAxisCode, "AxisCode", "int axis, int code out"},
    {kBuiltinActionForCode, "ActionForCode", "int set, int code, int action out"},
    {kBuiltinCodeName, "CodeName", "int code, text name out"},
    {kBuiltinControlSetFind, "ControlSetFind", "text name, int set out"},
    {kBuiltinActionCount, "ActionCount", "int set, int count out"},
    {kBuiltinRawEventsDrop, "RawEventsDrop", ""},
    {kBuiltinRawKeyReleased, "RawKeyReleased", "int code out"},
    {kBuiltinProgramVolume, "ProgramVolume", "int percent out"},
    {kBuiltinSetProgramVolume, "SetProgramVolume", "int percent"},
    {kBuiltinLength, "Length", "text text, int length out"},
    {kBuiltinPostEvent, "PostEvent", "text script, int code, text name"},
    {kBuiltinMid, "Mid", "text text, int start, int count, text part out"},
    {kBuiltinTextWidth, "TextWidth", "int display, text font, text text, int width out"},
    {kBuiltinStateGetBool, "StateGetBool", "int state, text name, bool value out"},
    {kBuiltinStateGetInt, "StateGetInt", "int state, text name, int value out"},
    {kBuiltinStateGetText, "StateGetText", "int state, text name, text value out"},
    {kBuiltinStateSetBool, "StateSetBool", "int state, text name, bool value"},
    {kBuiltinStateSetInt, "StateSetInt", "int state, text name, int value"},
    {kBuiltinStateSetText, "StateSetText", "int state, text name, text value"},
    {kBuiltinChar, "Char", "int code, text text out"},
    {kBuiltinMouseButtonsSwapped, "MouseButtonsSwapped", "bool swapped out"},
    {kBuiltinVoiceVolume, "VoiceVolume", "int percent out"},
    {kBuiltinSetVoiceVolume, "SetVoiceVolume", "int percent"},
    {kBuiltinJoystickCount, "JoystickCount", "int count out"},
    {kBuiltinContains, "Contains", "text part, text whole, bool found out"},
    {kBuiltinObjectAt, "ObjectAt", "int x, int y, text name out"},
};

// Runs at compile time for the assertion below. The loop finds a row that is out of place, such as
// number 3 standing at index 2.
constexpr bool InNumberOrder() {
  for (size_t i = 0; i < std::size(kBuiltins); ++i)
    if (kBuiltins[i].number != int32_t(i)) return false;
  // The loop alone would accept a table cut short at its end: 39 rows in order pass it, but not
  // this comparison with 40. The count comes from kBuiltinObjectAt, so a built-in added after that
  // one has to move kScriptBuiltinCount as well.
  return std::size(kBuiltins) == size_t(kScriptBuiltinCount);
}
static_assert(InNumberOrder(), "the built-ins' table is in number order, one row a number");

}  // namespace

// Type codes can come straight from a script file, where unknown ones are kept, so both ends of
// the range are tested before indexing. The empty result lets callers loop without a check of
// their own.
std::span<const scriptAttributeInfo> ScriptAttributes(int32_t type) {
  if (type < 0 || type >= kScriptObjectTypeCount) return {};
  return kTypes[type];
}

const char* ScriptAttributeName(int32_t type, uint8_t number, bool write) {
  // Tested before the type is looked at, so 255 gives "order" even for a type code outside the
  // table. No row uses 255 as a number.
  if (number == kAttributeOrder) return "order";
  const scriptAttributeInfo* a = Find(type, number, write);
  return a ? a->name : nullptr;
}

// The inverse of ScriptAttributeName. Names are compared exactly, including case, and the flag
// decides which of the two numbers is returned.
std::optional<uint8_t> ScriptAttributeNumber(int32_t type, const std::string& name, bool write) {
  if (name == "order") return kAttributeOrder;
  for (const scriptAttributeInfo& a : ScriptAttributes(type)) {
    const int16_t number = write ? a.set : a.get;
    // The sign test has to come before the cast: the -1 of a read-only row would turn into 255,
    // which is the order attribute. Asking to write a Button's "height" thus gives nothing instead
    // of the order's number.
    if (number >= 0 && name == a.name) return uint8_t(number);
  }
  return std::nullopt;
}

// Asked for every attribute instruction the machine runs, so it compares
// numbers instead of searching the table.
bool ScriptAttributeIndexed(int32_t type, uint8_t number, bool write) {
  // The direction matters as much as the number: 15 is itemIcon when written but kind when read.
  // An attribute of another type, or a further indexed one of List, would need its own case here
  // as well as its table row.
  if (type != kObjList) return false;
  if (write) return number == kListSetItemText || number == kListSetItemIcon || number == kListSetItemValue;
  return number == kListGetItemText || number == kListGetItemIcon || number == kListGetItemValue;
}

std::span<const scriptBuiltinInfo> ScriptBuiltins() { return kBuiltins; }
