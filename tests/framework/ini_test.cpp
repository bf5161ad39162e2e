/*
 * Runs the ini reader and writer on real files in temporary folders. The fixture points the
 * environment and command line at those folders, then starts the log and the ini code, and stops
 * them in reverse order. Tests put their file in place only after IniStart, so they rely on reads
 * seeing text written later. The reads fall back to the caller's default, and the writes are
 * judged by the exact bytes left on disk.
 */
#include <gtest/gtest.h>

#include "framework/rynIni.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The game folder is one temporary folder; the player's folder another, under
// a private XDG data folder, so the two files can be told apart.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", xdg.path().string().c_str(), 1);
    test::SetCommandLine({"-game", game.path().string()});
    LogStart();
    IniStart();
  }
  void TearDown() override {
    IniStop();
    LogStop();
    unsetenv("XDG_DATA_HOME");
  }
  fs::path PlayerFile() { return fs::path(IniWritePath()); }
  fs::path ShippedFile() { return game.path() / "settings.ini"; }
  std::string LogText() { return test::ReadFile(LogGetFilePath()); }

  // As fixture members, both folders exist before SetUp and outlive TearDown, so the log and ini
  // code stop while their paths are still there.
  test::TempDir game, xdg;
};

TEST_F(IniTest, TypedReadsFollowTheStoredText) {
  test::WriteFile(PlayerFile(),
                  "[Controls]\r\nLower=no\r\nOne=1\r\nUnit=1024px\r\nPlus=+5\r\nNeg=-12\r\nDash=-\r\n"
                  "Spaced =  Yes  \r\nQuoted=\"7\"\r\n");
  EXPECT_FALSE(IniReadBoolean("Controls", "Lower", true));
  // "1" is neither yes nor no, so this call and the next each get back the default they passed.
  EXPECT_TRUE(IniReadBoolean("Controls", "One", true));
  EXPECT_FALSE(IniReadBoolean("Controls", "One", false));
  EXPECT_EQ(IniReadInteger("Controls", "Unit", 9), 9);
  EXPECT_EQ(IniReadInteger("Controls", "Plus", 9), 9);
  EXPECT_EQ(IniReadInteger("Controls", "Neg", 9), -12);
  EXPECT_EQ(IniReadInteger("Controls", "Dash", 9), 9);
  // Blanks around both name and value are dropped, and section and key match in any case.
  EXPECT_TRUE(IniReadBoolean("controls", "SPACED", false));
  EXPECT_EQ(IniReadInteger("Controls", "Quoted", 0), 7);
  EXPECT_EQ(IniReadString("Controls", "Missing", "dflt"), "dflt");
  EXPECT_EQ(IniReadString("Nowhere", "One", "dflt"), "dflt");
}

TEST_F(IniTest, ShippedCopyIsReadUntilThePlayerFileExists) {
  test::WriteFile(ShippedFile(), "[Audio]\r\nSpeech Bubble Speed=50\r\n");
  std::string shipped = test::ReadFile(ShippedFile());
  EXPECT_EQ(IniReadInteger("Audio", "Speech Bubble Speed", 100), 50);
  IniWriteInteger("Video", "Width", 1024);
  EXPECT_TRUE(fs::exists(PlayerFile()));
  // The player file now holds only Width, so the shipped 50 is no longer seen and the default 100
  // comes back; the two files are not merged.
  EXPECT_EQ(IniReadInteger("Audio", "Speech Bubble Speed", 100), 100);
  EXPECT_EQ(IniReadInteger("Video", "Width", 0), 1024);
  EXPECT_EQ(test::ReadFile(ShippedFile()), shipped);
}

TEST_F(IniTest, WritesReplaceInPlaceAndKeepTheRest) {
  test::WriteFile(PlayerFile(), "; the player's options\n[Video]\nWidth=800\nHeight=600\n\n[Audio]\nMusic=20\n");
  IniWriteInteger("video", "WIDTH", 1280);
  // A new key goes after the section's last entry, before the blank line, while a new section goes
  // at the end of the file.
  IniWriteBoolean("Video", "Fullscreen", false);
  IniWriteString("Controls", "Mode", "2");
  EXPECT_EQ(test::ReadFile(PlayerFile()),
            "; the player's options\n[Video]\nWIDTH=1280\nHeight=600\nFullscreen=No\n\n[Audio]\nMusic=20\n"
            "\n[Controls]\nMode=2\n");
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(PlayerFile().parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(IniTest, GarbageAndHugeValuesGiveDefaultsOrTruncatedText) {
  std::string big(5000, 'v');
  test::WriteFile(PlayerFile(), std::string("\x01\x02garbage\n=novalue\n[\n[Audio\nA=1\n[Video]\nBig=") + big +
                                    "\nNoEquals\nW=3\nW=4\n");
  EXPECT_EQ(IniReadInteger("Audio", "A", 0), 1);  // unterminated section header still names it
  EXPECT_EQ(IniReadString("Video", "Big", "").size(), 2047u);
  // The first of two equal keys wins, and the 5000-character line before them does not upset later
  // lines.
  EXPECT_EQ(IniReadInteger("Video", "W", 0), 3);
  EXPECT_EQ(IniReadInteger("Video", "NoEquals", 5), 5);
}

TEST_F(IniTest, UnreadableOrUnwritableFileIsLoggedAndTheProgramGoesOn) {
  // A folder where the file should be: reads give defaults, writes are refused.
  fs::create_directories(PlayerFile());
  EXPECT_EQ(IniReadInteger("Video", "Width", 1280), 1280);
  IniWriteInteger("Video", "Width", 640);
  EXPECT_NE(LogText().find("Error: IniWriteString - "), std::string::npos);
  EXPECT_TRUE(fs::is_directory(PlayerFile()));
}

}  // namespace
