// The message queue: sends, the order GetMessageW takes things in, timers, modal loops, input
// routing and the end of input.
#include "platform/host/faults.h"
#include "platform/backends/headless.h"
#include "platform/window/message_loop.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/window/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// Tests install this after SetUp. It takes over completely: a handler that doesn't call
// DefWindowProcW also turns off default processing such as painting and closing.
Handler handler;                 // what the test window does; null: DefWindowProcW
std::vector<std::string> events; // what happened, in order

// Unlisted messages come out as decimal numbers, so WM_QUIT appears in the expected lists as "18"
// and WM_USER + 1 would appear as "1025".
std::string nameOf(UINT m) {
  switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_PAINT: return "PAINT";
    case WM_CLOSE: return "CLOSE";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_TIMER: return "TIMER";
    case WM_LBUTTONDOWN: return "LDOWN";
    case WM_LBUTTONUP: return "LUP";
    case WM_USER: return "USER";
    default: return std::to_string(m);
  }
}

LRESULT CALLBACK TestProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  // These messages still reach the handler; they are only kept out of events, so that creating,
  // resizing or disabling a window doesn't add entries the tests would have to list.
  if (m != WM_NCDESTROY && m != WM_ENABLE && m != WM_SIZE && m != WM_MOVE &&
      m != WM_ERASEBKGND)
    events.push_back(nameOf(m));
  if (handler) return handler(hwnd, m, w, l);
  return DefWindowProcW(hwnd, m, w, l);
}

int ticks = 0;
std::vector<DWORD> tickTimes;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD time) {
  ++ticks;
  tickTimes.push_back(time);
}

class MessagesTest : public ::testing::Test {
 protected:
  // The handler is cleared before the window is created, because creation already sends messages
  // to TestProc. The first paint is run off and events emptied last, so each test starts with an
  // idle queue and an empty record.
  void SetUp() override {
    plat::testing::reset();
    handler = nullptr;
    events.clear();
    ticks = 0;
    tickTimes.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = L"TEST";
    ASSERT_NE(RegisterClassW(&wc), 0);
    main = CreateWindowExW(0, L"TEST", L"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(plat::testing::runUntilIdle());  // the first paint
    events.clear();
  }
  void TearDown() override {
    // Several handlers write through a static pointer to a vector local to the test body, which is
    // gone by now. Clearing the handler first keeps any message sent during the reset from
    // reaching it.
    handler = nullptr;
    plat::testing::reset();
  }

  // Takes every message that is ready, recording the message names without dispatching.
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    MSG m;
    // Unlike GetMessageW, takeMessage returns true for WM_QUIT as well, so the quit message is
    // recorded and the loop goes on to what lies behind it.
    while (plat::loop::takeMessage(m)) {
      out.push_back(nameOf(m.message));
      // Nothing dispatches the paint here, so the window is validated by hand. An invalid window
      // remains due for WM_PAINT, and the loop could otherwise take the same paint again and
      // again.
      if (m.message == WM_PAINT) plat::wm::validate(m.hwnd);
    }
    return out;
  }

  // One Key event stands for a whole press: the loop turns it into WM_KEYDOWN followed by
  // WM_KEYUP.
  static plat::InputEvent key(UINT vk, bool ctrl = false) {
    plat::InputEvent e;
    e.type = plat::InputEvent::Key;
    e.vk = vk;
    e.ctrl = ctrl;
    return e;
  }

  HWND main = nullptr;
};

TEST_F(MessagesTest, NestedSendRunsInnerProcedureBeforeOuterReturns) {
  // Each level sends w + 1 to the same window before it returns. The call with w = 3 returns 100,
  // and the three levels above add one each: 101, 102, 103. All four USER entries therefore come
  // before the first "back from".
  handler = [](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    if (w < 3) {
      LRESULT inner = SendMessageW(h, WM_USER, w + 1, 0);
      events.push_back("back from " + std::to_string(w + 1));
      return inner + 1;
    }
    return 100;
  };
  EXPECT_EQ(SendMessageW(main, WM_USER, 0, 0), 103);
  EXPECT_EQ(events, (std::vector<std::string>{"USER", "USER", "USER", "USER", "back from 3",
                                              "back from 2", "back from 1"}));
}

