#include "shell/UntMain.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/rynAudio.h"
#include "framework/rynDataFile.h"
#include "framework/rynLog.h"
#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "shell/CoverArt.h"
#include "shell/FrameLog.h"
#include "shell/FramePace.h"
#include "shell/GameMain.h"
#include "shell/UntRender.h"
#include "state/rynState.h"
#include "state/rynStateData.h"

namespace {

const char* const kTitle = "Harbor Lane Casebook";
const char* const kLineBreak = "\r\n";

struct renderPair {
  displayId id = -1;
  TrenderForm* form = nullptr;
};

struct launcherState {
  std::vector<renderPair> renderForms;
  bool firstActivation = true;
  std::string gameFolder;
  bool gameRunning = false;
  bool quitRequested = false;
  bool pausedBeforeDeactivation = false;
  bool active = true;
  bool started = false;
  bool declined = false;        // the player chose not to run without hardware acceleration
  platformWindow launcher = 0;  // the shaped window, shown only after a failed start
  bool dragging = false;
  int32_t dragPointerX = 0, dragPointerY = 0, dragWindowX = 0, dragWindowY = 0;
};
launcherState g;

bool Quiet() { return ParamPresent("-quiet"); }

bool OpenGLPresent() {
  if (DataFileFindInSearchPath("libGL.so.1")) return true;
  MainShowInformation(std::string("OpenGL is not currently installed on your system.  ") + kTitle +
                      " requires OpenGL to display graphics.");
  return false;
}

bool HardwareAcceleratedOrAccepted() {
  if (GraphicsHardwareAccelerated(0)) return true;
  std::string title = kTitle;
  return MainAskQuestion("Your system does not have hardware acceleration for OpenGL.  " + title +
                         " can be run but at reduced performance levels." + kLineBreak + kLineBreak +
                         "You may be able to correct this by updating your video drivers from your vendor's "
                         "website." +
                         kLineBreak + kLineBreak + "Would you like to run " + title + " anyway?");
}

// The room the game shows, for the frame log; empty outside the game state.
std::string CurrentRoom() {
  if (StateGetCurrent() != kStateGame) return {};
  return StateVariableGetString(kStateGame, kScriptRoomFile);
}

// One pass of the main loop: the game's step, the frame log's line, and the
// wait until the next pass is due. False when the game is over.
bool RunPass() {
  if (!GameStep()) return false;
  FrameLogPass(PlatformGLFramesPresented(), StateGetCurrent(), CurrentRoom);
  FramePaceWait();
  return true;
}

// Ends when the game says so, a close request is granted or a termination
// signal came; each way leads to the same shutdown.
void RunLoop() {
  g.quitRequested = false;
  FrameLogStart();
  FramePaceRestart();
  while (!g.quitRequested && !PlatformStopSignal()) {
    if (!GraphicsIsFullscreen() || g.active) {
      g.quitRequested = !RunPass();
    } else {
      // A full-screen game in the background only reads messages; the pause
      // keeps this wait from spinning.
      PlatformSleep(16);
    }
    MainProcessMessages();
  }
  FrameLogStop();
}

// A render window's close box: refused while its display exists, and then
// turned into the game's quit handling.
void RenderWindowClose(platformWindow window) {
  TrenderForm* form = RenderFormFind(window);
  if (!form) return;
  if (!RenderFormCloseQuery(*form)) {
    MainThreadAppClose();
    return;
  }
  for (auto& pair : g.renderForms)
    if (pair.form == form) pair.form = nullptr;
  std::erase_if(g.renderForms, [](const renderPair& p) { return p.form == nullptr; });
  RenderFormClose(form);
}

constexpr int kScancodeEscape = 41;  // USB HID usage ids
constexpr int kScancodeF4 = 61;

// One message for the shown launcher; false when it closes.
bool LauncherMessage(const platformEvent& e) {
  if (e.type == platformEventType::Quit) return false;
  if (e.windowId != g.launcher) return true;
  switch (e.type) {
    case platformEventType::WindowClose: return false;
    case platformEventType::Key:
      if (e.down && (e.code == kScancodeEscape || (e.code == kScancodeF4 && e.alt))) return false;
      break;
    case platformEventType::MouseButton:
      // Dragging the picture with the left button moves the window, as its
      // caption bar would (it has none).
      if (e.code == 1 && e.down) {
        g.dragging = true;
        PlatformPointerGlobal(g.dragPointerX, g.dragPointerY);
        PlatformWindowGetPosition(g.launcher, g.dragWindowX, g.dragWindowY);
      } else if (e.code == 1) {
        g.dragging = false;
      }
      break;
    default: break;
  }
  return true;
}

// While the picture is dragged the window follows the pointer. The pointer
// is read on the desktop on every pass rather than taken from motion
// messages: those carry window positions, and a window that moves with the
// pointer keeps the pointer at the same window position, so the window
// system reports no motion at all.
void LauncherFollowDrag() {
  if (!g.dragging) return;
  int32_t x = 0, y = 0;
  PlatformPointerGlobal(x, y);
  int32_t left = g.dragWindowX + x - g.dragPointerX, top = g.dragWindowY + y - g.dragPointerY;
  int32_t nowLeft = 0, nowTop = 0;
  PlatformWindowGetPosition(g.launcher, nowLeft, nowTop);
  if (left != nowLeft || top != nowTop) PlatformWindowSetPosition(g.launcher, left, top);
}

// After a failed start: shows the launcher's picture, with a line that says
// how to close it, until the player closes it or a termination signal comes.
// Scripted runs ("-quiet") and runs without a display skip it.
void LauncherShow() {
  if (Quiet() || !PlatformVideoStarted() || PlatformStopSignal()) return;
  g.launcher = PlatformShapedWindowCreate(kTitle, kCoverWidth, kCoverHeight, CoverArtLauncherPicture());
  if (!g.launcher) {
    LogError("MainFormCreate - Unable to show the launcher window: " + PlatformLastErrorText());
    return;
  }
  for (bool open = true; open && !PlatformStopSignal();) {
    platformEvent e;
    while (open && PlatformPollEvent(e)) open = LauncherMessage(e);
    LauncherFollowDrag();
    PlatformWindowPaint(g.launcher);
    PlatformSleep(16);
  }
  PlatformWindowDestroy(g.launcher);
  g.launcher = 0;
}

// What standard error says after a start that failed: where the reasons
// are when the log holds them, otherwise what happened.
std::string NotStartedSentence() {
  const std::string title = kTitle;
  if (g.declined) return title + " did not start: running it without hardware acceleration for OpenGL was declined.";
  if (LogFileWritten()) return title + " could not start; the reasons are in " + LogGetFilePath();
  return title + " could not start, and its log " + LogGetFilePath() + " could not be written.";
}

}  // namespace

