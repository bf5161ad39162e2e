// Saved games: the file the game writes, read back by a reader written here;
// the save list's order and texts; the thumbnail; and saves that are damaged,
// hostile or named to leave the player's folder.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <map>

#include "framework/rynBytes.h"
#include "game/GameAgents.h"
#include "game/GameFixture.h"
#include "game/GameInventory.h"
#include "game/GameMenuStates.h"
#include "game/GamePlay.h"
#include "game/GameRoom.h"
#include "game/GameSaveFile.h"
#include "game/GameSaves.h"
#include "shell/GameMain.h"
#include "state/rynStateData.h"

namespace {

using gamefixture::gameTest;

// ---- An independent writer and reader of the format ------------------------

void Text(byteWriter& w, const std::string& s) {
  w.I32(int32_t(s.size()));
  w.Text(s);
}

void Double(byteWriter& w, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  w.U32(uint32_t(bits));
  w.U32(uint32_t(bits >> 32));
}

struct saveLayout {
  int32_t appVersion = 1;
  std::string description = "Saved";
  double date = 45000.5;
  int32_t playTime = 1000;
  int32_t thumbW = 192, thumbH = 120;
  int32_t agentCount = 1;
  std::string extraChunk;  // inserted between the chunks
};

// A save as the game writes it: one state "GAME" with one integer variable,
// then the app data with one agent carrying one item.
std::string SaveBytes(const saveLayout& f) {
  byteWriter w;
  w.I32(1);
  byteWriter record;
  Text(record, "GAME");
  record.I32(1);
  Text(record, "SCRIPT ROOM FILE");
  record.U8(3);
  Text(record, "Harbor");
  w.Text("STA");
  w.I32(int32_t(record.Size() + 4));
  w.I32(int32_t(record.Size()));
  w.Bytes(record.Data());
  w.Text(f.extraChunk);
  byteWriter app;
  app.I32(f.appVersion);
  Text(app, f.description);
  Double(app, f.date);
  app.I32(f.playTime);
  app.I32(50);
  app.I32(2);
  app.I32(f.thumbW);
  app.I32(f.thumbH);
  if (f.thumbW == 192 && f.thumbH == 120)
    for (int i = 0; i < 192 * 120; ++i) app.U32(0x00336699);
  app.I32(f.agentCount);
  if (f.agentCount == 1) {
    Text(app, "SAM");
    app.I32(2);
    app.I32(300);
    app.I32(600);
    app.I32(1);
    Text(app, "KEY");
    Text(app, "key.bmp");
  }
  w.Text("APP");
  w.I32(int32_t(app.Size()));
  w.Bytes(app.Data());
  return w.AsString();
}

std::span<const uint8_t> Span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// ---- Pure parts: dates, texts, thumbnails, reading -------------------------

TEST(SaveTexts, DatesPlayTimeAndDifficultyReadAsTheJournalShowsThem) {
  struct row {
    saveDateParts when;
    int32_t playTime;
    int32_t difficulty;
    const char* text;
  };
  const row rows[] = {
      {{2026, 3, 7, 12, 30, 0}, 3723000, 1, "2026-Mar-7  12:30:00AM\rPlay Time: 1H 02M 03S\r40% Complete\rGumshoe"},
      {{2025, 12, 31, 13, 5, 9}, 59000, 2, "2025-Dec-31  1:05:09PM\rPlay Time: 0H 00M 59S\r40% Complete\rDetective"},
      {{2024, 2, 29, 0, 15, 0}, 0, 3, "2024-Feb-29  0:15:00AM\rPlay Time: 0H 00M 00S\r40% Complete\rSuper Sleuth"},
      {{2000, 1, 1, 23, 59, 59}, 36000000, 7, "2000-Jan-1  11:59:59PM\rPlay Time: 10H 00M 00S\r40% Complete\r"},
  };
  for (const row& r : rows) {
    double date = SaveDateFromParts(r.when);
    EXPECT_EQ(SaveDetailsText(date, r.playTime, 40, r.difficulty), r.text);
  }
  // Day 0 is 30 December 1899; a half day is noon.
  EXPECT_DOUBLE_EQ(SaveDateFromParts({1899, 12, 30, 12, 0, 0}), 0.5);
  EXPECT_DOUBLE_EQ(SaveDateFromParts({1900, 1, 1, 0, 0, 0}), 2.0);
  // Damaged dates read as a date, never as a crash.
  EXPECT_EQ(SaveDetailsText(std::nan(""), 0, 0, 0).substr(0, 12), "1899-Dec-30 ");
}

// A picture read back from the screen: rows bottom first, bytes RGBA. The
// top `band` rows (as seen) are white, the rest red 200, blue 10.
std::vector<uint8_t> Picture(int32_t w, int32_t h, int32_t band, bool bandAtBottom = false) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y) {
    int32_t seen = h - 1 - y;  // row as seen from the top
    bool white = bandAtBottom ? seen >= h - band : seen < band;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
      p[0] = white ? 255 : 200;
      p[1] = white ? 255 : 0;
      p[2] = white ? 255 : 10;
      p[3] = 255;
    }
  }
  return rgba;
}

