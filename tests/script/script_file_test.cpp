// Script files: the loader, its messages, version differences and the table.
#include "ScriptFixtures.h"

namespace {

using namespace fixture;

class ScriptFileTest : public engineTest {
 protected:
  // Loads bytes; answers the error lines the load logged.
  std::vector<std::string> Errors(const std::string& bytes) {
    // The log is told apart by length: what stood there before the open is skipped, so messages of
    // earlier opens in the same test do not count again.
    std::string before = Log();
    id = Open(bytes);
    std::string added = Log().substr(before.size());
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = added.find("Error: ", at)) != std::string::npos) {
      size_t end = added.find_first_of("\r\n", at);
      // "Error: " is 7 characters long, hence at + 7. For a last line without a line break end is
      // npos; substr then stops at the end of the text, and the next find from npos ends the loop.
      lines.push_back(added.substr(at + 7, end - at - 7));
      at = end;
    }
    return lines;
  }
  // Errors leaves the answer of Open here, so a test calls Errors first and then checks id: 0
  // means that the script did not open.
  scriptId id = 0;
};

// Byte-level building of files, written field by field from the format.
struct file {
  byteWriter w;
  file& I32(int32_t v) { return w.I32(v), *this; }
  file& U8(uint8_t v) { return w.U8(v), *this; }
  // A string is one length byte and then its characters, with no terminator, so s must hold at
  // most 255 bytes for the two to agree.
  file& Str(const std::string& s) { return w.U8(uint8_t(s.size())), w.Text(s), *this; }
  // Version, no routines, the object count.
  file& Head(int32_t version, int32_t objects) { return I32(version).I32(0).I32(objects); }
  // Writes what objects share whatever their type: type, name, a display ID of 0 and, from version
  // 4 on, the order. The attributes are left to the caller. The version must be the one given to
  // Head, or the fields that follow are shifted for the reader.
  file& Object(int32_t type, const std::string& name, int32_t version, int32_t order = 0) {
    I32(type).Str(name).U8(0);
    if (version >= 4) I32(order);
    return *this;
  }
  // Closes a file with a listener flag of 0, a listener address of 0 and a code count of 0, so no
  // code bytes follow.
  file& Tail() { return U8(0).I32(0).I32(0); }
  std::string Bytes() const { return w.AsString(); }
};

TEST_F(ScriptFileTest, NewestVersionLoadsAndNewerFails) {
  file ok;
  ok.Head(11, 0).Tail();
  EXPECT_TRUE(Errors(ok.Bytes()).empty());
  EXPECT_NE(id, 0);
  file newer;
  newer.Head(12, 0).Tail();
  EXPECT_EQ(Errors(newer.Bytes()),
            std::vector<std::string>{"ScriptFileLoad - Script uses unsupported features.  Script requires version 12.  "
                                     "Module supports up to 11."});
  EXPECT_EQ(id, 0);
}

// A file and the one line its load must log. The message stands here without its "Error: " prefix,
// because Errors cuts that off.
struct messageCase {
  const char* name;
  std::function<void(file&)> build;
  std::string message;
};
// GoogleTest finds this by the type of the argument and prints the name of the case instead of the
// raw bytes of the struct.
void PrintTo(const messageCase& c, std::ostream* os) { *os << c.name; }

class ScriptFileMessageTest : public ScriptFileTest, public ::testing::WithParamInterface<messageCase> {};

