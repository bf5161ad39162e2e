// The script contract: the numbers that compiled script files, the script
// machine, the toolkit and the script compiler share.
//
// - Value types: the type byte of a literal in code and the type of every
//   value on a thread's stack.
// - Object types: the type code of an object in a script file.
// - Attribute numbers: how the get-attribute and set-attribute instructions
//   name an attribute of an object. Reads and writes are numbered apart per
//   type; where a type's read-only attributes sit between others, its reads
//   and writes have an enum each. 255 is the order of every type.
// - Routine kinds: how code reaches a routine. The game registers app
//   routines in one of four tables and code calls them by name; built-ins
//   are the machine's own, called by number, and their table gives each
//   number its name and parameters for the compiler.
//
// Every number here is stored in files, so none may change. The attribute
// table names each attribute once, as scripts and the toolkit spell it,
// with its two numbers and the type the machine reads and writes it as.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum parameterType : int32_t {
  kParamInteger = 0,
  kParamBoolean = 1,
  kParamText = 2,
};

// clang-format off
enum scriptObjectType : int32_t {
  kObjButton = 0, kObjColor, kObjDisplay, kObjImage, kObjLabel, kObjList, kObjPointer,
  kObjSlider, kObjMat, kObjRender, kObjAtex, kObjAppObj, kObjCamera,
};
constexpr int32_t kScriptObjectTypeCount = 13;

// The order of an object of any type, read and written alike.
constexpr uint8_t kAttributeOrder = 255;

enum buttonAttributeGet : uint8_t {
  kButtonGetLeft = 0, kButtonGetTop, kButtonGetFrame, kButtonGetVisible, kButtonGetEnabled, kButtonGetHeight,
  kButtonGetHomeLeft, kButtonGetHomeTop, kButtonGetText, kButtonGetColor, kButtonGetWrapWidth,
};
enum buttonAttributeSet : uint8_t {
  kButtonSetLeft = 0, kButtonSetTop, kButtonSetFrame, kButtonSetVisible, kButtonSetEnabled, kButtonSetText,
  kButtonSetColor, kButtonSetWrapWidth,
};

enum colorAttribute : uint8_t {
  kColorLeft = 0, kColorTop, kColorColor, kColorAlpha, kColorVisible, kColorEnabled, kColorWidth, kColorHeight,
};

enum displayAttribute : uint8_t { kDisplayWidth = 0, kDisplayHeight, kDisplayViewMode };

enum imageAttribute : uint8_t {
  kImageLeft = 0, kImageTop, kImageRotation, kImageFrame, kImageVisible, kImageAlpha,
};

// kLabelLineCount is read only.
enum labelAttribute : uint8_t {
  kLabelLeft = 0, kLabelTop, kLabelColor, kLabelText, kLabelVisible, kLabelWrapWidth, kLabelWrapLineOffset,
  kLabelAlpha, kLabelWrapHeight, kLabelFirstLine, kLabelLineCount,
};

enum listAttributeGet : uint8_t {
  kListGetLeft = 0, kListGetTop, kListGetColor, kListGetFrame, kListGetCellCount, kListGetItemText,
  kListGetSelectedIndex, kListGetFirstItem, kListGetVisible, kListGetEnabled, kListGetFrameSelected,
  kListGetFrameMouseOver, kListGetCellHeight, kListGetCellWidth, kListGetColorSelected, kListGetKind,
  kListGetSelectedRegion, kListGetTextOffsetX, kListGetTextOffsetY, kListGetTextWidth, kListGetItemIcon,
  kListGetItemValue, kListGetTextMode,
};
enum listAttributeSet : uint8_t {
  kListSetLeft = 0, kListSetTop, kListSetColor, kListSetFrame, kListSetCellCount, kListSetItemText,
  kListSetSelectedIndex, kListSetFirstItem, kListSetVisible, kListSetEnabled, kListSetColorSelected, kListSetKind,
  kListSetTextOffsetX, kListSetTextOffsetY, kListSetTextWidth, kListSetItemIcon, kListSetItemValue,
  kListSetTextMode,
};

// kPointerX and kPointerY are read only.
enum pointerAttribute : uint8_t { kPointerVisible = 0, kPointerFrame, kPointerX, kPointerY };