TEST(SaveThumbnail, ScalesToCoverAndCropsTheMiddle) {
  // 1280 x 800 scales to 192 x 120 exactly: a white band of 12 rows at the
  // top reaches the thumbnail's top row.
  std::vector<uint32_t> t = SaveThumbnailMake(Picture(1280, 800, 12), 1280, 800);
  ASSERT_EQ(t.size(), 192u * 120u);
  EXPECT_EQ(t[0], 0xFFFFFFu);
  EXPECT_EQ(t[191], 0xFFFFFFu);
  EXPECT_EQ(t[size_t(60) * 192 + 96], 0xC8000Au);  // 0x00RRGGBB, no alpha
  EXPECT_EQ(t[size_t(119) * 192], 0xC8000Au);
  // 1024 x 768 scales to 192 x 144 and loses 12 rows at each end: a white
  // band of 60 rows at the top or at the bottom is cut away.
  for (bool bottom : {false, true}) {
    SCOPED_TRACE(bottom ? "bottom" : "top");
    t = SaveThumbnailMake(Picture(1024, 768, 60, bottom), 1024, 768);
    ASSERT_EQ(t.size(), 192u * 120u);
    for (int32_t x : {0, 95, 191}) {
      EXPECT_EQ(t[size_t(x)], 0xC8000Au);
      EXPECT_EQ(t[size_t(119) * 192 + size_t(x)], 0xC8000Au);
    }
  }
  // ... while a band of 80 rows reaches into the kept part.
  t = SaveThumbnailMake(Picture(1024, 768, 80), 1024, 768);
  EXPECT_EQ(t[96], 0xFFFFFFu);
  // A wide picture loses columns instead; no picture gives black.
  t = SaveThumbnailMake(Picture(1600, 800, 0), 1600, 800);
  EXPECT_EQ(t[0], 0xC8000Au);
  EXPECT_EQ(SaveThumbnailMake({}, 0, 0), std::vector<uint32_t>(192 * 120, 0));
}

