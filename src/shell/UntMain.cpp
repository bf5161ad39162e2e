#include "shell/UntMain.h"

#include <unistd.h>

#include <cstdio>

#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "platform/Platform.h"
#include "shell/GameMain.h"
#include "state/rynState.h"

namespace {

const char* const kTitle = "Harbor Lane Casebook";

struct launcherState {
  bool firstActivation = true;
  std::string gameFolder;
  bool gameRunning = false;
  bool quitRequested = false;
  bool pausedBeforeDeactivation = false;
  bool active = true;
  bool started = false;
};
launcherState g;

bool Quiet() { return ParamPresent("-quiet"); }

bool OpenGLPresent() {
  if (DataFileFindInSearchPath("libGL.so.1")) return true;
  MainShowInformation(std::string("OpenGL is not currently installed on your system.  ") + kTitle +
                      " requires OpenGL to display graphics.");
  return false;
}

void RunLoop() {
  g.quitRequested = false;
  while (!g.quitRequested) {
    g.quitRequested = !GameStep();
    MainProcessMessages();
  }
}

void HandleMessage(const platformEvent& e) {
  switch (e.type) {
    case platformEventType::Quit:
      // The session asks the whole program to end: like closing the
      // launcher while the game runs.
      g.quitRequested = true;
      break;
    case platformEventType::WindowClose: MainThreadAppClose(); break;
    case platformEventType::FocusGained: MainAppActivate(); break;
    case platformEventType::FocusLost: MainAppDeactivate(); break;
    case platformEventType::Restored: MainAppRestore(); break;
    case platformEventType::DisplayChanged: MainOnDisplayChange(); break;
    default: break;
  }
}

}  // namespace

std::string MainApplicationTitle() { return kTitle; }

void MainShowInformation(const std::string& text) {
  if (Quiet() || !PlatformVideoStarted()) {
    LogWrite(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  PlatformMessageBox(kTitle, text, platformMessageBoxKind::Information);
}

bool MainAskQuestion(const std::string& text) {
  if (Quiet() || !PlatformVideoStarted()) {
    LogWrite(text);
    return true;
  }
  return PlatformMessageBox(kTitle, text, platformMessageBoxKind::Question);
}

int MainFormCreate() {
  g = launcherState{};
  g.gameFolder = UtilGameFolder();
  if (::chdir(g.gameFolder.c_str()) != 0)
    LogError("Unable to set game directory \"" + g.gameFolder + "\" as current directory.");
  PlatformVideoStart();
  MainGameStart();
  if (!g.started) {
    std::fprintf(stderr, "%s could not start; the reasons are in %s\n", kTitle, LogGetFilePath().c_str());
    return 1;
  }
  return StateGetCurrent() == kStateError ? 1 : 0;
}

void MainGameStart() {
  if (!OpenGLPresent()) return;
  if (!GameInit()) return;
  g.started = true;
  g.gameRunning = true;
  RunLoop();
  GameShutdown();
  if (StateGetCurrent() == kStateError)
    MainShowInformation("A fatal error has occurred.  Please consult the file " + LogGetFileName() +
                        " for details.");
  g.gameRunning = false;
}

bool MainThreadAppClose() {
  g.quitRequested = GameQuitRequest();
  return g.quitRequested;
}

void MainAppDeactivate() {
  g.active = false;
  if (!g.gameRunning) return;
  g.pausedBeforeDeactivation = StateIsPaused();
  StatePause();
}

void MainAppActivate() {
  g.active = true;
  if (!g.gameRunning) return;
  if (!g.pausedBeforeDeactivation) StateResume();
}

void MainAppRestore() {}

void MainOnDisplayChange() {}

void MainProcessMessages() {
  platformEvent e;
  while (PlatformPollEvent(e)) HandleMessage(e);
}
