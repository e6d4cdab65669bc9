/*
 * Runs the program as a child process with its output sent to files in a scratch folder, kills it
 * at a deadline, and turns its JSON text log into frames that tests can search. runProgram adds a
 * script and a log to the arguments, while runCommand passes them as given; both go through runIn
 * and delete the scratch folder once the results are in memory. Text for test files is converted
 * from UTF-8 through iconv.
 */
#include "tests/support/program.h"

#include "platform/host/utf8.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// A file that cannot be opened reads as empty, so a run that wrote no log simply has no frames.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A reader for the text log's small JSON subset: objects, arrays, strings, integers.
struct Json {
  // Held by reference: the line must outlive the reader. The index i marks the next unread byte
  // and only moves forward.
  const std::string& s;
  size_t i = 0;
  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  }
  // On a mismatch only white space is consumed, so the caller can go on to try another token.
  bool eat(char c) {
    ws();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool string(std::string& out) {
    if (!eat('"')) return false;
    out.clear();
    while (i < s.size()) {
      char c = s[i++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      char e = s[i++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i + 4 > s.size()) return false;
          unsigned cp = unsigned(std::stoul(s.substr(i, 4), nullptr, 16));
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
            unsigned lo = unsigned(std::stoul(s.substr(i + 2, 4), nullptr, 16));
            i += 6;
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          plat::appendUtf8(out, cp);
          break;
        }
        default: out += e;
      }
    }
    return false;
  }
  bool integer(int& out) {
    ws();
    size_t start = i;
    if (i < s.size() && s[i] == '-') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start) return false;
    out = std::atoi(s.substr(start, i - start).c_str());
    return true;
  }
  // Keys may come in any order and absent ones keep their defaults, but an unknown key rejects the
  // object.
  bool text(ShownText& t) {
    if (!eat('{')) return false;
    if (eat('}')) return true;
    do {
      std::string key;
      if (!string(key) || !eat(':')) return false;
      if (key == "text") {
        if (!string(t.text)) return false;
      } else if (key == "fg") {
        if (!string(t.fg)) return false;
      } else if (key == "bg") {
        if (!string(t.bg)) return false;
      } else if (key == "x") {
        if (!integer(t.x)) return false;
      } else if (key == "y") {
        if (!integer(t.y)) return false;
      } else {
        return false;
      }
    } while (eat(','));
    return eat('}');
  }
};

}  // namespace

bool ShownFrame::has(const std::string& needle) const {
  for (const auto& t : texts)
    if (t.text.find(needle) != std::string::npos) return true;
  return false;
}

std::string ShownFrame::joined() const {
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty()) out += '\n';
    out += t.text;
  }
  return out;
}

const ShownFrame& ProgramRun::last() const {
  // A static empty frame lets the function return a reference even when the run showed nothing.
  static const ShownFrame none;
  return frames.empty() ? none : frames.back();
}

// The pointer leads into frames, so it holds only while the run lives and its frames are not
// changed.
const ShownFrame* ProgramRun::lastWith(const std::string& needle) const {
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->has(needle)) return &*it;
  return nullptr;
}

// Both "frame" and "texts" are required. After a false return, out may hold the part read so far.
bool parseFrameLine(const std::string& line, ShownFrame& out) {
  Json j{line};
  out = ShownFrame{};
  if (!j.eat('{')) return false;
  bool sawFrame = false, sawTexts = false;
  do {
    std::string key;
    if (!j.string(key) || !j.eat(':')) return false;
    if (key == "frame") {
      if (!j.integer(out.frame)) return false;
      sawFrame = true;
    } else if (key == "texts") {
      if (!j.eat('[')) return false;
      // An empty array is taken here because the loop below demands at least one element.
      if (!j.eat(']')) {
        do {
          ShownText t;
          if (!j.text(t)) return false;
          out.texts.push_back(t);
        } while (j.eat(','));
        if (!j.eat(']')) return false;
      }
      sawTexts = true;
    } else {
      return false;
    }
  } while (j.eat(','));
  return j.eat('}') && sawFrame && sawTexts;
}

namespace {

// The state folder the runs see as XDG_STATE_HOME (where the review log's device id is kept):
// one of the test program's own unless a test names another, never the user's.
std::string& stateFolder() {
  static std::string folder = makeTempFolderRemovedAtExit("state");
  return folder;
}

// Runs TAVELKO_EXE with args, its output in files of work; at most timeoutSeconds.
ProgramRun runIn(const std::string& work, std::vector<std::string> args, int timeoutSeconds) {
  const std::string outPath = work + "/out.txt", errPath = work + "/err.txt";
  args.insert(args.begin(), TAVELKO_EXE);
  const std::string state = stateFolder();
  ProgramRun run;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which stay alive in the child until execv
    // replaces it.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (true) {
    // Polls without blocking so that the deadline can be checked between the 5 ms sleeps.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child so that no zombie remains; a child ended by SIGKILL then reports
      // 128 + 9 = 137.
      waitpid(pid, &status, 0);
      run.err = "timed out\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = slurp(outPath);
  // Appended, so that a "timed out" line stays ahead of what the program itself wrote.
  run.err += slurp(errPath);
  return run;
}

void removeTree(const std::string& work) {
  std::string cmd = "rm -rf '" + work + "'";
  // Removal is best effort: a leftover scratch folder does not fail the test.
  if (std::system(cmd.c_str()) != 0) {
  }
}

}  // namespace

// Affects runs started afterwards, since runIn copies the path as it begins.
void setProgramStateFolder(const std::string& folder) { stateFolder() = folder; }

ProgramRun runProgram(const std::string& folder, const std::string& script,
                      const std::vector<std::string>& extra, int timeoutSeconds) {
  std::string work = makeTempFolder("run");
  const std::string scriptPath = work + "/script.txt", logPath = work + "/text.jsonl";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(scriptPath) << script;

  std::vector<std::string> args = {"--headless", "--dir", folder, "--script", scriptPath,
                                   "--text-log", logPath};
  args.insert(args.end(), extra.begin(), extra.end());

  ProgramRun run = runIn(work, args, timeoutSeconds);
  std::istringstream log(slurp(logPath));
  for (std::string line; std::getline(log, line);) {
    if (line.empty()) continue;
    ShownFrame f;
    // Lines that do not parse are left out of frames, such as a last line cut short when the
    // program is killed.
    if (parseFrameLine(line, f)) run.frames.push_back(std::move(f));
  }
  removeTree(work);
  return run;
}

ProgramRun runCommand(const std::vector<std::string>& args, int timeoutSeconds) {
  std::string work = makeTempFolder("run");
  ProgramRun run = runIn(work, args, timeoutSeconds);
  removeTree(work);
  return run;
}

std::string encodeText(const char* encoding, const std::string& utf8) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == (iconv_t)-1) throw std::runtime_error(std::string("no converter to ") + encoding);
  // Sized generously because the output length is unknown until the conversion is done. For one
  // 3-byte kana the buffer has 28 bytes; UTF-16LE uses 2, outLeft ends at 26, and the resize below
  // trims the result to 28 - 26 = 2.
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  // Closed before the result is checked, so the throw below does not leak the converter.
  iconv_close(cd);
  if (r == size_t(-1)) throw std::runtime_error(std::string("text not representable in ") + encoding);
  out.resize(out.size() - outLeft);
  return out;
}

// CP932 is the Windows variant of Shift_JIS, with extra characters beyond the standard set.
std::string toShiftJis(const std::string& utf8) { return encodeText("CP932", utf8); }
