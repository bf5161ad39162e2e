// Script objects: attribute reads and writes from code, and the hit tests.
#include "ScriptFixtures.h"
#include "script/rynScriptObjects.h"

namespace {

using namespace fixture;

// A test builds objects with Make, SetField and SetFrames, opens them with Load and then calls Run
// as often as it likes on the same script. Changes that one Run makes to the objects are still
// there in the next.
class ScriptObjectsTest : public engineTest {
 protected:
  scriptFileObject Make(int32_t type, const std::string& name) {
    scriptFileObject o = ScriptFileObjectNew(type, 11);
    o.name = name;
    return o;
  }
  // The key must be a field of the object's type, because the index found for it is used
  // unchecked.
  void SetField(scriptFileObject& o, const char* key, int32_t v) {
    o.values[size_t(ScriptFileFieldIndex(o.type, key))].number = v;
  }
  // Adds frames without images. That is enough for checks of frame numbers, but such frames give
  // no size.
  void SetFrames(scriptFileObject& o, const char* key, size_t count) {
    o.values[size_t(ScriptFileFieldIndex(o.type, key))].frames.frames.resize(count);
  }
  // Opens the objects with an empty start code; code runs later through Run.
  std::shared_ptr<script> Load(const std::vector<scriptFileObject>& objects) {
    code c;
    c.Ret();
    // The listener gets a return of its own behind the start code, so neither does anything when
    // called.
    int32_t listener = c.Here();
    c.Ret();
    id = OpenCode(c, listener, objects);
    return ScriptFind(id);
  }
  // Runs code as the script's listener would and answers the probes.
  std::vector<std::string> Run(const code& c) {
    auto s = ScriptFind(id);
    // The new code replaces the old and runs from offset 0 on the first thread. Values reach
    // probes through CallApp(0), which reports the stack from the bottom up as one string. If an
    // instruction stops the thread, that call is not reached and the answer is empty, which is how
    // the tests see a refused attribute.
    s->code = c.Bytes();
    probes.clear();
    // Values left by a run that was stopped would otherwise show up in the next probe and shift
    // the stack slots.
    s->threads.front()->stack.clear();
    ScriptRunStart(*s, *s->threads.front(), 0);
    return probes;
  }
  scriptId id = 0;
};

// Frame numbers run from 1 to the count. One outside that range becomes 1 and not the nearest
// valid number: with three frames, 4 is stored as 1.
TEST_F(ScriptObjectsTest, FrameWritesClampAndLog) {
  scriptFileObject button = Make(0, "B"), image = Make(3, "I"), pointer = Make(6, "P"), list = Make(5, "L"),
                   slider = Make(7, "S");
  SetFrames(button, "frames", 3);
  SetFrames(image, "frames", 2);
  SetFrames(pointer, "frames", 1);
  SetFrames(list, "cells", 2);
  SetFrames(slider, "range", 2);
  SetFrames(slider, "knob", 2);
  ASSERT_TRUE(Load({button, image, pointer, list, slider}));
  struct write {
    // Reads and writes are numbered apart, so both are given even where they agree, as they do
    // here.
    uint16_t object;
    uint8_t set, get;
    int32_t value, stored;
    const char* message;  // logged when clamped
  };
  const write writes[] = {
      {0, 2, 2, 3, 3, nullptr},
      {0, 2, 2, 4, 1,
       "ScriptCodeObjectButtonAttributeSet - Script attempted to set invalid frame number.  Clamping to first frame."},
      {0, 2, 2, 0, 1, "ScriptCodeObjectButtonAttributeSet"},
      {1, 3, 3, 7, 1,
       "ScriptCodeObjectImageAttributeSet - Script attempted to set invalid frame number.  Clamping to first frame."},
      {2, 1, 1, -1, 1,
       "ScriptCodeObjectPointerAttributeSet - Script attempted to set invalid frame number.  Clamping to first frame."},
      {3, 3, 3, 2, 2, nullptr},
      {3, 3, 3, 3, 1,
       "ScriptCodeObjectListAttributeSet - Script attempted to set invalid frame number.  Clamping to first frame."},
      {4, 2, 2, 5, 1,
       "ScriptCodeObjectSliderAttributeSet - Script attempted to set invalid frame range number.  Clamping to first "
       "frame."},
      {4, 3, 3, 9, 1,
       "ScriptCodeObjectSliderAttributeSet - Script attempted to set invalid frame slider number.  Clamping to first "
       "frame."},
  };
  for (const write& w : writes) {
    // Only text logged after this point is searched, since an earlier write may have logged the
    // same message.
    size_t before = Log().size();
    code c;
    c.Set(w.object, w.set, Int(w.value)).Get(w.object, w.get).CallApp(0).Ret();
    EXPECT_EQ(Run(c), std::vector<std::string>{"int:" + std::to_string(w.stored)}) << w.object << " " << w.value;
    std::string added = Log().substr(before);
    if (w.message)
      EXPECT_NE(added.find(w.message), std::string::npos) << added;
    else
      EXPECT_EQ(added.find("Error"), std::string::npos) << added;
  }
}

TEST_F(ScriptObjectsTest, ListItemsAndScrolling) {
  ASSERT_TRUE(Load({Make(5, "LIST")}));
  code c;
  // Index mode 3 takes the index as it is written; mode 0 takes it from a stack slot. Writing item
  // 5 makes the list grow to six texts.
  c.SetIndexed(0, 5, 3, 5, Text("six"));  // item text 5 of an empty list
  c.Set(0, 7, Int(-3));                   // firstItem
  // This value stays at the bottom of the stack, so it is also the first one in the probe.
  c.Push(Int(2));                         // slot 0: an index in a variable
  c.SetIndexed(0, 16, 0, 0, Bool(true));  // item value 2, index from slot 0
  c.SetIndexed(0, 15, 3, 1, Int(4));      // item icon 1
  // Reads text 5, then text 0, icon 0 and value 2. The first two items were filled in by growing:
  // a text starts empty and an icon at -1. The read of firstItem after them gives 0 for the -3
  // written.
  c.GetIndexed(0, 5, 3, 5).GetIndexed(0, 5, 3, 0).GetIndexed(0, 20, 3, 0).GetIndexed(0, 21, 0, 0);
  c.Get(0, 7).CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"int:2 text:six text: int:-1 bool:true int:0"});
  auto s = ScriptFind(id);
  // Texts, icons and values grow apart from each other, each to its highest written index plus
  // one.
  EXPECT_EQ(s->objects[0].list.itemTexts.size(), 6u);
  EXPECT_EQ(s->objects[0].list.itemIcons.size(), 2u);
  EXPECT_EQ(s->objects[0].list.itemValues.size(), 3u);

  // Each access runs as code of its own, because it stops the thread. The six texts of the run
  // above are still there, so 6 is the first index past the end.
  for (auto bad : std::vector<std::function<void(code&)>>{
           [](code& k) { k.GetIndexed(0, 5, 3, 6); },                   // beyond the items
           [](code& k) { k.GetIndexed(0, 5, 3, -1); },                  // negative read
           [](code& k) { k.SetIndexed(0, 15, 3, -1, Int(1)); },         // negative write
           [](code& k) { k.SetIndexed(0, 5, 3, 0x7FFFFFFF, Int(1)); },  // a write that would grow without bound
           [](code& k) { k.GetIndexed(0, 5, 4, 0); },                   // unknown index mode
           [](code& k) { k.GetIndexed(0, 5, 0, 50); },                  // index variable out of range
       }) {
    code k;
    bad(k);
    k.CallApp(0).Ret();
    EXPECT_TRUE(Run(k).empty());
  }
}

