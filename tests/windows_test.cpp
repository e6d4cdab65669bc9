// Windows: creation and geometry, destruction, z-order and hit tests, the rotated screen,
// painting state, the foreground window and the single instance across processes.
#include "platform/host/instance.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/window/window_manager.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// LogProc appends to this for every window a test makes, whatever its kind. Tests clear it once
// their windows are set up, so a comparison covers only the messages of the step under test, in
// the order they came.
std::vector<std::wstring> log;  // "MSG title" entries
// What LogProc answers to WM_CREATE. A test sets it to -1 to refuse the window; SetUp puts it back
// to 0 so that the refusal does not reach the next test.
LRESULT createResult = 0;

// The empty string for other messages makes LogProc leave them out, so tests can compare the whole
// log exactly whatever else the platform sends.
std::wstring label(UINT m) {
  switch (m) {
    case WM_CREATE: return L"CREATE";
    case WM_DESTROY: return L"DESTROY";
    case WM_SIZE: return L"SIZE";
    case WM_PAINT: return L"PAINT";
    default: return L"";
  }
}

// The title is read from the window while the message is handled, so WM_DESTROY has to arrive
// before the window object is gone. WM_CREATE returns here without reaching DefWindowProcW, which
// leaves createResult as the only answer.
LRESULT CALLBACK LogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  std::wstring name = label(m);
  if (!name.empty()) log.push_back(name + L" " + h->title);
  if (m == WM_CREATE) return createResult;
  return DefWindowProcW(h, m, w, l);
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    log.clear();
    createResult = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = LogProc;
    wc.lpszClassName = L"KORVA";
    // A class name can be registered once only, so this also relies on reset() having dropped the
    // class of the test before.
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override { plat::testing::reset(); }

  // With CW_USEDEFAULT for position and size the platform chooses the rectangle. The windows
  // differ only in title, which is how log entries and FindWindowW tell them apart.
  static HWND app(const wchar_t* title, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, L"KORVA", title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  // Passes LogProc directly instead of a registered class, so these windows write to the same log.
  // The rectangle of a Control counts from its owner, while that of the other kinds is in screen
  // coordinates.
  static HWND platformWindow(plat::WindowKind kind, const wchar_t* title, RECT r, HWND owner) {
    return plat::wm::createPlatformWindow(kind, title, WS_VISIBLE, 0, r, owner, LogProc,
                                          nullptr);
  }
  static RECT rectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
  }
};

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowsTest, DefaultTopLevelWindowFillsTheScreenBelowTheTaskbarAndIsCreatedInside) {
  HWND w = app(L"Tavelko");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(log, (std::vector<std::wstring>{L"CREATE Tavelko"}));
  // The taskbar takes the top 52 rows: 640 - 52 leaves the 588 rows expected of the surface below.
  EXPECT_TRUE(rectOf(w) == (RECT{0, plat::kTaskbarHeight, 480, 640}));
  RECT client{};
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_TRUE(client == (RECT{0, 0, 480, 640 - plat::kTaskbarHeight}));
  EXPECT_EQ(w->surface.width, 480);
  EXPECT_EQ(w->surface.height, 588);
  EXPECT_EQ(GetForegroundWindow(), w);

  wchar_t title[4];
  // Four characters of room hold three of the title and the terminator; the returned length leaves
  // the terminator out.
  EXPECT_EQ(GetWindowTextW(w, title, 4), 3);
  EXPECT_STREQ(title, L"Tav");
}

TEST_F(WindowsTest, CreateFailsForAnUnknownClassATakenNameAndACreateResultOfMinusOne) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = LogProc;
  wc.lpszClassName = L"KORVA";
  // SetUp has registered this name already, so the second attempt must return 0.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(CreateWindowExW(0, L"NONE", L"x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  createResult = -1;
  EXPECT_EQ(app(L"refused"), nullptr);
  // A refused window has already seen WM_CREATE, so it still gets WM_DESTROY for its cleanup. It
  // must leave no entry in the z-order either.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"CREATE refused", L"DESTROY refused"}));
  EXPECT_TRUE(plat::wm::zOrder().empty());
}

TEST_F(WindowsTest, DestroyTakesOwnedWindowsAndChildrenAlongOnce) {
  HWND main = app(L"main");
  HWND box = platformWindow(plat::WindowKind::Dialog, L"box", RECT{0, 52, 480, 588}, main);
  HWND item = platformWindow(plat::WindowKind::Control, L"item", RECT{10, 10, 50, 30}, box);
  ASSERT_TRUE(box && item);
  EXPECT_EQ(GetParent(item), box);
  EXPECT_EQ(GetForegroundWindow(), box);
  log.clear();
  EXPECT_TRUE(DestroyWindow(main));
  // The owned box goes before its owner, and within the box the parent hears of it before its
  // child. Each title appears once, although item could be reached both through box and through
  // main.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"DESTROY box", L"DESTROY item", L"DESTROY main"}));
  for (HWND h : {main, box, item}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(main));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(plat::wm::zOrder().empty());
}