TEST_P(ScriptFileMessageTest, LogsAndFails) {
  file f;
  GetParam().build(f);
  int32_t before = ScriptCount();
  EXPECT_EQ(Errors(f.Bytes()), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(id, 0);
  EXPECT_EQ(ScriptCount(), before) << "a failed open leaves no script";
}

// A Pointer of version 11 up to its frames block.
void Pointer(file& f) { f.Head(11, 1).Object(6, "P", 11).I32(1).U8(1); }

// The cases roughly follow the order of the fields. Where a file is cut short, it ends before or
// within the field that the message names. The counts of 0x7FFFFFFF expect the message for the
// first entry that is not there, so entries have to be read one by one without first making room
// for the whole count. Case names become part of test names, so they must be unique and hold
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Messages, ScriptFileMessageTest,
    ::testing::Values(
        messageCase{"Empty", [](file&) {}, "ScriptFileLoad - Unable to read version number."},
        messageCase{"RoutineCount", [](file& f) { f.I32(11); }, "ScriptFileLoad - Unable to read app routine count."},
        messageCase{"NegativeRoutineCount", [](file& f) { f.I32(11).I32(-1); },
                    "ScriptFileLoad - Unable to read app routine count."},
        messageCase{"RoutineName", [](file& f) { f.I32(11).I32(2).Str("A"); },
                    "ScriptFileLoad - Unable to read app routine 1."},
        messageCase{"HugeRoutineCount", [](file& f) { f.I32(11).I32(0x7FFFFFFF).Str("A").Str("B"); },
                    "ScriptFileLoad - Unable to read app routine 2."},
        messageCase{"ObjectCount", [](file& f) { f.I32(11).I32(0); }, "ScriptFileLoad - Unable to read object count."},
        messageCase{"NegativeObjectCount", [](file& f) { f.Head(11, -3); },
                    "ScriptFileLoad - Unable to read object count."},
        messageCase{"ObjectType", [](file& f) { f.Head(11, 0x40000000); },
                    "ScriptFileLoad - Unable to read object 0 type."},
        messageCase{"ObjectName", [](file& f) { f.Head(11, 1).I32(2).U8(5).w.Text("AB"); },
                    "ScriptFileLoad - Unable to read object 0 name."},
        messageCase{"ObjectDisplay", [](file& f) { f.Head(11, 1).I32(2).Str("D"); },
                    "ScriptFileLoad - Unable to read object 0 display ID."},
        messageCase{"Order", [](file& f) { f.Head(4, 1).I32(2).Str("D").U8(0).U8(1); },
                    "ScriptFileLoad - Unable to read object attribute \"order\"."},
        messageCase{"ListColorSelected",
                    [](file& f) { f.Head(11, 1).Object(5, "L", 11).I32(0).I32(0).Str("vertical").Str("f").I32(7); },
                    "ScriptFileReadObjectList - Unable to read object attribute \"colorSelected\"."},
        messageCase{"ListKind", [](file& f) { f.Head(11, 1).Object(5, "L", 11).I32(0).I32(0).Str("Diagonal"); },
                    "ScriptFileReadObjectList - Unrecognized value \"DIAGONAL\" for object attribute \"kind\"."},
        messageCase{"LabelFontName", [](file& f) { f.Head(11, 1).Object(4, "T", 11).I32(0).I32(0).U8(3); },
                    "ScriptFileReadObjectLabel - Unable to read object attribute \"file name\"."},
        messageCase{"DisplayViewMode", [](file& f) { f.Head(2, 1).Object(2, "D", 2).I32(640).I32(480); },
                    "ScriptFileReadObjectDisplay - Unable to read object attribute \"viewMode\"."},
        messageCase{"CameraName",
                    [](file& f) {
                      f.Head(11, 1).Object(12, "C", 11).U8(1);
                      for (int i = 0; i < 6; ++i) f.I32(0);
                      // The count promises two names and the file holds one. Names are counted
                      // from 0, so the message speaks of name 1.
                      f.I32(2).Str("A");
                    },
                    "ScriptFileReadObjectCamera - Unable to read object name 1 for camera."},
        messageCase{"FramesBlend", [](file& f) { Pointer(f); },
                    "ScriptFileReadFrames - Unable to read object attribute \"blend\"."},
        messageCase{"FramesMemory", [](file& f) { Pointer(f), f.U8(0); },
                    "ScriptFileReadFrames - Unable to read object attribute \"memory\"."},
        messageCase{"FrameCount", [](file& f) { Pointer(f), f.U8(0).U8(0).U8(1); },
                    "ScriptFileReadFrames - Unable to read object attribute \"frameCount\"."},
        messageCase{"NegativeFrameCount", [](file& f) { Pointer(f), f.U8(0).U8(0).I32(-1); },
                    "ScriptFileReadFrames - Unable to read object attribute \"frameCount\"."},
        messageCase{"FrameMat", [](file& f) { Pointer(f), f.U8(0).U8(0).I32(0x7FFFFFFF); },
                    "ScriptFileReadFrames - Unable to read object frame 0 mat."},
        messageCase{"FrameImageCount", [](file& f) { Pointer(f), f.U8(0).U8(0).I32(2).Str("").I32(0).Str(""); },
                    "ScriptFileReadFrames - Unable to read object frame 1 image count."},
        messageCase{"FrameImage", [](file& f) { Pointer(f), f.U8(0).U8(0).I32(1).Str("").I32(2).Str("a.bmp"); },
                    "ScriptFileReadFrames - Unable to read object frame 0 image 1 count."},
        messageCase{"TriangleValue",
                    [](file& f) {
                      f.Head(11, 1).Object(10, "A", 11).I32(0).I32(0).I32(255).U8(1).Str("t.bmp").U8(0).I32(0).I32(0);
                      // The count is 1 and a triangle has twelve values. Five are given, so
                      // reading stops at the sixth, y2.
                      f.I32(1).I32(1).I32(2).I32(3).I32(4).I32(5);
                    },
                    "ScriptFileReadTriangles - Unable to read object attribute \"y2\"."},
        messageCase{"HugeTriangleCount",
                    [](file& f) {
                      f.Head(11, 1).Object(10, "A", 11).I32(0).I32(0).I32(255).U8(1).Str("t.bmp").U8(0).I32(0).I32(0);
                      // At twelve integers of 4 bytes, 0x10000000 triangles come to 3 * 2^32
                      // bytes, which is 0 in 32-bit arithmetic, so a size worked out that way
                      // would come out as nothing. The reader is expected to go value by value and
                      // stop at the second one.
                      f.I32(0x10000000).I32(0);
                    },
                    "ScriptFileReadTriangles - Unable to read object attribute \"y1\"."},
        messageCase{"ListenerFlag", [](file& f) { f.Head(11, 0); },
                    "ScriptFileLoad - Unable to read listener information."},
        messageCase{"ListenerAddress", [](file& f) { f.Head(11, 0).U8(1).U8(0); },
                    "ScriptFileLoad - Unable to read listener address information."},
        messageCase{"CodeCount", [](file& f) { f.Head(11, 0).U8(1).I32(0); },
                    "ScriptFileLoad - Unable to read code count."},
        messageCase{"CodeBytes", [](file& f) { f.Head(11, 0).U8(1).I32(0).I32(10).U8(0); },
                    "ScriptFileLoad - Unable to read 10 bytes of code."},
        messageCase{"NegativeCodeCount", [](file& f) { f.Head(11, 0).U8(1).I32(0).I32(-5); },
                    "ScriptFileLoad - Unable to read -5 bytes of code."}),
    [](const auto& info) { return std::string(info.param.name); });