TEST_F(MessagesTest, GetMessageTakesPostedThenQuitThenInputThenPaintThenTimer) {
  // The sources are set up almost in reverse of the order expected, so arrival order can't produce
  // the result. There is no CHAR because drain neither translates nor dispatches.
  ASSERT_NE(SetTimer(main, 7, 10, nullptr), 0u);
  plat::testing::setClock(50);  // the timer is due
  InvalidateRect(main, nullptr, FALSE);
  plat::testing::sendInput(key(VK_LEFT));
  PostMessageW(main, WM_USER, 0, 0);
  PostQuitMessage(4);
  EXPECT_EQ(drain(), (std::vector<std::string>{"USER", "18", "KEYDOWN", "KEYUP", "PAINT",
                                               "TIMER"}));
}

TEST_F(MessagesTest, PaintAfterInputComesBeforeTheNextTimerTick) {
  handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // The window becomes invalid only while the key is handled, when the timer is already due.
    // CHAR, posted by translating the key, goes ahead of the waiting KEYUP; the paint then follows
    // the input and still beats the timer.
    if (m == WM_KEYDOWN) InvalidateRect(h, nullptr, FALSE);
    return DefWindowProcW(h, m, w, l);
  };
  ASSERT_NE(SetTimer(main, 1, 10, nullptr), 0u);
  plat::testing::setClock(10);
  plat::testing::sendInput(key(VK_RETURN));
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(events, (std::vector<std::string>{"KEYDOWN", "CHAR", "KEYUP", "PAINT", "TIMER"}));
}

TEST_F(MessagesTest, TimerTicksOnItsPeriodWithoutDriftAndPassesTheTickCount) {
  plat::testing::setClock(1000);
  UINT_PTR id = SetTimer(main, 500, 10, CountTick);
  EXPECT_EQ(id, 500u);
  // advanceClock has to stop at each deadline on the way, since a single jump would give only one
  // tick. From 1000 the deadlines are 1010, 1020 and so on to 2000, the end included: 100 ticks,
  // each passed its own deadline as the time.
  EXPECT_TRUE(plat::testing::advanceClock(1000));
  EXPECT_EQ(ticks, 100);
  ASSERT_FALSE(tickTimes.empty());
  EXPECT_EQ(tickTimes.front(), 1010u);
  EXPECT_EQ(tickTimes.back(), 2000u);
}

TEST_F(MessagesTest, LateTimerTicksOnceAndKeepsItsPhase) {
  ASSERT_NE(SetTimer(main, 1, 10, CountTick), 0u);
  // setClock only moves the time and runs nothing, so 10, 20, 30, 40 and 50 all pass unserved.
  // They merge into one tick, and the next deadline is counted from the old schedule: 60, not 55 +
  // 10 = 65.
  plat::testing::setClock(55);  // five deadlines passed
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(plat::loop::nextTimerDeadline(), 60u);
}

TEST_F(MessagesTest, KillTimerFromItsCallbackStopsFurtherTicks) {
  static HWND owner;
  owner = main;
  // The lambda captures nothing, which is what lets it convert to a plain timer callback pointer.
  // The third tick, at 30, removes the timer while its own callback is running, and the remaining
  // 970 ms must add none.
  auto tick = [](HWND h, UINT, UINT_PTR id, DWORD) {
    if (++ticks == 3) {
      EXPECT_TRUE(KillTimer(h, id));
    }
  };
  ASSERT_NE(SetTimer(main, 500, 10, tick), 0u);
  EXPECT_TRUE(plat::testing::advanceClock(1000));
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(KillTimer(owner, 500));  // already gone
}

