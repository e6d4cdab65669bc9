// A desktop notification, for a command started from the desktop's menu, where no terminal shows
// what it prints.
#pragma once

#include <string>

// Shows summary and body through notify-send (libnotify), with the program's icon, and waits for
// it. False when it could not be shown (no notify-send, or no notification service answered).
bool NotifyDesktop(const std::string& summary, const std::string& body);