// The second message speaks of the ID although the test writes no x.vmc, so the ID is checked
// before the file is opened.
TEST_F(ScriptFileTest, OpenFailureAndInvalidId) {
  EXPECT_EQ(ScriptOpen("Bin\\missing.vmc"), 0);
  EXPECT_TRUE(Logged("Error: ScriptFileLoad - Unable to open script file \"Bin\\missing.vmc\"."));
  EXPECT_FALSE(ScriptFileLoad(999, "x.vmc"));
  EXPECT_TRUE(Logged("Error: ScriptFileLoad - Invalid script ID for script file \"x.vmc\"."));
}

// A file with one object of every type at version 11, with frames, triangles
// and camera names, so that every reader runs. Without a display its Atex has
// no texture and its Mat no map, which fail the compile after reading; a
// second form leaves those two types out.
std::string EveryType(bool withAtexAndMat = true) {
  std::vector<scriptFileObject> objects;
  // Type 13 is one past the last known type and takes in the reader's path for unknown ones.
  for (int32_t type = 0; type <= 13; ++type) {
    if (!withAtexAndMat && (type == kObjMat || type == kObjAtex)) continue;
    scriptFileObject o = ScriptFileObjectNew(type, 11);
    o.name = "Obj" + std::to_string(type);
    // Orders fall as the type rises, so the draw order must come out as the reverse of the file
    // order, and a load that did not sort would show.
    o.order = 20 - type;
    // Each value gets a number, a text, frames, triangles and names, whatever its field holds. The
    // text has to be a known list kind, because the kind of the List is filled from it too.
    for (scriptFileValue& v : o.values) {
      v.number = 7;
      v.text = "vertical";
      v.frames.frames = {{"m.mat", {"a.bmp", "b.bmp"}}, {"", {}}};
      v.triangles = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
      v.names = {"obj0", "Obj3"};
    }
    objects.push_back(o);
  }
  code c;
  c.Push(Text("hello")).Ret();
  return ScriptBytes(11, {"Probe", "Other"}, objects, c.Bytes(), 0);
}

