// The menu bar, its popup menu, menu item state and accelerators, driven through the platform's
// input as the user would drive them.
#include "platform/host/faults.h"
#include "platform/window/message_loop.h"
#include "platform/window/objects.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/window/window_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kFirst = 100, kSecond = 101, kThird = 102, kLeftKey = 200, kRightKey = 201;

// A flat list: the popup entry is followed by its own items. MF_END on the first entry closes the
// top level, MF_END on "Third" closes the popup. By position the popup holds First 0, separator 1,
// Second 2 and Third 3.
const MENU_ITEM_RES kMenu[] = {
    {MF_POPUP | MF_END, 0, L"MENU"},
    {MF_STRING, kFirst, L"First"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_CHECKED, kSecond, L"Second"},
    {MF_STRING | MF_END, kThird, L"Third"},
};
// The left button sends a command and has no popup (NOMENU); the right one opens submenu 0 of the
// bar's menu. The 1 and 2 are the string ids of the labels.
const SHMENUBAR_BUTTON_RES kButtons[] = {
    {I_IMAGENONE, kLeftKey, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, 1, NOMENU},
    {I_IMAGENONE, kRightKey, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 2, 0},
};
// The 7 names the menu resource the popup is taken from, and 2 is the number of buttons.
const SHMENUBAR_RES kBar = {7, 2, kButtons};
// FLAST ends the table, whatever the size of the array says. The third entry exists to prove that.
const ACCEL kAccel[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 'A', 300},
    {FVIRTKEY | FLAST, VK_SPACE, 301},
    {FVIRTKEY, 'Z', 999},  // after the last entry: never read
};
const RESOURCE_ENTRY kResources[] = {
    {RT_STRING, MAKEINTRESOURCEW(1), L"LEFT", sizeof(L"LEFT")},
    {RT_STRING, MAKEINTRESOURCEW(2), L"RIGHT", sizeof(L"RIGHT")},
    {RT_MENU, MAKEINTRESOURCEW(7), kMenu, sizeof kMenu},
    {RT_SHMENUBAR, MAKEINTRESOURCEW(7), &kBar, sizeof kBar},
    {RT_ACCELERATOR, MAKEINTRESOURCEW(3), kAccel, sizeof kAccel},
};

struct Command {
  WPARAM wParam;
  LPARAM lParam;
};
// Global because the window procedure is a plain function without access to the fixture; SetUp
// empties it for each test.
std::vector<Command> commands;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Recorded and not passed on, so each command counts once.
    commands.push_back({wParam, lParam});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    plat::settings().fixedFont = true;
    commands.clear();
    // Set before any window or menu is made, as labels, menus and tables are all looked up in this
    // instance.
    instance.resources = kResources;
    instance.resourceCount = sizeof kResources / sizeof kResources[0];
    WNDCLASSW wc{};
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = &instance;
    wc.lpszClassName = L"Owner";
    ASSERT_NE(RegisterClassW(&wc), 0);
    owner = CreateWindowExW(0, L"Owner", L"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, &instance, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { plat::testing::reset(); }

  HWND makeBar() {
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = owner;
    info.nToolBarId = 7;
    info.hInstRes = &instance;
    // EXPECT and not ASSERT, because an ASSERT can only return from a void function. On failure
    // the caller gets whatever hwndMB holds and has to check it.
    EXPECT_TRUE(SHCreateMenuBar(&info));
    return info.hwndMB;
  }
  HMENU popupOf(HWND bar) {
    TBBUTTONINFOW tb{};
    tb.cbSize = sizeof tb;
    tb.dwMask = TBIF_LPARAM | TBIF_BYINDEX;
    // With TBIF_BYINDEX the 1 is a position, the right button, and a successful query returns that
    // index. The popup's handle comes back in lParam.
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 1, LPARAM(&tb)), 1);
    return HMENU(tb.lParam);
  }
  static void key(UINT vk, bool ctrl = false) {
    plat::InputEvent e;
    e.type = plat::InputEvent::Key;
    e.vk = vk;
    e.ctrl = ctrl;
    plat::testing::sendInput(e);
    // Runs the messages to the end, so a caller can look at windows and commands straight after
    // the key.
    plat::testing::runUntilIdle();
  }
  static void tap(int x, int y) {
    plat::InputEvent e;
    e.type = plat::InputEvent::Tap;
    e.x = x;
    e.y = y;
    plat::testing::sendInput(e);
    plat::testing::runUntilIdle();
  }
  static HWND openPopup() {
    // Found by kind, since the popup is made by the bar and its handle is given to nobody. Null
    // means that no menu is open.
    for (HWND w : plat::wm::zOrder())
      if (w->kind == plat::WindowKind::PopupMenu && w->visible && plat::wm::isWindow(w)) return w;
    return nullptr;
  }
  // Where the frame shows text, or {-1, -1}.
  static POINT shown(const std::wstring& text) {
    plat::testing::runUntilIdle();
    // Marking the screen as changed forces a new frame, so positions never come from an older one.
    plat::screen::markChanged();
    plat::screen::presentIfChanged();
    for (const auto& run : plat::screen::lastFrame().runs)
      if (run.text == text) return POINT{run.x, run.y};
    return POINT{-1, -1};
  }

  HINSTANCE__ instance;
  HWND owner = nullptr;
};