TEST_F(MessagesTest, TimerKilledAfterItsMessageWasTakenDoesNotTick) {
  ASSERT_NE(SetTimer(main, 9, 10, CountTick), 0u);
  plat::testing::setClock(10);
  MSG m;
  // The message is now out of the queue, so KillTimer can't remove it from there. Dispatch itself
  // has to notice that the timer is gone before it calls the callback.
  ASSERT_TRUE(plat::loop::takeMessage(m));
  ASSERT_EQ(m.message, UINT(WM_TIMER));
  KillTimer(main, 9);
  DispatchMessageW(&m);
  EXPECT_EQ(ticks, 0);
}

TEST_F(MessagesTest, FaultedSetTimerFailsAndFaultedKillTimerLeavesTheTimerRunning) {
  // The armed fault is used up by the next call: this SetTimer fails, and the same call further
  // down succeeds. The KillTimer fault below behaves likewise.
  plat::faults::arm(plat::faults::Call::SetTimer, 1);
  EXPECT_EQ(SetTimer(main, 500, 10, CountTick), 0u);
  EXPECT_TRUE(plat::testing::advanceClock(100));
  EXPECT_EQ(ticks, 0);

  ASSERT_EQ(SetTimer(main, 500, 10, CountTick), 500u);
  plat::faults::arm(plat::faults::Call::KillTimer, 1);
  EXPECT_FALSE(KillTimer(main, 500));
  EXPECT_TRUE(plat::testing::advanceClock(100));
  // The second timer was set at 100, so it ticks at 110 to 200, ten times, in spite of the failed
  // KillTimer.
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(KillTimer(main, 500));
}

TEST_F(MessagesTest, ThreadTimersGetDistinctNonzeroIds) {
  // With no window, the id passed in doesn't name the timer; the returned one does. Two ticks at
  // 10 show that the second call added a timer and didn't replace the first.
  UINT_PTR a = SetTimer(nullptr, 0, 10, CountTick), b = SetTimer(nullptr, 0, 10, CountTick);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(plat::testing::advanceClock(10));
  EXPECT_EQ(ticks, 2);
}

TEST_F(MessagesTest, ModalLoopRunsTimersAndPaintsWithItsOwnerDisabled) {
  static bool done;
  static bool ownerEnabledInside;
  // The statics let the captureless callback reach the test's state. They are assigned apart from
  // their declarations because a static initializer runs only once, even if the test is repeated
  // in the same process.
  done = false;
  ownerEnabledInside = true;
  static HWND owner;
  owner = main;
  auto tick = [](HWND, UINT, UINT_PTR, DWORD) {
    ownerEnabledInside = ownerEnabledInside && IsWindowEnabled(owner);
    InvalidateRect(owner, nullptr, FALSE);
    if (++ticks == 5) done = true;
  };
  // A loop left waiting for input with no script aborts the test, so the script must be set before
  // the modal loop starts.
  ASSERT_TRUE(plat::testing::setScript("wait\n"));
  ASSERT_NE(SetTimer(main, 500, 10, tick), 0u);
  plat::loop::runModal(main, done);
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(main));
  int paints = int(std::count(events.begin(), events.end(), "PAINT"));
  EXPECT_EQ(paints, 4);  // each tick's paint came before the next tick; the last is left over
}

