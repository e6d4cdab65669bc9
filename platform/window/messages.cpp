// The message queue, timers, input routing and modal loops.
//
// One thread does everything. SendMessageW calls the window procedure at once; everything else
// waits in the queue and GetMessageW takes it in Win32's order: posted messages, the quit
// message, input, WM_PAINT for a window that needs painting, then WM_TIMER for a timer that is
// due. WM_PAINT and WM_TIMER are never stored: they are made when the queue is otherwise empty,
// so paints after input come before the next timer tick, and a timer callback never runs from
// inside SendMessageW. When nothing is left, the loop presents the screen and waits for input
// from the backend until the next timer deadline.
//
// Timers keep absolute deadlines of the backend's monotonic clock: a timer ticks at start +
// k * period without drift; one that is late by several periods ticks once and keeps its phase.
//
// Differences from Windows: GetMessageW ignores its window and range filters; there are no
// other threads, so there are no cross-thread sends; WM_CHAR is made only for the keys of the
// device (Return, Escape, Backspace, Tab, Space, letters and digits).
//
// Sections: [state] [sending and posting] [timers] [taking messages] [input] [loops]
#include "platform/backends/backend.h"
#include "platform/backends/key_names.h"
#include "platform/host/end_request.h"
#include "platform/host/faults.h"
#include "platform/host/instance.h"
#include "platform/window/message_loop.h"
#include "platform/host/report.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/host/state_reset.h"
#include "platform/host/trace.h"
#include "platform/window/window_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// [state]

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  uint64_t period = 0;    // ms
  uint64_t deadline = 0;  // next tick, a time of backend().now()
  TIMERPROC proc = nullptr;
};

struct Queue {
  std::deque<MSG> posted;     // PostMessageW, WM_CHAR of TranslateMessage
  std::deque<MSG> input;      // keys, taps and close from the backend
  bool quit = false;          // PostQuitMessage was called and WM_QUIT not taken yet
  int quitCode = 0;
  std::vector<Timer> timers;  // running timers, in the order they were set
  UINT_PTR nextThreadTimerId = 1;  // ids of timers without a window
  HWND endClosed = nullptr;   // the window last closed for a request to end
};

Queue& queue() {
  static Queue q;
  return q;
}

// Windows raises the minimum to 10 ms for shorter periods (0 included).
constexpr uint64_t kTimerMinimum = 10;

MSG makeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  return m;
}

Timer* findTimer(HWND hwnd, UINT_PTR id) {
  for (auto& t : queue().timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

// Calls the procedure of hwnd, keeping its record alive for the call.
LRESULT callProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!plat::wm::deliverable(hwnd) || !hwnd->proc) return 0;
  WNDPROC proc = hwnd->proc;
  plat::wm::retain(hwnd);
  LRESULT r = proc(hwnd, message, wParam, lParam);
  plat::wm::release(hwnd);
  return r;
}

bool takeFrom(std::deque<MSG>& q, MSG& msg) {
  while (!q.empty()) {
    msg = q.front();
    q.pop_front();
    if (!msg.hwnd || plat::wm::deliverable(msg.hwnd)) return true;
  }
  return false;
}

// The due timer with the earliest deadline becomes a WM_TIMER; its next deadline is the first
// multiple of its period after now.
bool takeTimer(MSG& msg) {
  auto& timers = queue().timers;
  if (timers.empty()) return false;
  uint64_t now = plat::backend().now();
  Timer* due = nullptr;
  for (auto& t : timers)
    if (t.deadline <= now && (!due || t.deadline < due->deadline)) due = &t;
  if (!due) return false;
  if (plat::trace::enabled())
    plat::trace::note("tick", std::to_string(due->id) + " " + std::to_string(due->deadline));
  uint64_t late = now - due->deadline;
  due->deadline += (late / due->period + 1) * due->period;
  msg = makeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [sending and posting]

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return callProc(hwnd, message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !plat::wm::deliverable(hwnd)) return FALSE;
  queue().posted.push_back(makeMsg(hwnd, message, wParam, lParam));
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  queue().quit = true;
  queue().quitCode = exitCode;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  bool ctrl = (msg->lParam >> 24) & 1;
  UINT vk = UINT(msg->wParam);
  WPARAM ch = 0;
  if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB || vk == VK_SPACE)
    ch = vk;
  else if (vk >= 'A' && vk <= 'Z')
    ch = ctrl ? vk - 'A' + 1 : vk - 'A' + 'a';
  else if (vk >= '0' && vk <= '9' && !ctrl)
    ch = vk;
  if (!ch) return FALSE;
  queue().posted.push_back(makeMsg(msg->hwnd, WM_CHAR, ch, msg->lParam));
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // A timer killed after its message was taken does not tick.
    if (!findTimer(msg->hwnd, msg->wParam)) return 0;
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (msg->hwnd) plat::wm::retain(msg->hwnd);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    if (msg->hwnd) plat::wm::release(msg->hwnd);
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (msg->message == WM_PAINT) {
    unsigned before = plat::wm::paintSerial();
    LRESULT r = callProc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
    // A handler that never began painting would get WM_PAINT forever.
    if (plat::wm::paintSerial() == before) plat::wm::validate(msg->hwnd);
    return r;
  }
  return callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------------------------------------
