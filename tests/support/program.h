// Runs the real tavelko program headless with a script, and reads back what it showed.
#pragma once

#include <string>
#include <vector>

struct ShownText {
  std::string text;  // UTF-8
  int x = 0, y = 0;
  std::string fg, bg;  // "#rrggbb"
};

struct ShownFrame {
  int frame = 0;
  std::vector<ShownText> texts;
  // True when some line of the frame contains needle.
  bool has(const std::string& needle) const;
  // All lines joined by '\n', in drawing order.
  std::string joined() const;
};

struct ProgramRun {
  int status = -1;          // exit status; 128 + signal when killed by one
  std::string out, err;     // standard output and error
  std::vector<ShownFrame> frames;
  const ShownFrame& last() const;
  // The first frame, from the end, that contains needle; null when none.
  const ShownFrame* lastWith(const std::string& needle) const;
};

// Runs TAVELKO_EXE --headless --dir folder --script <script text> --text-log <tmp> plus extra
// arguments (e.g. "--ticks", "1000", "--fail", "LocalAlloc:3"), waits at most timeoutSeconds.
ProgramRun runProgram(const std::string& folder, const std::string& script,
                      const std::vector<std::string>& extra = {}, int timeoutSeconds = 60);

// The folder the runs take as XDG_STATE_HOME, which keeps the device id of the review log; by
// default one of the test program's own, removed at its exit. A test of two computers sharing a
// program folder gives each its own.
void setProgramStateFolder(const std::string& folder);

// Runs TAVELKO_EXE with exactly args (a command such as "import ..."), waits at most
// timeoutSeconds; no frames.
ProgramRun runCommand(const std::vector<std::string>& args, int timeoutSeconds = 60);

// Parses one text-log line; false when it is not of the documented form.
bool parseFrameLine(const std::string& line, ShownFrame& out);

// The bytes of UTF-8 text in an encoding that iconv knows by name ("UTF-16LE", "EUC-JP").
std::string encodeText(const char* encoding, const std::string& utf8);
// Shift_JIS bytes of UTF-8 text (through iconv), for writing word books in tests.
std::string toShiftJis(const std::string& utf8);
