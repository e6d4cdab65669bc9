// The dispatch of the commands without a window and the options they share.
#include "cli/command_line.h"

#include "platform/host/program_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// TAVELKO_VERSION has to be a macro that expands to a string literal, since it is joined to the
// text before it by literal concatenation.
constexpr const char kVersionLine[] = "tavelko " TAVELKO_VERSION;
constexpr const char kEveryCommandsOptions[] =
    "  --help        show this and exit\n"
    "  --version     show the version and exit\n";

// The commands, in the order --help lists them; each is defined beside its Run function.
const Command* const kCommands[] = {&kImportCommand, &kMissedCommand, &kReviewCommand,
                                    &kWordsCommand, &kStatsCommand};

// A code page number: whole decimal, 1 to 65535.
bool parseCodePage(const std::string& s, unsigned& out) {
  unsigned n = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, n);
  // from_chars stops at the first character that is not a digit, so "932x" leaves ptr short of end
  // and is refused; a number too large for unsigned sets ec. out changes only on success.
  if (s.empty() || ec != std::errc() || ptr != end || n < 1 || n > 65535) return false;
  out = n;
  return true;
}

}  // namespace

bool CommandArgs::flag(const char* name) const {
  return std::find(flags.begin(), flags.end(), name) != flags.end();
}

const std::string* CommandArgs::value(const char* name) const {
  // Searching from the back lets the last of a repeated option win. The pointer returned goes into
  // own, so it holds only while own is unchanged.
  for (auto it = own.rbegin(); it != own.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

std::span<const Command* const> Commands() { return kCommands; }

const Command* FindCommand(const char* name) {
  if (!name) return nullptr;
  for (const Command* c : kCommands)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

bool ParseCommandArgs(const Command& command, int argc, char** argv, CommandArgs& out,
                      std::string& error) {
  std::string dir;
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" counts as an operand, and after "--" so does everything else, even what starts
    // with a dash.
    if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits, so "--from=a=b" becomes the option "--from" with the value "a=b".
    // Single-dash arguments are never split.
    if (const size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    // The value of an option that takes one: after '=' or the next argument.
    auto take = [&]() {
      // Moving i past the value keeps the loop from reading it again as an operand or option. The
      // next argument is taken whatever it looks like: "--dir --force" names a folder called
      // "--force".
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return hasValue = true;
    };
    const bool own = std::any_of(command.ownOptions.begin(), command.ownOptions.end(),
                                 [&](const char* o) { return arg == o; });
    if ((command.sharedOptions & kDirOption) && arg == "--dir") {
      // An empty value is refused here because an empty dir further down means that --dir was not
      // given. The comma expression sets error, then returns false.
      if (!take() || value.empty()) return error = "--dir needs a folder", false;
      dir = value;
    } else if ((command.sharedOptions & kCodePageOption) && arg == "--codepage") {
      if (!take() || !parseCodePage(value, out.codePage))
        return error = "--codepage needs a code page number, e.g. 932 or 65001", false;
    } else if ((command.sharedOptions & kForceOption) && arg == "--force" && !hasValue) {
      out.force = true;
    } else if (!hasValue && std::any_of(command.ownFlags.begin(), command.ownFlags.end(),
                                        [&](const char* o) { return arg == o; })) {
      out.flags.push_back(arg);
    } else if (own) {
      if (!take() || value.empty()) return error = arg + " needs a value", false;
      out.own.emplace_back(arg, value);
    } else {
      // The message quotes argv[i] because arg has lost its "=value" part by now; take() has not
      // run on this path, so i still points at the option. "--force=1" ends up here too, since a
      // flag accepts no value.
      return error = "unknown option " + std::string(argv[i]) + " (see tavelko " +
                     command.name + " --help)",
             false;
    }
  }
  if (out.operands.size() < command.minOperands)
    return error = std::string("usage: ") + command.usage, false;
  out.programFolder = plat::resolveProgramFolder(dir, error);
  return !out.programFolder.empty();
}

int RunCommand(const Command& command, int argc, char** argv) {
  // This pass runs before the parse, so --help and --version work even when operands are missing
  // or another option is wrong. It stops at "--", after which "--help" is an ordinary operand.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s\n%s\n%s%s%s", command.usage, command.summary, command.options,
                  kEveryCommandsOptions, command.notes);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", kVersionLine);
      return 0;
    }
  }
  CommandArgs args;
  std::string error;
  if (!ParseCommandArgs(command, argc, argv, args, error)) {
    std::fprintf(stderr, "tavelko %s: %s\n", command.name, error.c_str());
    return 2;
  }
  return command.run(args);
}

void AppendCommandsHelp(std::string& out) {
  out += "\nCommands, without a window (tavelko COMMAND --help for more):\n";
  for (const Command* c : kCommands) {
    out += "  ";
    out += c->usage;
    out += "\n      ";
    out += c->summary;
    out += '\n';
  }
}
