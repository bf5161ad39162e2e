#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/rynUtilities.h"
#include "support/TestSupport.h"

namespace {

TEST(UtilIntegerText, RecognisesOnlyPlainDecimalIntegers) {
  struct {
    const char* text;
    bool integer;
    bool positive;
  } cases[] = {
      {"", false, false},       {"-", false, false},      {"-5", true, false},
      {"007", true, true},      {"+5", false, false},     {"5 ", false, false},
      {"000000", true, false},  {"000001", true, true},   {"12a", false, false},
      {"-0", true, false},      {"2147483647", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtilIsInteger(c.text), c.integer) << '"' << c.text << '"';
    EXPECT_EQ(UtilIsPositiveInteger(c.text), c.positive) << '"' << c.text << '"';
  }
}

TEST(UtilIntegerText, ValuesSaturateInsteadOfOverflowing) {
  EXPECT_EQ(UtilIntegerValue("-42"), -42);
  EXPECT_EQ(UtilIntegerValue("99999999999999999999"), 2147483647);
  EXPECT_EQ(UtilIntegerValue("-99999999999999999999"), -2147483647 - 1);
  EXPECT_EQ(UtilIntegerValue("x"), 0);
}

TEST(UtilNumbers, ClampInterpolatePadSwap) {
  EXPECT_EQ(UtilClamp(5, 10, 0), 5);
  EXPECT_EQ(UtilClamp(-1, 10, 0), 0);
  EXPECT_EQ(UtilClamp(11, 0, 10), 10);
  EXPECT_EQ(UtilInterpolate(0, 100, 1000, 1500, 2000), 50);
  EXPECT_EQ(UtilInterpolate(7, 100, 5, 9, 5), 7);
  EXPECT_EQ(UtilPadLeft("7", '0', 3), "007");
  EXPECT_EQ(UtilPadLeft("1234", '0', 3), "1234");
  EXPECT_EQ(UtilSwapRedBlue(0x11223344u), 0x11443322u);
  EXPECT_EQ(UtilMonthName(1), "Jan");
  EXPECT_EQ(UtilMonthName(12), "Dec");
  EXPECT_EQ(UtilMonthName(13), "");
}

TEST(UtilSort, ByCharacterCodesAndStable) {
  utilArrayString list{"PATCH2", "PATCH10", "B", "A", "AB"};
  UtilSortStringsAscending(list);
  EXPECT_EQ(list, (utilArrayString{"A", "AB", "B", "PATCH10", "PATCH2"}));
  UtilSortStringsDescending(list);
  EXPECT_EQ(list, (utilArrayString{"PATCH2", "PATCH10", "B", "AB", "A"}));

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
  test::SetCommandLine({});
  EXPECT_EQ(UtilGameFolder(), b.folder());
  unsetenv("HARBOR_LANE_GAME");
}

TEST(UtilFolders, UserDataFolderUnderXdgOrInGameFolder) {
  test::TempDir game, data;
  setenv("XDG_DATA_HOME", data.path().string().c_str(), 1);

  test::SetCommandLine({"-game", game.path().string(), "-USERDATAINAPP"});
  EXPECT_EQ(UtilUserDataFolder(), game.folder());

  test::SetCommandLine({"-game", game.path().string()});
  std::string expected = data.folder() + UtilVersionString("CompanyName") + "/" +
                         UtilVersionString("ProductName") + "/";
  EXPECT_EQ(UtilUserDataFolder(), expected);
  EXPECT_TRUE(DirectoryExists(expected));

  // An XDG folder that cannot be made falls back to the game folder.
  test::WriteFile(data.path() / "file", "x");
  setenv("XDG_DATA_HOME", (data.path() / "file" / "sub").string().c_str(), 1);
  EXPECT_EQ(UtilUserDataFolder(), game.folder());
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
