// Script drawing, the letterbox, cameras and pointer input, in a real window
// (800 x 600) whose frames are read back.
#include <algorithm>
#include <utility>

#include "graphics/DrawFixture.h"
#include "input/rynInput.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptInput.h"
#include "script/rynScriptObjects.h"
#include "script/rynScriptRender.h"
#include "script/rynScriptRoutines.h"

namespace {

// Loads small scripts into a real display and checks what they draw, pixel by pixel, and which
// events the pointer raises in them. Load assembles script text with the command line tool and
// opens the result, which already runs the start code. From there a test calls Draw and samples
// pixels with At, or feeds input with Mouse and Button and lets Tick bring it to the script.
// Scripts answer through the app routine PROBE, which records the calling thread's stack as one
// line in probes. The sampled points follow from the rectangles in the script text, so the two
// must change together.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                   kMagenta = 0xFF00FF, kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0;

class ScriptRenderTest : public test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // Tick takes the events of whichever control set is active, so one is chosen before a test
    // sends input.
    InputControlSetActivate(InputControlSetMenu());
    // The stack is written from bottom to top, so a result slot pushed first comes out first.
    // Values that are not text are turned into integers. A call with an empty stack still adds a
    // line, an empty one, so the size of probes counts the calls.
    ScriptAppRoutineRegister("Probe", [this](scriptId id, int32_t thread) {
      std::string line;
      if (auto t = ScriptThreadFind(id, thread))
        for (const parameter& p : t->stack)
          line += (line.empty() ? "" : " ") +
                  (p.type == kParamText ? "text:" + p.text : "int:" + std::to_string(ParameterToInteger(p)));
      probes.push_back(line);
      return 1;
    });
  }
  void Image(const std::string& name, int w, int h, uint32_t colour) {
    test::WriteFile(dir.path() / name, test::Bmp24(w, h, [colour](int, int) { return colour; }));
  }
  // Assembles a script text (DISPLAY stands for the display's id) and opens it.
  scriptId Load(std::string vms) {
    // The search is case-sensitive, so the object type "Display" is left alone, and the lower-case
    // replacement cannot match again, which ends the loop.
    for (size_t at; (at = vms.find("DISPLAY")) != std::string::npos;)
      vms.replace(at, 7, "display " + std::to_string(display));
    test::WriteFile(dir.path() / "s.vms", vms);
    test::runResult r =
        test::Run({test::HlcPath(), "vmc", "asm", (dir.path() / "s.vms").string(), (dir.path() / "s.vmc").string()});
    // A failed assembly is reported with the tool's own error text but does not end the test here;
    // callers check the returned id, where 0 means the script did not open.
    EXPECT_EQ(r.status, 0) << r.err;
    return ScriptOpen("s.vmc");
  }
  // Renders one frame of the script without ticking it, so drawing neither delivers input nor
  // depends on it. The frame has to be begun before ScriptRender and is read back afterwards.
  std::vector<uint32_t> Draw(scriptId id) {
    GraphicsRenderBegin(display);
    ScriptRender(id, display);
    return ReadFrame();
  }
  // Rows are 800 pixels long, the width of the test window, so (175, 75) is index 75 * 800 + 175 =
  // 60175. There is no bounds check: x must stay below 800 and y below 600.
  static uint32_t At(const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y * 800 + x)]; }
  // The new position is visible to ScriptPointerGet at once, but the script's enter, leave and
  // drag events come only with the next Tick.
  void Mouse(int x, int y) {
    platformEvent e;
    e.type = platformEventType::MouseMotion;
    e.windowId = MainDisplayWindow(display);
    e.x = x;
    e.y = y;
    InputReadMessage(e);
  }
  // The event sets no position, so a press or release counts at the point of the last Mouse call.
  void Button(bool down) {
    platformEvent e;
    e.type = platformEventType::MouseButton;
    e.windowId = MainDisplayWindow(display);
    e.code = 1;
    e.down = down;
    InputReadMessage(e);
  }
  // One tick as a menu state runs it: the script, then the state takes the events.
  void Tick(scriptId id) {
    ScriptTick(id);
    InputActionEventsGet(InputControlSetActive(), true);
  }
  // Gives the text of one filled rectangle and leaves DISPLAY in it for Load to replace. The
  // buffer holds 255 characters, enough for the short names used here; a much longer name would
  // cut off the closing "end".
  std::string Colour(const char* name, int l, int t, int w, int h, uint32_t c, int order) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "object Color \"%s\" DISPLAY order %d\n left %d\n top %d\n width %d\n height %d\n color %u\n"
                  " alpha 255\n visible 1\n enabled 1\nend\n",
                  name, order, l, t, w, h, c);
    return buf;
  }

  std::vector<std::string> probes;
};

