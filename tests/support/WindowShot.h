#pragma once
// The frame of a program that photographs windows for scripts/screenshot: one argument, the
// PNG file to write; the windows are started, and the screen saved, by the caller.
#include <QApplication>
#include <QString>
#include <functional>

// Runs the events of the user-interface thread for ms milliseconds, as a user would wait.
void RunEventsAWhile(int ms);

// Saves the whole screen into `png`; says so on standard error when it cannot.
bool SaveScreen(const QString& png);

// Makes the application, checks the one argument and runs `shoot`, which returns whether
// the picture was saved: the exit status 0, 1 (not saved) or 2 (usage).
int RunWindowShot(int argc, char** argv, const std::function<bool(const QString& png)>& shoot);