TEST_F(ScriptObjectsTest, ListKindAndTextMode) {
  ASSERT_TRUE(Load({Make(5, "LIST")}));
  code c;
  // The kind is written as attribute 11 and read as 15. It is matched without regard to case and
  // stored in capitals; an unknown kind leaves the old one and lets the thread go on.
  c.Set(0, 11, Text("vertical")).Get(0, 15);
  c.Set(0, 11, Text("diagonal")).Get(0, 15);
  c.Set(0, 17, Int(3)).Set(0, 17, Int(4)).Get(0, 22).CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"text:VERTICAL text:VERTICAL int:3"});
  EXPECT_TRUE(Logged("Error: ScriptCodeObjectListAttributeSet - Invalid text mode 4 ignored on list."));
}

TEST_F(ScriptObjectsTest, SliderValuesAndKnob) {
  ASSERT_TRUE(Load({Make(7, "S")}));
  auto s = ScriptFind(id);
  objSlider& slider = s->objects[0].slider;
  slider.range.width = 200;
  slider.knob.width = 20;
  code c;
  c.Set(0, 5, Int(100)).Set(0, 6, Int(50)).Get(0, 6).CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"int:50"});
  // The knob can travel 200 - 20 = 180, and a value of 50 between 0 and 100 puts it at half of
  // that.
  EXPECT_EQ(slider.knobOffset, 90);

  code below;
  // Attribute 4 is the minimum, 5 the maximum and 6 the value. The maximum of 5 is raised to the
  // minimum of 10, and the value of 50 from the run before is pulled to 10 as well.
  below.Set(0, 4, Int(10)).Set(0, 5, Int(5)).Get(0, 4).Get(0, 5).Get(0, 6).CallApp(0).Ret();
  EXPECT_EQ(Run(below), std::vector<std::string>{"int:10 int:10 int:10"});

  code clamp;
  // Starts from 10 for all three. With the maximum at 30, a value of 99 becomes 30, and so does a
  // minimum of 40.
  clamp.Set(0, 5, Int(30)).Set(0, 6, Int(99)).Get(0, 6).Set(0, 4, Int(40)).Get(0, 4).CallApp(0).Ret();
  EXPECT_EQ(Run(clamp), std::vector<std::string>{"int:30 int:30"});
}