// [timers]

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (plat::faults::check(plat::faults::Call::SetTimer) != plat::faults::Outcome::Pass) return 0;
  if (hwnd && !plat::wm::isWindow(hwnd)) return 0;
  auto& q = queue();
  if (hwnd && id == 0) return 0;  // a window's timer is known by its id
  if (!hwnd && (id == 0 || !findTimer(nullptr, id))) {
    do {
      id = q.nextThreadTimerId++;
      if (q.nextThreadTimerId == 0) q.nextThreadTimerId = 1;
    } while (id == 0 || findTimer(nullptr, id));
  }
  uint64_t period = std::max<uint64_t>(elapse, kTimerMinimum);
  uint64_t now = plat::backend().now();
  if (Timer* t = findTimer(hwnd, id)) {
    t->period = period;
    t->deadline = now + period;
    t->proc = proc;
    return id;
  }
  q.timers.push_back(Timer{hwnd, id, period, now + period, proc});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (plat::faults::check(plat::faults::Call::KillTimer) != plat::faults::Outcome::Pass)
    return FALSE;
  auto& timers = queue().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->hwnd == hwnd && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  return FALSE;
}

DWORD GetTickCount(void) { return DWORD(plat::backend().now()); }

// ---------------------------------------------------------------------------------------------
// [taking messages]

BOOL GetMessageW(LPMSG msg, HWND, UINT, UINT) {
  if (!msg) return -1;
  std::vector<plat::InputEvent> events;
  std::string error;
  for (;;) {
    if (plat::loop::takeMessage(*msg)) return msg->message == WM_QUIT ? FALSE : TRUE;
    if (plat::loop::closeForEndRequest()) continue;
    plat::screen::presentIfChanged();
    events.clear();
    switch (plat::backend().waitInput(plat::loop::nextTimerDeadline(), events, error)) {
      case plat::WaitResult::Input: break;
      case plat::WaitResult::Ended: plat::loop::endOfInput();
      case plat::WaitResult::Failed: plat::loop::inputFailed(error);
    }
    for (const auto& e : events) plat::loop::queueInput(e);
  }
}

namespace plat {

void resetMessages() {
  queue() = Queue{};
  loop::endOfInputHandler() = nullptr;
  endRequest::reset();
}

namespace loop {

bool takeMessage(MSG& msg) {
  // A raise another process asked for is carried out here, on the user-interface thread.
  if (HWND w = instance::takeRaiseRequest()) {
    SetForegroundWindow(w);
    backend().raise();  // the desktop window too, restored if it was minimised
  }
  auto& q = queue();
  if (takeFrom(q.posted, msg)) return true;
  if (q.quit) {
    q.quit = false;
    msg = makeMsg(nullptr, WM_QUIT, WPARAM(q.quitCode), 0);
    return true;
  }
  if (takeFrom(q.input, msg)) return true;
  if (HWND w = wm::firstInvalid()) {
    msg = makeMsg(w, WM_PAINT, 0, 0);
    return true;
  }
  return takeTimer(msg);
}

uint64_t nextTimerDeadline() {
  uint64_t d = kNoDeadline;
  for (const auto& t : queue().timers) d = std::min(d, t.deadline);
  return d;
}

void forgetWindow(HWND hwnd) {
  auto& q = queue();
  auto forHwnd = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), forHwnd), q.posted.end());
  q.input.erase(std::remove_if(q.input.begin(), q.input.end(), forHwnd), q.input.end());
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
}

// ---------------------------------------------------------------------------------------------
// [input]

namespace {

void queueIn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int x = 0, int y = 0) {
  MSG m = makeMsg(hwnd, message, wParam, lParam);
  m.pt = POINT{x, y};
  queue().input.push_back(m);
}

// A tap lands only on a window that takes input: it, its top-level window, and for the menu
// bar the window it belongs to, must be enabled (a modal box disables its owner).
bool takesInput(HWND w) {
  HWND top = w;
  for (HWND p = w; p; p = p->parent) {
    if (!p->enabled) return false;
    top = p;
  }
  if (top->kind == WindowKind::MenuBar && top->owner && !top->owner->enabled) return false;
  return true;
}