// kSliderHeight is read only.
enum sliderAttribute : uint8_t {
  kSliderLeft = 0, kSliderTop, kSliderFrameRange, kSliderFrameSlider, kSliderMinValue, kSliderMaxValue,
  kSliderValue, kSliderVisible, kSliderEnabled, kSliderHeight,
};

enum matAttribute : uint8_t { kMatLeft = 0, kMatTop, kMatEnabled, kMatFileName };

enum atexAttribute : uint8_t {
  kAtexLeft = 0, kAtexTop, kAtexAlpha, kAtexVisible, kAtexUVelocity, kAtexVVelocity,
};

enum appObjAttribute : uint8_t { kAppObjEnabled = 0, kAppObjVisible };

enum cameraAttribute : uint8_t {
  kCameraEnabled = 0, kCameraViewLeft, kCameraViewTop, kCameraViewWidth, kCameraViewHeight, kCameraX, kCameraY,
};
// clang-format on

// The type an attribute is read and written as; kAttributeAny keeps the
// value's own type (a List's item values).
enum attributeValue : uint8_t { kAttributeInteger, kAttributeBoolean, kAttributeText, kAttributeAny };

struct scriptAttributeInfo {
  const char* name;  // as scripts and the toolkit spell it
  int16_t get;       // the read number; -1 when it cannot be read
  int16_t set;       // the write number; -1 when it is read only
  attributeValue value;
};

enum scriptRoutineKind : int32_t {
  kRoutineFunction = 0,     // called by name from code
  kRoutineObjectRender,     // draws an app object
  kRoutineRenderProcedure,  // draws into a display
  kRoutineObjectHitTest,    // says whether a point is on an app object
  kRoutineBuiltin,          // the machine's own, called by number
};

// The machine's built-in routines by the number code calls them with.
// clang-format off
enum scriptBuiltin : int32_t {
  kBuiltinRandom = 0, kBuiltinStateTime, kBuiltinMusicVolume, kBuiltinSetMusicVolume, kBuiltinIsFullscreen,
  kBuiltinMonitorModeText, kBuiltinDisplayModeIndex, kBuiltinSoundVolume, kBuiltinSetSoundVolume, kBuiltinActionBind,
  kBuiltinActionClearBindings, kBuiltinActionBinding, kBuiltinControlSetAction, kBuiltinActionName, kBuiltinAxisCode,
  kBuiltinActionForCode, kBuiltinCodeName, kBuiltinControlSetFind, kBuiltinActionCount, kBuiltinRawEventsDrop,
  kBuiltinRawKeyReleased, kBuiltinProgramVolume, kBuiltinSetProgramVolume, kBuiltinLength, kBuiltinPostEvent,
  kBuiltinMid, kBuiltinTextWidth, kBuiltinStateGetBool, kBuiltinStateGetInt, kBuiltinStateGetText,
  kBuiltinStateSetBool, kBuiltinStateSetInt, kBuiltinStateSetText, kBuiltinChar, kBuiltinMouseButtonsSwapped,
  kBuiltinVoiceVolume, kBuiltinSetVoiceVolume, kBuiltinJoystickCount, kBuiltinContains, kBuiltinObjectAt,
};
// clang-format on
constexpr int32_t kScriptBuiltinCount = kBuiltinObjectAt + 1;

struct scriptBuiltinInfo {
  scriptBuiltin number;
  const char* name;    // as scripts spell it
  const char* params;  // as the game's routine list writes them; results last ("int n, int value out")
};

// The attributes of a type in read-number order, then the write-only ones
// (none today); empty for a type code outside the table and for Render,
// which has none. The order of every type is not listed.
std::span<const scriptAttributeInfo> ScriptAttributes(int32_t type);
// The name of a read (write false) or write number of a type ("order" for
// 255); null for a number the type lacks.
const char* ScriptAttributeName(int32_t type, uint8_t number, bool write);
// The read or write number of an attribute by name.
std::optional<uint8_t> ScriptAttributeNumber(int32_t type, const std::string& name, bool write);
// Whether a read or write number of a type carries an index operand (a
// List's item texts, icons and values).
bool ScriptAttributeIndexed(int32_t type, uint8_t number, bool write);
// The built-ins in number order, kScriptBuiltinCount of them.
std::span<const scriptBuiltinInfo> ScriptBuiltins();
