// "hlc save info" and "hlc save list" on saves written here.
#include <gtest/gtest.h>

#include <string>

#include "framework/rynBytes.h"
#include "game/GameSaveFile.h"
#include "support/TestSupport.h"

namespace {

// Builds save files in memory, runs the hlc program on them and compares its exit status, standard
// output and standard error with literal texts. Game fills in the app data, Save puts it behind a
// hand-written state record, and the tests write the result into a temporary folder. The app data
// is encoded by SaveAppDataBytes, but the chunk frames and the state record are spelled out here,
// so a change to their layout has to be repeated in Save. Texts inside the record carry their byte
// count in front; the chunk tags do not.
void Text(byteWriter& w, const std::string& s) {
  w.I32(int32_t(s.size()));
  w.Text(s);
}

// A save with the state "GAME" (a text, an integer and a boolean variable)
// and the given game data.
std::string Save(const saveAppData& app) {
  byteWriter record;
  Text(record, "GAME");
  record.I32(3);
  Text(record, "SCRIPT ROOM FILE");
  // The byte after a variable's name tells what value follows: 3 a counted text, 2 a 32-bit
  // integer, 1 a boolean held in one byte.
  record.U8(3);
  Text(record, "Harbor");
  Text(record, "DIFFICULTY");
  record.U8(2);
  record.I32(app.difficulty);
  Text(record, "DOOR OPEN");
  record.U8(1);
  record.U8(1);
  byteWriter w;
  w.I32(1);
  w.Text("STA");
  // The chunk length also covers the record's own 4-byte length field: a record of 77 bytes is
  // written as 81, then 77.
  w.I32(int32_t(record.Size() + 4));
  w.I32(int32_t(record.Size()));
  w.Bytes(record.Data());
  std::vector<uint8_t> bytes = SaveAppDataBytes(app);
  // This chunk has a single length and must stay last: the damaged-file test finds the app data by
  // counting back from the end.
  w.Text("APP");
  w.I32(int32_t(bytes.size()));
  w.Bytes(bytes);
  return w.AsString();
}

saveAppData Game(const std::string& description, saveDateParts when, int32_t playTime, int32_t difficulty) {
  saveAppData app;
  app.description = description;
  app.date = SaveDateFromParts(when);
  app.playTime = playTime;
  app.percentComplete = 42;
  app.difficulty = difficulty;
  app.thumbnailWidth = 192;
  app.thumbnailHeight = 120;
  app.thumbnail.assign(192 * 120, 0x102030);
  // One pixel unlike the rest, with three different channel values, shows up a wrong channel order
  // or a picture that starts at the wrong corner.
  app.thumbnail[0] = 0xFF8000;
  app.agents.push_back({"SAM", 2, 320, 610, {{"KEY", "Bin\\Items\\key.bmp"}, {"LETTER", "letter.bmp"}}});
  app.agents.push_back({"ANNA", 3, 10, 20, {}});
  return app;
}

TEST(HlcSave, InfoPrintsEveryFieldAndWritesTheThumbnail) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "savegame1.sav", Save(Game("At the harbor", {2026, 3, 7, 13, 5, 9}, 3723000, 2)));
  const std::string pam = (dir.path() / "thumb.pam").string();
  test::runResult r =
      test::Run({test::HlcPath(), "save", "info", (dir.path() / "savegame1.sav").string(), "--thumbnail", pam});
  ASSERT_EQ(r.status, 0) << r.err;
  // 3723000 ms is 3723 s: 1 hour (3600), 2 minutes (120) and 3 seconds.
  EXPECT_EQ(r.out,
            "file version: 1\n"
            "state \"GAME\": 3 variables\n"
            "  \"SCRIPT ROOM FILE\" string \"Harbor\"\n"
            "  \"DIFFICULTY\" integer 2\n"
            "  \"DOOR OPEN\" boolean true\n"
            "app version: 1\n"
            "description: \"At the harbor\"\n"
            "date: 2026-Mar-7  1:05:09PM (" +
                std::to_string(SaveDateFromParts({2026, 3, 7, 13, 5, 9})).substr(0, 12) +
                ")\n"
                "play time: 3723000 ms (1H 02M 03S)\n"
                "percent complete: 42\n"
                "difficulty: 2 Detective\n"
                "thumbnail: 192x120\n"
                "agents: 2\n"
                "  \"SAM\" standing cycle 2 at 320,610, 2 items\n"
                "    \"KEY\" \"Bin\\Items\\key.bmp\"\n"
                "    \"LETTER\" \"letter.bmp\"\n"
                "  \"ANNA\" standing cycle 3 at 10,20, 0 items\n");
  const std::string picture = test::ReadFile(pam);
  const std::string header = "P7\nWIDTH 192\nHEIGHT 120\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  ASSERT_EQ(picture.size(), header.size() + 192 * 120 * 3);
  EXPECT_EQ(picture.substr(0, header.size()), header);
  // The length 6 is given because the bytes hold a zero, which would otherwise end the string
  // after two bytes.
  EXPECT_EQ(picture.substr(header.size(), 6), std::string("\xFF\x80\x00\x10\x20\x30", 6));
}

