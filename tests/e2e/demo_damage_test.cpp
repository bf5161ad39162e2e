// The demo game with one damaged file at a time, played as far as the
// street (the game's frame log tells when the menu and the street are up):
// the damage is logged with the engine's message, and the game either
// goes on (a picture, map, path tree, sound or sheet it can do without) or
// ends through the fatal-error state with status 1 (a script, or a font a
// script needs). It never ends by a signal. Some readers take a cut-off file
// silently, as they read what is there: a JPEG decodes its first half, a
// region map keeps its first rows, a sound plays until its data ends, and a
// path tree with another first line keeps the previous tree. Files inside the
// archives are damaged by putting the damaged copy into a newer patch
// folder, as a broken patch would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(HL_BUILD_DIR) / "demo-game";

enum class damage { kHalf, kGarbage };

struct damageCase {
  const char* file;     // its name in the game
  const char* archive;  // the archive that holds it, or null for a loose file
  damage how;
  bool ends;           // the game ends through the fatal-error state
  const char* logged;  // in an error line; null where the reader takes the damage silently
};

const damageCase kCases[] = {
    {"Bin/Rooms/Street/Background/street.jpg", nullptr, damage::kGarbage, false,
     "ModelTextureExtract - Unable to extract image \"Bin\\Rooms\\Street\\Background\\street.jpg\""},
    {"Bin/Rooms/Street/Background/street.jpg", nullptr, damage::kHalf, false, nullptr},
    {"Bin/Rooms/Street/Background/Walk Area.mat", nullptr, damage::kGarbage, false,
     "MatOpenRaw - Unrecognized mat header."},
    {"Bin/Rooms/Street/Background/Depth Layers.mat", nullptr, damage::kHalf, false, nullptr},
    {"Bin/Rooms/Street/Background/Path Tree.pth", nullptr, damage::kGarbage, false, nullptr},
    {"Bin/Rooms/Street/Scripts/Street.vmc", nullptr, damage::kHalf, true,
     "RoomLoad - Unable to load script \"Bin\\Rooms\\Street\\Scripts\\Street.vmc\"."},
    {"Bin/Music/street.ogg", "Menus.vpa", damage::kHalf, false, nullptr},
    {"Bin/Music/street.ogg", "Menus.vpa", damage::kGarbage, false,
     "AudioOpen - Audio file \"Bin\\Music\\street.ogg\" could not be opened."},
    {"Bin/Agents/Detective/walkright.xsh", "Common.vpa", damage::kGarbage, false,
     "AnimationOpen - No major/minor version separator in exposure sheet \"Bin\\Agents\\Detective\\walkright.xsh\"."},
    {"Bin/Common/Fonts/Cubes.fot", "Common.vpa", damage::kHalf, true,
     "FontOpen - Unexpected end of font \"Bin\\Common\\Fonts\\Cubes.fot\""},
    {"Bin/Menus/Main/mainmenu.vmc", "Menus.vpa", damage::kHalf, true,
     "AppStateMainMenuEnter - Unable to load main menu script."},
};

void PrintTo(const damageCase& c, std::ostream* out) { *out << c.file; }