std::string MainApplicationTitle() { return kTitle; }

void MainShowInformation(const std::string& text) {
  LogWrite(text);
  std::fprintf(stderr, "%s\n", text.c_str());
  if (Quiet() || !PlatformVideoStarted()) return;
  PlatformMessageBox(kTitle, text, platformMessageBoxKind::Information);
}

bool MainAskQuestion(const std::string& text) {
  if (Quiet() || !PlatformVideoStarted()) return true;
  return PlatformMessageBox(kTitle, text, platformMessageBoxKind::Question);
}

int MainFormCreate() {
  g = launcherState{};
  gameFolderChoice folder = UtilGameFolderChoice();
  g.gameFolder = folder.folder;
  if (folder.problem.empty() && ::chdir(g.gameFolder.c_str()) != 0)
    LogError("Unable to set game directory \"" + g.gameFolder + "\" as current directory.");
  if (!PlatformVideoStart() && folder.problem.empty() && !PlatformVideoProblem().empty()) {
    // Nothing can be shown: no box, no launcher, one sentence and the end.
    LogError(PlatformVideoProblem());
    std::fprintf(stderr, "%s\n", PlatformVideoProblem().c_str());
    return 1;
  }
  if (folder.problem.empty()) {
    MainGameStart();
  } else {
    // Nothing can start without a game folder: say why where a player sees
    // it, on standard error and in the log, and in a box unless quiet.
    LogError(folder.problem);
    std::fprintf(stderr, "%s\n", folder.problem.c_str());
    if (!Quiet() && PlatformVideoStarted())
      PlatformMessageBox(kTitle, folder.problem, platformMessageBoxKind::Information);
  }
  MainCloseDisplays();
  if (!g.started) LauncherShow();
  if (int signal = PlatformStopSignal()) {
    LogWrite("MainFormCreate - Ended by " + PlatformSignalName(signal) + ".");
    return 1;
  }
  if (!g.started) {
    std::fprintf(stderr, "%s\n", NotStartedSentence().c_str());
    return 1;
  }
  return StateGetCurrent() == kStateError ? 1 : 0;
}

void MainGameStart() {
  if (!OpenGLPresent()) return;
  if (!HardwareAcceleratedOrAccepted()) {
    g.declined = !PlatformStopSignal();
    return;
  }
  if (PlatformStopSignal() || !GameInit()) return;
  g.started = true;
  g.gameRunning = true;
  InputKeyboardHookOn();
  InputMouseHookOn();
  RunLoop();
  GameShutdown();
  // The full path: a player does not know where the per-user folder is.
  if (StateGetCurrent() == kStateError)
    MainShowInformation("A fatal error has occurred.  Please consult the file " + LogGetFilePath() + " for details.");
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
  AudioPausePlaying();
  StatePause();
  InputKeyboardHookOff();
  GameDisplayRelease();
  MainDisplayShowMouse(true);
}