TEST_F(MenuTest, CheckMarksFollowCheckMenuItemThroughTheTopMenuAndItsPopup) {
  HMENU top = LoadMenuW(&instance, MAKEINTRESOURCEW(7));
  ASSERT_NE(top, nullptr);
  HMENU popup = GetSubMenu(top, 0);
  ASSERT_NE(popup, nullptr);
  // The top level has just one entry.
  EXPECT_EQ(GetSubMenu(top, 1), nullptr);

  MENUITEMINFOW mi{};
  mi.cbSize = 44;
  mi.fMask = MIIM_STATE | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoW(popup, kSecond, FALSE, &mi));
  EXPECT_EQ(mi.fState, UINT(MFS_CHECKED));
  EXPECT_EQ(mi.wID, kSecond);

  // CheckMenuItem returns the state before the call, so the same call a second time answers
  // MF_UNCHECKED.
  EXPECT_EQ(CheckMenuItem(popup, kSecond, MF_UNCHECKED | MF_BYCOMMAND), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(popup, kSecond, MF_UNCHECKED | MF_BYCOMMAND), DWORD(MF_UNCHECKED));
  // A junk value, so the 0 below must have been written by the query.
  mi.fState = 0xFF;
  ASSERT_TRUE(GetMenuItemInfoW(popup, kSecond, FALSE, &mi));
  EXPECT_EQ(mi.fState, 0u);

  // An id is found from the top menu too; positions count separators.
  EXPECT_EQ(CheckMenuItem(top, kThird, MF_CHECKED), DWORD(MF_UNCHECKED));
  // Asked by position: Third is number 3 because the separator takes number 1.
  ASSERT_TRUE(GetMenuItemInfoW(popup, 3, TRUE, &mi));
  EXPECT_EQ(mi.wID, kThird);
  EXPECT_EQ(mi.fState, UINT(MFS_CHECKED));

  EXPECT_FALSE(GetMenuItemInfoW(popup, 4242, FALSE, &mi));
  EXPECT_FALSE(GetMenuItemInfoW(popup, 9, TRUE, &mi));
  EXPECT_FALSE(GetMenuItemInfoW(nullptr, kSecond, FALSE, &mi));
  // The error value is DWORD(-1), as 0 already means "was unchecked".
  EXPECT_EQ(CheckMenuItem(popup, 4242, MF_CHECKED), DWORD(-1));
  EXPECT_EQ(CheckMenuItem(nullptr, kSecond, MF_CHECKED), DWORD(-1));

  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(GetMenuItemInfoW(popup, kSecond, FALSE, &mi));  // went with its parent
  // The handle is dead after the first call, and destroying it again fails and does no more.
  EXPECT_FALSE(DestroyMenu(top));
}

