// The headless backend: no window, the screen in memory, a virtual clock and a script of input.
//
// Time stands still while the program works; it moves only on a `wait` line, which jumps the
// clock to the deadline the loop asks for (the next timer), so a load of many 10 ms ticks takes
// milliseconds. A key, tap or close line hands its events over at once; every key of one line
// comes in the same batch, so they are all queued before any of them is dispatched, as key
// repeats arrive before a paint. When the script is done, waitInput says so and the platform
// ends the process as if it were killed. A shot writes the frame last given to present().
//
// Script syntax: see headless.h. Errors name the script and the line, on one line.
#include "platform/backends/headless.h"
#include "platform/backends/key_names.h"
#include "platform/backends/png.h"
#include "platform/host/clock.h"
#include "platform/host/outputs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace plat {
namespace {

// A wait stops running timers after this much virtual time (a timer that never ends).
constexpr uint64_t kWaitLimitMs = 10 * 60 * 1000;

struct Command {
  enum Kind { Input, Wait, Shot } kind = Input;
  int line = 0;
  std::vector<InputEvent> events;  // Input
  std::string path;                // Shot
};

bool keyNamed(const std::string& word, InputEvent& e) {
  const KeyName* k = plat::keyNamed(word);
  if (!k) return false;
  e = InputEvent{};
  e.type = InputEvent::Key;
  e.vk = k->vk;
  e.ctrl = k->ctrl;
  return true;
}

bool parseInt(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::atoi(s.c_str());
  return true;
}

// Parses one line into cmd; false with a reason for a malformed one. Blank and comment lines
// give an Input command with no events, which the caller drops.
bool parseLine(const std::string& raw, Command& cmd, std::string& reason) {
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  cmd.kind = Command::Input;
  if (words.empty() || words[0][0] == '#') return true;
  const std::string& verb = words[0];
  if (verb == "wait") {
    if (words.size() != 1) return reason = "wait takes nothing after it", false;
    cmd.kind = Command::Wait;
    return true;
  }
  if (verb == "shot") {
    // The rest of the line is the file name (it may hold spaces).
    size_t at = text.find("shot") + 4;
    std::string path = text.substr(at);
    path.erase(0, path.find_first_not_of(" \t"));
    path.erase(path.find_last_not_of(" \t") + 1);
    if (path.empty()) return reason = "shot needs a file name", false;
    if (std::string why = outputs::refusal(path); !why.empty()) return reason = "shot " + why, false;
    cmd.kind = Command::Shot;
    cmd.path = path;
    return true;
  }
  if (verb == "tap") {
    InputEvent e;
    e.type = InputEvent::Tap;
    if (words.size() != 3 || !parseInt(words[1], e.x) || !parseInt(words[2], e.y))
      return reason = "tap needs two pixel coordinates: tap X Y", false;
    cmd.events.push_back(e);
    return true;
  }
  if (verb == "close") {
    if (words.size() != 1) return reason = "close takes nothing after it", false;
    InputEvent e;
    e.type = InputEvent::Close;
    cmd.events.push_back(e);
    return true;
  }
  for (const auto& w : words) {
    InputEvent e;
    if (!keyNamed(w, e)) return reason = "unknown command or key \"" + w + "\"", false;
    cmd.events.push_back(e);
  }
  return true;
}

// Milliseconds of the real monotonic clock.
uint64_t realTicks() { return monotonicMicros() / 1000; }

class Headless final : public HeadlessBackend {
 public:
  explicit Headless(const HeadlessOptions& options)
      : clock_(options.clock ? *options.clock : realTicks()),
        scriptPath_(options.script),
        realClock_(options.realClock) {}