TEST_F(MessagesTest, NestedModalLoopLeavesTheOuterOwnerDisabled) {
  static bool innerDone, outerDone;
  innerDone = false;
  outerDone = false;
  static HWND owner;
  owner = main;
  auto tick = [](HWND, UINT, UINT_PTR, DWORD) {
    if (++ticks == 1) {
      // The inner loop runs inside the first tick's callback, so the timer must go on ticking
      // while that callback is still on the stack: ticks 2 and 3 arrive in the inner loop, and the
      // third ends it. On return the inner loop must restore the owner's earlier state, disabled,
      // and not simply enable it.
      plat::loop::runModal(owner, innerDone);
      EXPECT_FALSE(IsWindowEnabled(owner));  // the outer loop still runs
      outerDone = true;
    } else if (ticks == 3) {
      innerDone = true;
    }
  };
  ASSERT_TRUE(plat::testing::setScript("wait\n"));
  ASSERT_NE(SetTimer(main, 500, 10, tick), 0u);
  plat::loop::runModal(main, outerDone);
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(MessagesTest, QuitInsideModalLoopEndsItAndReachesTheOuterLoop) {
  static bool done;
  done = false;
  handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) PostQuitMessage(3);
    return DefWindowProcW(h, m, w, l);
  };
  PostMessageW(main, WM_USER, 0, 0);
  // Nothing sets done, so only the quit can end this loop. The modal loop has to pass the quit on
  // with its exit code, or the GetMessageW below would find nothing and wait.
  plat::loop::runModal(main, done);
  EXPECT_FALSE(done);
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessagesTest, WindowDestroyedDuringItsOwnSendIsFreedAfterTheCallReturns) {
  handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      // Destroying the window ends the handle's validity at once, but the procedure is still
      // running on its record. The record must therefore live until the outermost send to it
      // returns, and that send still delivers 42.
      EXPECT_TRUE(DestroyWindow(h));
      EXPECT_FALSE(IsWindow(h));
      EXPECT_EQ(h->title, L"Main");  // the record is still there (ASan would see a free)
      EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 0);
      return 42;
    }
    return DefWindowProcW(h, m, w, l);
  };
  // The posted message and the timer exist before the window is destroyed, so the advance at the
  // end can show that both were dropped with it.
  PostMessageW(main, WM_USER + 1, 0, 0);
  SetTimer(main, 5, 10, CountTick);
  EXPECT_EQ(SendMessageW(main, WM_USER, 0, 0), 42);
  EXPECT_EQ(std::count(events.begin(), events.end(), "DESTROY"), 1);
  // The record is gone by now and main is only an old pointer value. The calls must look it up
  // among the live windows without following it.
  EXPECT_EQ(SendMessageW(main, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(main, WM_USER, 0, 0));
  events.clear();
  EXPECT_TRUE(plat::testing::advanceClock(100));  // its posted message and timer went with it
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ticks, 0);
}

TEST_F(MessagesTest, PaintHandlerThatNeverPaintsIsNotPaintedForever) {
  // This handler neither begins a paint nor calls DefWindowProcW, so nothing in it validates the
  // window. The loop must still become idle after offering the paint once.
  handler = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  InvalidateRect(main, nullptr, FALSE);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(events, (std::vector<std::string>{"PAINT"}));
}

// Input routing.

TEST_F(MessagesTest, KeyGoesDownThenUpToTheKeyTargetWithCtrlInBit24) {
  std::vector<MSG> got;
  static std::vector<MSG>* sink;
  sink = &got;
  handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Other messages, such as a translated WM_CHAR, are left out, so two presses give exactly four
    // entries: down and up for Ctrl+A, then down and up for the arrow.
    if (m == WM_KEYDOWN || m == WM_KEYUP) sink->push_back(MSG{h, m, w, l, 0, {}});
    return 0;
  };
  plat::testing::sendInput(key('A', true));
  plat::testing::sendInput(key(VK_DOWN));
  EXPECT_TRUE(plat::testing::runUntilIdle());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(got[0].hwnd, main);
  EXPECT_EQ(got[0].wParam, WPARAM('A'));
  // The low 16 bits hold the repeat count, 1, and bit 24 tells whether Ctrl was held. Desktop
  // Windows uses that bit for extended keys, the arrows among them, yet here it stays clear for a
  // plain VK_DOWN.
  EXPECT_EQ((got[0].lParam >> 24) & 1, 1);
  EXPECT_EQ(got[0].lParam & 0xFFFF, 1);
  EXPECT_EQ(got[1].message, UINT(WM_KEYUP));
  EXPECT_EQ(got[2].wParam, WPARAM(VK_DOWN));
  EXPECT_EQ((got[2].lParam >> 24) & 1, 0);
}

