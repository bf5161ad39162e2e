// The 30 Hz animation pass of the script tick.
#include <thread>

#include "ScriptFixtures.h"
#include "script/rynScriptRender.h"
#include "state/rynState.h"

namespace {

using namespace fixture;

class ScriptAnimateTest : public engineTest {
 protected:
  // A type without a "visible" or "enabled" field gives a negative index, and that flag is then
  // dropped, so the caller's argument has no effect for it.
  scriptFileObject Object(int32_t type, const std::string& name, bool visible, bool enabled) {
    scriptFileObject o = ScriptFileObjectNew(type, 11);
    o.name = name;
    int vi = ScriptFileFieldIndex(type, "visible"), en = ScriptFileFieldIndex(type, "enabled");
    if (vi >= 0) o.values[size_t(vi)].number = visible;
    if (en >= 0) o.values[size_t(en)].number = enabled;
    if (type == kObjList) o.values[size_t(ScriptFileFieldIndex(type, "kind"))].text = "VERTICAL";
    return o;
  }
  // Objects whose tick events the listener hands to PROBE (code and name).
  scriptId OpenObjects() {
    code c;
    // The start code is this lone return at address 0, so loading probes nothing and the listener
    // begins at address 1.
    c.Ret();
    int32_t listener = c.Here();
    c.CallApp(0).Ret();
    return OpenCode(c, listener,
                    {Object(kObjColor, "a", true, false), Object(kObjImage, "hidden", false, true),
                     Object(kObjButton, "c", true, true), Object(kObjList, "off", true, false),
                     Object(kObjButton, "dis", true, false), Object(kObjList, "e", true, true),
                     Object(kObjLabel, "label", true, true), Object(kObjImage, "f", true, true)});
  }
};

TEST_F(ScriptAnimateTest, TickEventsInFileOrderAtMostEvery33Milliseconds) {
  scriptId id = OpenObjects();
  ASSERT_NE(id, 0);
  ScriptTick(id);
  // Four of the eight objects qualify: "hidden" is invisible, "off" and "dis" are disabled, and
  // the label gets no tick although both its flags are set. The name lies below the code on the
  // stack, hence the order in each line.
  const std::vector<std::string> pass = {"text:A int:-1", "text:C int:-1", "text:E int:-1", "text:F int:-1"};
  EXPECT_EQ(probes, pass);
  ScriptTick(id);
  EXPECT_EQ(probes.size(), 4u) << "the pass waits 33 ms";
  // 40 ms outlasts the 33 ms wait, so the third tick adds four more probes to the first four.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ScriptTick(id);
  EXPECT_EQ(probes.size(), 8u);
}

TEST_F(ScriptAnimateTest, NoPassWhilePausedOrWaiting) {
  scriptId id = OpenObjects();
  ASSERT_NE(id, 0);
  StateSetUpdate(6, [] { return 0; });
  StateChange(6);
  StatePause();
  ASSERT_TRUE(StateIsPaused());
  ScriptAnimate(id);
  EXPECT_TRUE(probes.empty());
  StateResume();
  // Marks thread 0 as waiting by hand, without needing a listener that yields.
  ScriptFind(id)->threads.front()->paused = 1;
  ScriptAnimate(id);
  EXPECT_TRUE(probes.empty());
  ScriptFind(id)->threads.front()->paused = 0;
  ScriptAnimate(id);
  // The two refused calls came just before, so a full pass here also shows that they did not start
  // the 33 ms wait.
  EXPECT_EQ(probes.size(), 4u);
  ScriptAnimate(9999);  // an unknown script
}

}  // namespace
