// The program folder of a command, as the drill's files see it: the review log and the day's
// review are read and written by the drill's own code (drill/review_files.h), which works in
// appContext.exeDir with the folder's limits.
#pragma once

#include "cli/command_line.h"

#include <cstdint>
#include <string>

// Points the drill's files at the command's program folder and takes its limits. False with the
// reason in error when the folder's path is too long for the drill's paths.
bool UseProgramFolder(const CommandArgs& args, std::string& error);

// --now ISO-8601 when given, else the clock. False with the reason in error for a malformed time.
bool CommandTime(const CommandArgs& args, int64_t& nowMs, std::string& error);