TEST_F(ScriptRenderTest, BestFitLetterboxOrdersCamerasAndPointer) {
  Image("ptr.bmp", 8, 8, kMagenta);
  // A 400 x 400 screen in an 800 x 600 window: scale 1.5, bars 100 wide.
  scriptId id =
      Load("version 11\nobject Display \"S\" DISPLAY order 0\n width 400\n height 400\n viewMode 1\nend\n" +
           Colour("A", 0, 0, 200, 200, kRed, 1) + Colour("B", 100, 100, 200, 200, kGreen, 1) +
           Colour("C", 250, 250, 100, 100, kBlue, 0) + Colour("E", 60, 10, 40, 40, kYellow, 0) +
           Colour("F", 0, 0, 1000, 20, kCyan, 0) +
           "object Camera \"CAM\" DISPLAY order 2\n enabled 1\n viewLeft 200\n viewTop 0\n viewWidth 200\n"
           " viewHeight 100\n cameraX 50\n cameraY 0\n member \"E\"\n member \"F\"\nend\n"
           "object Pointer \"P\" DISPLAY order 100\n frame 1\n visible 1\n frames\n frame \"ptr.bmp\"\n end\nend\n"
           "code\n ret\n");
  ASSERT_NE(id, 0);
  Mouse(20, 300);
  Tick(id);
  std::vector<uint32_t> f = Draw(id);
  EXPECT_EQ(At(f, 50, 300), kBlack) << "left bar";
  EXPECT_EQ(At(f, 750, 300), kBlack) << "right bar";
  // Screen point (x, y) lands at window point (100 + 1.5 * x, 1.5 * y). So (175, 75) is screen
  // (50, 50), in A alone; (325, 225) is (150, 150), where A and B overlap; (512, 412) is about
  // (274, 274), where B covers C; and (587, 487) is about (324, 324), past B's edge at 300.
  EXPECT_EQ(At(f, 175, 75), kRed);
  EXPECT_EQ(At(f, 325, 225), kGreen) << "equal orders: the later object on top";
  EXPECT_EQ(At(f, 512, 412), kGreen) << "a lower order draws below though later in the file";
  EXPECT_EQ(At(f, 587, 487), kBlue);
  // The camera shows camera space 50..250 x 0..100 at screen 200..400 x 0..100.
  EXPECT_EQ(At(f, 445, 45), kYellow) << "member shifted by the camera";
  // Window (625, 7) is about screen (350, 4). In camera space that is 350 - 200 + 50 = 200, inside
  // F, which runs from 0 to 1000.
  EXPECT_EQ(At(f, 625, 7), kCyan);
  // This is about screen (190, 4), just left of the camera's view. Shifted by 200 - 50 = 150, F
  // would start at screen 150 and cover this point if nothing cut it off at 200.
  EXPECT_EQ(At(f, 385, 7), kRed) << "clipped to the camera's rectangle";
  EXPECT_EQ(At(f, 205, 45), kRed) << "members are drawn only through their camera";
  // The 8 x 8 image covers 20..27 x 300..307, inside the left bar, so the letterbox neither clips
  // nor scales the pointer.
  EXPECT_EQ(At(f, 23, 303), kMagenta) << "the pointer is drawn in window pixels";
  // Pointer mapping is the inverse of the letterbox.
  scriptPointer p = ScriptPointerGet(*ScriptFind(id));
  EXPECT_EQ(p.rx, 20);
  // (20 - 100) / 1.5 is -53.3, so a pointer over a bar gets a coordinate outside the screen
  // instead of being held at its edge.
  EXPECT_EQ(p.sx, -53);
  Mouse(100, 0);
  p = ScriptPointerGet(*ScriptFind(id));
  EXPECT_EQ(p.sx, 0);
  EXPECT_EQ(p.sy, 0);
  Mouse(699, 599);
  p = ScriptPointerGet(*ScriptFind(id));
  // (699 - 100) / 1.5 and 599 / 1.5 are both 399.3, so the last window pixel of the picture maps
  // to the last screen pixel, 399.
  EXPECT_EQ(p.sx, 399);
  EXPECT_EQ(p.sy, 399);
}