TEST(HlcSave, DamagedFilesAreNamedNotPrinted) {
  test::TempDir dir;
  std::string whole = Save(Game("cut", {2026, 1, 1, 0, 0, 0}, 0, 1));
  // The app chunk still declares its full length, now 3 bytes more than the file holds.
  test::WriteFile(dir.path() / "cut.sav", whole.substr(0, whole.size() - 3));
  saveAppData newer = Game("newer", {2026, 1, 1, 0, 0, 0}, 0, 1);
  std::string newerBytes = Save(newer);
  newerBytes[newerBytes.size() - SaveAppDataBytes(newer).size()] = 2;  // the app version
  test::WriteFile(dir.path() / "newer.sav", newerBytes);
  struct row {
    const char* file;
    const char* message;
  };
  for (const row& c : {row{"cut.sav", "A chunk runs past the end of the file."},
                       row{"newer.sav", "Unsupported app version 2."}, row{"missing.sav", nullptr}}) {
    const std::string path = (dir.path() / c.file).string();
    test::runResult r = test::Run({test::HlcPath(), "save", "info", path});
    EXPECT_EQ(r.status, 1);
    // Nothing may be printed even for newer.sav, whose state record is intact and comes before the
    // bad app version.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              c.message ? "hlc save: " + path + ": " + c.message + "\n" : "hlc save: cannot read " + path + "\n");
  }
}

TEST(HlcSave, ListShowsTheGamesOrderAndTexts) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "old.sav", Save(Game("Old", {2025, 12, 31, 0, 15, 0}, 59000, 1)));
  test::WriteFile(dir.path() / "new.sav", Save(Game("New", {2026, 3, 7, 12, 30, 0}, 3723000, 3)));
  // The autosave has the oldest date and is still expected as entry 0; the others follow with the
  // later date first.
  test::WriteFile(dir.path() / "autosave.sav", Save(Game("< Autosave >", {2024, 1, 1, 9, 0, 0}, 1000, 2)));
  test::WriteFile(dir.path() / "broken.sav", "broken");
  test::WriteFile(dir.path() / "notes.txt", "not a save");
  test::runResult r = test::Run({test::HlcPath(), "save", "list", dir.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0: autosave.sav \"< Autosave >\"\n"
            "   2024-Jan-1  9:00:00AM | Play Time: 0H 00M 01S | 42% Complete | Detective\n"
            "1: new.sav \"New\"\n"
            "   2026-Mar-7  12:30:00AM | Play Time: 1H 02M 03S | 42% Complete | Super Sleuth\n"
            "2: old.sav \"Old\"\n"
            "   2025-Dec-31  0:15:00AM | Play Time: 0H 00M 59S | 42% Complete | Gumshoe\n");
  // An unreadable .sav is reported on standard error and left out of the list, while the exit
  // status stays 0.
  EXPECT_NE(r.err.find("SaveListLoad - Unable to read save game"), std::string::npos) << r.err;
  // Without an autosave, entry 0 is the empty slot.
  std::filesystem::remove(dir.path() / "autosave.sav");
  r = test::Run({test::HlcPath(), "save", "list", dir.path().string()});
  // Exactly 14 characters: the 12 of the empty entry, the line break and the 1 that starts the
  // next entry, so saves keep counting from 1.
  EXPECT_EQ(r.out.substr(0, 14), "0: (no save)\n1");
}

}  // namespace
