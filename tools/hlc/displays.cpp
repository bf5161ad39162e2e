// hlc displays: the monitors and the display modes the game offers on them,
// in the order and with the indices of the options menu's resolution list.
#include <cstdio>

#include "graphics/rynGraphics.h"
#include "hlcCommand.h"
#include "platform/Platform.h"

namespace {

int RunDisplays() {
  HlcEngineStart(".", {}, kModulesVideo);
  if (!PlatformVideoStarted()) {
    HlcEngineStop();
    return HlcFail("displays", "no display is reachable (is DISPLAY set?)");
  }
  for (int32_t n = 0; n < GraphicsMonitorCount(); ++n) {
    platformMonitor m = PlatformMonitorBounds(n);
    std::printf("monitor %d: %dx%d at %d,%d%s\n", int(n), int(m.width), int(m.height), int(m.left), int(m.top),
                m.primary ? " primary" : "");
    for (int32_t i = 0; i < GraphicsMonitorModeCount(n); ++i)
      std::printf("  mode %d: %s\n", int(i), GraphicsMonitorGetModeText(n, i).c_str());
  }
  HlcEngineStop();
  return 0;
}

void DefineDisplays(CLI::App& displays) {
  displays.footer(
      "Lists every monitor as \"monitor <n>: <width>x<height> at <left>,<top>\" (\"primary\"\n"
      "on the primary one), then the display modes the game offers on it, one line\n"
      "each: \"  mode <index>: <width>x<height> <bits>-bit color\".");
  HlcWork(&displays, RunDisplays);
}

const hlcRegistration kReg{{"displays", "list the monitors and their display modes", DefineDisplays}};

}  // namespace
