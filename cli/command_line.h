// The commands that run without a window: `tavelko COMMAND [options] OPERANDS...`.
//
// app/main.cpp hands the command line here when its first argument names a command; everything
// else goes to the platform's main and the drill. The options that the commands share are read
// here, anywhere among the operands: --dir DIR (the program folder, as for the drill),
// --codepage N (the books' code page), --force (replace an existing book). A command may take
// options of its own with a value (import's --from ENC) and without (import's --no-history). A usage error is one line on standard
// error and exit status 2.
//
// Errors in cli/: a step that can fail returns bool and, when false, one line saying why in its
// std::string& error (without the program's or the command's name, which the caller puts before
// it); problems that do not stop a step are lines of a std::vector<std::string>.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

// What a command was given, after the parse.
struct CommandArgs {
  std::string programFolder;  // absolute POSIX path: --dir DIR, else the default program folder
  unsigned codePage = 932;    // --codepage N
  bool force = false;         // --force
  std::vector<std::pair<std::string, std::string>> own;  // the command's own options and values
  std::vector<std::string> flags;  // the command's own options without a value that were given
  std::vector<std::string> operands;

  // The value of the command's own option name (e.g. "--from"), the last one given; null when
  // it was not given.
  const std::string* value(const char* name) const;
  // Whether the command's own flag name (e.g. "--no-history") was given.
  bool flag(const char* name) const;
};

// The shared options, as bits of Command::sharedOptions.
enum CommandOption : unsigned {
  kDirOption = 1,       // --dir DIR
  kCodePageOption = 2,  // --codepage N
  kForceOption = 4,     // --force
};

struct Command {
  const char* name;                // "import"
  const char* usage;               // "tavelko import [--dir DIR] ... FILE..."
  const char* summary;             // one line for tavelko --help
  const char* options;             // its options, a line each, for tavelko COMMAND --help
  unsigned sharedOptions;          // CommandOption bits
  std::span<const char* const> ownOptions;  // options of its own, each taking a value
  size_t minOperands;              // fewer is a usage error
  int (*run)(const CommandArgs& args);  // the exit status
  std::span<const char* const> ownFlags = {};  // options of its own without a value
  const char* notes = "";          // lines after the options of tavelko COMMAND --help
};

// The commands, in the order --help lists them.
std::span<const Command* const> Commands();

// The command called name; null when there is none.
const Command* FindCommand(const char* name);

// Reads argv[2 ..] for command into out. False with a one-line message in error (without the
// program's name) for an unknown option, a missing or malformed value, too few operands, or a
// program folder that is not a folder. "--" ends the options; later arguments are operands.
bool ParseCommandArgs(const Command& command, int argc, char** argv, CommandArgs& out,
                      std::string& error);

// Runs argv[1], which names a command: --help or -h prints its usage (status 0); a usage error
// prints "tavelko COMMAND: what" and returns 2; otherwise the command's own status.
int RunCommand(const Command& command, int argc, char** argv);

// Appends the commands' lines of tavelko --help to out.
void AppendCommandsHelp(std::string& out);

// Adding a command `foo`: write cli/foo_command.cpp with RunFoo and, beside it, kFooCommand (its
// usage, summary and options); declare kFooCommand here and list &kFooCommand in kCommands
// (cli/command_line.cpp). The list's order is the order of tavelko --help.
extern const Command kImportCommand;  // cli/import_command.cpp
extern const Command kMissedCommand;  // cli/missed_command.cpp
extern const Command kReviewCommand;  // cli/review_command.cpp
extern const Command kWordsCommand;   // cli/words_command.cpp
extern const Command kStatsCommand;   // cli/stats_command.cpp