TEST(SaveFileReading, AWholeFileReadsAndEveryDamageIsReported) {
  std::string error;
  std::optional<saveFile> f = SaveFileRead(Span(SaveBytes({})), error);
  ASSERT_TRUE(f) << error;
  ASSERT_EQ(f->states.size(), 1u);
  EXPECT_EQ(f->states[0].name, "GAME");
  EXPECT_EQ(f->states[0].variables[0].stringValue, "Harbor");
  EXPECT_EQ(f->app.description, "Saved");
  ASSERT_EQ(f->app.agents.size(), 1u);
  EXPECT_EQ(f->app.agents[0].items[0].image, "key.bmp");
  EXPECT_EQ(f->app.thumbnail[0], 0x336699u);

  // Unknown chunks are skipped.
  saveLayout extra;
  extra.extraChunk = std::string("XYZ\x02\0\0\0ab", 9);
  EXPECT_TRUE(SaveFileRead(Span(SaveBytes(extra)), error)) << error;

  // Truncated at every byte: never read whole, never a crash.
  const std::string whole = SaveBytes({});
  for (size_t n = 0; n < whole.size(); n += (n < 200 || n > whole.size() - 200) ? 1 : 97) {
    const std::string cut = whole.substr(0, n);
    EXPECT_FALSE(SaveFileRead(Span(cut), error)) << n;
    std::optional<std::span<const uint8_t>> app = SaveFileAppChunk(Span(cut));
    if (!app) continue;
    byteReader in(*app);
    saveAppData data;
    SaveAppDataRead(in, data, kSaveReadAll, true);
  }

  // Hostile sizes and counts, a newer version.
  struct hostile {
    saveLayout layout;
    saveReadResult expected;
  };
  std::vector<hostile> cases;
  cases.push_back({{}, kSaveReadOk});
  cases.back().layout.thumbW = 0x40000000;
  cases.back().expected = kSaveReadDamaged;
  cases.push_back({{}, kSaveReadDamaged});
  cases.back().layout.thumbH = -5;
  cases.push_back({{}, kSaveReadDamaged});
  cases.back().layout.agentCount = -1;
  cases.push_back({{}, kSaveReadDamaged});
  cases.back().layout.agentCount = 0x7FFFFFFF;
  cases.push_back({{}, kSaveReadNewerVersion});
  cases.back().layout.appVersion = 2;
  for (const hostile& h : cases) {
    std::string bytes = SaveBytes(h.layout);
    EXPECT_FALSE(SaveFileRead(Span(bytes), error));
    std::optional<std::span<const uint8_t>> app = SaveFileAppChunk(Span(bytes));
    ASSERT_TRUE(app);
    byteReader in(*app);
    saveAppData data;
    EXPECT_EQ(SaveAppDataRead(in, data, kSaveReadAll), h.expected);
  }
}

// ---- The game writing, listing and loading saves ---------------------------

class SavesTest : public gameTest {
 protected:
  void SetUp() override {
    gameTest::SetUp();
    Menu("Bin\\Menus\\Main\\mainmenu.vmc", {"main", {}});
    Script("Bin\\gameStart.vmc",
           "version 11\ncode\n  push \"Harbor\"\n  push \"Script Room File\"\n  push 6\n  builtin 32\n"
           "  pop\n  pop\n  pop\n  ret\n");
    ASSERT_EQ(test::Run({"/usr/bin/convert", "-size", "40x30", "xc:#FF0000", "BMP3:" + Path("key.bmp")}).status, 0);
  }
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
  std::string Folder() { return dir.path().string() + "/"; }
  // A game with one agent carrying two items and a difficulty.
  void Populate() {
    StateVariableSetInteger(kStateGame, "difficulty", 2);
    StateVariableSetString(kStateGame, "Script Room File", "Harbor");
    int32_t sam = AgentAdd("Sam");
    AgentMove(sam, 320, 610);
    AgentAt(sam)->standingCycle = kCycleStandRight;
    InventoryAdd("Sam", "Key", "key.bmp");
    InventoryAdd("Sam", "Letter", "letter.bmp");  // a missing image: the item stays
  }
  std::vector<std::string> ListNames() {
    std::vector<std::string> out;
    for (const saveData& s : SaveList()) out.push_back(s.fileName.empty() ? "" : s.fileName.substr(Folder().size()));
    return out;
  }
};