  bool start(std::string& error) override {
    if (scriptSet_ || scriptPath_.empty()) return true;
    std::ifstream in(scriptPath_, std::ios::binary);
    if (!in) {
      error = "cannot read the script " + scriptPath_;
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return setScript(text.str(), scriptPath_, error);
  }

  void stop() override {}

  bool setScript(const std::string& text, const std::string& name, std::string& error) override {
    std::vector<Command> commands;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      Command cmd;
      cmd.line = number;
      std::string reason;
      if (!parseLine(line, cmd, reason)) {
        error = lineError(name, number, reason);
        commands_.clear();
        next_ = 0;
        scriptSet_ = true;
        return false;
      }
      if (cmd.kind != Command::Input || !cmd.events.empty()) commands.push_back(std::move(cmd));
    }
    commands_ = std::move(commands);
    scriptName_ = name;
    next_ = 0;
    waiting_ = false;
    scriptSet_ = true;
    return true;
  }

  void setClock(uint64_t ms) override { clock_ = ms; }

  WaitResult waitInput(uint64_t deadline, std::vector<InputEvent>& out,
                       std::string& error) override {
    while (next_ < commands_.size()) {
      Command& c = commands_[next_];
      switch (c.kind) {
        case Command::Input:
          out.insert(out.end(), c.events.begin(), c.events.end());
          ++next_;
          return WaitResult::Input;
        case Command::Wait:
          if (!waiting_) {
            waiting_ = true;
            waitStart_ = now();
          }
          // A deadline already past (a tick overdue on the real clock) is due now, not far off.
          if (deadline != kNoDeadline &&
              (deadline <= waitStart_ || deadline - waitStart_ <= kWaitLimitMs)) {
            if (realClock_) {
              sleepUntilMicros(deadline * 1000);  // --real-clock: the real deadline
            } else if (deadline > clock_) {
              clock_ = deadline;
            }
            return WaitResult::Input;  // the loop runs the timer that is now due, and asks again
          }
          waiting_ = false;
          ++next_;
          break;
        case Command::Shot:
          ++next_;
          if (!writePng(frame_, c.path)) {
            error = lineError(scriptName_, c.line, "cannot write " + c.path);
            return WaitResult::Failed;
          }
          break;
      }
    }
    return WaitResult::Ended;
  }

  void present(const Surface& frame, const RECT& changed) override {
    // Pixels only: a shot needs no text. Of a frame of the same size, the changed rows.
    const size_t n = size_t(frame.width) * size_t(frame.height);
    if (frame_.width != frame.width || frame_.height != frame.height ||
        frame_.pixels.size() != n || frame.pixels.size() != n) {
      frame_.width = frame.width;
      frame_.height = frame.height;
      frame_.pixels.assign(frame.pixels.begin(), frame.pixels.end());
      return;
    }
    const RECT r = intersect(changed, RECT{0, 0, frame.width, frame.height});
    if (isEmpty(r)) return;
    for (LONG y = r.top; y < r.bottom; ++y) {
      const size_t at = size_t(y) * size_t(frame.width) + size_t(r.left);
      std::copy_n(frame.pixels.begin() + ptrdiff_t(at), r.right - r.left,
                  frame_.pixels.begin() + ptrdiff_t(at));
    }
  }

  uint64_t now() override { return realClock_ ? realTicks() : clock_; }

 private:
  static std::string lineError(const std::string& name, int line, const std::string& reason) {
    return name + ": line " + std::to_string(line) + ": " + reason;
  }

  uint64_t clock_;                 // the virtual clock, ms
  std::string scriptPath_;         // the file start() reads, if any
  bool realClock_;                 // now() is the real clock and a wait sleeps
  std::string scriptName_;         // the script's name in error messages
  Surface frame_;                  // the frame last presented, for shot
  std::vector<Command> commands_;  // the script without blank and comment lines
  size_t next_ = 0;                // the command to run next
  bool waiting_ = false;           // on a wait line that has run timers already
  uint64_t waitStart_ = 0;         // the clock when that wait began
  bool scriptSet_ = false;         // setScript was called (start() then reads no file)
};

}  // namespace

std::unique_ptr<HeadlessBackend> makeHeadlessBackend(const HeadlessOptions& options) {
  return std::make_unique<Headless>(options);
}

}  // namespace plat