// Compiling stops at the Mat, whose map does not open.
const std::vector<std::string> kEveryTypeCompileErrors = {
    "ScriptFileLoad - Unable to compile script assets for script file \"test.vmc\"."};

// Only the messages of the reader and the compile step (fonts and images that
// do not open log their own lines and do not fail a load).
std::vector<std::string> LoaderErrors(const std::vector<std::string>& errors) {
  std::vector<std::string> out;
  for (const std::string& e : errors)
    if (e.find("Script") == 0) out.push_back(e);
  return out;
}

// Cuts the file after n bytes, for each n from 0 to one short of its length. The errors are
// counted without LoaderErrors, so a cut file must be turned away while it is read, before a font
// or image that does not open can log a line of its own.
TEST_F(ScriptFileTest, TruncatedAtEveryByteFailsWithOneMessage) {
  std::string bytes = EveryType();
  // The whole file reads; only compiling fails.
  EXPECT_EQ(LoaderErrors(Errors(bytes)), kEveryTypeCompileErrors);
  ASSERT_NE(Open(EveryType(false)), 0);
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::string> errors = Errors(bytes.substr(0, n));
    ASSERT_EQ(errors.size(), 1u) << "cut at " << n;
    ASSERT_EQ(id, 0) << "cut at " << n;
  }
  // Bytes after the code are ignored.
  EXPECT_EQ(LoaderErrors(Errors(bytes + "junk")), kEveryTypeCompileErrors);
  EXPECT_TRUE(LoaderErrors(Errors(EveryType(false) + "junk")).empty());
  EXPECT_NE(id, 0);
}

TEST_F(ScriptFileTest, EveryTypeLoadsIntoItsRecord) {
  // A failed compile leaves what was read in the record.
  test::WriteFile(dir.path() / "test.vmc", EveryType());
  // The record is made and loaded by hand, because Open answers 0 after a failed load and leaves
  // no script to look at.
  scriptId sid = ScriptNew();
  EXPECT_FALSE(ScriptFileLoad(sid, "test.vmc"));
  auto s = ScriptFind(sid);
  ASSERT_TRUE(s);
  // Types 0 to 13 stand in the file in order, so here the index of an object equals its type.
  ASSERT_EQ(s->objects.size(), 14u);
  EXPECT_EQ(s->appRoutineNames, (utilArrayString{"Probe", "Other"}));
  const objEntry& button = s->objects[0];
  EXPECT_EQ(button.name, "OBJ0");
  EXPECT_EQ(button.button.frames.left, 7);
  EXPECT_EQ(button.button.frames.homeLeft, 7);
  EXPECT_EQ(button.button.frames.frames.size(), 2u);
  EXPECT_EQ(button.button.frames.frames[0].imageFileNames, (utilArrayString{"a.bmp", "b.bmp"}));
  EXPECT_EQ(button.button.frames.frames[0].matFileName, "m.mat");
  EXPECT_EQ(s->objects[5].list.kind, "VERTICAL");
  EXPECT_EQ(s->objects[5].list.icons.left, 7) << "both frame sets of a list share its position";
  EXPECT_EQ(s->objects[5].list.overIndex, -1);
  EXPECT_EQ(s->objects[7].slider.knob.top, 7);
  EXPECT_EQ(s->objects[10].atex.triangles.count, 1);
  EXPECT_EQ(s->objects[10].atex.triangles.triangles[0][11], 12);
  EXPECT_EQ(s->objects[13].type, 13) << "an unknown type keeps its code and no attributes";
  // Draw order: ascending order; the orders were 20 - type.
  EXPECT_EQ(s->drawOrder.front().object, 13);
  EXPECT_EQ(s->drawOrder.back().object, 0);
  EXPECT_EQ(s->listenerAddress, 0);
  EXPECT_EQ(s->hasListener, 1);
  EXPECT_EQ(s->version, 11);
  // The camera takes in its members and marks them (in the file that compiles).
  s = ScriptFind(Open(EveryType(false)));
  ASSERT_TRUE(s);
  // This file leaves out Mat and Atex, both of a type below 12, so the camera, type 12, is at
  // index 10.
  const objCamera& camera = s->objects[10].camera;
  EXPECT_EQ(camera.objectNames, (utilArrayString{"OBJ0", "OBJ3"}));
  ASSERT_EQ(camera.members.size(), 2u);
  // Obj3 has order 17 and Obj0 order 20, so Obj3 comes first although the camera names it second.
  EXPECT_EQ(camera.members[0].object, 3) << "members sort by order";
  EXPECT_EQ(s->objects[0].inCamera, 1);
  EXPECT_EQ(s->objects[1].inCamera, 0);
}