// A page is one up or down key for each line of text that fits in the main window's client
// area: its height less 20 pixels of margin, over the font's line height plus 2; at least one.
TEST_F(MessagesTest, PageGivesOneKeyForEachTextLineThatFits) {
  static std::vector<WPARAM>* sink;
  std::vector<WPARAM> keys;
  sink = &keys;
  handler = [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_KEYDOWN) sink->push_back(w);
    return 0;
  };
  plat::settings().fixedFont = true;  // 9 point: 24 pixels high at 192 dpi, 12 at 96
  struct Case {
    int dpi, screenHeight;
    UINT vk;
    size_t keys;
  } cases[] = {
      // The window fills the screen below the 52-pixel title bar.
      {192, 640, VK_DOWN, 21},   // client 588: 568 / 26
      {192, 640, VK_UP, 21},
      {96, 640, VK_DOWN, 40},    // 568 / 14
      {192, 200, VK_DOWN, 4},    // client 148: 128 / 26
      {192, 90, VK_DOWN, 1},     // client 38: no whole line, still one
      {192, 640, VK_RETURN, 0},  // a page of anything else is nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.screenHeight) + " high");
    plat::settings().dpi = c.dpi;
    // The dpi is set before the resize, and the loop runs until idle before keys is cleared, so
    // the page is measured against the new layout and only its own keys are counted. For 640 at
    // 192 dpi, 21 lines take 546 of the 568 pixels; a 22nd would need 572.
    plat::wm::screenResized(480, c.screenHeight);
    ASSERT_TRUE(plat::testing::runUntilIdle());
    keys.clear();
    plat::InputEvent page;
    page.type = plat::InputEvent::Page;
    page.vk = c.vk;
    plat::testing::sendInput(page);
    ASSERT_TRUE(plat::testing::runUntilIdle());
    EXPECT_EQ(keys.size(), c.keys);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), WPARAM(c.vk)), std::ptrdiff_t(keys.size()));
  }
}

LRESULT CALLBACK BarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The bar writes its own wording, so its entries can't be mistaken for those of TestProc. It
  // records only key down and button down, which is why one press or tap on it leaves a single
  // entry. It also ignores handler.
  if (m == WM_KEYDOWN) events.push_back("bar " + std::to_string(w));
  if (m == WM_LBUTTONDOWN)
    events.push_back("bar tap " + std::to_string(LOWORD(l)) + "," + std::to_string(HIWORD(l)));
  return DefWindowProcW(h, m, w, l);
}