TEST_F(MenuTest, MalformedMenuResourceIsRefused) {
  // The popup entry ends the top level, but nothing ends the popup's own items. A reader that
  // trusts the flags alone would run past the array, so the resource size has to stop it.
  const MENU_ITEM_RES noEnd[] = {{MF_POPUP | MF_END, 0, L"P"}, {MF_STRING, 1, L"a"}};
  const RESOURCE_ENTRY res[] = {{RT_MENU, MAKEINTRESOURCEW(1), noEnd, sizeof noEnd}};
  HINSTANCE__ bad{res, 1};
  EXPECT_EQ(LoadMenuW(&bad, MAKEINTRESOURCEW(1)), nullptr);
  // An id that is not in the resources gives the same null.
  EXPECT_EQ(LoadMenuW(&bad, MAKEINTRESOURCEW(2)), nullptr);
}

TEST_F(MenuTest, MenuBarLiesAlongTheBottomAndAnswersTheButtonQuery) {
  HWND bar = makeBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->kind, plat::WindowKind::MenuBar);
  EXPECT_EQ(bar->owner, owner);
  RECT r{};
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.left, 0);
  // The screen is 480 by 640 and the bar 52 high; other tests tap at y = 620, which lies inside
  // it.
  EXPECT_EQ(r.top, 640 - 52);
  EXPECT_EQ(r.right, 480);
  EXPECT_EQ(r.bottom, 640);

  HMENU popup = popupOf(bar);
  MENUITEMINFOW mi{};
  mi.fMask = MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoW(popup, 0, TRUE, &mi));
  EXPECT_EQ(mi.wID, kFirst);

  TBBUTTONINFOW tb{};
  tb.dwMask = TBIF_LPARAM | TBIF_COMMAND | TBIF_BYINDEX;
  // A junk value, so the 0 expected below shows that the field is written even for a button
  // without a popup.
  tb.lParam = 0x55;
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 0, LPARAM(&tb)), 0);
  EXPECT_EQ(tb.lParam, 0u);  // the plain key has no popup
  EXPECT_EQ(tb.idCommand, int(kLeftKey));
  // The bar has buttons 0 and 1; one past the end is answered with -1, not with 0, which is a
  // valid index.
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 2, LPARAM(&tb)), -1);

  // Both labels are on screen, one in each half.
  const POINT left = shown(L"LEFT"), right = shown(L"RIGHT");
  EXPECT_GE(left.x, 0);
  EXPECT_LT(left.x, 240);
  EXPECT_GE(right.x, 240);
  EXPECT_GE(left.y, 640 - 52);
}

TEST_F(MenuTest, FaultsFailTheMenuBarAndItsButtonQuery) {
  plat::faults::arm(plat::faults::Call::SHCreateMenuBar, 1);
  SHMENUBARINFO info{};
  info.hwndParent = owner;
  info.nToolBarId = 7;
  info.hInstRes = &instance;
  EXPECT_FALSE(SHCreateMenuBar(&info));
  EXPECT_EQ(info.hwndMB, nullptr);

  HWND bar = makeBar();
  plat::faults::arm(plat::faults::Call::MenuBarButtonQuery, 1);
  TBBUTTONINFOW tb{};
  tb.dwMask = TBIF_LPARAM | TBIF_BYINDEX;
  // Must come back unchanged: a failed query writes nothing into the structure.
  tb.lParam = 0x77;
  EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFOW, 1, LPARAM(&tb)), -1);
  EXPECT_EQ(tb.lParam, 0x77u);
  EXPECT_NE(popupOf(bar), nullptr);  // the next query works again

  // Only 7 has a bar among the resources, so this fails without any fault armed.
  info.nToolBarId = 8;  // no such description
  EXPECT_FALSE(SHCreateMenuBar(&info));
}

TEST_F(MenuTest, LeftSoftKeySendsItsCommandWithTheBar) {
  HWND bar = makeBar();
  // F1 stands for the left soft key and F2 for the right one.
  key(VK_F1);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kLeftKey, 0));
  // A soft key passes the bar's handle in lParam, while an item chosen from the menu passes 0.
  EXPECT_EQ(commands[0].lParam, LPARAM(bar));

  tap(100, 620);  // a tap on the left half does the same
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(kLeftKey, 0));

  // A disabled owner must get no command, even when the key reaches the bar directly, as the next
  // line makes it do.
  EnableWindow(owner, FALSE);  // as while a modal box is open
  SendMessageW(bar, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(commands.size(), 2u);
}