TEST_F(ScriptFileTest, VersionThreeHasNoOrdersAndKeepsFileOrder) {
  file f;
  f.Head(3, 3);
  for (const char* name : {"A", "B", "C"}) f.Object(2, name, 3).I32(640).I32(480).I32(1);  // Display
  f.Tail();
  scriptId sid = Open(f.Bytes());
  ASSERT_NE(sid, 0);
  auto s = ScriptFind(sid);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->objects[size_t(i)].order, 0);
    EXPECT_EQ(s->drawOrder[size_t(i)].object, i);
  }
  EXPECT_EQ(s->objects[1].display.viewMode, 1);
}

// Ties have to keep the file order: orders 5, 1, 5, 1 give objects 1 and 3 first and then 0 and 2.
// A sort that may swap equal elements would not do.
TEST_F(ScriptFileTest, EqualOrdersKeepFileOrder) {
  file f;
  f.Head(4, 4);
  int32_t orders[] = {5, 1, 5, 1};
  for (int i = 0; i < 4; ++i) f.Object(2, "D", 4, orders[i]).I32(1).I32(1).I32(0);
  f.Tail();
  auto s = ScriptFind(Open(f.Bytes()));
  ASSERT_TRUE(s);
  std::vector<int32_t> order;
  for (const objOrder& e : s->drawOrder) order.push_back(e.object);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 0, 2}));
}

// A List written field by field for a version, as the format lays it out.
std::string ListFile(int32_t version, uint8_t textMode) {
  file f;
  f.Head(version, 1).Object(5, "list", version);
  f.I32(10).I32(20).Str("horizontal").Str("font.fot").I32(0xFF0000).I32(0x00FF00);
  f.I32(1).I32(2).I32(3).I32(4).U8(1).U8(1).Str("cells.mat");
  // From version 4 the file has two more integers, the first of them textOffsetX, from 5 also
  // textWidth and from 10 the text mode. They must be written in this order.
  if (version >= 4) f.I32(11).I32(12);
  if (version >= 5) f.I32(13);
  if (version >= 10) f.U8(textMode);
  // Writes one frame with one image. The blend byte stands in files from version 2, the memory
  // byte from 3 and the mat name of the frame from 8.
  auto frames = [&](const std::string& image) {
    if (version >= 2) f.U8(1);
    if (version >= 3) f.U8(1);
    f.I32(1);
    if (version >= 8) f.Str("");
    f.I32(1).Str(image);
  };
  frames("cell.bmp");
  if (version >= 7) frames("icon.bmp");
  f.Tail();
  return f.Bytes();
}