TEST_F(WindowsTest, HitTestFindsTheTopmostWindowAndItsChildrenInScreenCoordinates) {
  HWND main = app(L"main");
  HWND box = platformWindow(plat::WindowKind::Dialog, L"box", RECT{40, 200, 440, 400}, main);
  HWND item = platformWindow(plat::WindowKind::Control, L"item", RECT{10, 20, 110, 60}, box);
  EXPECT_TRUE(plat::wm::screenRect(item) == (RECT{50, 220, 150, 260}));
  struct Case { int x, y; HWND want; };
  // Right and bottom edges are exclusive. The item covers x 50 to 149 and y 220 to 259, so 149,259
  // still hits it and 150,259 falls through to the box. At x 39 the point is left of the box and
  // hits main; y 51 is still in the taskbar, where there is no window.
  for (Case c : {Case{50, 220, item}, Case{149, 259, item}, Case{150, 259, box},
                 Case{40, 200, box}, Case{39, 200, main}, Case{10, 51, nullptr}})
    EXPECT_EQ(plat::wm::windowAt(c.x, c.y), c.want) << c.x << "," << c.y;
  ShowWindow(box, SW_HIDE);
  // The item was never hidden itself, but it goes out of reach with its parent, so its old point
  // now hits main.
  EXPECT_EQ(plat::wm::windowAt(50, 220), main);
  EXPECT_EQ(GetForegroundWindow(), main);
}

TEST_F(WindowsTest, KeyTargetIsTheTopmostEnabledWindowButNeverTheMenuBar) {
  HWND main = app(L"main");
  HWND bar = platformWindow(plat::WindowKind::MenuBar, L"", RECT{0, 588, 480, 640}, main);
  // The bar was created last and lies above main, yet keys pass it by. The popup it owns does take
  // them.
  EXPECT_EQ(plat::wm::keyTarget(), main);
  EXPECT_EQ(plat::wm::menuBarOf(main), bar);
  HWND popup = platformWindow(plat::WindowKind::PopupMenu, L"", RECT{300, 400, 480, 588}, bar);
  EXPECT_EQ(plat::wm::keyTarget(), popup);
  DestroyWindow(popup);
  HWND box = platformWindow(plat::WindowKind::MessageBox, L"box", RECT{40, 200, 440, 400}, main);
  EnableWindow(main, FALSE);
  EXPECT_EQ(plat::wm::keyTarget(), box);
  EXPECT_EQ(plat::wm::modalBox(), box);
  // The message box takes the keys, but the application in front is still the one that owns it.
  EXPECT_EQ(plat::wm::foregroundApp(), main);
}

TEST_F(WindowsTest, RotatedScreenKeepsFullWidthWindowsFullAndTheMenuBarAtTheBottom) {
  HWND main = app(L"main");
  HWND bar = platformWindow(plat::WindowKind::MenuBar, L"", RECT{0, 588, 480, 640}, main);
  // The application fits itself above the menu bar.
  ASSERT_TRUE(MoveWindow(main, 0, 52, 480, 536, FALSE));
  // Carries out the paints still due from creation and the move, so that the log below holds only
  // what the rotation causes.
  ASSERT_TRUE(plat::testing::runUntilIdle());
  log.clear();
  plat::InputEvent e;
  e.type = plat::InputEvent::Resize;
  e.width = 640;
  e.height = 480;
  plat::testing::sendInput(e);
  EXPECT_EQ(plat::settings().screenWidth, 640);
  EXPECT_EQ(plat::settings().screenHeight, 480);
  // Main keeps its top at 52 and ends where the bar begins: 480 - 52 = 428, which gives the
  // surface height 428 - 52 = 376. The bar keeps its height of 52 at the new bottom edge.
  EXPECT_TRUE(rectOf(main) == (RECT{0, 52, 640, 428}));
  EXPECT_TRUE(rectOf(bar) == (RECT{0, 428, 640, 480}));
  EXPECT_EQ(main->surface.width, 640);
  EXPECT_EQ(main->surface.height, 376);
  EXPECT_TRUE(plat::testing::runUntilIdle());
  // The bar has an empty title, so its entries end in a space. Both windows get their new size
  // before either is painted.
  EXPECT_EQ(log, (std::vector<std::wstring>{L"SIZE main", L"SIZE ", L"PAINT main", L"PAINT "}));
}

TEST_F(WindowsTest, InvalidRectsUniteAndBeginPaintValidates) {
  HWND main = app(L"main");
  ASSERT_TRUE(plat::testing::runUntilIdle());
  EXPECT_FALSE(main->invalid);
  RECT a{10, 10, 20, 20}, b{100, 5, 600, 15};
  InvalidateRect(main, &a, FALSE);
  InvalidateRect(main, &b, TRUE);
  PAINTSTRUCT ps;
  BeginPaint(main, &ps);
  // The union of a and b is 10,5 to 600,20; the client area is 480 wide, so the right edge is cut
  // to 480.
  EXPECT_TRUE(ps.rcPaint == (RECT{10, 5, 480, 20}));  // clipped to the client area
  EXPECT_FALSE(main->invalid);
  EndPaint(main, &ps);
  RECT outside{500, 0, 600, 10};
  InvalidateRect(main, &outside, FALSE);
  // The rectangle starts at x 500, right of the client area. Nothing of it is left after clipping,
  // so no paint may become due.
  EXPECT_FALSE(main->invalid);
}