TEST_F(ScriptRenderTest, ListWithoutSelectedFrameAndSliderWithoutRange) {
  Image("cell.bmp", 100, 20, kGreen);
  Image("range.bmp", 200, 20, kGrey);
  Image("knob.bmp", 20, 20, kWhite);
  scriptId id = Load(
      "version 11\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
      "object List \"L\" DISPLAY\n left 10\n top 10\n kind \"vertical\"\n frame 1\n frameSelected 0\n cellCount 3\n"
      " visible 1\n enabled 1\n cells\n frame \"cell.bmp\"\n end\nend\n"
      "object Slider \"V\" DISPLAY\n left 300\n top 10\n frameRange 1\n frameSlider 1\n minValue 5\n maxValue 5\n"
      " visible 1\n enabled 1\n range\n frame \"range.bmp\"\n end\n knob\n frame \"knob.bmp\"\n end\nend\n"
      "code\n set L.selectedIndex, 1\n ret\n");
  ASSERT_NE(id, 0);
  std::vector<uint32_t> f = Draw(id);
  // Cells are 20 high and start at 10, so the three samples fall in cells 0, 1 and 2. The start
  // code selected item 1, and frameSelected 0 names no image for it. Drawing ends at that cell,
  // which leaves cell 2 empty although it has a normal frame.
  EXPECT_EQ(At(f, 15, 15), kGreen);
  EXPECT_EQ(At(f, 15, 35), kBlack) << "the selected cell has no frame";
  EXPECT_EQ(At(f, 15, 55), kBlack) << "and the item index stops there";
  // At value 5 of 5..5 the knob has no defined place. A knob at the left end would cover 300..320
  // and turn this point white.
  EXPECT_EQ(At(f, 305, 15), kGrey) << "no knob while minValue equals maxValue";
}

TEST_F(ScriptRenderTest, AHiddenButtonDrawsNeitherItsFrameNorItsText) {
  test::runResult font = test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "24", (dir.path() / "b.fot").string()});
  // The remaining checks count text pixels, so without a font they would say nothing; the test
  // ends here if the font could not be built.
  ASSERT_EQ(font.status, 0) << font.err;
  Image("frame.bmp", 200, 40, kBlack);
  scriptId id = Load(
      "version 11\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
      "object Button \"B\" DISPLAY\n left 100\n top 100\n frame 1\n visible 0\n enabled 1\n"
      " fontFileName \"b.fot\"\n text \"MMMMMM\"\n color 0xFFFFFF\n frames\n frame \"frame.bmp\"\n end\nend\n");
  ASSERT_NE(id, 0);
  // Counts the pixels that are not black in the button's 200 x 40 area. The frame image is black
  // like the background, so only letters can add to the count.
  auto lit = [&](const std::vector<uint32_t>& f) {
    int n = 0;
    for (int y = 100; y < 140; ++y)
      for (int x = 100; x < 300; ++x) n += At(f, x, y) != kBlack;
    return n;
  };
  EXPECT_EQ(lit(Draw(id)), 0);
  // Object 1 is the button, the second object of the script text. Setting its attribute 3 has the
  // effect of "visible 1", without opening the script again.
  ScriptObjectAttributeSet(*ScriptFind(id), 1, 3, 0, ParameterBoolean(true));
  EXPECT_GT(lit(Draw(id)), 50) << "shown again, the text is drawn";
}

