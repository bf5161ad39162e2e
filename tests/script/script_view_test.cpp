// hlc view: a menu made with the toolkit, previewed in a window under Xvfb;
// the screenshot shows every object in its place, and real pointer events
// (xdotool) reach the script's listener in order. The same menu written in
// the script language gives the same pixels and the same events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "graphics/DrawFixture.h"
#include "support/TestSupport.h"

namespace {

// The first "object " and the first "listener" in this text mark the part MenuSource copies, so
// neither word may appear earlier or inside the objects. The listener returns silently for codes
// -1 and -7. For -4 it pushes the list's selected index, which Probe then reports as an extra
// value, and pops it after the call. The remaining codes go to Probe as they came.
const char* const kMenu = R"(version 11
routine "Probe"
object Display "SCREEN" display 1
  width 640
  height 480
  viewMode 1
end
object Image "BG" display 1
  left 0
  top 0
  frame 1
  visible 1
  alpha 255
  frames
    frame "bg.bmp"
  end
end
object Button "PLAY" display 1 order 5
  left 40
  top 40
  frame 1
  visible 1
  enabled 1
  fontFileName "menu.fot"
  text "Play"
  color 0xFFFFFF
  frames
    frame "btn.bmp"
  end
end
object List "SAVES" display 1 order 5
  left 40
  top 200
  kind "vertical"
  fontFileName "menu.fot"
  color 0xFFFFFF
  frame 1
  frameSelected 2
  cellCount 3
  visible 1
  enabled 1
  cells
    frame "cell.bmp"
    frame "cellsel.bmp"
  end
end
object Slider "VOLUME" display 1 order 5
  left 300
  top 300
  frameRange 1
  frameSlider 1
  maxValue 10
  visible 1
  enabled 1
  range
    frame "range.bmp"
  end
  knob
    frame "knob.bmp"
  end
end
object Pointer "CURSOR" display 1 order 100
  frame 1
  visible 1
  frames
    frame "ptr.bmp"
  end
end
listener 1 listen
code
  set SAVES.selectedIndex, -1
  set SAVES.itemText[0], "Monday"
  set SAVES.itemText[1], "Tuesday"
  ret
listen:
  jeq %a1, -1, done
  jeq %a1, -7, done
  jeq %a1, -4, click
  callapp "Probe"
  ret
click:
  get SAVES.selectedIndex
  callapp "Probe"
  pop
done:
  ret
)";

// The menu's code in the script language; its objects are those of kMenu,
// copied as they stand (the two forms write objects alike).
const char* const kMenuCode = R"(
on load
  SAVES.selectedIndex = -1
  SAVES.itemText[0] = "Monday"
  SAVES.itemText[1] = "Tuesday"
end

on tick *
end

on move *
end

on click *
  Probe(SAVES.selectedIndex)
end

on *
  Probe()
end
)";

// Cuts the objects out of kMenu, from the first "object " up to the first "listener", and puts
// them between a new header and kMenuCode. The version line, the old routine line and the
// assembler code are dropped. Because the objects come from one text, a difference between the two
// menus can only come from their code or from how each form is compiled.
std::string MenuSource() {
  std::string vms = kMenu;
  size_t objects = vms.find("object ");
  return "// The menu of the hlc view test.\nroutine Probe(...)\n" +
         vms.substr(objects, vms.find("listener") - objects) + kMenuCode;
}

