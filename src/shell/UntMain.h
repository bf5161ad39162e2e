// The launcher: the application's main window, which owns the main loop.
//
// Creating it makes the game folder the current directory and starts the game
// (MainGameStart): the library checks, GameInit, then the main loop
// (RunLoop), which runs one pass at a time (RunPass: the game's step, the
// frame log's line, the wait until the next pass is due) and processes the
// window-system messages between passes, until a step says the game is over
// or a close request is granted. After the
// loop it shuts the game down and, when the game ended in the fatal-error
// state, tells the player where the log is.
//
// The launcher also owns the render windows, as pairs (display, window) in
// creation order, and offers the display operations of the game: add a
// display with its window, close it, size it, switch every window between
// full-screen and windowed placement, show or hide the pointer, minimise.
// Window-system messages are read between passes: every one goes to the input
// module first; a render window's close box asks the game to quit; focus,
// restore and display-change messages run the application handlers.
//
// Message boxes honour "-quiet": none is shown and questions take their
// affirmative answer, so scripted runs never wait. Information texts always
// go to the log and to standard error as well, for a player who started the
// game from a terminal.
//
// A start that fails shows the launcher's picture, with a line saying how
// to close it, and standard error says where the reasons are (the log's full
// path) or, when nothing was logged, what happened.
//
// A termination signal (SIGTERM, SIGINT) ends whatever runs: the loop stops
// at its next pass and the game shuts down as on quitting, the launcher
// closes, a message box on the screen closes unanswered.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

using displayId = int32_t;

// Runs the launcher's creation and the whole game; returns the process's exit
// status: 0 after a normal end, 1 when the game could not start, ended in
// the fatal-error state or was ended by a termination signal (the program
// then exits with 128 + the signal's number).
int MainFormCreate();
void MainGameStart();
// A render window asks to close: stores and returns the game's answer.
bool MainThreadAppClose();

// Display operations over the render windows.
displayId MainThreadDisplayAdd(int32_t monitor, const std::string& name, bool makeCurrent);
void MainThreadDisplayClose(displayId id);
void MainThreadDisplayResize(displayId id, int32_t width, int32_t height);
void MainThreadDisplaySetFullscreen(bool fullscreen);
void MainDisplayShowMouse(bool show);
void MainThreadMinimize();
int32_t MainGetPrimaryMonitorId();
// The window of a display's render window; 0 when none.
platformWindow MainDisplayWindow(displayId id);
// Closes every render window still open (the launcher closes).
void MainCloseDisplays();

void MainAppActivate();
void MainAppDeactivate();
void MainAppRestore();
void MainOnDisplayChange();
// Handles one window-system message as the launcher's message loop does.
void MainOnMessage(const platformEvent& message);
// Whether the game runs (GameInit succeeded and the loop has not ended);
// tests set it to drive the handlers.
bool MainGameRunning();
void MainSetGameRunning(bool running);
// Processes every pending window-system message and returns.
void MainProcessMessages();

// The application title, "Harbor Lane Casebook".
std::string MainApplicationTitle();
// Shows an information box (or logs it with "-quiet").
void MainShowInformation(const std::string& text);
// Asks a Yes/No question (Yes with "-quiet").
bool MainAskQuestion(const std::string& text);