// A disabled button must not look clickable: its frame is drawn darkened and
// its text faded, and both come back in full when it is enabled.
TEST_F(ScriptRenderTest, ADisabledButtonIsDrawnDimmed) {
  test::runResult font = test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "24", (dir.path() / "b.fot").string()});
  ASSERT_EQ(font.status, 0) << font.err;
  Image("frame.bmp", 200, 40, kWhite);
  scriptId id = Load(
      "version 11\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
      "object Button \"B\" DISPLAY\n left 100\n top 100\n frame 1\n visible 1\n enabled 0\n"
      " fontFileName \"b.fot\"\n text \"MMMMMM\"\n color 0xFF0000\n frames\n frame \"frame.bmp\"\n end\nend\n");
  ASSERT_NE(id, 0);
  // How far the red text stands out (red less green at its reddest), and a
  // corner of the frame that no letter covers.
  auto look = [&](const std::vector<uint32_t>& f) {
    int32_t red = 0;
    for (int y = 100; y < 140; ++y)
      for (int x = 100; x < 300; ++x)
        red = std::max(red, int32_t(At(f, x, y) >> 16 & 0xFF) - int32_t(At(f, x, y) >> 8 & 0xFF));
    return std::pair<int32_t, uint32_t>{red, At(f, 102, 102)};
  };
  const auto [fadedText, fadedFrame] = look(Draw(id));
  // Attribute 4 of the same object enables the button, so both frames come from one script and
  // differ only in that state.
  ScriptObjectAttributeSet(*ScriptFind(id), 1, 4, 0, ParameterBoolean(true));
  const auto [text, frame] = look(Draw(id));
  EXPECT_EQ(frame, kWhite) << "enabled: the frame in full (drawing faded left the models' own colour)";
  EXPECT_GT(text, 0xE0) << "enabled: the text in full";
  // The bounds leave room for the exact dimming factor: the frame's blue must lie between 32 and
  // 128 out of 255, and the text's red lead below must do the same.
  EXPECT_GT(fadedFrame & 0xFF, 0x20u) << "disabled: the frame is still there";
  EXPECT_LT(fadedFrame & 0xFF, 0x80u) << "disabled: but darkened";
  EXPECT_EQ(fadedFrame >> 16 & 0xFF, fadedFrame & 0xFF) << "darkened, not tinted";
  EXPECT_GT(fadedText, 0x20) << "disabled: the text is still there";
  EXPECT_LT(fadedText, 0x80) << "disabled: but faded too";
}

TEST_F(ScriptRenderTest, TopmostObjectNameByBuiltin) {
  std::string disabled = Colour("OFF", 0, 0, 400, 400, kBlue, 9);
  // Relies on the exact text that Colour writes; the searched part is 10 characters long. With
  // order 9 this rectangle would win at each tested point if disabled objects counted.
  disabled.replace(disabled.find(" enabled 1"), 10, " enabled 0");
  scriptId id = Load("version 11\nroutine \"Probe\"\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n" +
                     Colour("A", 0, 0, 100, 100, kRed, 1) + Colour("B", 50, 50, 100, 100, kGreen, 1) + disabled +
                     "code\n"
                     " push \"\"\n push 75\n push 75\n builtin 39\n pop\n pop\n"
                     " push \"\"\n push 10\n push 10\n builtin 39\n pop\n pop\n"
                     " push \"x\"\n push 300\n push 300\n builtin 39\n pop\n pop\n"
                     " callapp \"Probe\"\n ret\n");
  ASSERT_NE(id, 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0], "text:B text:A text:") << "the later of equal orders is on top; disabled objects are not hit";
}

