// A game folder made with the toolkit, and the game started on it in this
// process as far as the main menu, for the game layer's tests.
//
// Scripts are written in VMS and assembled with "hlc vmc asm". MenuScript
// makes a script whose listener logs every event as "<tag> <NAME> <code>"
// (through AppLog, so the lines read "Error: <tag> ..." in the log) and runs
// a command: event code 50 whose name is an app routine's name calls that
// routine without arguments. Tests drive the game with such commands, as the
// game's own scripts would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "game/GameScripts.h"
#include "script/rynScriptCode.h"
#include "shell/GameMain.h"
#include "state/rynState.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace gamefixture {

constexpr int32_t kCommandEvent = 50;

// A picture-sized region map: width x height cells of runs (length, entry)
// and entries with the given colours (named "e0", "e1", ...).
struct matRunSpec {
  int32_t length;
  int32_t entry;
};
inline std::string MatFile(int32_t width, int32_t height, const std::vector<uint32_t>& colours,
                           const std::vector<matRunSpec>& runs) {
  byteWriter w;
  w.Text("MAT");
  w.U8(1);
  w.U8(0);
  w.I32(width);
  w.I32(height);
  w.U8(uint8_t(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) {
    w.U32(colours[i]);
    std::string name = "e" + std::to_string(i);
    w.U8(uint8_t(name.size()));
    w.Text(name);
  }
  for (const matRunSpec& r : runs) {
    w.U16(uint16_t(r.length));
    w.U8(uint8_t(r.entry));
  }
  return w.AsString();
}

// A mono 16-bit WAV of n samples of a quiet saw wave at 22050 Hz.
inline std::string WavFile(int32_t samples) {
  byteWriter w;
  w.Text("RIFF");
  w.U32(uint32_t(36 + samples * 2));
  w.Text("WAVE");
  w.Text("fmt ");
  w.U32(16);
  w.U16(1);
  w.U16(1);
  w.U32(22050);
  w.U32(44100);
  w.U16(2);
  w.U16(16);
  w.Text("data");
  w.U32(uint32_t(samples * 2));
  for (int32_t i = 0; i < samples; ++i) w.U16(uint16_t((i % 100) * 40));
  return w.AsString();
}

// A script that logs its events and runs commands. `routines` are the
// routines its commands may call; `extraRoutines`, `startCode` and
// `handlers` add hand-written VMS (handlers are reached from event codes
// other than 50 by "jeq %a1, <code>, <label>" lines in `dispatch`).
struct menuScriptPlan {
  menuScriptPlan(std::string tag_, std::vector<std::string> commands_, std::vector<std::string> extraRoutines_ = {},
                 std::string objects_ = {}, std::string startCode_ = {}, std::string dispatch_ = {},
                 std::string handlers_ = {})
      : tag(std::move(tag_)),
        commands(std::move(commands_)),
        extraRoutines(std::move(extraRoutines_)),
        objects(std::move(objects_)),
        startCode(std::move(startCode_)),
        dispatch(std::move(dispatch_)),
        handlers(std::move(handlers_)) {}
  std::string tag;
  std::vector<std::string> commands;
  std::vector<std::string> extraRoutines;
  std::string objects;
  std::string startCode;
  std::string dispatch;
  std::string handlers;
};

inline std::string MenuScript(const menuScriptPlan& menu) {
  std::string s = "version 11\nroutine \"AppLog\"\n";
  for (const std::string& r : menu.commands) s += "routine \"" + r + "\"\n";
  for (const std::string& r : menu.extraRoutines)
    if (std::find(menu.commands.begin(), menu.commands.end(), r) == menu.commands.end()) s += "routine \"" + r + "\"\n";
  s += "object Display \"SCREEN\" display 1 order 0\n  width 1280\n  height 800\n  viewMode 1\nend\n";
  s += menu.objects;
  s += "listener 1 listener\ncode\n";
  s += "  push \"" + menu.tag + " started\"\n  callapp \"AppLog\"\n  pop\n";
  s += menu.startCode;
  s += "  ret\nlistener:\n";
  s += menu.dispatch;
  s += "  jne %a1, " + std::to_string(kCommandEvent) + ", log\n";
  for (size_t i = 0; i < menu.commands.size(); ++i)
    s += "  jeq %a2, \"" + menu.commands[i] + "\", command" + std::to_string(i) + "\n";
  s += "  ret\n";
  for (size_t i = 0; i < menu.commands.size(); ++i)
    s += "command" + std::to_string(i) + ":\n  callapp \"" + menu.commands[i] + "\"\n  ret\n";
  s += "log:\n  push %a2\n  add \" \", %l0\n  add %a1, %l0\n  push \"" + menu.tag +
       " \"\n  add %l0, %l1\n  push %l1\n  callapp \"AppLog\"\n  pop\n  pop\n  pop\n  ret\n";
  s += menu.handlers;
  return s;
}

class gameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Bin" / "Common" / "Fonts");
    test::WriteFile(dir.path() / "Bin" / "Common" / "Fonts" / "Cubes.fot", Font());
    test::WriteFile(dir.path() / "settings.ini", "[Video]\r\nFullscreen=No\r\n");
  }
  void TearDown() override {
    if (started_) GameShutdown();
    test::StopEngine();
  }

  // The font every game needs, built once per test program.
  static const std::string& Font() {
    static std::string font = [] {
      test::TempDir tmp;
      std::string out = (tmp.path() / "Cubes.fot").string();
      test::Run({test::HlcPath(), "font", "build", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "14", out});
      return test::ReadFile(out);
    }();
    return font;
  }

  // Assembles VMS text into the game folder at a game file name.
  void Script(const std::string& gameName, const std::string& vms) {
    std::string relative = gameName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::filesystem::path out = dir.path() / relative;
    std::filesystem::create_directories(out.parent_path());
    std::filesystem::path source = dir.path() / (out.filename().string() + ".vms");
    test::WriteFile(source, vms);
    test::runResult r = test::Run({test::HlcPath(), "vmc", "asm", source.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err << "\n" << vms;
  }
  void Menu(const std::string& gameName, const menuScriptPlan& menu) { Script(gameName, MenuScript(menu)); }
  void File(const std::string& gameName, const std::string& bytes) {
    std::string relative = gameName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::filesystem::create_directories((dir.path() / relative).parent_path());
    test::WriteFile(dir.path() / relative, bytes);
  }

  // Starts the engine and the game; false when the start sequence failed.
  bool Start(const std::vector<std::string>& switches = {"-quiet"}) {
    test::StartEngine(dir.path().string(), switches);
    started_ = GameInit();
    return started_;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) StateUpdate();
  }
  void Command(gameScript which, const std::string& routine) {
    ScriptEventPostExact(GameScriptGet(which), kCommandEvent, routine);
  }
  // The log's error lines, without the "Error: " prefix (the log is in the
  // game folder, which is also the player's folder here).
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const std::string& line : test::ReadLines(dir.path() / "results.log"))
      if (line.rfind("Error: ", 0) == 0) out.push_back(line.substr(7));
    return out;
  }
  int Count(const std::string& line) {
    std::vector<std::string> e = Errors();
    return int(std::count(e.begin(), e.end(), line));
  }
  bool Logged(const std::string& line) { return Count(line) > 0; }

  test::TempDir dir;
  bool started_ = false;
};

}  // namespace gamefixture