TEST_F(ScriptObjectsTest, DisplayViewModeAsText) {
  scriptFileObject d = Make(2, "D");
  SetField(d, "viewMode", 7);
  ASSERT_TRUE(Load({d}));
  code c;
  // The stored 7 has no name and reads as "undefined". Names are matched without regard to case
  // and read back in their own spelling; the unknown "Stretch" changes nothing.
  c.Get(0, 2).Set(0, 2, Text("bestfit")).Get(0, 2).Set(0, 2, Text("Stretch")).Get(0, 2);
  c.Set(0, 2, Text("FILL")).Get(0, 2).CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"text:undefined text:BestFit text:BestFit text:Fill"});
}

TEST_F(ScriptObjectsTest, LabelAlphaKeepsLowByte) {
  ASSERT_TRUE(Load({Make(4, "L")}));
  code c;
  // 0x1FF keeps its low byte, 255. The other two writes are converted to the type of the
  // attribute: 42 to text and "true" to a boolean.
  c.Set(0, 7, Int(0x1FF)).Get(0, 7).Set(0, 3, Int(42)).Get(0, 3).Set(0, 4, Text("true")).Get(0, 4);
  c.CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"int:255 text:42 bool:true"});
}

// The last case reads 255, the order, which the other objects do have, so there it is the object
// number that stops the thread.
TEST_F(ScriptObjectsTest, AttributesThatDoNotExistStopTheThread) {
  ASSERT_TRUE(Load({Make(9, "R"), Make(0, "B"), Make(13, "X")}));
  for (auto bad : std::vector<std::function<void(code&)>>{
           [](code& k) { k.Get(0, 0); },          // Render has no attributes
           [](code& k) { k.Set(1, 8, Int(1)); },  // Button has no write 8
           [](code& k) { k.Get(1, 11); },         // nor read 11
           [](code& k) { k.Get(2, 0); },          // an unknown type has none
           [](code& k) { k.Get(3, 255); },        // no such object
       }) {
    code k;
    bad(k);
    k.CallApp(0).Ret();
    EXPECT_TRUE(Run(k).empty());
  }
}

// The attribute table that the toolkit and the compiler name attributes by
// must list exactly the numbers the machine answers, with the type it reads
// them as: one object of every type, every number read and written.
TEST_F(ScriptObjectsTest, TheAttributeTableListsWhatTheMachineReadsAndWrites) {
  std::vector<scriptFileObject> objects;
  // A Mat and an Atex need their files to load; they stand in as Render
  // objects and get their own records once loaded, which is all that
  // attributes use.
  const auto needsFiles = [](int32_t type) { return type == kObjMat || type == kObjAtex; };
  // One object for each type in order, so that below the type also serves as the object index.
  for (int32_t type = 0; type < kScriptObjectTypeCount; ++type)
    objects.push_back(Make(needsFiles(type) ? kObjRender : type, "O" + std::to_string(type)));
  auto s = Load(objects);
  ASSERT_TRUE(s) << Log();
  for (int32_t type = 0; type < kScriptObjectTypeCount; ++type) {
    if (!needsFiles(type)) continue;
    s->objects[size_t(type)] = objEntry{};
    s->objects[size_t(type)].type = type;
  }
  for (int32_t type = 0; type < kScriptObjectTypeCount; ++type) {
    // Stops short of 255, the order, which another test reads and writes.
    for (int number = 0; number < 255; ++number) {
      SCOPED_TRACE("type " + std::to_string(type) + ", number " + std::to_string(number));
      const auto listed = [&](bool write) -> const scriptAttributeInfo* {
        for (const scriptAttributeInfo& a : ScriptAttributes(type))
          if ((write ? a.set : a.get) == number) return &a;
        return nullptr;
      };
      const scriptAttributeInfo* set = listed(true);
      // A write of the integer 1: a frame, a size, a flag or a text "1".
      EXPECT_EQ(ScriptObjectAttributeSet(*s, type, uint8_t(number), 0, ParameterInteger(1)), set != nullptr);
      const scriptAttributeInfo* get = listed(false);
      parameter out;
      ASSERT_EQ(ScriptObjectAttributeGet(*s, type, uint8_t(number), 0, out), get != nullptr);
      if (!get) continue;
      EXPECT_EQ(ScriptAttributeName(type, uint8_t(number), false), std::string(get->name));
      EXPECT_EQ(ScriptAttributeNumber(type, get->name, false), uint8_t(number));
      const bool indexed = ScriptAttributeIndexed(type, uint8_t(number), false);
      if (indexed) continue;  // an item keeps the type it was written with
      // Kinds other than boolean and text are expected to read as integers.
      const parameterType want = get->value == kAttributeBoolean ? kParamBoolean
                                 : get->value == kAttributeText  ? kParamText
                                                                 : kParamInteger;
      EXPECT_EQ(out.type, want) << get->name;
    }
  }
}