TEST_F(ScriptRenderTest, RenderObjectsCallRenderProceduresOnly) {
  std::vector<std::string> calls;
  // Has to be registered before the frames are drawn. The script asks for "scene" in lower case
  // and still finds it, and the procedure receives the object's name in capitals.
  ASSERT_TRUE(ScriptAppRenderRoutineRegister(
      "Scene", [&](int32_t d, const std::string& name) { calls.push_back(std::to_string(d) + " " + name); }));
  scriptId id = Load(
      "version 11\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
      "object Render \"Good\" DISPLAY\n appRoutineName \"scene\"\nend\n"
      "object Render \"Bad\" DISPLAY\n appRoutineName \"probe\"\nend\ncode\n ret\n");
  ASSERT_NE(id, 0);
  Draw(id);
  Draw(id);
  // Two frames give two calls, both from GOOD. BAD names PROBE, which is registered but as a
  // function routine, so it is refused and logged in each frame instead of being run.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::to_string(display) + " GOOD");
  int logged = 0;
  for (const std::string& line : LogErrors())
    logged += line == "Error: ScriptAppRoutineRenderRun - App routine \"PROBE\" is not a render procedure.";
  EXPECT_EQ(logged, 2) << "once per frame";
}

TEST_F(ScriptRenderTest, CompileFailuresAndMissingAssets) {
  // This local text hides the fixture's display id inside the test; Load is a member function and
  // still uses the id.
  const std::string display = "version 11\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n";
  // A missing animated texture or mat file makes the whole script fail to open, while the missing
  // images and fonts further down do not.
  EXPECT_EQ(Load(display + "object Atex \"W\" DISPLAY\n visible 1\n texture \"none.bmp\"\n"
                           " triangle 0 0 0 0 10 0 10 0 10 10 10 10\nend\ncode\n ret\n"),
            0);
  EXPECT_EQ(Load(display + "object Mat \"M\" DISPLAY\n enabled 1\n fileName \"none.mat\"\nend\ncode\n ret\n"), 0);
  std::vector<std::string> errors = LogErrors();
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Error: ScriptCompileObjectAtex - Animated texture \"none.bmp\" has invalid size.  Animated "
                      "texture not compiled."),
            errors.end());
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "Error: ScriptFileLoad - Unable to compile script assets for script file \"s.vmc\"."),
            errors.end());
  // Missing images and fonts, frames out of range, unknown camera members,
  // negative sizes: the script loads and draws what it can.
  scriptId id =
      Load(display +
           "object Button \"B\" DISPLAY\n frame 3\n visible 1\n enabled 1\n fontFileName \"none.fot\"\n"
           " text \"Hi\"\n wrapWidth 50\n frames\n frame \"none.bmp\"\n end\nend\n" +
           Colour("N", 10, 10, -40, -40, kRed, 0) +
           "object Label \"T\" DISPLAY\n fontFileName \"none.fot\"\n text \"x\"\n visible 1\n wrapWidth 9\nend\n"
           "object Camera \"C\" DISPLAY\n enabled 1\n viewWidth -5\n viewHeight 10\n member \"NOBODY\"\nend\n"
           "code\n ret\n");
  ASSERT_NE(id, 0);
  Draw(id);
  Mouse(5, 5);
  Tick(id);
  // A virtual screen without area draws nothing and maps the pointer unchanged.
  scriptId empty = Load("version 11\nobject Display \"S\" DISPLAY\n width 0\n height 0\n viewMode 1\nend\n" +
                        Colour("R", 0, 0, 100, 100, kRed, 0) + "code\n ret\n");
  ASSERT_NE(empty, 0);
  // Fitting a 0 x 0 screen into the window would divide by zero when the scale is worked out, so
  // this case needs its own path through both drawing and pointer mapping.
  std::vector<uint32_t> f = Draw(empty);
  EXPECT_EQ(At(f, 50, 50), kBlack);
  Tick(empty);
  // The pointer still stands at (5, 5) from the Mouse call before this script was opened.
  EXPECT_EQ(ScriptPointerGet(*ScriptFind(empty)).sx, 5);
}

