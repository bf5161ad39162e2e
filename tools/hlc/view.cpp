// hlc view: previews a script file in a window, as a menu state runs it.
#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "graphics/rynGraphics.h"
#include "hlcCommand.h"
#include "input/rynInput.h"
#include "platform/Platform.h"
#include "script/rynScript.h"
#include "script/rynScriptCode.h"
#include "script/rynScriptRender.h"
#include "shell/UntMain.h"
#include "vmcCode.h"

namespace {

// A whole decimal number, or nothing. stoll stops quietly at the first character it can't use, so
// "800px" would pass as 800 if used were not compared with the length; its exceptions for no
// digits or overflow become nullopt too.
std::optional<long long> Number(const std::string& text) {
  try {
    size_t used = 0;
    long long v = std::stoll(text, &used, 10);
    if (used != text.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

// Reads the frame from the current OpenGL context, so it has to run between GraphicsRenderBegin
// and GraphicsRenderEnd, before the frame is presented. False means the file could not be opened
// or written.
bool WritePam(const std::string& path, int32_t width, int32_t height) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  std::vector<char> row(size_t(width) * 3);
  // OpenGL returns the bottom row first and the file wants the top row first, so rows are walked
  // backwards. Each pixel shrinks from four bytes to three by dropping alpha: at x = 2, bytes 8 to
  // 10 of the source row go to bytes 6 to 8.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* p = &rgba[size_t(y) * size_t(width) * 4];
    for (int32_t x = 0; x < width; ++x) {
      row[size_t(x) * 3] = char(p[x * 4]);
      row[size_t(x) * 3 + 1] = char(p[x * 4 + 1]);
      row[size_t(x) * 3 + 2] = char(p[x * 4 + 2]);
    }
    out.write(row.data(), std::streamsize(row.size()));
  }
  return bool(out);
}

// Zero ticks means run until the window is closed; an empty screenshot means write none.
struct viewArgs {
  std::string file;
  std::string size = "1280x800";
  int32_t ticks = 0;
  std::string screenshot;
};
viewArgs gArgs;

// "WxH" as a width and a height from 1 to 16384 each.
std::optional<std::pair<int32_t, int32_t>> Size(const std::string& text) {
  // Splits at the first "x": "1280x800" gives 1280 and 800. In "1x2x3" the second part is "2x3",
  // which Number refuses. Without an "x" both parts are empty and the size is refused.
  size_t x = text.find('x');
  auto w = x == std::string::npos ? std::nullopt : Number(text.substr(0, x));
  auto h = x == std::string::npos ? std::nullopt : Number(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return std::nullopt;
  return std::pair{int32_t(*w), int32_t(*h)};
}

int RunView() {
  const std::string& file = gArgs.file;
  const std::string& screenshot = gArgs.screenshot;
  // Dereferenced without a test: the option's check has already refused a bad size, and the
  // default is a good one.
  const auto [width, height] = *Size(gArgs.size);
  // Widened so that tick + 1 in the loop can't overflow even when ticks is INT32_MAX.
  const long long ticks = gArgs.ticks;
  std::ifstream in(file, std::ios::binary);
  if (!in) return HlcFail("view", "cannot read " + file);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::error_code ec;
  HlcEngineStart(std::filesystem::current_path(ec).string());
  // From here on each early return must stop the engine first, since it has been started.
  if (!PlatformVideoStarted()) {
    HlcEngineStop();
    return HlcFail("view", "no display is reachable (is DISPLAY set?)");
  }
  displayId display = MainThreadDisplayAdd(0, "Primary", true);
  if (display == -1) {
    HlcEngineStop();
    return HlcFail("view", "cannot open a window");
  }
  MainThreadDisplayResize(display, width, height);
  GraphicsDisplaySetMode(display, GraphicsMonitorFindMode(0, width, height, 32));
  if (GraphicsDisplayGetWidth(display) != width || GraphicsDisplayGetHeight(display) != height)
    std::fprintf(stderr, "hlc view: the monitor offers no %dx%d mode; the script sees %dx%d\n", int(width), int(height),
                 int(GraphicsDisplayGetWidth(display)), int(GraphicsDisplayGetHeight(display)));
  // The pointer and the select buttons reach scripts through the menu controls.
  InputControlSetActivate(InputControlSetMenu());
  VmcRegisterStandIns(bytes);
  scriptId id = ScriptOpen(file);
  // A script that can't be opened skips the loop and the screenshot but still goes through the
  // shutdown at the end.
  int status = id ? 0 : 1;
  if (id) {
    ScriptEventPost(id, 1, "AppScriptEnter");
    platformWindow window = MainDisplayWindow(display);
    bool open = true, written = false;
    // With 3 ticks the passes are 0, 1 and 2, and the last is the one where tick + 1 equals 3.
    // With 0 no pass counts as last, so the screenshot is left to the code after the loop.
    for (long long tick = 0; open && (ticks == 0 || tick < ticks); ++tick) {
      ScriptTick(id);
      // The state's own input handling takes the action events after the script.
      InputActionEventsGet(InputControlSetActive(), true);
      GraphicsRenderBegin(display);
      ScriptRender(id, display);
      const bool last = ticks != 0 && tick + 1 == ticks;
      if (last && !screenshot.empty()) {
        // Set before the write is tried, so a failed write is reported once and not tried again
        // after the loop.
        written = true;
        if (!WritePam(screenshot, width, height)) status = HlcFail("view", "cannot write " + screenshot);
      }
      GraphicsRenderEnd(display);
      PlatformSleep(16);
      platformEvent e;
      // Takes every waiting event before the next tick. A quit, or a close of this window, just
      // clears open, so the pass finishes normally; other events go to the shell's own handler.
      while (PlatformPollEvent(e)) {
        if (e.type == platformEventType::Quit || (e.type == platformEventType::WindowClose && e.windowId == window))
          open = false;
        else
          MainOnMessage(e);
      }
    }
    // Closed before the last tick: the frame it showed is drawn once more.
    if (!written && !screenshot.empty()) {
      GraphicsRenderBegin(display);
      ScriptRender(id, display);
      if (!WritePam(screenshot, width, height)) status = HlcFail("view", "cannot write " + screenshot);
      GraphicsRenderEnd(display);
    }
  }
  // The displays are closed while the engine is still running.
  MainCloseDisplays();
  HlcEngineStop();
  return status;
}

void DefineView(CLI::App& view) {
  HlcArgument(&view, "IN.vmc", gArgs.file, "the script file");
  view.add_option("--size", gArgs.size, "the window's size in pixels (default 1280x800)")
      ->type_name("WxH")
      ->check(CLI::Validator([](std::string& text) { return Size(text) ? std::string() : "bad size " + text; }, ""));
  view.add_option("--ticks", gArgs.ticks, "stop after N ticks")
      ->type_name("N")
      ->check(CLI::Range(0, INT32_MAX).description(""));
  view.add_option("--screenshot", gArgs.screenshot, "write the last frame")->type_name("OUT.pam");
  view.footer(
      "Opens a window of WxH pixels (default 1280x800) and runs the script from the\n"
      "current folder as a menu state does: it posts (1, \"AppScriptEnter\"), then\n"
      "each pass ticks the script, draws it, presents the frame and pauses 16 ms,\n"
      "until the window is closed or N ticks have run. App routines are answered\n"
      "by stand-ins that print \"call <NAME>\" and the calling thread's stack, as\n"
      "in \"hlc vmc run\". --screenshot writes the last frame, read back from the\n"
      "window, as a PAM image (RGB, top row first).");
  // RunView takes its arguments from gArgs, which the options above are bound to.
  HlcWork(&view, RunView);
}

const hlcRegistration kReg{{"view", "preview a script file in a window", DefineView}};

}  // namespace
