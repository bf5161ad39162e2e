// Fixtures for the script engine's tests: a code builder that writes
// instructions byte by byte, a script file builder, and an engine on a
// temporary game folder with a probe routine that records what code hands it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/rynBytes.h"
#include "framework/rynLog.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptFile.h"
#include "script/rynScriptRoutines.h"
#include "support/EngineStart.h"
#include "support/TestSupport.h"

namespace fixture {

// Operand helpers: a literal or a variable reference, written after the
// opcode whose variable bits the builder sets from them.
struct operand {
  bool variable = false;
  uint8_t mode = 0;
  int32_t n = 0;
  int type = 0;  // literal type
  int32_t integer = 0;
  uint8_t boolean = 0;
  std::string text;
};
inline operand Int(int32_t v) { return {false, 0, 0, 0, v, 0, {}}; }
inline operand Bool(bool v) { return {false, 0, 0, 1, 0, uint8_t(v), {}}; }
inline operand Text(const std::string& v) { return {false, 0, 0, 2, 0, 0, v}; }
inline operand Arg(int32_t n) { return {true, 1, n, 0, 0, 0, {}}; }
inline operand Local(int32_t n) { return {true, 2, n, 0, 0, 0, {}}; }
inline operand Slot(int32_t n) { return {true, 0, n, 0, 0, 0, {}}; }

class code {
 public:
  explicit code(int32_t version = 11) : version_(version) {}
  int32_t Here() const { return int32_t(w_.Size()); }
  std::vector<uint8_t> Bytes() const { return w_.Data(); }

  code& Op(uint8_t op) { return w_.U8(op), *this; }
  code& Ret() { return Op(kOpReturn); }
  code& Pop() { return Op(kOpPop); }
  code& Yield() { return Op(kOpYield); }
  code& Raw(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) w_.U8(b);
    return *this;
  }
  code& Jump(int32_t address) { return Op(kOpJump), w_.I32(address), *this; }
  code& Call(int32_t address) { return Op(kOpCall), w_.I32(address), *this; }
  code& Fork(int32_t address) { return Op(kOpFork), w_.I32(address), *this; }
  code& Push(const operand& a) {
    Op(uint8_t(kOpPush | (a.variable ? kOpVariable1 : 0)));
    return Value(a);
  }
  code& Not(const operand& a) { return Op(kOpNot | kOpVariable1), Variable(a), *this; }
  // Instructions 17 to 24: op A into variable B.
  code& Arith(uint8_t op, const operand& a, const operand& b) {
    Op(uint8_t(op | (a.variable ? kOpVariable1 : 0) | (b.variable ? kOpVariable2 : 0)));
    Value(a);
    return Value(b);
  }
  // Instructions 11 to 16; returns the position of the address for patching.
  size_t Compare(uint8_t op, const operand& a, const operand& b, int32_t address = 0) {
    Op(uint8_t(op | (a.variable ? kOpVariable1 : 0) | (b.variable ? kOpVariable2 : 0)));
    Value(a);
    Value(b);
    size_t at = w_.Size();
    w_.I32(address);
    return at;
  }
  void Patch(size_t at, int32_t address) { w_.PatchU32(at, uint32_t(address)); }
  code& CallApp(uint16_t n) { return Op(kOpCallApp), w_.U16(n), *this; }
  code& Builtin(uint16_t n) { return Op(kOpCallBuiltin), w_.U16(n), *this; }
  code& Get(uint16_t object, uint8_t attribute) { return Op(kOpGetAttribute), w_.U16(object), w_.U8(attribute), *this; }
  code& GetIndexed(uint16_t object, uint8_t attribute, uint8_t mode, int32_t n) {
    Get(object, attribute);
    return w_.U8(mode), w_.I32(n), *this;
  }
  code& Set(uint16_t object, uint8_t attribute, const operand& a) {
    Op(uint8_t(kOpSetAttribute | (a.variable ? kOpVariable1 : 0)));
    w_.U16(object);
    w_.U8(attribute);
    return Value(a);
  }
  code& SetIndexed(uint16_t object, uint8_t attribute, uint8_t mode, int32_t n, const operand& a) {
    Op(uint8_t(kOpSetAttribute | (a.variable ? kOpVariable1 : 0)));
    w_.U16(object);
    w_.U8(attribute);
    w_.U8(mode);
    w_.I32(n);
    return Value(a);
  }

 private:
  code& Variable(const operand& a) { return w_.U8(a.mode), w_.I32(a.n), *this; }
  code& Value(const operand& a) {
    if (a.variable) return Variable(a);
    w_.U8(uint8_t(a.type));
    if (a.type == 0) w_.I32(a.integer);
    if (a.type == 1) w_.U8(a.boolean);
    if (a.type == 2) {
      if (version_ >= 9)
        w_.U16(uint16_t(a.text.size()));
      else
        w_.U8(uint8_t(a.text.size()));
      w_.Text(a.text);
    }
    return *this;
  }
  byteWriter w_;
  int32_t version_;
};

// A file with the given routines, objects and code; the listener is enabled
// when listener >= 0.
inline std::string ScriptBytes(int32_t version, const std::vector<std::string>& routines,
                               const std::vector<scriptFileObject>& objects, const std::vector<uint8_t>& code,
                               int32_t listener = -1) {
  scriptFileData d;
  d.version = version;
  d.appRoutineNames = routines;
  d.objects = objects;
  d.listenerFlag = listener >= 0 ? 1 : 0;
  d.listenerAddress = listener >= 0 ? listener : 0;
  d.code = code;
  std::vector<uint8_t> bytes = ScriptFileWrite(d);
  return std::string(bytes.begin(), bytes.end());
}

inline std::string Show(const parameter& p) {
  switch (p.type) {
    case 0: return "int:" + std::to_string(p.integer);
    case 1: return p.boolean ? "bool:true" : "bool:false";
    default: return "text:" + p.text;
  }
}

// The engine on a temporary game folder. Routine "PROBE" records the calling
// thread's stack (bottom to top) and answers `answer`.
class engineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartEngine(dir.path().string());
    ScriptAppRoutineRegister("Probe", [this](scriptId id, int32_t thread) {
      std::string line;
      if (auto t = ScriptThreadFind(id, thread))
        for (const parameter& p : t->stack) line += (line.empty() ? "" : " ") + Show(p);
      probes.push_back(line);
      if (onProbe) onProbe(id, thread);
      return answer;
    });
  }
  void TearDown() override { test::StopEngine(); }

  scriptId Open(const std::string& bytes, const std::string& name = "test.vmc") {
    test::WriteFile(dir.path() / name, bytes);
    return ScriptOpen(name);
  }
  // Opens a script whose code calls PROBE as routine 0.
  scriptId OpenCode(const code& c, int32_t listener = -1, const std::vector<scriptFileObject>& objects = {},
                    int32_t version = 11) {
    return Open(ScriptBytes(version, {"Probe"}, objects, c.Bytes(), listener));
  }
  std::string Log() { return test::ReadFile(LogGetFilePath()); }
  bool Logged(const std::string& line) { return Log().find(line) != std::string::npos; }

  test::TempDir dir;
  std::vector<std::string> probes;
  int32_t answer = 1;
  std::function<void(scriptId, int32_t)> onProbe;
};

}  // namespace fixture
