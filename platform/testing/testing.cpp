// Hooks for tests that run the platform in-process: a reset of every part, a loop that runs
// until idle, a virtual clock to move, input as the backend would give it, and the boxes the
// shell has shown.
#include "platform/testing/testing.h"

#include "platform/host/faults.h"
#include "platform/backends/headless.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/shell/box_observer.h"
#include "platform/shell/shell_internal.h"

#include <cstdio>
#include <cstdlib>

namespace plat::testing {
namespace {

struct TestState {
  HeadlessBackend* headless = nullptr;  // the backend reset() made
  bool scriptGiven = false;  // setScript() since the last reset
  std::vector<ShownBox> boxes;
};

TestState& state() {
  static TestState s;
  return s;
}

bool recordAndAnswer(const std::wstring& caption, const std::wstring& text) {
  state().boxes.push_back(ShownBox{caption, text});
  return true;
}

// A loop waited for input that nothing will give: fail loudly instead of ending the test
// program with status 0. When a script was given, its end ends the process as in the program.
void inputEnded() {
  if (state().scriptGiven) return;
  std::fprintf(stderr, "tavelko: a message loop waited for input, and no script gives any\n");
  std::abort();
}

}  // namespace

void setClock(uint64_t ms) {
  if (HeadlessBackend* h = state().headless) h->setClock(ms);
}

void reset() {
  // The shell and the screen hold window handles; they go before the windows.
  resetShell();
  resetScreen();
  shell::installTaskbar();
  resetWindows();
  resetMessages();
  resetGdi();
  resetFiles();
  resetSystemTime();
  resetDeviceId();
  faults::reset();
  settings() = Settings{};
  HeadlessOptions options;
  options.clock = 0;
  auto headless = makeHeadlessBackend(options);
  state() = TestState{};
  state().headless = headless.get();
  setBackend(std::move(headless));
  settings().moduleName = "tavelko.exe";
  loop::endOfInputHandler() = inputEnded;
}

void setAutoAnswerBoxes(bool on) { shell::boxObserver() = on ? recordAndAnswer : nullptr; }
const std::vector<ShownBox>& shownBoxes() { return state().boxes; }

bool setScript(const std::string& text, std::string* error) {
  HeadlessBackend* h = state().headless;
  std::string reason;
  bool ok = h && h->setScript(text, "script", reason);
  if (!h) reason = "the backend is not the headless one";
  if (error) *error = reason;
  state().scriptGiven = ok;
  return ok;
}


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