TEST_F(WindowsTest, BeginPaintOnAGoneWindowLeavesNoGarbageForEndPaint) {
  HWND main = app(L"main");
  DestroyWindow(main);
  PAINTSTRUCT ps;
  // Fills the structure with a pattern that is not null, so a field that BeginPaint leaves alone
  // cannot pass for a cleared one.
  std::memset(&ps, 0xA5, sizeof ps);
  EXPECT_EQ(BeginPaint(main, &ps), nullptr);
  EXPECT_EQ(ps.hdc, nullptr);
  EXPECT_TRUE(EndPaint(main, &ps));
}

TEST_F(WindowsTest, HiddenWindowIsNotPaintedUntilShown) {
  HWND main = app(L"main", 0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  ASSERT_TRUE(plat::testing::runUntilIdle());
  EXPECT_EQ(log, (std::vector<std::wstring>{L"CREATE main"}));
  // ShowWindow returns whether the window was visible before, not whether the call worked, so
  // FALSE is right here.
  EXPECT_FALSE(ShowWindow(main, SW_SHOW));
  EXPECT_EQ(GetForegroundWindow(), main);
  UpdateWindow(main);  // paints now, before any loop runs
  EXPECT_EQ(log.back(), L"PAINT main");
  EXPECT_FALSE(main->invalid);
}

TEST_F(WindowsTest, SetForegroundIgnoresTheLowestBitAndRaisesOwnedWindowsWithIt) {
  HWND first = app(L"first");
  HWND bar = platformWindow(plat::WindowKind::MenuBar, L"", RECT{0, 588, 480, 640}, first);
  HWND second = app(L"second");
  EXPECT_EQ(GetForegroundWindow(), second);
  // A handle with its lowest bit set is not the address of a window. SetForegroundWindow has to
  // drop the bit before it uses the handle.
  HWND flagged = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(first) | 1);
  EXPECT_TRUE(SetForegroundWindow(flagged));
  EXPECT_EQ(GetForegroundWindow(), first);
  // The list runs from the bottom to the top. The bar rises with its owner and stays above it.
  EXPECT_EQ(plat::wm::zOrder(), (std::vector<HWND>{second, first, bar}));
  EXPECT_EQ(FindWindowW(L"KORVA", L"second"), second);
  EXPECT_EQ(FindWindowW(nullptr, L"first"), first);
  EXPECT_EQ(FindWindowW(L"KORVA", L"third"), nullptr);
}

// The single instance across processes.

class InstanceTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    folder = makeTempFolder("instance");
    // Set before a test creates a window or forks, so that both processes work with the same
    // folder.
    plat::settings().programFolder = folder;
  }
  void TearDown() override {
    // The platform is reset while the folder still exists; only then is the folder deleted.
    WindowsTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  std::string folder;
};

TEST_F(InstanceTest, SecondProcessFindsTheFirstAndRaisesIt) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Forks before any window exists, since the child gets a copy of this memory. With windows in
  // that copy, FindWindowW could succeed without asking the other process.
  pid_t pid = fork();
  if (pid == 0) {
    // The second process of the same program folder, as at its start: no windows of its own.
    char c;
    // Waits until the parent has created both windows. Each exit code names the step that failed,
    // and _exit leaves without running the exit handlers copied from the test program.
    if (read(go[0], &c, 1) != 1) _exit(10);
    HWND other = FindWindowW(L"KORVA", L"Tavelko");
    if (!other) _exit(11);
    if (FindWindowW(L"KORVA", L"Someone else")) _exit(12);
    if (!SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(other) | 1)))
      _exit(13);
    _exit(0);
  }
  HWND main = app(L"Tavelko");
  HWND later = app(L"later");
  ASSERT_EQ(GetForegroundWindow(), later);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  // The parent runs no message loop while it waits here, so the child's lookups have to be
  // answered without one.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(plat::testing::runUntilIdle());  // the raise is carried out by the loop
  EXPECT_EQ(GetForegroundWindow(), main);
  close(go[0]);
  close(go[1]);
}

TEST_F(InstanceTest, StaleSocketIsRemovedAndFindsNothing) {
  std::string path = plat::instance::socketPath();
  ASSERT_FALSE(path.empty());
  // A socket left by a process that died: bound, nobody listening.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Closing the descriptor leaves the socket's file in the folder, as a dead process would. The
  // lookup below must then delete it, which lstat shows by failing.
  close(fd);
  EXPECT_EQ(FindWindowW(L"KORVA", L"Tavelko"), nullptr);
  struct stat st{};
  EXPECT_NE(lstat(path.c_str(), &st), 0);

  // The next instance announces itself there; destroying its window withdraws it.
  HWND main = app(L"Tavelko");
  EXPECT_EQ(lstat(path.c_str(), &st), 0);
  DestroyWindow(main);
  plat::testing::reset();
  EXPECT_NE(lstat(path.c_str(), &st), 0);
}

}  // namespace