TEST_F(ScriptObjectsTest, OrderWritesResortDrawOrderAndCameras) {
  scriptFileObject camera = Make(12, "CAM");
  camera.values[size_t(ScriptFileFieldIndex(12, "objects"))].names = {"a", "b"};
  std::vector<scriptFileObject> objects = {Make(0, "A"), Make(0, "B"), Make(0, "C"), camera};
  auto s = Load(objects);
  ASSERT_TRUE(s);
  code c;
  // A moves behind the others, whose equal orders keep the file order. The camera holds a copy of
  // each member's order, so the write must reach that copy and sort the members again.
  c.Set(0, 255, Int(5)).Get(0, 255).CallApp(0).Ret();
  EXPECT_EQ(Run(c), std::vector<std::string>{"int:5"});
  std::vector<int32_t> order;
  for (const objOrder& e : s->drawOrder) order.push_back(e.object);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 0}));
  ASSERT_EQ(s->objects[3].camera.members.size(), 2u);
  EXPECT_EQ(s->objects[3].camera.members[0].object, 1);
  EXPECT_EQ(s->objects[3].camera.members[1].order, 5);
}

TEST_F(ScriptObjectsTest, HitTests) {
  scriptFileObject button = Make(0, "B");
  SetField(button, "left", 10);
  SetField(button, "top", 20);
  SetField(button, "frame", 1);
  SetField(button, "visible", 1);
  SetField(button, "enabled", 1);
  SetFrames(button, "frames", 1);
  scriptFileObject app = Make(11, "APP");
  SetField(app, "visible", 1);
  SetField(app, "enabled", 1);
  app.values[size_t(ScriptFileFieldIndex(11, "scriptInObject"))].text = "InApp";
  scriptFileObject camera = Make(12, "CAM");
  for (auto [key, v] : {std::pair{"viewLeft", 100},
                        {"viewTop", 100},
                        {"viewWidth", 50},
                        {"viewHeight", 50},
                        {"cameraX", 0},
                        {"cameraY", 0}})
    SetField(camera, key, v);
  camera.values[size_t(ScriptFileFieldIndex(12, "objects"))].names = {"b2"};
  // A copy of the button with another name, so position and flags are the same and only the camera
  // makes the difference.
  scriptFileObject member = button;
  member.name = "B2";
  ScriptAppObjInObjectRegister(
      "InApp", [](const std::string& name, int32_t x, int32_t y) { return name == "APP" && x == 3 && y == 4; });
  auto s = Load({button, app, camera, member});
  ASSERT_TRUE(s);
  // The frames have no images to take a size from, so the test sets 30 by 10 itself.
  s->objects[0].button.frames.width = 30;
  s->objects[0].button.frames.height = 10;
  s->objects[3].button.frames.width = 30;
  s->objects[3].button.frames.height = 10;
  struct hit {
    int32_t object, x, y, expected;
  };
  // The button covers x 10 to 39 and y 20 to 29, so 39, 29 hits and 40 is one past the edge. For
  // the camera, 110, 120 less its corner at 100, 100 gives 10, 20, and the answer is the member,
  // 3, not the camera. A point in the camera's rectangle with no member under it answers -1, as
  // 149, 149 does.
  for (const hit& h :
       {hit{0, 10, 20, 0}, hit{0, 39, 29, 0}, hit{0, 40, 20, -1}, hit{0, 9, 25, -1}, hit{1, 3, 4, 1}, hit{1, 4, 4, -1},
        // the camera's rectangle starts at (100, 100); its member sits at (10, 20) inside
        hit{2, 110, 120, 3}, hit{2, 5, 5, -1}, hit{2, 149, 149, -1}, hit{2, 100, 100, -1}})
    EXPECT_EQ(ScriptObjectHitTest(*s, h.object, 0, h.x, h.y), h.expected) << h.object << " " << h.x << "," << h.y;
  s->objects[0].button.frame = 2;  // no such frame
  EXPECT_EQ(ScriptObjectHitTest(*s, 0, 0, 10, 20), -1);
  // The valid frame is put back so that the next miss can come from enabled alone.
  s->objects[0].button.frame = 1;
  s->objects[0].button.enabled = 0;
  EXPECT_EQ(ScriptObjectHitTest(*s, 0, 0, 10, 20), -1);
}

}  // namespace