TEST_F(SavesTest, TheWrittenFileHoldsEveryFieldInTheFormat) {
  ASSERT_TRUE(Start());
  Populate();
  StateSetTime(kStateGame, 3723000);
  SaveGame("", "At the harbor", 42);
  const std::string bytes = test::ReadFile(dir.path() / "savegame1.sav");
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "savegame1.sav.tmp"));

  // Read field by field here.
  byteReader in(bytes.data(), bytes.size());
  auto text = [&] {
    int32_t n = in.I32();
    return in.Text(size_t(n));
  };
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(in.Text(3), "STA");
  size_t staSize = size_t(in.I32());
  size_t staEnd = in.Position() + staSize;
  in.I32();  // record size
  EXPECT_EQ(text(), "GAME");
  int32_t variables = in.I32();
  std::map<std::string, std::string> vars;
  for (int32_t i = 0; i < variables; ++i) {
    std::string name = text();
    uint8_t type = in.U8();
    vars[name] = type == 2 ? std::to_string(in.I32()) : type == 3 ? text() : std::to_string(in.U8());
  }
  EXPECT_EQ(vars["DIFFICULTY"], "2");
  EXPECT_EQ(vars["KEY LOCATION"], "1");
  EXPECT_EQ(vars["SCRIPT ROOM FILE"], "Harbor");
  ASSERT_EQ(in.Position(), staEnd);
  EXPECT_EQ(in.Text(3), "APP");
  const size_t appSize = size_t(in.I32());
  EXPECT_EQ(appSize, in.Left());
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(text(), "At the harbor");
  uint8_t dateBytes[8];
  in.Read(dateBytes, 8);
  double date;
  std::memcpy(&date, dateBytes, 8);
  EXPECT_NEAR(date, SaveDateNow(), 1.0 / 24);
  EXPECT_EQ(in.I32(), 3723000);
  EXPECT_EQ(in.I32(), 42);
  EXPECT_EQ(in.I32(), 2);
  EXPECT_EQ(in.I32(), 192);
  EXPECT_EQ(in.I32(), 120);
  for (int i = 0; i < 192 * 120; ++i) EXPECT_EQ(in.U32() >> 24, 0u) << "pixel " << i;
  EXPECT_EQ(in.I32(), 1);
  EXPECT_EQ(text(), "SAM");
  EXPECT_EQ(in.I32(), kCycleStandRight);
  EXPECT_EQ(in.I32(), 320);
  EXPECT_EQ(in.I32(), 610);
  EXPECT_EQ(in.I32(), 2);
  EXPECT_EQ(text(), "KEY");
  EXPECT_EQ(text(), "key.bmp");
  EXPECT_EQ(text(), "LETTER");
  EXPECT_EQ(text(), "letter.bmp");
  EXPECT_TRUE(in.ok());
  EXPECT_TRUE(in.AtEnd());

  // The list shows it first after the autosave slot, with its texts.
  ASSERT_EQ(ListNames(), (std::vector<std::string>{"", "savegame1.sav"}));
  EXPECT_GT(SaveList()[1].thumbnail, 0);
  std::string description, details;
  SaveGetDesc(1, description, details);
  EXPECT_EQ(description, "At the harbor");
  EXPECT_NE(details.find("\rPlay Time: 1H 02M 03S\r42% Complete\rDetective"), std::string::npos) << details;
  SaveGetDesc(0, description, details);
  EXPECT_EQ(description + details, "");
}

TEST_F(SavesTest, NamesSlotsAndTheAutosaveKeepTheListNewestFirst) {
  test::WriteFile(dir.path() / "savegame1.sav", "x");
  test::WriteFile(dir.path() / "savegame3.sav", "x");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Logged("SaveListLoad - Unable to read save game \"" + Path("savegame1.sav") + "\"."));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{""}));
  // The first free number between the taken ones.
  SaveGame("", "two", 1);
  SaveGame("b.sav", "b", 2);
  SaveGame("c.sav", "c", 3);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"", "c.sav", "b.sav", "savegame2.sav"}));
  // Saving again over a listed save (by the path the list gives) moves it
  // to the front without adding an entry.
  SaveGame(SaveList()[3].fileName, "two again", 4);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"", "savegame2.sav", "c.sav", "b.sav"}));
  // The autosave takes entry 0 and moves nothing.
  SaveGameAuto(5);
  SaveGameAuto(6);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"autosave.sav", "savegame2.sav", "c.sav", "b.sav"}));
  EXPECT_EQ(SaveList()[0].description, "< Autosave >");
  EXPECT_EQ(SaveList()[0].percentComplete, 6);

  // Read back at the next start: the same order (dates newest first, the
  // autosave in entry 0).
  GameShutdown();
  started_ = false;
  test::StopEngine();
  ASSERT_TRUE(Start());
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"autosave.sav", "savegame2.sav", "c.sav", "b.sav"}));
}

