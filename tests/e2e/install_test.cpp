// Installs the build into a prefix whose path holds spaces, as a packager
// or a player would, and checks what lands there: the programs find the
// installed game, the desktop files validate, the manual pages render, and
// the Debian package holds exactly the installed layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Installs the finished build with cmake, or packs it with cpack, and examines the result through
// the system's own tools and by running the installed program. InstallTest makes a new
// installation for each of its tests, so one test may replace the installed game without
// disturbing another. The package test works on the build folder instead, where playerFiles first
// plants files that must not reach the package. Have asks the shell whether a tool is on PATH, and
// tests skip the checks whose tools are missing. HL_BUILD_DIR must name a build that is ready to
// install.
bool Have(const std::string& tool) { return test::Run({"/bin/sh", "-c", "command -v " + tool}).status == 0; }

class InstallTest : public ::testing::Test {
 protected:
  // Arguments are passed as a list, so the blanks in the prefix need no quoting. A failed
  // assertion here keeps the test body from running on a half-finished installation.
  void SetUp() override {
    prefix = root.path() / "a prefix with spaces";
    test::runResult r =
        test::Run({"/usr/bin/env", "cmake", "--install", HL_BUILD_DIR, "--prefix", prefix.string()}, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  test::TempDir root;
  fs::path prefix;
};

TEST_F(InstallTest, LaysOutTheProgramsAndTheirDesktopFiles) {
  for (const char* file :
       {"bin/harbor-lane", "bin/hlc", "share/applications/org.harborlane.Casebook.desktop",
        "share/metainfo/org.harborlane.Casebook.metainfo.xml", "share/man/man6/harbor-lane.6", "share/man/man1/hlc.1",
        "share/bash-completion/completions/hlc", "share/icons/hicolor/16x16/apps/harbor-lane.png",
        "share/icons/hicolor/48x48/apps/harbor-lane.png", "share/icons/hicolor/256x256/apps/harbor-lane.png"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // The icons are PNG pictures of their size.
  std::string icon = test::ReadFile(prefix / "share/icons/hicolor/48x48/apps/harbor-lane.png");
  // The reads below go up to byte 24; on a shorter file substr could throw instead of failing the
  // test with a message.
  ASSERT_GT(icon.size(), 24u);
  EXPECT_EQ(icon.substr(1, 3), "PNG");
  // In a PNG the width is at byte 16 and the height at byte 20, each as four bytes with the
  // highest first; 0x30 is 48. The length 8 keeps the zero bytes in the expected string.
  EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x30\0\0\0\x30", 8));

  // Comes after the file and icon checks so that those still run on a machine without the two
  // validators.
  if (!Have("desktop-file-validate") || !Have("appstreamcli"))
    GTEST_SKIP() << "desktop-file-utils or appstream missing";
  test::runResult desktop = test::Run(
      {"/usr/bin/desktop-file-validate", (prefix / "share/applications/org.harborlane.Casebook.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  test::runResult meta = test::Run({"/usr/bin/appstreamcli", "validate", "--no-net",
                                    (prefix / "share/metainfo/org.harborlane.Casebook.metainfo.xml").string()});
  EXPECT_EQ(meta.status, 0) << meta.out << meta.err;
}

TEST_F(InstallTest, ManualPagesRenderTheHelpTexts) {
  if (!Have("man")) GTEST_SKIP() << "man is missing";
  struct pageCase {
    const char* page;
    std::vector<std::string> words;  // from the programs' --help texts
  };
  const std::vector<pageCase> pages{
      {"share/man/man6/harbor-lane.6", {"harbor-lane - play", "-userdatainapp", "../share/harbor-lane/demo-game"}},
      {"share/man/man1/hlc.1", {"hlc - build", "hlc vpa pack DIR OUT.vpa", "hlc font build TTF PIXELS"}},
  };
  for (const pageCase& p : pages) {
    // The fixed width keeps the line breaks independent of the tester's terminal, since a phrase
    // broken over two lines would not be found below. With cat as pager the page goes straight to
    // standard output.
    test::runResult r = test::Run({"/usr/bin/man", "-l", (prefix / p.page).string()}, 30,
                                  {"MANWIDTH=100", "MANPAGER=cat", "PAGER=cat"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Complaints about the page's markup would come out here even when the exit status is 0.
    EXPECT_EQ(r.err, "") << p.page;
    for (const std::string& w : p.words) EXPECT_NE(r.out.find(w), std::string::npos) << p.page << ": " << w;
  }
}

// Without -game and HARBOR_LANE_GAME the installed program plays the game
// installed beside it. The game here is a small one of the test's own: its
// main menu writes a line to the log and quits.
TEST_F(InstallTest, InstalledProgramPlaysTheInstalledGame) {
  fs::path game = prefix / "share/harbor-lane/demo-game";
  // The real demo game is removed whole, so that only the files made below can answer for the
  // result.
  fs::remove_all(game);
  fs::create_directories(game / "Bin/Common/Fonts");
  fs::create_directories(game / "Bin/Menus/Main");
  // The start needs this font; without it the main menu would not be reached.
  test::runResult font = test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "14", (game / "Bin/Common/Fonts/Cubes.fot").string()});
  ASSERT_EQ(font.status, 0) << font.err;
  test::WriteFile(game / "settings.ini", "[Video]\r\nFullscreen=No\r\n");
  // The source stays outside the game folder; only the assembled mainmenu.vmc goes in. The script
  // calls AppQuitGame itself, so the run needs nobody to close it.
  test::WriteFile(
      root.path() / "menu.vms",
      "version 11\nroutine \"AppLog\"\nroutine \"AppQuitGame\"\n"
      "object Display \"SCREEN\" display 1 order 0\n  width 1280\n  height 800\n  viewMode 1\nend\n"
      "code\n  push \"installed game started\"\n  callapp \"AppLog\"\n  pop\n  callapp \"AppQuitGame\"\n  ret\n");
  test::runResult vmc = test::Run({test::HlcPath(), "vmc", "asm", (root.path() / "menu.vms").string(),
                                   (game / "Bin/Menus/Main/mainmenu.vmc").string()});
  ASSERT_EQ(vmc.status, 0) << vmc.err;

  test::TempDir data;
  // The game variable is passed empty so that a value from the tester's environment cannot pick
  // another game. The data folder is redirected too, which keeps the log away from the tester's
  // own files and makes its path known.
  test::runResult r = test::Run({(prefix / "bin/harbor-lane").string(), "-quiet"}, 60,
                                {"HARBOR_LANE_GAME=", "XDG_DATA_HOME=" + data.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = test::ReadFile(data.path() / "Harbor Lane Games/Harbor Lane Casebook/results.log");
  EXPECT_NE(log.find("installed game started"), std::string::npos) << log;
}

// What a play with -userdatainapp leaves in the build's game folder, for as
// long as the test runs; files that were there before are left alone.
class playerFiles {
 public:
  // A file that already exists serves the test as it is and is not recorded, so the destructor
  // removes just what was planted here.
  playerFiles() {
    const fs::path game = fs::path(HL_BUILD_DIR) / "demo-game";
    for (const char* name : kNames) {
      const fs::path file = game / name;
      if (fs::exists(file)) continue;
      test::WriteFile(file, "written by a play");
      planted_.push_back(file);
    }
  }
  ~playerFiles() {
    for (const fs::path& file : planted_) fs::remove(file);
  }
  // Public because the package test compares every packed name with this list. The two temporary
  // names do not end in .sav, so the general check on that ending would miss them.
  static constexpr const char* kNames[] = {"results.log",  "settings.ini",  "settings.ini.tmp4242",
                                           "autosave.sav", "savegame1.sav", "savegame2.sav.tmp"};

 private:
  std::vector<fs::path> planted_;
};

TEST(Package, DebianPackageHoldsTheInstalledLayoutAndItsDependencies) {
  if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) GTEST_SKIP() << "cpack or dpkg-dev missing";
  // Must be made before cpack runs and live until it is done: the files have to be in the build's
  // game folder while the package is put together.
  playerFiles played;
  test::TempDir out;
  test::runResult r = test::Run({"/usr/bin/env", "cpack", "-G", "DEB", "--config",
                                 std::string(HL_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path().string()},
                                300);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  fs::path deb;
  // An empty path after the loop means that cpack succeeded without leaving a package here.
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty());
  EXPECT_EQ(deb.filename().string().rfind("harbor-lane_", 0), 0u);

  test::runResult depends = test::Run({"/usr/bin/dpkg-deb", "-f", deb.string(), "Depends"});
  // Searched as parts of the whole field, so version bounds and the order of the entries do not
  // matter.
  for (const char* library :
       {"libsdl2-2.0-0", "libopenal1", "libvorbisfile3", "libx11-6", "libxext6", "libfreetype6", "libgl1", "libc6"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << library << " in " << depends.out;

  test::runResult contents = test::Run({"/usr/bin/dpkg-deb", "-c", deb.string()});
  ASSERT_EQ(contents.status, 0);
  // An entry ending in a slash admits everything below it, except ./usr/ and ./usr/share/, which
  // the loop accepts only as the folders themselves.
  const std::vector<std::string> allowed{"./usr/",
                                         "./usr/bin/",
                                         "./usr/bin/harbor-lane",
                                         "./usr/bin/hlc",
                                         "./usr/share/",
                                         "./usr/share/harbor-lane/",
                                         "./usr/share/applications/",
                                         "./usr/share/icons/",
                                         "./usr/share/metainfo/",
                                         "./usr/share/man/",
                                         "./usr/share/bash-completion/"};
  int files = 0;
  std::istringstream lines(contents.out);
  for (std::string line; std::getline(lines, line);) {
    // The path is what follows " ./" (names may hold blanks: "Walk Area.mat").
    const size_t at = line.find(" ./");
    if (at == std::string::npos) continue;
    std::string path = line.substr(at + 1);
    bool inside = false;
    // Without the two exceptions every path below ./usr/ would pass. As it is,
    // ./usr/share/man/man1/hlc.1.gz passes through ./usr/share/man/, while ./usr/lib/x matches no
    // entry and fails.
    for (const std::string& a : allowed)
      inside =
          inside || path == a || (a.back() == '/' && a != "./usr/" && a != "./usr/share/" && path.rfind(a, 0) == 0);
    EXPECT_TRUE(inside) << path;
    // The game's data only: nothing a player's run writes.
    const std::string name = fs::path(path).filename().string();
    // Whole names are compared, so the game may not ship a settings.ini of its own either.
    for (const char* player : playerFiles::kNames) EXPECT_NE(name, player) << path;
    EXPECT_FALSE(name.ends_with(".sav")) << path;
    ++files;
  }
  // Counts folders as well as files. A listing that came out empty or in another form would skip
  // the checks in the loop, and this catches it.
  EXPECT_GE(files, 20);
  // The game itself is there.
  EXPECT_NE(contents.out.find("./usr/share/harbor-lane/demo-game/Common.vpa"), std::string::npos) << contents.out;
}

}  // namespace