// Every event but the 30 Hz tick goes to PROBE with the list's selection and
// the slider's value.
const char* const kInputScript =
    "version 11\nroutine \"Probe\"\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
    "object Button \"A\" DISPLAY\n left 0\n top 0\n frame 1\n visible 1\n enabled 1\n frames\n frame \"btn.bmp\"\n "
    "end\nend\n"
    "object Button \"B\" DISPLAY\n left 200\n top 0\n frame 1\n visible 1\n enabled 1\n frames\n frame \"btn.bmp\"\n "
    "end\nend\n"
    "object List \"L\" DISPLAY\n left 10\n top 200\n kind \"vertical\"\n frame 1\n cellCount 5\n visible 1\n enabled "
    "1\n"
    " cells\n frame \"cell.bmp\"\n end\nend\n"
    "object Slider \"V\" DISPLAY\n left 400\n top 100\n frameRange 1\n frameSlider 1\n maxValue 10\n visible 1\n"
    " enabled 1\n range\n frame \"range.bmp\"\n end\n knob\n frame \"knob.bmp\"\n end\nend\n"
    "listener 1 listen\ncode\n set L.firstItem, 10\n ret\nlisten:\n jeq %a1, -1, done\n get L.selectedIndex\n"
    " get V.value\n callapp \"Probe\"\n pop\n pop\ndone:\n ret\n";

class ScriptInputTest : public ScriptRenderTest {
 protected:
  void SetUp() override {
    ScriptRenderTest::SetUp();
    Image("btn.bmp", 100, 50, kRed);
    Image("cell.bmp", 100, 20, kGreen);
    Image("range.bmp", 120, 20, kGrey);
    Image("knob.bmp", 20, 20, kWhite);
    // The images have to be on disk before the script is opened.
    id = Load(kInputScript);
    ASSERT_NE(id, 0);
  }
  scriptId id = 0;
};

TEST_F(ScriptInputTest, PressOnOneButtonReleaseOnAnother) {
  Mouse(50, 25);
  Tick(id);
  Button(true);
  Tick(id);
  Mouse(250, 25);
  Tick(id);
  Button(false);
  Tick(id);
  Tick(id);
  // Here -5 comes when the pointer moves onto an object, -3 on the press and -6 on leaving. While
  // the button is held, B gets no -5; that follows only after the release, which is why there is
  // one more Tick. Neither button gets -4, because the release was not over the object pressed.
  std::vector<std::string> expected = {"text:A int:-5 int:0 int:0", "text:A int:-3 int:0 int:0",
                                       "text:A int:-6 int:0 int:0", "text:B int:-5 int:0 int:0"};
  EXPECT_EQ(probes, expected);
  probes.clear();
  // Leaving and coming back while held, then a click.
  Button(true);
  Tick(id);
  Mouse(150, 25);
  Tick(id);
  Mouse(260, 30);
  Tick(id);
  Button(false);
  Tick(id);
  // The pressed object itself does get -6 and -5 again while held, and releasing over it completes
  // the click with -4.
  expected = {"text:B int:-3 int:0 int:0", "text:B int:-6 int:0 int:0", "text:B int:-5 int:0 int:0",
              "text:B int:-4 int:0 int:0"};
  EXPECT_EQ(probes, expected);
}

TEST_F(ScriptInputTest, ListClickSelectsBeforeTheClickEvent) {
  Mouse(50, 245);  // the third visible cell
  Tick(id);
  Button(true);
  Tick(id);
  Button(false);
  Tick(id);
  ASSERT_EQ(probes.size(), 3u);
  // (245 - 200) / 20 gives cell 2, and with firstItem 10 that is item 12. The listener reads
  // selectedIndex while it handles -4, so the 12 shows that the selection was set before the event
  // went out.
  EXPECT_EQ(probes[2], "text:L int:-4 int:12 int:0");
}

