// The launcher: the application's main window, which owns the main loop.
//
// Creating it makes the game folder the current directory and starts the game
// (MainGameStart): the library checks, GameInit, then the loop that runs one
// GameStep per pass and processes the window-system messages between passes,
// until a step says the game is over or a close request is granted. After the
// loop it shuts the game down and, when the game ended in the fatal-error
// state, tells the player where the log is.
//
// Message boxes honour "-quiet": none is shown, information texts are logged
// and questions take their affirmative answer, so scripted runs never wait.
#pragma once

#include <string>

// Runs the launcher's creation and the whole game; returns the process's exit
// status: 0 after a normal end, 1 when the game could not start or ended in
// the fatal-error state.
int MainFormCreate();
void MainGameStart();
// A render window asks to close: stores and returns the game's answer.
bool MainThreadAppClose();

void MainAppActivate();
void MainAppDeactivate();
void MainAppRestore();
void MainOnDisplayChange();
// Processes every pending window-system message and returns.
void MainProcessMessages();

// The application title, "Harbor Lane Casebook".
std::string MainApplicationTitle();
// Shows an information box (or logs it with "-quiet").
void MainShowInformation(const std::string& text);
// Asks a Yes/No question (Yes with "-quiet").
bool MainAskQuestion(const std::string& text);