TEST_F(ScriptFileTest, ListFieldsFollowTheVersion) {
  struct expect {
    int32_t version;
    int32_t textOffsetX, textWidth;
    uint8_t textMode;
    size_t icons;
  };
  // The versions lie on either side of the steps in ListFile. Version 3 has no offset and gets 5,
  // version 4 reads 11. From version 5 the width is 13 and the text mode 2, a default other than
  // the 0 of older files; from version 10 the 3 passed to ListFile is read.
  for (const expect& e :
       {expect{1, 5, 0, 0, 0}, expect{3, 5, 0, 0, 0}, expect{4, 11, 0, 0, 0}, expect{5, 11, 13, 2, 0},
        expect{7, 11, 13, 2, 1}, expect{8, 11, 13, 2, 1}, expect{10, 11, 13, 3, 1}, expect{11, 11, 13, 3, 1}}) {
    auto s = ScriptFind(Open(ListFile(e.version, 3)));
    ASSERT_TRUE(s) << "version " << e.version;
    const objList& l = s->objects[0].list;
    EXPECT_EQ(l.kind, "HORIZONTAL");
    EXPECT_EQ(l.cellCount, 4);
    EXPECT_EQ(l.matFileName, "cells.mat");
    EXPECT_EQ(l.textOffsetX, e.textOffsetX) << "version " << e.version;
    EXPECT_EQ(l.textWidth, e.textWidth) << "version " << e.version;
    EXPECT_EQ(l.textMode, e.textMode) << "version " << e.version;
    EXPECT_EQ(l.icons.frames.size(), e.icons) << "version " << e.version;
    EXPECT_EQ(l.cells.blend, e.version >= 2 ? 1 : 0);
    EXPECT_EQ(l.cells.memory, e.version >= 3 ? 1 : 0);
    ASSERT_EQ(l.cells.frames.size(), 1u);
    EXPECT_EQ(l.cells.frames[0].imageFileNames, utilArrayString{"cell.bmp"});
  }
}

TEST_F(ScriptFileTest, LabelFieldsFollowTheVersion) {
  for (int32_t version : {3, 4, 8, 9, 10}) {
    file f;
    f.Head(version, 1).Object(4, "label", version);
    f.I32(1).I32(2).Str("font.fot").I32(0x123456);
    if (version >= 9) f.U8(128);
    f.Str("Hello").U8(1);
    // The version 10 fields stand between and after those of version 4: width, height, line
    // offset, first line. Joining the two version 4 checks into one would put the height in the
    // wrong place.
    if (version >= 4) f.I32(300);
    if (version >= 10) f.I32(40);
    if (version >= 4) f.I32(6);
    if (version >= 10) f.I32(2);
    f.Tail();
    auto s = ScriptFind(Open(f.Bytes()));
    ASSERT_TRUE(s) << "version " << version;
    const objLabel& l = s->objects[0].label;
    EXPECT_EQ(l.text, "Hello");
    EXPECT_EQ(l.alpha, version >= 9 ? 128 : 255);
    EXPECT_EQ(l.wrapWidth, version >= 4 ? 300 : 0);
    EXPECT_EQ(l.wrapHeight, version >= 10 ? 40 : 0);
    EXPECT_EQ(l.wrapLineOffset, version >= 4 ? 6 : 0);
    EXPECT_EQ(l.firstLine, version >= 10 ? 2 : 1);
  }
}