TEST_F(SavesTest, ScriptNamesThatLeaveTheFolderAreRefused) {
  ASSERT_TRUE(Start());
  std::filesystem::create_directories(dir.path() / "sub");
  const std::string outside = (dir.path().parent_path() / "escaped.sav").string();
  for (const std::string& name :
       {std::string("../escaped.sav"), outside, std::string("sub/x.sav"), std::string("C:x.sav"),
        std::string("sub\\x.sav"), std::string(".."), std::string("."), dir.path().string() + "/sub/../x.sav",
        dir.path().string() + "/sub/x.sav"}) {
    SaveGame(name, "escape", 1);
    EXPECT_TRUE(Logged("SaveGame - Invalid save file name \"" + name + "\".  Game not saved.")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
  EXPECT_EQ(SaveList().size(), 1u);
  // A plain name and a full path into the folder are fine.
  SaveGame("mine.sav", "mine", 1);
  SaveGame(Path("yours.sav"), "yours", 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "mine.sav"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "yours.sav"));
}

TEST_F(SavesTest, LoadingRestoresAgentsItemsAndVariables) {
  ASSERT_TRUE(Start());
  Populate();
  InventorySelect("Sam", 1);
  StateSetTime(kStateGame, 5000);
  SaveGame("", "one", 10);
  // The game goes on and changes.
  InventoryRemove("Sam", "Key");
  AgentMove(AgentFind("Sam"), 100, 0);
  AgentAdd("Extra");
  StateVariableSetInteger(kStateGame, "difficulty", 3);
  // Index 0 without an autosave loads entry 1.
  LoadGame(0);
  EXPECT_EQ(StateGetCurrent(), kStateLoadRoom);
  ASSERT_EQ(AgentCount(), 1);
  const agent* sam = AgentAt(0);
  EXPECT_EQ(sam->name, "SAM");
  EXPECT_EQ(sam->x, 320);
  EXPECT_EQ(sam->y, 610);
  EXPECT_EQ(sam->standingCycle, kCycleStandRight);
  EXPECT_EQ(sam->currentCycle, kCycleStandRight);
  EXPECT_EQ(InventoryCount("Sam"), 2);
  EXPECT_EQ(InventoryName("Sam", 0), "KEY");
  EXPECT_EQ(InventorySelectedIndex("Sam"), -1);
  EXPECT_EQ(StateVariableGetInteger(kStateGame, "Key location"), 1);
  EXPECT_EQ(StateVariableGetInteger(kStateGame, "difficulty"), 2);
  EXPECT_EQ(StateGetTime(kStateGame), 5000);
  EXPECT_EQ(SaveCurrent().description, "one");
}

TEST_F(SavesTest, DamagedSavesAreListedWithoutThumbnailOrSkippedAndNeverHalfLoaded) {
  saveLayout hugeThumbnail;
  hugeThumbnail.thumbW = 100000;
  hugeThumbnail.date = 45002;
  saveLayout newer;
  newer.appVersion = 2;
  saveLayout good;
  good.date = 45001;
  good.description = "good";
  test::WriteFile(dir.path() / "huge.sav", SaveBytes(hugeThumbnail));
  test::WriteFile(dir.path() / "newer.sav", SaveBytes(newer));
  test::WriteFile(dir.path() / "good.sav", SaveBytes(good));
  std::string whole = SaveBytes(good);
  test::WriteFile(dir.path() / "cut.sav", whole.substr(0, whole.size() - 10));
  test::WriteFile(dir.path() / "empty.sav", "");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Logged("SaveListLoad - Unsupported file version \"2\" in save game \"" + Path("newer.sav") + "\"."));
  EXPECT_TRUE(Logged("SaveListLoad - Unable to read the thumbnail of save game \"" + Path("huge.sav") + "\"."));
  // Newest first: the huge thumbnail's save is listed, without a picture.
  std::vector<std::string> names = ListNames();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1], "huge.sav");
  EXPECT_EQ(SaveList()[1].thumbnail, -1);
  int32_t cut = names[2] == "cut.sav" ? 2 : 3;

  // Loading a save that cannot be read whole leaves the game as it was.
  AgentAdd("Stays");
  const stateId before = StateGetCurrent();
  for (int32_t index : {1, cut}) {
    LoadGame(index);
    EXPECT_EQ(AgentFind("Stays"), 0);
    EXPECT_EQ(StateGetCurrent(), before);
  }
  EXPECT_TRUE(Logged("LoadGame - Unable to load save game \"" + Path("cut.sav") +
                     "\": A chunk runs past the end of the file."));
  // A readable one loads.
  LoadGame(5 - cut);
  EXPECT_EQ(StateGetCurrent(), kStateLoadRoom);
  EXPECT_EQ(AgentFind("Stays"), -1);
  EXPECT_EQ(AgentFind("Sam"), 0);
}

