/*
 * Drives the state machine through its public calls with a tick value that the test sets by hand,
 * so clock readings are exact sums. Registered callbacks append to a journal, and comparing it
 * with an expected list checks which of them ran and in what order. The fixture sets the command
 * line before it starts the log, and hands over the tick source before the state machine starts.
 * Callbacks and tick source refer to the fixture, so the state machine is stopped before the
 * fixture goes.
 */
#include <gtest/gtest.h>

#include "framework/rynLog.h"
#include "state/rynState.h"
#include "support/TestSupport.h"

namespace {

// The state machine with a hand-driven clock and a record of every callback.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetCommandLine({"-game", dir.path().string(), "-userdatainapp"});
    LogStart();
    StateSetTickSource([this] { return now; });
    StateStart();
  }
  void TearDown() override {
    StateStop();
    StateSetTickSource(nullptr);
    LogStop();
  }
  // Registers a state whose callbacks append to the journal.
  void Add(stateId id) {
    StateSetEnter(id, [this, id](stateId prev) {
      journal.push_back("enter " + std::to_string(id) + " from " + std::to_string(prev));
      return 0;
    });
    StateSetUpdate(id, [this, id] {
      journal.push_back("update " + std::to_string(id));
      if (onUpdate) onUpdate();
      return 0;
    });
    StateSetExit(id, [this, id](stateId next) {
      journal.push_back("exit " + std::to_string(id) + " to " + std::to_string(next));
      return 0;
    });
  }
  std::string LogText() { return test::ReadFile(LogGetFilePath()); }

  test::TempDir dir;
  uint32_t now = 1000;
  std::vector<std::string> journal;
  std::function<void()> onUpdate;
};

TEST_F(StateTest, ChangesInsideAnUpdateAreDeferredAndTheLastWins) {
  Add(1), Add(2), Add(3);
  StateChange(1);
  journal.clear();
  onUpdate = [] {
    StateChange(2);
    StateChange(3);
  };
  StateUpdate();
  EXPECT_EQ(StateGetCurrent(), 3);
  // State 2 is neither entered nor left: the request for 3 replaced it before StateUpdate carried
  // out the change.
  EXPECT_EQ(journal, (std::vector<std::string>{"update 1", "exit 1 to 3", "enter 3 from 1"}));
}

TEST_F(StateTest, ChangeToZero) {
  Add(1);
  StateChange(1);
  onUpdate = [] { StateChange(0); };
  StateUpdate();
  // A request for 0 made inside an update is dropped, while the same call from outside takes
  // effect at once below.
  EXPECT_EQ(StateGetCurrent(), 1);
  journal.clear();
  onUpdate = nullptr;
  StateChange(0);
  EXPECT_EQ(StateGetCurrent(), 0);
  StateUpdate();
  EXPECT_EQ(journal, (std::vector<std::string>{"exit 1 to 0"}));
}

TEST_F(StateTest, ChangeToCurrentOrUnknownState) {
  Add(1);
  StateChange(1);
  now += 500;
  journal.clear();
  StateChange(1);
  EXPECT_TRUE(journal.empty());
  // Changing to the current state runs no callback and leaves its clock going: 1500 - 1000 = 500.
  EXPECT_EQ(StateGetTime(1), 500);
  // An unknown id: the old state's exit has run, but it stays current.
  StateChange(42);
  EXPECT_EQ(StateGetCurrent(), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"exit 1 to 42"}));
}

TEST_F(StateTest, RegistrationKeepsTheFirstCallback) {
  EXPECT_FALSE(StateSetUpdate(0, [] { return 0; }));
  EXPECT_FALSE(StateSetUpdate(-3, [] { return 0; }));
  EXPECT_TRUE(StateSetUpdate(7, [this] {
    journal.push_back("first");
    return 0;
  }));
  EXPECT_FALSE(StateSetUpdate(7, [this] {
    journal.push_back("second");
    return 0;
  }));
  StateChange(7);
  StateUpdate();
  EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
}

TEST_F(StateTest, ClocksCountEveryVisitExceptPauses) {
  Add(1), Add(2);
  StateChange(1);
  now += 3000;
  StateChange(2);
  now += 10000;
  StateChange(1);
  now += 2000;
  StateChange(2);
  // 3000 from the first visit and 2000 from the second; the 10000 between them went to state 2.
  EXPECT_EQ(StateGetTime(1), 5000);

  // Pause for a second, then resume: that second does not count.
  now += 100;
  StatePause();
  StatePause();
  EXPECT_TRUE(StateIsPaused());
  now += 1000;
  StateResume();
  now += 200;
  // State 2 has 10000 from its first visit, then 100 before the pause and 200 after it. The second
  // StatePause changes nothing, and one StateResume ends the pause.
  EXPECT_EQ(StateGetTime(2), 10300);
  EXPECT_FALSE(StateIsPaused());
}

TEST_F(StateTest, ClockWrapsWithTheTickCounter) {
  Add(1);
  now = 0xFFFFFF00u;
  StateChange(1);
  now = 0x100u;
  // Unsigned subtraction carries over the wrap: 0x100 - 0xFFFFFF00 is 0x200 modulo 2^32.
  EXPECT_EQ(StateGetTime(1), 0x200);
}

TEST_F(StateTest, PausedStateStaysPausedAcrossVisits) {
  Add(1), Add(2);
  StateChange(1);
  now += 100;
  StatePause();
  StateChange(2);
  now += 500;
  StateChange(1);
  now += 700;
  EXPECT_TRUE(StateIsPaused());
  // Only the 100 ticks before the pause count, not the 500 in state 2 or the 700 after the return.
  EXPECT_EQ(StateGetTime(1), 100);
  StateSetTime(1, 50);
  EXPECT_TRUE(StateIsPaused());
  EXPECT_EQ(StateGetTime(1), 50);
}

TEST_F(StateTest, SaveNamesAreUpperCasedAndUnique) {
  Add(6), Add(7), Add(8);
  EXPECT_TRUE(StateSetSaveName(6, "Game"));
  EXPECT_EQ(StateTable()[0].saveName, "GAME");
  EXPECT_FALSE(StateSetSaveName(7, "game"));
  EXPECT_NE(LogText().find("Error: StateSetSaveName - Another state already has the name \"GAME\"."),
            std::string::npos);
  EXPECT_FALSE(StateSetSaveName(6, ""));  // 7 and 8 still have no name
  EXPECT_NE(LogText().find("Another state already has the name \"\"."), std::string::npos);
  EXPECT_FALSE(StateSetSaveName(0, "x"));
  EXPECT_NE(LogText().find("Error: StateSetSaveName - stateId 0 is invalid."), std::string::npos);
  EXPECT_FALSE(StateSetSaveName(99, "x"));
  EXPECT_NE(LogText().find("Error: StateSetSaveName - State doesn't exist."), std::string::npos);
  // The result is an index into StateTable, not an id: state 6 was registered first, so it is at
  // 0.
  EXPECT_EQ(StateFindBySaveName("gAmE"), 0);
  EXPECT_EQ(StateFindBySaveName("other"), -1);
}

}  // namespace
