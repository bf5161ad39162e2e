// The runtime plays a game folder made with the toolkit, as a player runs it:
// the main menu starts a new game, the room hears the player's clicks and
// typed keys, and a key that quits ends the program with the settings
// written. A game whose room script is missing ends through the fatal-error
// state.
#include <gtest/gtest.h>

#include "game/GameFixture.h"

namespace {

using gamefixture::menuScriptPlan;

class PlayTest : public gamefixture::gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    // The main menu starts a new game as soon as it is entered.
    Menu("Bin\\Menus\\Main\\mainmenu.vmc",
         {"main",
          {},
          {"AppInitGameState", "AppNewGame"},
          "",
          "",
          "  jeq %a1, 1, start\n",
          "start:\n  callapp \"AppInitGameState\"\n  callapp \"AppNewGame\"\n  ret\n"});
    Script("Bin\\gameStart.vmc",
           "version 11\ncode\n  push \"Harbor\"\n  push \"Script Room File\"\n  push 6\n  builtin 32\n"
           "  pop\n  pop\n  pop\n  ret\n");
    // The room: a background, its depth layers and walk area from the
    // toolkit; typing "q" quits.
    Menu("Bin\\Rooms\\Harbor\\Scripts\\Harbor.vmc",
         {"room",
          {},
          {"AppRoomSetDepthBuffer", "AppRoomSetFloorMat", "AppQuitGame"},
          "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
          "  color 0x204060\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
          "object Render \"LAYERS\" display 1 order 1\n  appRoutineName \"AppRenderDepthBuffer\"\nend\n",
          "  push \"Harbor\"\n  callapp \"AppRoomSetDepthBuffer\"\n  callapp \"AppRoomSetFloorMat\"\n  pop\n",
          "  jeq %a2, \"q\", quit\n",
          "quit:\n  callapp \"AppQuitGame\"\n  ret\n"});
    std::filesystem::path background = dir.path() / "Bin" / "Rooms" / "Harbor" / "Background";
    std::filesystem::create_directories(background);
    std::string picture = (dir.path() / "layers.bmp").string();
    ASSERT_EQ(test::Run({"/usr/bin/convert", "-size", "1280x800", "xc:#000000", "-fill", "#000064", "-draw",
                         "rectangle 200,100 399,199", "-type", "Palette", "BMP3:" + picture})
                  .status,
              0);
    for (const char* map : {"Depth Layers.mat", "Walk Area.mat"}) {
      test::runResult r = test::Run({test::HlcPath(), "mat", "build", picture, (background / map).string()});
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }

  test::runResult Play(const std::string& actions) {
    const std::string script = "'" + test::RuntimePath() + "' -quiet -userdatainapp -game '" + dir.path().string() +
                               "' &\npid=$!\n"
                               "w=$(xdotool search --sync --name \"Harbor Lane Casebook\" | head -1)\n"
                               "sleep 2\nxdotool windowfocus --sync $w\n"
                               "step() { xdotool \"$@\"; sleep 0.3; }\n" +
                               actions + "wait $pid\n";
    return test::Run({"/bin/sh", "-c", script}, 60);
  }
};

TEST_F(PlayTest, ClicksAndTypedKeysReachTheRoomAndQuittingWritesTheSettings) {
  if (test::Run({"/bin/sh", "-c", "command -v xdotool"}).status != 0) GTEST_SKIP() << "xdotool is missing";
  test::runResult r = Play(
      "step mousemove --window $w 640 400\nstep click 1\nstep key a\nstep key shift+1\nstep key shift+a\n"
      "step key q\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> room;
  for (const std::string& e : Errors())
    if (e.rfind("room ", 0) == 0 && e.rfind("room BACK ", 0) != 0) room.push_back(e.substr(5));  // not the backdrop's
  EXPECT_EQ(room, (std::vector<std::string>{"started", "APPSCRIPTENTER 1", "LEFTCLICK -4", "a 2", "! 2", "A 2"}));
  std::string settings = test::ReadFile(dir.path() / "settings.ini");
  for (const char* line : {"[Controls]", "Mode=1", "Hand=2", "Show Pointer=Yes", "Speech Bubble Speed=100",
                           "[Achievements]", "Count=0", "Fullscreen=No", "Width=1280"})
    EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
}

TEST_F(PlayTest, AMissingRoomScriptEndsTheGameThroughTheFatalError) {
  std::filesystem::remove(dir.path() / "Bin" / "Rooms" / "Harbor" / "Scripts" / "Harbor.vmc");
  test::runResult r = test::Run({test::RuntimePath(), "-quiet", "-userdatainapp", "-game", dir.path().string()}, 60);
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<std::string> lines = test::ReadLines(dir.path() / "results.log");
  std::vector<std::string> errors = Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "RoomLoad - Unable to load script \"Bin\\Rooms\\Harbor\\Scripts\\Harbor.vmc\"."),
            errors.end());
  // The report names the log by its full path, in the log and on standard error.
  const std::string report =
      "A fatal error has occurred.  Please consult the file " + dir.folder() + "results.log for details.";
  EXPECT_NE(std::find(lines.begin(), lines.end(), report), lines.end());
  EXPECT_NE(r.err.find(report + "\n"), std::string::npos) << r.err;
}

}  // namespace