TEST_F(MenuTest, ItemChosenByKeysArrivesAtTheOwnerAfterTheMenuCloses) {
  struct Case {
    std::vector<UINT> keys;
    int chosen;  // -1: none
  };
  // The highlight starts on First, so Enter alone chooses it. Down goes from First to Second, then
  // Third, then round to First again; the separator never holds the highlight.
  const Case cases[] = {
      {{VK_RETURN}, int(kFirst)},
      {{VK_DOWN, VK_RETURN}, int(kSecond)},  // the separator is passed over
      {{VK_DOWN, VK_DOWN, VK_RETURN}, int(kThird)},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, int(kFirst)},  // wraps at the end
      {{VK_UP, VK_RETURN}, int(kThird)},                      // and at the start
      {{VK_DOWN, VK_UP, VK_RETURN}, int(kFirst)},
      {{VK_DOWN, VK_ESCAPE}, -1},
      {{VK_F2}, -1},  // the same soft key again closes it
  };
  makeBar();
  for (const Case& c : cases) {
    commands.clear();
    key(VK_F2);
    HWND popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // While the menu is open it gets the keys, so the arrows below go to the popup and not to the
    // owner.
    EXPECT_EQ(plat::wm::keyTarget(), popup);
    for (UINT k : c.keys) key(k);
    // Whatever the keys were, the menu must be gone, or the next case's F2 would close it instead
    // of opening one.
    EXPECT_EQ(openPopup(), nullptr);
    if (c.chosen < 0) {
      EXPECT_TRUE(commands.empty());
    } else {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.chosen, 0));
      EXPECT_EQ(commands[0].lParam, 0);
    }
  }
}

TEST_F(MenuTest, PopupOpensAboveTheBarAtTheRightWithCheckMarkAndHighlight) {
  HWND bar = makeBar();
  key(VK_F2);
  HWND popup = openPopup();
  ASSERT_NE(popup, nullptr);
  RECT r{}, b{};
  GetWindowRect(popup, &r);
  GetWindowRect(bar, &b);
  EXPECT_EQ(r.right, 480);
  // The popup stands on the bar: its lower edge is the bar's upper edge, with no gap or overlap.
  EXPECT_EQ(r.bottom, b.top);

  const POINT first = shown(L"First"), second = shown(L"Second");
  ASSERT_GE(first.x, 0);
  ASSERT_GE(second.x, 0);
  EXPECT_LT(first.y, second.y);
  const auto& frame = plat::screen::lastFrame();
  for (const auto& run : frame.runs) {
    if (run.text == L"First") {
      // Just after opening, First has the highlight, so its background is anything but white.
      EXPECT_NE(run.bg, RGB(255, 255, 255));  // highlighted
    }
    if (run.text == L"Second") {
      EXPECT_EQ(run.bg, RGB(255, 255, 255));
    }
  }

  // The check mark: dark pixels left of "Second", none left of "Third".
  auto darkLeftOf = [&](const std::wstring& text) {
    const POINT at = shown(text);
    int dark = 0;
    // Scans 24 rows between the popup's left edge and the text, staying two pixels clear of both
    // so that neither the border nor the letters are counted.
    for (int y = at.y; y < at.y + 24; ++y)
      for (int x = r.left + 2; x < at.x - 2; ++x)
        if ((frame.pixel(x, y) & 0xFFFFFF) < 0x404040) ++dark;
    return dark;
  };
  // A threshold and not an exact count, so the mark may change its shape a little.
  EXPECT_GT(darkLeftOf(L"Second"), 10);
  EXPECT_EQ(darkLeftOf(L"Third"), 0);
}