void queueKey(UINT vk, bool ctrl) {
  // Bit 24 carries Ctrl, which TranslateAcceleratorW reads.
  LPARAM down = 1 | (ctrl ? LPARAM(1) << 24 : 0);
  LPARAM up = down | (LPARAM(1) << 30) | LPARAM(uint32_t(1) << 31);
  if ((vk == VK_F1 || vk == VK_F2) && !wm::modalBox()) {
    if (HWND bar = wm::menuBarOf(wm::foregroundApp()); bar && bar->visible) {
      queueIn(bar, WM_KEYDOWN, vk, down);
      return;
    }
  }
  HWND target = wm::keyTarget();
  if (!target) return;
  queueIn(target, WM_KEYDOWN, vk, down);
  queueIn(target, WM_KEYUP, vk, up);
}

// The text lines that a page of the main window shows: its client height, less a margin of 10
// pixels above and below, over the line step of text (the font's line height and 2 pixels
// between lines). The text font is the one every device context starts with, as the
// application selects no other. At least 1.
int linesPerPage() {
  RECT client{};
  HWND app = wm::foregroundApp();
  if (!app || !GetClientRect(app, &client)) return 1;
  TEXTMETRICW tm{};
  HDC dc = CreateCompatibleDC(nullptr);
  const bool measured = dc && GetTextMetricsW(dc, &tm);
  if (dc) DeleteDC(dc);
  const LONG step = tm.tmHeight + tm.tmExternalLeading + 2;
  if (!measured || step <= 2) return 1;
  return std::max<LONG>(1, (client.bottom - 20) / step);
}

// What the close button closes: an open box, else the application's window.
HWND closeTarget() {
  HWND target = wm::modalBox();
  return target ? target : wm::foregroundApp();
}

}  // namespace

bool closeForEndRequest() {
  if (!endRequest::pending()) return false;
  // Each window once: one that stays open after its close waits for input as usual.
  HWND target = closeTarget();
  if (!target || target == queue().endClosed) return false;
  queue().endClosed = target;
  if (trace::enabled()) trace::note("input", "end");
  queueIn(target, WM_CLOSE, 0, 0);
  return true;
}

// How an input event reads in the trace.
std::string traceName(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Key: return keyName(e.vk, e.ctrl);
    case InputEvent::Page: return e.vk == VK_UP ? "PAGEUP" : "PAGEDOWN";
    case InputEvent::Tap: return "tap";
    case InputEvent::Close: return "close";
    case InputEvent::Resize: return "resize";
    case InputEvent::End: return "end";
  }
  return "?";
}

void queueInput(const InputEvent& e) {
  if (trace::enabled()) trace::note("input", traceName(e));
  switch (e.type) {
    case InputEvent::Key:
      queueKey(e.vk, e.ctrl);
      return;
    case InputEvent::Page:
      // Up and down keys only: a page means nothing new to the application.
      if (e.vk != VK_UP && e.vk != VK_DOWN) return;
      for (int n = linesPerPage(); n > 0; --n) queueKey(e.vk, false);
      return;
    case InputEvent::Tap: {
      if (screen::tapTaskbar(e.x, e.y)) return;
      HWND w = wm::windowAt(e.x, e.y);
      if (!w || !takesInput(w)) return;
      RECT r = wm::screenRect(w);
      LPARAM at = MAKELPARAM(e.x - r.left, e.y - r.top);
      queueIn(w, WM_LBUTTONDOWN, 1, at, e.x, e.y);
      queueIn(w, WM_LBUTTONUP, 0, at, e.x, e.y);
      return;
    }
    case InputEvent::Close: {
      if (HWND target = closeTarget()) queueIn(target, WM_CLOSE, 0, 0);
      return;
    }
    case InputEvent::Resize:
      if (e.width > 0 && e.height > 0) wm::screenResized(e.width, e.height);
      return;
    case InputEvent::End:
      endRequest::request();
      return;
  }
}

[[noreturn]] void endOfInput() {
  screen::presentIfChanged();
  instance::reset();
  writeCallCounts();
  std::fflush(nullptr);
  if (EndOfInputHandler handler = endOfInputHandler()) handler();
  _exit(0);
}

[[noreturn]] void inputFailed(const std::string& error) {
  instance::reset();
  writeCallCounts();
  const int status = fail(error);
  std::fflush(nullptr);
  _exit(status);
}

EndOfInputHandler& endOfInputHandler() {
  static EndOfInputHandler handler = nullptr;
  return handler;
}

// ---------------------------------------------------------------------------------------------
// [loops]

void runModal(HWND owner, const bool& done) {
  // A nested box leaves an owner that an outer box disabled as it found it.
  bool reenable = owner && wm::isWindow(owner) && owner->enabled;
  if (reenable) EnableWindow(owner, FALSE);
  MSG msg;
  while (!done) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (reenable) EnableWindow(owner, TRUE);
}

}  // namespace loop
}  // namespace plat