TEST_F(ScriptFileTest, ButtonTextArrivesWithVersionEleven) {
  for (int32_t version : {10, 11}) {
    file f;
    f.Head(version, 1).Object(0, "b", version).I32(3).I32(4).I32(1).U8(1).U8(1);
    // In version 11 the font, the text and two integers stand between the flags and the frames. A
    // version 10 file goes straight on to the frames, and the text stays empty.
    if (version >= 11) f.Str("font.fot").Str("Play").I32(0xFFFFFF).I32(100);
    f.U8(0).U8(0).I32(0);  // frames: blend, memory, none
    f.Tail();
    auto s = ScriptFind(Open(f.Bytes()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objects[0].button.text, version >= 11 ? "Play" : "");
    EXPECT_EQ(s->objects[0].button.frames.homeTop, 4);
  }
}

// Parsing and writing back must give the same bytes, so the parsed form has to keep the spelling
// of the file: the kind stays "horizontal" here, though a loaded List holds it in capitals.
TEST_F(ScriptFileTest, WriterRebuildsEveryVersionExactly) {
  for (int32_t version = 1; version <= 11; ++version) {
    std::string bytes = ListFile(version, 1);
    auto data = ScriptFileParse(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(data);
    std::vector<uint8_t> again = ScriptFileWrite(*data);
    EXPECT_EQ(std::string(again.begin(), again.end()), bytes) << "version " << version;
  }
  // A load ignores bytes after the code, but the parsed form keeps them and the writer puts them
  // back.
  std::string every = EveryType() + "tail";
  auto data = ScriptFileParse(std::span(reinterpret_cast<const uint8_t*>(every.data()), every.size()));
  ASSERT_TRUE(data);
  std::vector<uint8_t> again = ScriptFileWrite(*data);
  EXPECT_EQ(std::string(again.begin(), again.end()), every);
}

TEST_F(ScriptFileTest, EmptyFileRunsNothing) {
  file f;
  f.Head(1, 0).Tail();
  scriptId sid = Open(f.Bytes());
  ASSERT_NE(sid, 0);
  EXPECT_FALSE(ScriptIsBusy(sid));
  EXPECT_FALSE(ScriptIsWaiting(sid));
}

// An ID stays with its script, while an index is a place in the table that moves when an earlier
// script is released: without b, c goes from index 2 to 1.
TEST_F(ScriptFileTest, TableFindsIdsAfterReleases) {
  file f;
  f.Head(11, 0).Tail();
  scriptId a = Open(f.Bytes()), b = Open(f.Bytes()), c = Open(f.Bytes());
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(c, a + 2);
  ScriptRelease(b);
  EXPECT_EQ(ScriptIndexOf(c), 1);
  EXPECT_EQ(ScriptIndexOf(a), 0);
  EXPECT_EQ(ScriptIndexOf(b), -1);
  // Releasing an ID a second time, or one that was not handed out, must leave the count alone.
  ScriptRelease(b);
  ScriptRelease(12345);
  ScriptRelease(-1);
  EXPECT_EQ(ScriptCount(), 2);
  // A failed open still uses an id.
  EXPECT_EQ(ScriptOpen("missing.vmc"), 0);
  // c + 1 went to the open that failed.
  EXPECT_EQ(Open(f.Bytes()), c + 2);
  EXPECT_EQ(ScriptIndexOf(0), -1);
  EXPECT_EQ(ScriptIndexOf(INT32_MAX), -1);
  EXPECT_EQ(ScriptIndexOf(INT32_MIN), -1);
  // Goes through the IDs handed out so far, released ones included. An index that is found must
  // lead back to the same ID. The id of the loop hides the member of that name.
  for (scriptId id = 1; id <= c + 2; ++id) {
    int32_t index = ScriptIndexOf(id);
    if (index >= 0) {
      EXPECT_EQ(ScriptAt(index)->id, id);
    }
  }
}

TEST_F(ScriptFileTest, AppObjRoutinesResolveWhenRead) {
  // Registered before the open, because the record must hold the function as soon as the file is
  // read. "InBox" is found by "inbox", so case does not matter.
  ScriptAppObjInObjectRegister("InBox", [](const std::string&, int32_t x, int32_t) { return x < 10; });
  scriptFileObject o = ScriptFileObjectNew(11, 11);
  o.name = "app";
  o.values[size_t(ScriptFileFieldIndex(11, "scriptInObject"))].text = "inbox";
  o.values[size_t(ScriptFileFieldIndex(11, "scriptRender"))].text = "Nothing";
  auto s = ScriptFind(Open(ScriptBytes(11, {}, {o}, {})));
  ASSERT_TRUE(s);
  EXPECT_NE(s->objects[0].appObj.inObject, nullptr);
  // A name that no routine was registered under does not fail the load; the pointer just stays
  // null.
  EXPECT_EQ(s->objects[0].appObj.render, nullptr);
  EXPECT_EQ(s->objects[0].appObj.animate, nullptr);
}

}  // namespace
