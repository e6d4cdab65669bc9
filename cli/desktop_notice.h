// A desktop notification, for a command started from the desktop's menu, where no terminal shows
// what it prints.
#pragma once

#include <string>
#include <vector>

// Runs the program args[0] (found on PATH) with args as they are (no shell), its input and
// output /dev/null, and waits for it. False when it could not be run or did not exit with 0.
bool RunDesktopProgram(std::vector<std::string> args);

// Shows summary and body through notify-send (libnotify), with the program's icon, and waits for
// it. False when it could not be shown (no notify-send, or no notification service answered).
bool NotifyDesktop(const std::string& summary, const std::string& body);