void MainAppActivate() {
  g.active = true;
  if (!g.gameRunning) return;
  InputKeyboardHookOn();
  if (!GraphicsIsFullscreen() && !g.pausedBeforeDeactivation) {
    AudioResumePlaying();
    StateResume();
  }
  MainDisplayShowMouse(false);
}

void MainAppRestore() {
  if (!g.gameRunning) return;
  InputKeyboardHookOn();
  if (GraphicsIsFullscreen()) {
    if (!g.pausedBeforeDeactivation) {
      AudioResumePlaying();
      StateResume();
    }
    GraphicsMarkDisplaysLost();
  }
  MainDisplayShowMouse(false);
}

void MainOnDisplayChange() {
  if (g.gameRunning) GraphicsMarkDisplaysLost();
}

void MainOnMessage(const platformEvent& e) {
  InputReadMessage(e);
  switch (e.type) {
    case platformEventType::Quit:
      // The session asks the whole program to end: like closing the
      // launcher while the game runs.
      g.quitRequested = true;
      break;
    case platformEventType::WindowClose: RenderWindowClose(e.windowId); break;
    case platformEventType::FocusGained: MainAppActivate(); break;
    case platformEventType::FocusLost: MainAppDeactivate(); break;
    case platformEventType::Restored: MainAppRestore(); break;
    case platformEventType::DisplayChanged: MainOnDisplayChange(); break;
    default: break;
  }
}

bool MainGameRunning() { return g.gameRunning; }
void MainSetGameRunning(bool running) { g.gameRunning = running; }

void MainProcessMessages() {
  platformEvent e;
  while (PlatformPollEvent(e)) MainOnMessage(e);
  // Sticks held move the pointer by the time since the last pass.
  InputPointerUpdate();
}

// --- display operations ---

int32_t MainGetPrimaryMonitorId() {
  for (int32_t i = 0; i < PlatformMonitorCount(); ++i)
    if (PlatformMonitorBounds(i).primary) return i;
  return 0;
}

displayId MainThreadDisplayAdd(int32_t monitor, const std::string& name, bool makeCurrent) {
  TrenderForm* form = RenderFormCreate(kTitle, MainGetPrimaryMonitorId());
  if (!form) {
    LogError("MainThreadDisplayAdd - Unable to create the render window for display \"" + name +
             "\": " + LogSystemErrorText());
    return -1;
  }
  g.renderForms.push_back({-1, form});
  RenderFormSetMonitor(*form, monitor, MainGetPrimaryMonitorId());
  if (GraphicsIsFullscreen()) RenderFormSetFullscreen(*form);
  displayId id = GraphicsDisplayOpen(form->window, name, monitor);
  g.renderForms.back().id = id;
  RenderFormSetDisplayId(*form, id);
  if (id != -1 && makeCurrent) GraphicsDisplayCreateRC(id);
  return id;
}

void MainThreadDisplayClose(displayId id) {
  GraphicsDisplayClose(id);
  for (const renderPair& pair : g.renderForms)
    if (pair.id == id) RenderFormClose(pair.form);
  std::erase_if(g.renderForms, [id](const renderPair& p) { return p.id == id; });
}

void MainThreadDisplayResize(displayId id, int32_t width, int32_t height) {
  for (const renderPair& pair : g.renderForms)
    if (pair.id == id) RenderFormSetResolution(*pair.form, false, width, height);
}

void MainThreadDisplaySetFullscreen(bool fullscreen) {
  for (const renderPair& pair : g.renderForms) {
    if (fullscreen)
      RenderFormSetFullscreen(*pair.form);
    else
      RenderFormSetWindowed(*pair.form);
    GraphicsDisplaySetWindow(pair.id, pair.form->window);
    InputDisplaySetWindow(pair.id, pair.form->window);
  }
}

void MainDisplayShowMouse(bool show) {
  if (!g.renderForms.empty()) PlatformShowPointer(show);
}

void MainThreadMinimize() {
  for (const renderPair& pair : g.renderForms) PlatformWindowMinimize(pair.form->window);
}

platformWindow MainDisplayWindow(displayId id) {
  for (const renderPair& pair : g.renderForms)
    if (pair.id == id) return pair.form->window;
  return 0;
}

void MainCloseDisplays() {
  while (!g.renderForms.empty()) MainThreadDisplayClose(g.renderForms.front().id);
}
