// Hooks for tests that run the platform in-process: a reset of every part, a loop that runs
// until idle, a virtual clock to move, input as the backend would give it, and the boxes the
// shell has shown.
#include "platform/testing/testing.h"

#include "platform/host/faults.h"
#include "platform/backends/headless.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"

#include <cstdio>

namespace plat::testing {
namespace {

struct TestState {
  bool inProcess = false;    // reset() was called in this process
  bool scriptGiven = false;  // setScript() since the last reset
  bool autoAnswer = false;
  std::vector<ShownBox> boxes;
};

TestState& state() {
  static TestState s;
  return s;
}

void setClock(uint64_t ms) {
  if (HeadlessBackend* h = headlessBackend()) h->setClock(ms);
}

}  // namespace

void reset() {
  // The shell and the screen hold window handles; they go before the windows.
  resetShell();
  resetScreen();
  resetWindows();
  resetMessages();
  resetGdi();
  resetFiles();
  faults::reset();
  settings() = Settings{};
  setBackend(makeHeadlessBackendAt(0));
  state() = TestState{};
  state().inProcess = true;
}

void setAutoAnswerBoxes(bool on) { state().autoAnswer = on; }
bool autoAnswerBoxes() { return state().autoAnswer; }
void recordBox(const std::wstring& caption, const std::wstring& text) {
  state().boxes.push_back(ShownBox{caption, text});
}
const std::vector<ShownBox>& shownBoxes() { return state().boxes; }

bool setScript(const std::string& text, std::string* error) {
  HeadlessBackend* h = headlessBackend();
  std::string reason;
  bool ok = h && h->setScript(text, "script", reason);
  if (!h) reason = "the backend is not the headless one";
  if (error) *error = reason;
  state().scriptGiven = ok;
  return ok;
}

bool inProcess() { return state().inProcess; }
bool scriptGiven() { return state().scriptGiven; }

bool runUntilIdle() {
  MSG msg;
  while (loop::takeMessage(msg)) {
    if (msg.message == WM_QUIT) {
      screen::presentIfChanged();
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  screen::presentIfChanged();
  return true;
}

bool advanceClock(uint64_t ms) {
  uint64_t target = backend().now() + ms;
  for (;;) {
    if (!runUntilIdle()) return false;
    uint64_t next = loop::nextTimerDeadline();
    if (next > target) break;
    if (next > backend().now()) setClock(next);
  }
  setClock(target);
  return runUntilIdle();
}

void sendInput(const InputEvent& e) { loop::queueInput(e); }

const Surface& frame() { return screen::lastFrame(); }

}  // namespace plat::testing
