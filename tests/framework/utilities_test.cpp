/*
 * Checks the small helpers for numbers, text, sorting and switches, and then the choice of the
 * game folder and the user data folder. The folder tests steer that choice through the simulated
 * command line and through environment variables. Both belong to the whole process, so each test
 * sets the switches it needs, and the variables are unset again for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "framework/rynUtilities.h"
#include "support/TestSupport.h"

namespace {

TEST(UtilIntegerText, RecognisesOnlyPlainDecimalIntegers) {
  // A single minus sign is allowed in front, but no plus sign and no spaces. Positive is decided
  // by value, so "000000" is an integer but not positive, while "000001" is both.
  struct {
    const char* text;
    bool integer;
    bool positive;
  } cases[] = {
      {"", false, false},    {"-", false, false},  {"-5", true, false},        {"007", true, true},
      {"+5", false, false},  {"5 ", false, false}, {"000000", true, false},    {"000001", true, true},
      {"12a", false, false}, {"-0", true, false},  {"2147483647", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtilIsInteger(c.text), c.integer) << '"' << c.text << '"';
    EXPECT_EQ(UtilIsPositiveInteger(c.text), c.positive) << '"' << c.text << '"';
  }
}

TEST(UtilIntegerText, ValuesSaturateInsteadOfOverflowing) {
  EXPECT_EQ(UtilIntegerValue("-42"), -42);
  // Too large a number stops at the nearest 32-bit limit. Text that is no integer gives 0, so the
  // value alone cannot tell "x" from "0".
  EXPECT_EQ(UtilIntegerValue("99999999999999999999"), 2147483647);
  EXPECT_EQ(UtilIntegerValue("-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(UtilIntegerValue("x"), 0);
}

TEST(UtilNumbers, ClampInterpolatePadSwap) {
  // The two bounds may come in either order.
  EXPECT_EQ(UtilClamp(5, 10, 0), 5);
  EXPECT_EQ(UtilClamp(-1, 10, 0), 0);
  EXPECT_EQ(UtilClamp(11, 0, 10), 10);
  // The third and fifth numbers are the ends of the range, the fourth the point in it: 1500 is
  // halfway from 1000 to 2000, so the result is halfway from 0 to 100. When both ends are 5, as in
  // the next line, the first value is returned and nothing is divided by zero.
  EXPECT_EQ(UtilInterpolate(0, 100, 1000, 1500, 2000), 50);
  EXPECT_EQ(UtilInterpolate(7, 100, 5, 9, 5), 7);
  EXPECT_EQ(UtilPadLeft("7", '0', 3), "007");
  EXPECT_EQ(UtilPadLeft("1234", '0', 3), "1234");
  // Only the second and fourth bytes, 22 and 44, change places; 11 and 33 stay.
  EXPECT_EQ(UtilSwapRedBlue(0x11223344u), 0x11443322u);
  EXPECT_EQ(UtilMonthName(1), "Jan");
  EXPECT_EQ(UtilMonthName(12), "Dec");
  EXPECT_EQ(UtilMonthName(13), "");
}

TEST(UtilSort, ByCharacterCodesAndStable) {
  utilArrayString list{"PATCH2", "PATCH10", "B", "A", "AB"};
  UtilSortStringsAscending(list);
  // Compared character by character, "1" comes before "2", so PATCH10 stands before PATCH2.
  // Numbers sort by value only when padded to the same width.
  EXPECT_EQ(list, (utilArrayString{"A", "AB", "B", "PATCH10", "PATCH2"}));
  UtilSortStringsDescending(list);
  EXPECT_EQ(list, (utilArrayString{"PATCH2", "PATCH10", "B", "AB", "A"}));

  // The second number is the place in the input. Entries with the same first number must keep
  // their order, so 0 stays before 2 and 1 before 4.
  std::vector<std::pair<int32_t, int32_t>> pairs{{3, 0}, {1, 1}, {3, 2}, {-2, 3}, {1, 4}};
  UtilSortPairs(pairs);
  std::vector<std::pair<int32_t, int32_t>> expected{{-2, 3}, {1, 1}, {1, 4}, {3, 0}, {3, 2}};
  EXPECT_EQ(pairs, expected);
}

TEST(UtilParams, SwitchesIgnoreCase) {
  test::SetCommandLine({"-UserDataInApp", "-game", "/tmp/x"});
  EXPECT_TRUE(ParamPresent("-userdatainapp"));
  EXPECT_FALSE(ParamPresent("-trace"));
  EXPECT_EQ(ParamValue("-GAME"), "/tmp/x");
  EXPECT_EQ(ParamValue("-tmp"), "");
}

TEST(UtilFolders, GameFolderFromSwitchThenEnvironment) {
  test::TempDir a, b;
  test::SetCommandLine({"-game", a.path().string()});
  EXPECT_EQ(UtilGameFolder(), a.folder());
  setenv("HARBOR_LANE_GAME", b.path().string().c_str(), 1);
  // Clears -game, which would otherwise win over the variable.
  test::SetCommandLine({});
  EXPECT_EQ(UtilGameFolder(), b.folder());
  unsetenv("HARBOR_LANE_GAME");
}

// Folders the player names are checked before anything is read from them,
// down to whether they hold game data at all; the first source in the order
// -game, HARBOR_LANE_GAME is the one taken.
TEST(UtilFolders, GameFolderProblemsNameTheFolderAndItsSource) {
  test::TempDir dir;
  std::string file = (dir.path() / "a-file").string();
  test::WriteFile(file, "x");
  std::string missing = (dir.path() / "missing").string();
  // Game data is a "Bin" folder, a packed archive or a patch folder, in any case.
  test::TempDir game, archived, patched, empty;
  std::filesystem::create_directory(game.path() / "Bin");
  // The file is empty and its ending is in capitals: the name alone makes the folder count as game
  // data.
  test::WriteFile(archived.path() / "Data.VPA", "");
  std::filesystem::create_directory(patched.path() / "patch000001");
  const std::string noData = " holds no game data: no \"Bin\" folder, no \".vpa\" archive and no patch folder.";
  struct folderCase {
    std::vector<std::string> switches;
    const char* environment;  // HARBOR_LANE_GAME, or nullptr for unset
    std::string problem;      // expected problem; empty when the folder is usable
    std::string folder;       // expected folder when usable
  };
  // A switch that is present but unusable is reported and not passed over, even when the variable
  // names an existing folder. In the other direction, a good -game hides a variable that points
  // nowhere.
  const std::vector<folderCase> cases{
      {{"-game", file}, nullptr, "The game folder \"" + file + "\" (from -game) is not a folder.", ""},
      {{"-game", missing}, nullptr, "The game folder \"" + missing + "\" (from -game) does not exist.", ""},
      {{"-quiet", "-GAME"}, nullptr, "The switch -game needs a folder: -game <folder>.", ""},
      {{"-game", ""}, dir.path().c_str(), "The switch -game needs a folder: -game <folder>.", ""},
      {{}, missing.c_str(), "The game folder \"" + missing + "\" (from HARBOR_LANE_GAME) does not exist.", ""},
      {{"-game", game.path().string()}, missing.c_str(), "", game.folder()},
      {{}, game.path().c_str(), "", game.folder()},
      {{"-game", archived.path().string()}, nullptr, "", archived.folder()},
      {{"-game", patched.path().string()}, nullptr, "", patched.folder()},
      {{"-game", empty.path().string()},
       game.path().c_str(),
       "The game folder \"" + empty.path().string() + "\" (from -game)" + noData,
       ""},
      {{},
       empty.path().c_str(),
       "The game folder \"" + empty.path().string() + "\" (from HARBOR_LANE_GAME)" + noData,
       ""},
  };
  for (const folderCase& c : cases) {
    test::SetCommandLine(c.switches);
    // The variable is set or removed for each case, so that no value is carried over from the one
    // before.
    if (c.environment)
      setenv("HARBOR_LANE_GAME", c.environment, 1);
    else
      unsetenv("HARBOR_LANE_GAME");
    gameFolderChoice choice = UtilGameFolderChoice();
    EXPECT_EQ(choice.problem, c.problem) << testing::PrintToString(c.switches);
    if (c.problem.empty()) {
      EXPECT_EQ(choice.folder, c.folder);
    }
  }
  unsetenv("HARBOR_LANE_GAME");
  test::SetCommandLine({});
}

TEST(UtilFolders, UnreadableGameFolderIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
  test::TempDir dir;
  std::filesystem::path locked = dir.path() / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  test::SetCommandLine({"-game", locked.string()});
  EXPECT_EQ(UtilGameFolderChoice().problem, "The game folder \"" + locked.string() + "\" (from -game) cannot be read.");
  // Gives the rights back before the temporary folder is cleaned up, since removing a tree means
  // opening each folder in it.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  test::SetCommandLine({});
}

TEST(UtilFolders, UserDataFolderUnderXdgOrInGameFolder) {
  test::TempDir game, data;
  setenv("XDG_DATA_HOME", data.path().string().c_str(), 1);

  // The switch wins although XDG_DATA_HOME is set and usable.
  test::SetCommandLine({"-game", game.path().string(), "-USERDATAINAPP"});
  EXPECT_EQ(UtilUserDataFolder(), game.folder());

  test::SetCommandLine({"-game", game.path().string()});
  std::string expected =
      data.folder() + UtilVersionString("CompanyName") + "/" + UtilVersionString("ProductName") + "/";
  EXPECT_EQ(UtilUserDataFolder(), expected);
  // Asking for the folder also creates it, together with the two levels above it that did not
  // exist in the new temporary folder.
  EXPECT_TRUE(DirectoryExists(expected));

  // An XDG folder that cannot be made falls back to the game folder.
  test::WriteFile(data.path() / "file", "x");
  // "file" is a regular file, so no folder can be made beneath it. The switch for the game folder
  // is no longer set, so the result can only come from the fallback.
  setenv("XDG_DATA_HOME", (data.path() / "file" / "sub").string().c_str(), 1);
  EXPECT_EQ(UtilUserDataFolder(), game.folder());
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