// Each test gets its own folder with the images, the font and both compiled menus, menu.vmc and
// language.vmc, so a test may write screenshots and event files there freely.
class HlcViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also keeps the test body from running, so the tests need not check for a
    // display themselves.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // Each image is one flat colour, different from the others, so that a single pixel tells which
    // object was drawn there. The sizes matter too: the coordinates in the tests are worked out
    // from them.
    auto image = [this](const char* name, int w, int h, uint32_t colour) {
      test::WriteFile(dir.path() / name, test::Bmp24(w, h, [colour](int, int) { return colour; }));
    };
    image("bg.bmp", 640, 480, 0x000080);
    image("btn.bmp", 160, 60, 0xC00000);
    image("cell.bmp", 160, 40, 0x00A000);
    image("cellsel.bmp", 160, 40, 0xC0C000);
    image("range.bmp", 200, 20, 0x808080);
    image("knob.bmp", 20, 20, 0xFFFFFF);
    image("ptr.bmp", 8, 8, 0xFF00FF);
    test::WriteFile(dir.path() / "menu.vms", kMenu);
    const std::string hlc = test::HlcPath();
    // The font is built before any script is viewed, since both the button and the list name
    // menu.fot. A failed assertion in SetUp stops the test before its body, so no test runs on a
    // half-made folder.
    test::runResult r = test::Run({hlc, "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "18",
                                   (dir.path() / "menu.fot").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = test::Run({hlc, "vmc", "asm", (dir.path() / "menu.vms").string(), (dir.path() / "menu.vmc").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    test::WriteFile(dir.path() / "language.hls", MenuSource());
    // No output name is given here; the tests expect the result beside the source as language.vmc.
    // The empty error output checked below means that even a build that succeeds with a message
    // counts as a failure.
    r = test::Run({hlc, "script", "build", (dir.path() / "language.hls").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.err, "");
  }
  // Runs a shell script in the game folder.
  test::runResult Shell(const std::string& script) {
    // The script changes to the game folder first, so the tests can use bare file names; status 9
    // marks a folder that could not be entered. The null driver lets OpenAL Soft run on a machine
    // without a sound device.
    test::WriteFile(dir.path() / "run.sh", "cd '" + dir.path().string() + "' || exit 9\n" + script);
    return test::Run({"/bin/sh", (dir.path() / "run.sh").string()}, 120, {"ALSOFT_DRIVERS=null"});
  }
  std::vector<std::string> PointerEvents(const std::string& vmc);
  test::TempDir dir;
};

// A PAM image (RGB) as 0xRRGGBB pixels.
std::vector<uint32_t> ReadPam(const std::string& bytes, int& width, int& height) {
  // The pixels start right after the header's last line, whose seven characters, newline included,
  // are skipped below. Without that line the result is empty and width and height keep the
  // caller's values.
  size_t end = bytes.find("ENDHDR\n");
  if (end == std::string::npos) return {};
  std::sscanf(bytes.c_str() + bytes.find("WIDTH"), "WIDTH %d", &width);
  std::sscanf(bytes.c_str() + bytes.find("HEIGHT"), "HEIGHT %d", &height);
  std::vector<uint32_t> out;
  // Takes three bytes per pixel and drops an incomplete pixel at the end. The casts to uint8_t
  // keep bytes from 0x80 up from being sign-extended into the other channels.
  for (size_t at = end + 7; at + 2 < bytes.size(); at += 3)
    out.push_back(uint32_t(uint8_t(bytes[at])) << 16 | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at + 2]));
  return out;
}

TEST_F(HlcViewTest, ScreenshotShowsTheMenuLetterboxed) {
  // Three ticks pass before the program ends, yet the output must hold just the one call made on
  // entering the script: ticks are not reported to Probe.
  test::runResult r =
      Shell("'" + test::HlcPath() + "' view menu.vmc --size 1280x720 --ticks 3 --screenshot shot.pam\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "call PROBE text:\"APPSCRIPTENTER\" int:1\n");
  int w = 0, h = 0;
  std::vector<uint32_t> f = ReadPam(test::ReadFile(dir.path() / "shot.pam"), w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  ASSERT_EQ(f.size(), size_t(w * h));
  // Pixels are stored row by row from the top. The size checks above must come first, as this
  // index is not checked.
  auto at = [&](int x, int y) { return f[size_t(y * w + x)]; };
  // 640 x 480 at scale 1.5: window x = 160 + 1.5 sx, y = 1.5 sy.
  EXPECT_EQ(at(80, 360), 0u) << "left bar";
  // The picture is 640 * 1.5 = 960 pixels wide and covers x from 160 to 1119, so 80 and 1200 lie
  // in the bars, while 170 and 1110 are just inside the picture.
  EXPECT_EQ(at(1200, 360), 0u) << "right bar";
  EXPECT_EQ(at(170, 10), 0x000080u) << "background";
  EXPECT_EQ(at(1110, 710), 0x000080u);
  // The button at 40, 40 with a size of 160 x 60 covers x 220 to 459 and y 60 to 149 in the
  // window. The two points lie near opposite corners, clear of the text, and so check both its
  // place and its scale.
  EXPECT_EQ(at(225, 65), 0xC00000u) << "button";
  EXPECT_EQ(at(455, 145), 0xC00000u);
  // The button's text: light pixels (green above 0x80 on red) centred in it.
  int left = 9999, right = -1, top = 9999, bottom = -1;
  // Finds the box around the text by scanning the button's whole area. The button's own colour has
  // no green, so only the white text passes the limit. The box starts inside out, and a right edge
  // still at -1 means that no such pixel was found. The expected centre is (220 + 460) / 2 = 340
  // across and (60 + 150) / 2 = 105 down.
  for (int y = 60; y < 150; ++y)
    for (int x = 220; x < 460; ++x)
      if ((at(x, y) >> 8 & 0xFF) > 0x80) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no text on the button";
  EXPECT_NEAR((left + right) / 2, 340, 8);
  EXPECT_NEAR((top + bottom) / 2, 105, 8);
  // The list starts at script y 200, window y 300, and each 40-unit cell is 60 pixels high. The
  // third cell therefore ends at y 480: 475 is still inside it and 485 shows the background.
  EXPECT_EQ(at(225, 305), 0x00A000u) << "list cell 1";
  EXPECT_EQ(at(225, 475), 0x00A000u) << "list cell 3";
  EXPECT_EQ(at(225, 485), 0x000080u) << "below the list";
  // The slider at 300, 300 begins at window 610, 450. Its knob is 30 pixels square there and its
  // range runs to x 910, so 615 hits the knob at value 0 and 900 hits the bare range.
  EXPECT_EQ(at(615, 455), 0xFFFFFFu) << "slider knob at the range's start";
  EXPECT_EQ(at(900, 470), 0x808080u) << "slider range";
}

// The moves and clicks of the pointer test on a script; answers the lines
// the stand-ins printed.
std::vector<std::string> HlcViewTest::PointerEvents(const std::string& vmc) {
  // The viewer runs in the background while the steps move the pointer, with a pause after each
  // step so that it is handled by itself. Window points map back to script units: 310, 375 is 100,
  // 250, inside the second cell (y 240 to 279). 700, 200 is 360, 133, on bare background, so the
  // button sees the pointer leave. Waiting for the killed viewer comes before the file is read.
  test::runResult r = Shell("'" + test::HlcPath() + "' view " + vmc + R"( --size 1280x720 --ticks 600 > events.txt &
pid=$!
w=$(xdotool search --sync --name "Harbor Lane Casebook" | head -1)
# Let the first frames (compiling the script, reading the font) pass, so that
# no click lands in the same input pass as the moves before it.
sleep 2
step() { xdotool "$@"; sleep 0.25; }
step mousemove --window $w 300 100
step click 1
step mousemove --window $w 700 200
step mousemove --window $w 310 375
step click 1
step mousemove --window $w 625 465
step mousedown 1
step mousemove --window $w 685 465
step mouseup 1
step mousemove --window $w 1000 650
kill $pid
wait $pid
exit 0
)");
  // The script ends with "exit 0" so that killing the viewer does not count as a failure. Events
  // that are missing show up only when the caller compares the lines.
  EXPECT_EQ(r.status, 0) << r.err;
  return test::ReadLines(dir.path() / "events.txt");
}

// Clicks carry the list's selected index as a second value, whichever object was clicked: -1 for
// the button, as set on load, and 1 for the slider, because the second cell is still selected by
// then. In the slider's sum, 180 is the range's width of 200 less the knob's 20, the distance the
// knob can travel.
const std::vector<std::string> kPointerEvents = {
    "call PROBE text:\"APPSCRIPTENTER\" int:1", "call PROBE text:\"PLAY\" int:-5",
    "call PROBE text:\"PLAY\" int:-3",          "call PROBE text:\"PLAY\" int:-4 int:-1",
    "call PROBE text:\"PLAY\" int:-6",          "call PROBE text:\"SAVES\" int:-5",
    "call PROBE text:\"SAVES\" int:-3",
    "call PROBE text:\"SAVES\" int:-4 int:1",  // the second cell, selected before the click
    "call PROBE text:\"SAVES\" int:-6",         "call PROBE text:\"VOLUME\" int:-5",
    "call PROBE text:\"VOLUME\" int:-3",
    "call PROBE text:\"VOLUME\" int:-2",  // 40 script units: value 40 * 10 / 180 = 2
    "call PROBE text:\"VOLUME\" int:-4 int:1",  "call PROBE text:\"VOLUME\" int:-10",
    "call PROBE text:\"VOLUME\" int:-6",
};

TEST_F(HlcViewTest, PointerEventsReachTheListenerInOrder) {
  if (test::Run({"/bin/sh", "-c", "command -v xdotool"}).status != 0) GTEST_SKIP() << "xdotool is missing";
  EXPECT_EQ(PointerEvents("menu.vmc"), kPointerEvents);
}

// Both forms are held to the same expected lines, so a change to the events of one must be made in
// the other too.
TEST_F(HlcViewTest, TheMenuInTheScriptLanguageGetsTheSameEvents) {
  if (test::Run({"/bin/sh", "-c", "command -v xdotool"}).status != 0) GTEST_SKIP() << "xdotool is missing";
  EXPECT_EQ(PointerEvents("language.vmc"), kPointerEvents);
}

TEST_F(HlcViewTest, TheMenuInTheScriptLanguageGivesTheSamePixels) {
  for (const char* name : {"menu", "language"}) {
    test::runResult r = Shell("'" + test::HlcPath() + "' view " + name +
                              ".vmc --size 1280x720 --ticks 3 --screenshot " + name + ".pam\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "call PROBE text:\"APPSCRIPTENTER\" int:1\n") << name;
  }
  std::string vms = test::ReadFile(dir.path() / "menu.pam");
  std::string language = test::ReadFile(dir.path() / "language.pam");
  ASSERT_EQ(vms.size(), language.size());
  // The file must be larger than its bare pixel data, since it also has a header. This keeps two
  // equally empty or cut-off screenshots from passing as the same.
  ASSERT_GT(vms.size(), size_t(1280 * 720 * 3));
  // Compared as a plain truth value, so that a failure does not print megabytes of image bytes.
  EXPECT_TRUE(vms == language) << "the screenshots differ";
}

// Covers a missing script name, a zero width, a negative tick count and a script file that does
// not exist. Only a non-zero status is required; the wording of the message is left open.
TEST_F(HlcViewTest, BadArguments) {
  const std::string hlc = test::HlcPath();
  EXPECT_NE(test::Run({hlc, "view"}).status, 0);
  EXPECT_NE(test::Run({hlc, "view", "menu.vmc", "--size", "0x5"}).status, 0);
  EXPECT_NE(test::Run({hlc, "view", "menu.vmc", "--ticks", "-1"}).status, 0);
  EXPECT_NE(test::Run({hlc, "view", (dir.path() / "missing.vmc").string(), "--ticks", "1"}).status, 0);
}

}  // namespace
