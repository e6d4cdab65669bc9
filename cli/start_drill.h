// The drill started by a command in its own place, for the desktop's actions (--start).
#pragma once

#include <string>

// Runs the program itself on folder in this process's place (a drill already open there comes
// to the front). Returns only when that cannot be done, with the reason in error.
void StartDrill(const std::string& folder, std::string& error);