class DemoDamageTest : public ::testing::TestWithParam<damageCase> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kGame)) GTEST_SKIP() << "the demo game is not built";
    if (test::Run({"/bin/sh", "-c", "command -v xdotool"}).status != 0) GTEST_SKIP() << "xdotool is missing";
    fs::create_directories(Folder());
    test::WriteFile(Folder() / "settings.ini", "[Video]\r\nFullscreen=No\r\nWidth=1280\r\nHeight=800\r\n");
    fs::copy(kGame, game_, fs::copy_options::recursive);
  }
  fs::path Folder() const { return user_ / "Harbor Lane Games" / "Harbor Lane Casebook"; }

  test::runResult Shell(const std::string& script, int timeout = 60) {
    return test::Run({"/bin/sh", "-c", script}, timeout, {"XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
  }

  // The damaged copy of a file: its first half, or the same length of
  // bytes that mean nothing.
  void Damage(const damageCase& c) {
    fs::path target = game_ / c.file;
    std::string bytes;
    if (c.archive) {
      const fs::path unpacked = user_ / "unpacked";
      test::runResult r =
          test::Run({test::HlcPath(), "vpa", "extract", (game_ / c.archive).string(), unpacked.string()});
      ASSERT_EQ(r.status, 0) << r.err;
      bytes = test::ReadFile(unpacked / c.file);
      target = game_ / "Patch000002" / c.file;
    } else {
      bytes = test::ReadFile(target);
    }
    ASSERT_FALSE(bytes.empty()) << c.file;
    if (c.how == damage::kHalf)
      bytes.resize(bytes.size() / 2);
    else
      std::fill(bytes.begin(), bytes.end(), char(0x5A));
    fs::create_directories(target.parent_path());
    test::WriteFile(target, bytes);
  }

  // Starts the game; it writes a line per presented frame (clock, state,
  // room) to the frame log, which tells when the menu is up and when the
  // street is.
  void Start() {
    game.Start({test::RuntimePath(), "-quiet", "-game", game_.string()},
               {"HL_FRAME_LOG=" + Frames().string(), "XDG_DATA_HOME=" + user_.string(), "ALSOFT_DRIVERS=null"});
  }
  fs::path Frames() const { return user_ / "frames.log"; }
  // Whether a frame has been presented, in the given room when one is named.
  bool Presented(const std::string& room) {
    for (const std::string& line : test::ReadLines(Frames()))
      if (room.empty() || (line.size() > room.size() &&
                           line.compare(line.size() - room.size() - 1, std::string::npos, " " + room) == 0))
        return true;
    return false;
  }
  // Waits for a condition while the game runs; false when the time ran out
  // or the game ended.
  template <typename condition>
  bool WaitFor(condition met, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && game.Running()) {
      if (met()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Clicks New Game until the street shows or the game ends.
  void NewGame() {
    if (!WaitFor([&] { return Presented(""); }, 120)) return;
    test::runResult r = Shell("xdotool search --name 'Harbor Lane Casebook' | head -n 1");
    const std::string window = r.out.substr(0, r.out.find('\n'));
    if (window.empty()) return;
    for (int i = 0; i < 10 && game.Running() && !Presented("Street"); ++i) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      Shell("xdotool mousemove --window " + window +
            " 640 275 && sleep 0.4 && xdotool mousedown 1 && sleep 0.2 && xdotool mouseup 1");
      WaitFor([&] { return Presented("Street"); }, 15);
    }
  }
  std::string Errors() {
    std::string out;
    for (const std::string& line : LogErrors()) out += line + "\n";
    return out;
  }

  std::vector<std::string> LogErrors() {
    std::vector<std::string> out;
    if (!fs::exists(Folder() / "results.log")) return out;
    for (const std::string& line : test::ReadLines(Folder() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) out.push_back(line);
    return out;
  }

  test::TempDir user;
  const fs::path user_ = user.path();
  const fs::path game_ = user_ / "game";
  test::backgroundProgram game{user_};  // killed, and waited for, before the folder goes
};

TEST_P(DemoDamageTest, IsLoggedAndTheGameGoesOnOrEndsCleanly) {
  const damageCase& c = GetParam();
  Damage(c);
  Start();
  NewGame();
  if (c.ends) {
    WaitFor([] { return false; }, 120);
    ASSERT_FALSE(game.Running()) << "the game should have ended";
    EXPECT_EQ(game.ExitStatus(), 1) << "the game should end through the fatal-error state";
  } else {
    EXPECT_TRUE(Presented("Street")) << "the street never showed";
    if (c.logged) WaitFor([&] { return Errors().find(c.logged) != std::string::npos; }, 60);
    WaitFor([] { return false; }, 3);  // a few more frames in the street
    EXPECT_TRUE(game.Running()) << "the game ended (status " << game.ExitStatus() << ")";
  }
  if (c.logged) {
    EXPECT_NE(Errors().find(c.logged), std::string::npos) << "the log's errors:\n" << Errors();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DemoDamageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<damageCase>& info) {
                           std::string name = fs::path(info.param.file).filename().string() +
                                              (info.param.how == damage::kHalf ? "_half" : "_garbage");
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

}  // namespace
