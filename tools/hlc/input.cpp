// hlc input: shows what the game receives from the keyboard, the mouse and the
// joysticks. Opens a window, activates "Menu Controls" and prints every event
// fed to it as "<code> <name> <value>", and every action event that follows
// as "action <name> <value>", until the window is closed or the time is up.
#include <cstdio>
#include <string>

#include "framework/rynUtilities.h"
#include "graphics/rynGraphics.h"
#include "hlcCommand.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "shell/UntMain.h"

namespace {

int32_t gSeconds = 0;

int RunInput() {
  const int32_t seconds = gSeconds;
  HlcEngineStart(".");
  displayId display = MainThreadDisplayAdd(MainGetPrimaryMonitorId(), "Input", true);
  if (display == -1) {
    HlcEngineStop();
    return HlcFail("input", "unable to open a window");
  }
  MainThreadDisplayResize(display, 640, 480);
  PlatformShowPointer(true);
  int32_t set = InputControlSetMenu();
  InputControlSetActivate(set);
  InputKeyboardHookOn();
  InputMouseHookOn();
  InputSetFeedObserver([set](int32_t fedSet, inputCode code, int32_t value) {
    std::printf("%d %s %d\n", int(code), InputCodeName(code).c_str(), int(value));
    if (fedSet == set) {
      for (const inputEvent& e : InputActionEventsGet(set, true))
        std::printf("action %s %d\n", InputActionGetName(e.id).c_str(), int(e.value));
    }
    std::fflush(stdout);
  });
  platformWindow window = MainDisplayWindow(display);
  uint32_t start = PlatformTicks();
  bool open = true;
  while (open && (seconds == 0 || PlatformTicks() - start < uint32_t(seconds) * 1000u)) {
    GraphicsRenderBegin(display);
    GraphicsRenderEnd(display);
    platformEvent e;
    while (PlatformPollEvent(e)) {
      InputReadMessage(e);
      if ((e.type == platformEventType::WindowClose && e.windowId == window) || e.type == platformEventType::Quit)
        open = false;
    }
    PlatformSleep(16);
  }
  InputSetFeedObserver(nullptr);
  MainThreadDisplayClose(display);
  HlcEngineStop();
  return 0;
}

void DefineInput(CLI::App& input) {
  input.add_option("--seconds", gSeconds, "stop after N seconds")
      ->type_name("N")
      ->check(CLI::Range(1, INT32_MAX).description(""));
  input.footer(
      "Opens a window and prints every input event the game receives in it as\n"
      "\"<code> <name> <value>\", and each action event of \"Menu Controls\" as\n"
      "\"action <name> <value>\", until the window is closed or N seconds passed.");
  HlcWork(&input, RunInput);
}

const hlcRegistration kReg{{"input", "print the input events the game receives", DefineInput}};

}  // namespace
