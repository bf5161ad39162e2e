/*
 * Appends text lines to a log file in the user data folder, or prints them to stderr while echo is
 * on. LogStart must run before lines can reach the file; without echo it deletes the previous log,
 * and the first line written creates a new one with a header. Errors, traces and version lines all
 * pass through LogWrite, which adds the trace indent.
 */
#include "framework/rynLog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/rynUtilities.h"
#include "platform/Platform.h"

namespace {

struct logState {
  std::string folder;
  std::string fileName = "results.log";
  std::string startStamp;
  bool headerWritten = false;
  bool versionsListed = false;
  bool trace = false;
  bool echo = false;
  bool started = false;
  std::string indent;
};
logState g;

std::string FilePath() { return g.folder + g.fileName; }

void WriteHeader() {
  if (g.headerWritten) return;
  // Set before the open, so a later line can't truncate the log again and a failed creation isn't
  // retried.
  g.headerWritten = true;
  std::FILE* f = std::fopen(FilePath().c_str(), "wb");
  if (!f) return;
  std::string text = "Application \"" + PlatformProgramPath() + "\" started on " + g.startStamp + "\r\n";
  text += "Parameters:\r\n";
  const utilArrayString& params = UtilParameters();
  if (params.empty()) text += "    (None)\r\n";
  for (const std::string& p : params) text += "    " + p + "\r\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace

void LogStart() {
  // Echo may be chosen before the start, so it outlives the reset of the state.
  bool echo = g.echo;
  g = logState{};
  g.echo = echo;
  g.started = true;
  g.folder = UtilUserDataFolder();
  if (!g.folder.empty() && g.folder.back() != '/' && g.folder.back() != '\\') g.folder += '/';
  g.startStamp = PlatformLocalDate() + " at " + PlatformLocalTime();
  if (!g.echo) {
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
    if (ParamPresent("-startinfo")) WriteHeader();
  }
  g.trace = ParamPresent("-trace");
  LogVersion("rynLog - Version 1.0");
}

void LogStop() {
  bool echo = g.echo;
  g = logState{};
  g.echo = echo;
}

void LogWrite(const std::string& line) {
  std::string text = g.indent + line;
  if (g.echo) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  if (!g.started) return;
  WriteHeader();
  std::FILE* f = std::fopen(FilePath().c_str(), "r+b");
  if (!f) return;
  // "r+b" opens at offset 0, where writing would overwrite the header.
  std::fseek(f, 0, SEEK_END);
  text += "\r\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void LogError(const std::string& message) { LogWrite("Error: " + message); }

void LogTrace(const std::string& line) {
  if (g.trace) LogWrite(line);
}

void LogTraceBegin(const std::string& name) {
  if (!g.trace) return;
  LogWrite(name + "Begin");
  g.indent += "  ";
}

void LogTraceEnd(const std::string& name) {
  if (!g.trace) return;
  // The indent shrinks before the write, so the End line aligns with its Begin: 4 spaces become 2.
  // The short-indent branch also keeps an unmatched call from taking 2 off a size of 0.
  if (g.indent.size() < 3)
    g.indent.clear();
  else
    g.indent.resize(g.indent.size() - 2);
  LogWrite(name + "End");
}

void LogVersion(const std::string& text) {
  if (!ParamPresent("-ver")) return;
  if (!g.versionsListed) {
    LogWrite("Framework Versions:");
    g.versionsListed = true;
  }
  LogWrite("    " + text);
}

std::string LogSystemErrorText() { return PlatformLastErrorText(); }

std::string LogGetFileName() { return g.fileName; }

std::string LogGetFilePath() { return FilePath(); }

bool LogFileWritten() {
  std::error_code ec;
  // headerWritten is set even when creating the file failed, so the disk is checked too.
  return g.started && !g.echo && g.headerWritten && std::filesystem::is_regular_file(FilePath(), ec);
}

void LogSetEcho(bool echo) { g.echo = echo; }