TEST_F(MenuTest, TapOnItemChoosesItAndTapOutsideOnlyCloses) {
  makeBar();
  key(VK_F2);
  const POINT third = shown(L"Third");
  ASSERT_GE(third.x, 0);
  // Four pixels in from the text's corner, to land inside the item and not on its edge.
  tap(third.x + 4, third.y + 4);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kThird, 0));
  EXPECT_EQ(openPopup(), nullptr);

  commands.clear();
  key(VK_F2);
  ASSERT_NE(openPopup(), nullptr);
  // The same point chose the left command in an earlier test. With a menu open the tap is used up
  // by closing it.
  tap(100, 620);  // on the left soft key: closes the menu, presses nothing
  EXPECT_EQ(openPopup(), nullptr);
  EXPECT_TRUE(commands.empty());
}

TEST_F(MenuTest, DestroyingTheBarClosesItsMenu) {
  HWND bar = makeBar();
  HMENU popup = popupOf(bar);
  key(VK_F2);
  ASSERT_NE(openPopup(), nullptr);
  EXPECT_TRUE(DestroyWindow(bar));
  EXPECT_EQ(openPopup(), nullptr);
  MENUITEMINFOW mi{};
  mi.fMask = MIIM_STATE;
  // The popup menu belongs to the bar, so its handle dies with it and must not be used afterwards.
  EXPECT_FALSE(GetMenuItemInfoW(popup, kFirst, FALSE, &mi));
}

TEST_F(MenuTest, AcceleratorNeedsItsKeyAndItsCtrlState) {
  HACCEL table = LoadAcceleratorsW(&instance, MAKEINTRESOURCEW(3));
  ASSERT_NE(table, nullptr);
  // On this platform the key message carries the Ctrl state in bit 24 of lParam; the 1 in the low
  // bits is the repeat count.
  const LPARAM ctrl = LPARAM(1) << 24;
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    // The Ctrl state must match both ways: A needs it and Space must not have it. A key-up is
    // never translated, and Z stays out because its entry comes after the last one.
    int command;  // 0: not translated
  } cases[] = {
      {WM_KEYDOWN, 'A', ctrl | 1, 300},
      {WM_KEYDOWN, 'A', 1, 0},
      {WM_KEYUP, 'A', ctrl | 1, 0},
      {WM_KEYDOWN, VK_SPACE, 1, 301},
      {WM_KEYDOWN, VK_SPACE, ctrl | 1, 0},
      {WM_KEYDOWN, 'Z', 1, 0},
  };
  for (const Case& c : cases) {
    commands.clear();
    MSG msg{owner, c.message, c.key, c.lParam, 0, {0, 0}};
    // A translated message has already been sent to the owner as a command, so a caller must not
    // dispatch it as well.
    EXPECT_EQ(TranslateAcceleratorW(owner, table, &msg) != 0, c.command != 0) << c.key;
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u);
      // The 1 in the high word marks an accelerator; menu items and soft keys send 0 there.
      EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.command, 1));
    } else {
      EXPECT_TRUE(commands.empty());
    }
  }
  MSG msg{owner, WM_KEYDOWN, 'A', ctrl, 0, {0, 0}};
  // Without a table or without a window nothing is translated, and neither is an error.
  EXPECT_EQ(TranslateAcceleratorW(owner, nullptr, &msg), 0);
  EXPECT_EQ(TranslateAcceleratorW(nullptr, table, &msg), 0);
}

TEST_F(MenuTest, ControlPlusKeyFromInputGoesThroughTheTable) {
  HACCEL table = LoadAcceleratorsW(&instance, MAKEINTRESOURCEW(3));
  plat::InputEvent e;
  e.type = plat::InputEvent::Key;
  e.vk = 'A';
  e.ctrl = true;
  plat::testing::sendInput(e);
  MSG msg{};
  int translated = 0;
  // The loop a program would run: translate first, dispatch only what was not translated. It ends
  // when no message is left, and the bound of 100 guards against messages that keep coming.
  for (int i = 0; i < 100 && plat::loop::takeMessage(msg); ++i) {
    if (TranslateAcceleratorW(msg.hwnd, table, &msg)) {
      ++translated;
    } else {
      DispatchMessageW(&msg);
    }
  }
  // One key press may bring several messages, but only one of them may become the command.
  EXPECT_EQ(translated, 1);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(300, 1));
}

}  // namespace
