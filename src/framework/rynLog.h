// Log: one text file, "results.log", in the per-user data folder.
//
// Every failure in the engine is reported as one line "<Operation> - <sentence>"
// through LogError, which prefixes "Error: ". The file is deleted at start so
// each run has its own log; a header (program path, start stamp, parameters)
// precedes the first line, or is written at start with "-startinfo". With
// "-ver" each module lists its version under "Framework Versions:" in start
// order; with "-trace" traced operations write Begin/End lines and indent the
// lines between by two blanks. Each line is opened, appended and closed at
// once, so everything up to a crash is on disk; a line that cannot be written
// is lost silently. Lines end with CR LF.
#pragma once

#include <string>

void LogStart();
void LogStop();

void LogWrite(const std::string& line);
void LogError(const std::string& message);
void LogTrace(const std::string& line);
void LogTraceBegin(const std::string& name);
void LogTraceEnd(const std::string& name);
void LogVersion(const std::string& text);
std::string LogSystemErrorText();
std::string LogGetFileName();
// Folder + file name of the log (for tools and the fatal-error report).
std::string LogGetFilePath();
// Whether this run's log file is on disk: something was written to it (a
// run that logged nothing has none, its old one deleted at start).
bool LogFileWritten();

// Sends every line to standard error instead of the file; the log file is
// then neither deleted nor written. The toolkit runs the engine this way.
void LogSetEcho(bool echo);