TEST_F(MessagesTest, SoftKeysGoToTheMenuBarUnlessABoxIsOpen) {
  int h = plat::settings().screenHeight;
  HWND bar = plat::wm::createPlatformWindow(plat::WindowKind::MenuBar, L"", WS_VISIBLE, 0,
                                            RECT{0, h - 52, 480, h}, main, BarProc, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  events.clear();
  // VK_F1 is 112. The bar takes this key even though the main window gets the arrow sent after it.
  plat::testing::sendInput(key(VK_F1));
  plat::testing::sendInput(key(VK_LEFT));  // not for the bar, though it is above main
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(events, (std::vector<std::string>{"bar 112", "KEYDOWN", "KEYUP"}));

  HWND box = plat::wm::createPlatformWindow(plat::WindowKind::MessageBox, L"Box", WS_VISIBLE,
                                            0, RECT{40, 200, 440, 400}, main, TestProc,
                                            nullptr);
  ASSERT_NE(box, nullptr);
  // The box is created directly and not through runModal, so the test disables the owner itself.
  EnableWindow(main, FALSE);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  events.clear();
  std::vector<HWND> targets;
  static std::vector<HWND>* sink;
  sink = &targets;
  handler = [](HWND hw, UINT m, WPARAM, LPARAM) -> LRESULT {
    // Main and the box share TestProc, so the message name alone wouldn't tell them apart; the
    // window handle is recorded instead.
    if (m == WM_KEYDOWN) sink->push_back(hw);
    return 0;
  };
  plat::testing::sendInput(key(VK_F2));
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(targets, (std::vector<HWND>{box}));
}

TEST_F(MessagesTest, TapGoesToTheWindowUnderItInClientCoordinatesUnlessDisabled) {
  int h = plat::settings().screenHeight;
  HWND bar = plat::wm::createPlatformWindow(plat::WindowKind::MenuBar, L"", WS_VISIBLE, 0,
                                            RECT{0, h - 52, 480, h}, main, BarProc, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  events.clear();
  plat::InputEvent tap;
  tap.type = plat::InputEvent::Tap;
  tap.x = 30;
  // The bar's top edge is at h - 52, so this point is 12 pixels down in its client area. The bar
  // starts at the left edge of the screen, which leaves x at 30.
  tap.y = h - 40;
  plat::testing::sendInput(tap);
  // The same object is refilled before the loop has run, and the first tap must still arrive with
  // its old position.
  tap.x = 10;
  tap.y = 60;  // main window, 52 below the screen's top
  plat::testing::sendInput(tap);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(events, (std::vector<std::string>{"bar tap 30,12", "LDOWN", "LUP"}));

  // While its owner is disabled (a modal box), the menu bar takes no taps; neither does main.
  EnableWindow(main, FALSE);
  events.clear();
  plat::testing::sendInput(tap);
  tap.y = h - 40;
  plat::testing::sendInput(tap);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_TRUE(events.empty());
}

TEST_F(MessagesTest, CloseGoesToAnOpenBoxElseToTheApplicationWindow) {
  plat::InputEvent close;
  close.type = plat::InputEvent::Close;
  // The event is only queued here. The handler set below is in place before the loop runs, so it
  // sees this close too.
  plat::testing::sendInput(close);
  std::vector<HWND> targets;
  static std::vector<HWND>* sink;
  sink = &targets;
  handler = [](HWND hw, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_CLOSE) sink->push_back(hw);
    // Returning 0 keeps WM_CLOSE from its default action, which would destroy the window. Main has
    // to survive the first close to own the box, and it stays enabled, so the second close goes to
    // the box simply because it is open.
    return 0;
  };
  EXPECT_TRUE(plat::testing::runUntilIdle());
  HWND box = plat::wm::createPlatformWindow(plat::WindowKind::Dialog, L"About", WS_VISIBLE, 0,
                                            RECT{0, 52, 480, 588}, main, TestProc, nullptr);
  plat::testing::sendInput(close);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(targets, (std::vector<HWND>{main, box}));
}

// The end of input.

TEST_F(MessagesTest, EndOfScriptEndsTheProcessWithStatusZeroWithoutTeardown) {
  handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DESTROY) std::fputs("teardown ran\n", stderr);
    return DefWindowProcW(h, m, w, l);
  };
  // The body runs in a child process. The script's end must exit from inside GetMessageW: if the
  // loop returned, the check would fail. The pattern accepts only empty error output, so a
  // WM_DESTROY reaching the handler would fail it too.
  EXPECT_EXIT(
      {
        plat::testing::setScript("LEFT\n");
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(MessagesTest, LoopWaitingForInputThatNoScriptGivesAbortsTheTest) {
  // With no script, timer or message there is nothing to wait for, so GetMessageW must stop the
  // child process with this text and not hang the test run.
  EXPECT_DEATH(
      {
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
      },
      "no script gives any");
}

}  // namespace