TEST_F(ScriptInputTest, DraggingTheSliderKnob) {
  Mouse(410, 110);
  Tick(id);
  Button(true);
  Tick(id);
  Mouse(445, 110);
  Tick(id);
  Button(false);
  Tick(id);
  // The knob is 20 wide on a range of 120, which leaves 100 pixels for the values 0 to 10. It is
  // gripped 10 pixels from its left edge, so moving to 445 puts it at offset 35, and 35 * 10 / 100
  // = 3.5 is reported as 3. The change sends -2, and the release sends -4 followed by -10.
  std::vector<std::string> expected = {"text:V int:-5 int:0 int:0", "text:V int:-3 int:0 int:0",
                                       "text:V int:-2 int:0 int:3", "text:V int:-4 int:0 int:3",
                                       "text:V int:-10 int:0 int:3"};
  EXPECT_EQ(probes, expected);
  // The knob is drawn at offset 35.
  std::vector<uint32_t> f = Draw(id);
  EXPECT_EQ(At(f, 437, 110), kWhite);
  // Value 3 alone would put the knob at 430 and cover this point. Grey here shows that the knob
  // stays at 435, where it was dropped.
  EXPECT_EQ(At(f, 432, 110), kGrey);
}

// An 8-bit BMP of 200 x 100: palette index 1 on the left half, 2 on the right.
std::string TwoRegions() {
  // The pixels start at 54 + 1024: 14 bytes of file header, 40 of image header and 256 palette
  // entries of 4 bytes. Rows of 200 bytes are already a multiple of 4 and need no padding, and
  // since they are all alike, the bottom-up row order of BMP does not matter.
  byteWriter w;
  w.Text("BM");
  w.U32(54 + 1024 + 200 * 100);
  w.U32(0);
  w.U32(54 + 1024);
  w.U32(40);
  w.I32(200);
  w.I32(100);
  w.U16(1);
  w.U16(8);
  for (int i = 0; i < 6; ++i) w.U32(0);
  for (int i = 0; i < 256; ++i) w.U32(i == 1 ? 0xFF0000u : i == 2 ? 0x0000FFu : 0u);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) w.U8(x < 100 ? 1 : 2);
  return w.AsString();
}

TEST_F(ScriptRenderTest, CrossingNamedRegionsOfAMatLeavesOneAndEntersTheOther) {
  test::WriteFile(dir.path() / "regions.bmp", TwoRegions());
  // The numbers are the palette indices written by TwoRegions, so index 1 is named Door and index
  // 2 Window.
  test::WriteFile(dir.path() / "names.txt", "1 Door\n2 Window\n");
  test::runResult r =
      test::Run({test::HlcPath(), "mat", "build", (dir.path() / "regions.bmp").string(),
                 (dir.path() / "regions.mat").string(), "--names", (dir.path() / "names.txt").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  scriptId id = Load(
      "version 11\nroutine \"Probe\"\nobject Display \"S\" DISPLAY\n width 800\n height 600\nend\n"
      "object Mat \"ROOM\" DISPLAY\n left 100\n top 100\n enabled 1\n fileName \"regions.mat\"\nend\n"
      "listener 1 listen\ncode\n ret\nlisten:\n callapp \"Probe\"\n ret\n");
  ASSERT_NE(id, 0);
  Mouse(150, 150);
  Tick(id);
  Mouse(250, 150);
  Tick(id);
  Mouse(350, 150);  // beyond the map
  Tick(id);
  // With the mat at (100, 100), Door covers x 100..200 and Window 200..300. Events carry the
  // region's name in capitals, not the mat's, and the old region is left before the new one is
  // entered. At x 350 there is no region, so only the leaving event comes.
  std::vector<std::string> expected = {"text:DOOR int:-5", "text:DOOR int:-6", "text:WINDOW int:-5",
                                       "text:WINDOW int:-6"};
  EXPECT_EQ(probes, expected);
}

TEST_F(ScriptInputTest, WaitingScriptIgnoresThePointer) {
  // A paused main thread makes the script count as waiting.
  ScriptFind(id)->threads.front()->paused = 1;
  Mouse(50, 25);
  Tick(id);
  Button(true);
  Tick(id);
  Button(false);
  Tick(id);
  EXPECT_TRUE(probes.empty());
  ScriptFind(id)->threads.front()->paused = 0;
  Tick(id);
  ASSERT_EQ(probes.size(), 1u);
  // The press and release made during the wait are lost, because Tick took them from the input
  // each time. The pointer still stands on A, so the first tick afterwards reports only that it is
  // there.
  EXPECT_EQ(probes[0], "text:A int:-5 int:0 int:0");
}

}  // namespace