TEST_F(SavesTest, ThumbnailsAreDrawnInTheirSlotsAndSurviveADisplaySwitch) {
  ASSERT_TRUE(Start());
  // The game picture at saving time is one colour.
  Menu("Bin\\Rooms\\Lit\\Scripts\\Lit.vmc",
       {"room",
        {},
        {},
        "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
        "  color 0x3060C0\n  alpha 255\n  visible 1\n  enabled 0\nend\n"});
  ASSERT_TRUE(RoomLoad("Lit"));
  SaveGame("", "lit", 1);
  ASSERT_EQ(SaveList().size(), 2u);
  // A page with two save slots and the dialog image.
  Menu(
      "Bin\\Rooms\\Slots\\Scripts\\Slots.vmc",
      {"page",
       {},
       {},
       "object Color \"BACK\" display 1 order 0\n  left 0\n  top 0\n  width 1280\n  height 800\n"
       "  color 0x000000\n  alpha 255\n  visible 1\n  enabled 0\nend\n"
       "object AppObj \"APPSAVE0\" display 1 order 1\n  enabled 1\n  visible 1\n  scriptRender \"AppRenderSave\"\nend\n"
       "object AppObj \"APPSAVE1\" display 1 order 2\n  enabled 1\n  visible 1\n  scriptRender \"AppRenderSave\"\nend\n"
       "object AppObj \"DIALOG\" display 1 order 3\n  enabled 1\n  visible 1\n"
       "  scriptRender \"AppRenderSaveDialog\"\nend\n"});
  ASSERT_TRUE(RoomLoad("Slots"));
  SaveSetPosition(1, 400, 100);
  SaveSetPosition(0, 100, 100);
  SaveSetDialogImage(1);
  SaveSetDialogPosition(700, 400);
  auto colourAt = [](int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, 799 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "after a display switch" : "as saved");
    GameRender(false);
    glFinish();
    EXPECT_EQ(colourAt(110, 110), 0x000000u);  // slot 0: no autosave
    EXPECT_EQ(colourAt(410, 110), 0x3060C0u);
    EXPECT_EQ(colourAt(400 + 190, 100 + 118), 0x3060C0u);
    EXPECT_EQ(colourAt(400 + 194, 100 + 60), 0x000000u);
    EXPECT_EQ(colourAt(710, 410), 0x3060C0u);
    GameDisplayReset(false);
  }
}

}  // namespace
