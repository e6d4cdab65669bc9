// Message boxes, dialogs from templates and the resource loaders they use. The modal loops run
// on the headless backend's virtual clock; a timer of the owner plays the user.
#include "platform/window/objects.h"
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/window/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Opens message boxes and dialogs in modal loops that block the test, so a timer of the owner
// window has to play the user. SetUp starts the timer, tickProc counts its ticks and calls onTick,
// and the script a test put there captures the screen or sends input at chosen ticks until the box
// returns. The globals ticks, onTick and dlog carry state between the callbacks and the test, so
// they are set anew before a box that depends on them. With automatic answers switched on no loop
// runs and the tick count stays 0. The resource tests open no box and read the table below through
// the instance.
const COLORREF kIconPalette[16] = {RGB(255, 0, 0), RGB(0, 0, 255)};
// One palette index for each pixel, two to a row, so the 1 at the end gives the bottom-right pixel
// the second colour.
const BYTE kIconPixels[4] = {0, 0, 0, 1};  // red, bottom-right blue
// With a mask of zeros the four pixels are drawn as they are, which the test of the scaled icon
// relies on.
const BYTE kIconMask[4] = {0, 0, 0, 0};
const ICON_IMAGE_RES kIconImages[] = {{2, 2, kIconPalette, kIconPixels, kIconMask}};
const ICON_RES kIcon = {1, kIconImages};
const WORD kMarker = 1;

// Entries are found by type and name together. The size of the string takes in its terminator,
// while LoadStringW is expected to count only the 5 characters.
const RESOURCE_ENTRY kResources[] = {
    {RT_STRING, MAKEINTRESOURCEW(1), L"Hello", sizeof(L"Hello")},
    {RT_GROUP_ICON, MAKEINTRESOURCEW(101), &kIcon, sizeof kIcon},
    {RT_CEUX, L"HI_RES_AWARE", &kMarker, sizeof kMarker},
};

// The owner's timer runs whatever the test wants at each tick.
int ticks = 0;
// The scripts capture locals of a test by reference, so none may stay here once its test has
// ended.
std::function<void(int)> onTick;
void CALLBACK tickProc(HWND, UINT, UINT_PTR, DWORD) {
  ++ticks;
  // The count goes up first, so a script sees 1 on its first tick, and ticks are counted even when
  // no script is set.
  if (onTick) onTick(ticks);
}

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    plat::settings().fixedFont = true;
    ticks = 0;
    onTick = nullptr;
    instance.resources = kResources;
    instance.resourceCount = sizeof kResources / sizeof kResources[0];
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = &instance;
    wc.lpszClassName = L"Owner";
    // A fatal failure in SetUp keeps gtest from running the test body, so no test opens a box
    // without its owner window.
    ASSERT_NE(RegisterClassW(&wc), 0);
    owner = CreateWindowExW(0, L"Owner", L"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, &instance, nullptr);
    ASSERT_NE(owner, nullptr);
    // A timer procedure is called when a message loop dispatches WM_TIMER. Ticks therefore advance
    // only while some loop runs, about one for each 10 ms of virtual time, and a count of 0 shows
    // that none did.
    ASSERT_NE(SetTimer(owner, 1, 10, tickProc), 0u);
    // The modal loops wait for input; the script lets the virtual clock run the timer.
    ASSERT_TRUE(plat::testing::setScript("wait\n"));
  }
  void TearDown() override {
    // The locals a script refers to are already gone here, so it is dropped before the reset can
    // do anything that might run a timer.
    onTick = nullptr;
    plat::testing::reset();
  }

  static void input(plat::InputEvent::Type type, UINT vk = 0, int x = 0, int y = 0) {
    plat::InputEvent e;
    e.type = type;
    e.vk = vk;
    e.x = x;
    e.y = y;
    plat::testing::sendInput(e);
  }
  // Marking the screen as changed forces a new frame even if nothing was drawn since the last one.
  // The runs are returned as a copy, so later frames don't disturb them.
  static std::vector<plat::TextRun> screenRuns() {
    plat::screen::markChanged();
    plat::screen::presentIfChanged();
    return plat::screen::lastFrame().runs;
  }
  // Matches the whole text of a run and returns the first hit. The pointer leads into the caller's
  // vector, so that vector must outlive it; on a temporary the result may only be compared with
  // null.
  static const plat::TextRun* find(const std::vector<plat::TextRun>& runs, const std::wstring& t) {
    for (const auto& r : runs)
      if (r.text == t) return &r;
    return nullptr;
  }
  // Gives the first window of the kind in z order that still exists, or null, by which the tests
  // tell that a box is gone.
  static HWND topOfKind(plat::WindowKind kind) {
    for (HWND w : plat::wm::zOrder())
      if (w->kind == kind && plat::wm::isWindow(w)) return w;
    return nullptr;
  }

  HINSTANCE__ instance;
  HWND owner = nullptr;
};

TEST_F(BoxTest, MessageBoxKeepsTimersRunningAndShowsItsLines) {
  std::vector<plat::TextRun> seen;
  bool ownerEnabled = true;
  // What can only be seen while the box is open is saved at tick 3; Return at tick 5 then lets
  // MessageBoxW come back, and the checks follow on the saved values.
  onTick = [&](int n) {
    if (n == 3) {
      seen = screenRuns();
      ownerEnabled = IsWindowEnabled(owner);
    }
    if (n == 5) input(plat::InputEvent::Key, VK_RETURN);
  };
  EXPECT_EQ(MessageBoxW(owner, L"line one\nline two", L"Caption", MB_OK), IDOK);
  // Tick 5 can only be reached if the box's own loop goes on dispatching the owner's timer.
  EXPECT_GE(ticks, 5);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(topOfKind(plat::WindowKind::MessageBox), nullptr);

  const plat::TextRun* caption = find(seen, L"Caption");
  const plat::TextRun* one = find(seen, L"line one");
  const plat::TextRun* two = find(seen, L"line two");
  ASSERT_TRUE(caption && one && two && find(seen, L"OK"));
  EXPECT_EQ(one->x, two->x);
  EXPECT_LT(caption->y, one->y);
  EXPECT_EQ(two->y - one->y, 24);
  // Centred on the screen.
  const int left = caption->x, right = 480 - left;
  EXPECT_NEAR(left, 480 - right, 2);
}

TEST_F(BoxTest, MessageBoxClosesOnOkTapEscapeAndCloseButNotOtherKeys) {
  enum Way { Tap, Escape, Close };
  for (Way way : {Tap, Escape, Close}) {
    // The counter is global and would go on from the previous box; starting at 0 makes ticks 2 and
    // 4 fall within this one.
    ticks = 0;
    bool openAfterLeft = false;
    onTick = [&](int n) {
      if (n == 2) input(plat::InputEvent::Key, VK_LEFT);
      if (n == 4) {
        // The left arrow went in two ticks earlier, so a box still found here has ignored it.
        openAfterLeft = topOfKind(plat::WindowKind::MessageBox) != nullptr;
        const auto runs = screenRuns();
        const plat::TextRun* ok = find(runs, L"OK");
        // The tap lands 2 pixels inside the top-left corner of the label, wherever the layout has
        // put the button.
        if (way == Tap && ok) input(plat::InputEvent::Tap, 0, ok->x + 2, ok->y + 2);
        if (way == Escape) input(plat::InputEvent::Key, VK_ESCAPE);
        if (way == Close) input(plat::InputEvent::Close);
      }
      if (n == 50) input(plat::InputEvent::Key, VK_RETURN);  // the way failed: end it anyway
    };
    EXPECT_EQ(MessageBoxW(owner, L"text", L"Caption", MB_OK), IDOK);
    EXPECT_TRUE(openAfterLeft) << way;
    // A way that works ends the box soon after tick 4. The Return at tick 50 keeps a failing way
    // from hanging the run, and this limit then reports it.
    EXPECT_LT(ticks, 10) << way;
  }
}

TEST_F(BoxTest, AutoAnsweredBoxIsRecordedWithoutAWindow) {
  plat::testing::setAutoAnswerBoxes(true);
  EXPECT_EQ(MessageBoxW(owner, L"text\nmore", L"エラー", MB_OK), IDOK);
  ASSERT_EQ(plat::testing::shownBoxes().size(), 1u);
  EXPECT_EQ(plat::testing::shownBoxes()[0].caption, L"エラー");
  EXPECT_EQ(plat::testing::shownBoxes()[0].text, L"text\nmore");
  // No tick came through, so the answer was given without entering a modal loop.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(topOfKind(plat::WindowKind::MessageBox), nullptr);
}

// --- dialogs ---------------------------------------------------------------------------------

const DLGITEM_RES kItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_ICON, 12, 12, 20, 20, 201, L"STATIC", MAKEINTRESOURCEW(101)},
    {WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 36, 88, 8, 202, L"STATIC", L"Version"},
};
// Only the extended style varies between tests. The 2 is the number of entries in kItems and must
// change with it; positions and sizes are in dialog units, not pixels.
DLGTEMPLATE_RES dialogTemplate(DWORD exStyle) {
  return DLGTEMPLATE_RES{DWORD(WS_POPUP | WS_CAPTION | DS_SETFONT), exStyle, 0, 0, 156, 129,
                         L"About", 9, L"Any", 2, kItems};
}

// What dialogProc saw, for the test to check afterwards. shellFlags goes the other way: the test
// sets it before the dialog opens.
struct DialogLog {
  std::vector<UINT> messages;
  LPARAM initParam = 0;
  DWORD shellFlags = 0;  // given to SHInitDialog at WM_INITDIALOG
  RECT rectAtInit{};
};
// Global because the dialog procedure has no other way to reach the test: its init parameter is
// itself under test.
DialogLog dlog;

// OK ends the dialog with 7 and a close with 16, so the result alone tells which way it ended.
// Only the three messages handled here are logged, which keeps the expected lists short.
BOOL CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      dlog.messages.push_back(message);
      dlog.initParam = lParam;
      if (dlog.shellFlags) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, dlog.shellFlags};
        SHInitDialog(&info);
      }
      // Read after SHInitDialog, so that the rectangle shows any resizing done by the shell.
      GetWindowRect(dialog, &dlog.rectAtInit);
      return TRUE;
    }
    case WM_COMMAND:
      dlog.messages.push_back(message);
      // Other commands are logged but leave the dialog open.
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 7);
      return TRUE;
    case WM_CLOSE:
      dlog.messages.push_back(message);
      EndDialog(dialog, 16);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(BoxTest, DialogEndsOnReturnTaskbarOkOrClose) {
  enum Way { Return, TaskbarOk, Close };
  struct Case {
    Way way;
    DWORD exStyle;
    DWORD shellFlags;
    INT_PTR result;
    std::vector<UINT> messages;
  } cases[] = {
      {Return, 0, 0, 7, {WM_INITDIALOG, WM_COMMAND}},
      {TaskbarOk, DWORD(WS_EX_CAPTIONOKBTN), 0, 7, {WM_INITDIALOG, WM_COMMAND}},
      {TaskbarOk, 0, SHIDIF_DONEBUTTON, 7, {WM_INITDIALOG, WM_COMMAND}},
      {Close, 0, 0, 16, {WM_INITDIALOG, WM_CLOSE}},
  };
  for (const Case& c : cases) {
    // A fresh log for each case, since the messages would otherwise pile up; the flags are set
    // after it because the assignment clears them.
    dlog = DialogLog{};
    dlog.shellFlags = c.shellFlags;
    ticks = 0;
    bool okShown = false;
    onTick = [&](int n) {
      // This close would end a stuck Return or OK case with 16 instead of 7, so the result check
      // fails rather than the test hanging.
      if (n == 50) input(plat::InputEvent::Close);  // the way failed: end it anyway
      if (n != 2) return;
      okShown = find(screenRuns(), L"ok") != nullptr;
      if (c.way == Return) input(plat::InputEvent::Key, VK_RETURN);
      // The spot lies near the right end of the 480 pixel wide screen, and 26 is half of the 52
      // pixels above a full-screen dialog.
      if (c.way == TaskbarOk) input(plat::InputEvent::Tap, 0, 440, 26);
      if (c.way == Close) input(plat::InputEvent::Close);
    };
    const DLGTEMPLATE_RES t = dialogTemplate(c.exStyle);
    EXPECT_EQ(DialogBoxIndirectParamW(&instance, &t, owner, dialogProc, 1234), c.result);
    EXPECT_EQ(dlog.messages, c.messages);
    EXPECT_EQ(dlog.initParam, 1234);
    // The button is expected just in the two cases that ask for it, one by the extended style and
    // one by the shell flag.
    EXPECT_EQ(okShown, c.way == TaskbarOk);
    EXPECT_EQ(topOfKind(plat::WindowKind::Dialog), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(BoxTest, DialogControlsArePlacedInDialogUnitsWithTheIconScaled) {
  HDC dc = GetDC(nullptr);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  ReleaseDC(nullptr, dc);
  // A horizontal dialog unit is a quarter of the average character width and a vertical one an
  // eighth of the character height. With a font of 8 by 16, the text at (12, 36) would sit 24
  // pixels across and 72 down.
  const int bx = tm.tmAveCharWidth, by = tm.tmHeight;

  std::vector<plat::TextRun> runs;
  plat::Surface frame;
  onTick = [&](int n) {
    if (n == 50) input(plat::InputEvent::Close);
    if (n != 2) return;
    runs = screenRuns();
    // The frame is copied before Return is sent, as the dialog is gone by the time the pixels are
    // checked.
    frame = plat::screen::lastFrame();
    input(plat::InputEvent::Key, VK_RETURN);
  };
  dlog = DialogLog{};
  const DLGTEMPLATE_RES t = dialogTemplate(DWORD(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(DialogBoxIndirectParamW(&instance, &t, owner, dialogProc, 0), 7);

  // The caption is the taskbar's title; the text at (12, 36) dialog units below the taskbar.
  const plat::TextRun* title = find(runs, L"About");
  ASSERT_NE(title, nullptr);
  EXPECT_LT(title->y, plat::kTaskbarHeight);
  const plat::TextRun* text = find(runs, L"Version");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->x, 12 * bx / 4);
  EXPECT_EQ(text->y, plat::kTaskbarHeight + 36 * by / 8);

  // The 2x2 icon fills its 20x20-unit control: red, blue in the bottom-right quarter.
  const int left = 12 * bx / 4, top = plat::kTaskbarHeight + 12 * by / 8;
  const int w = 20 * bx / 4, h = 20 * by / 8;
  ASSERT_GT(frame.width, left + w);
  // The samples lie a little inside the corners. Red at the top right and blue at the bottom right
  // show that the image was stretched over the whole control, and white just beyond it that it
  // went no further.
  EXPECT_EQ(frame.pixel(left + 1, top + 1), 0xFF0000u);
  EXPECT_EQ(frame.pixel(left + w - 2, top + 1), 0xFF0000u);
  EXPECT_EQ(frame.pixel(left + w - 2, top + h - 2), 0x0000FFu);
  EXPECT_EQ(frame.pixel(left + w + 1, top + 1), 0xFFFFFFu);
}

TEST_F(BoxTest, ShellSizesTheDialogToTheFullScreen) {
  // The first case leaves 52 pixels free at the top and at the bottom, a height of 536; the flags
  // of the second give the bottom strip to the dialog as well, a height of 588.
  struct Case {
    DWORD flags;
    RECT rect;
  } cases[] = {
      {SHIDIF_SIZEDLGFULLSCREEN, {0, 52, 480, 640 - 52}},
      {SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU,
       {0, 52, 480, 640}},
  };
  // The automatic answer still delivers WM_INITDIALOG, where the rectangle is recorded, and then
  // presses OK, so these cases need no script.
  plat::testing::setAutoAnswerBoxes(true);
  for (const Case& c : cases) {
    dlog = DialogLog{};
    dlog.shellFlags = c.flags;
    const DLGTEMPLATE_RES t = dialogTemplate(0);
    EXPECT_EQ(DialogBoxIndirectParamW(&instance, &t, owner, dialogProc, 0), 7);
    EXPECT_EQ(dlog.rectAtInit.left, c.rect.left);
    EXPECT_EQ(dlog.rectAtInit.top, c.rect.top);
    EXPECT_EQ(dlog.rectAtInit.right, c.rect.right);
    EXPECT_EQ(dlog.rectAtInit.bottom, c.rect.bottom);
  }
}

TEST_F(BoxTest, AutoAnsweredDialogGetsInitThenOk) {
  plat::testing::setAutoAnswerBoxes(true);
  dlog = DialogLog{};
  const DLGTEMPLATE_RES t = dialogTemplate(0);
  EXPECT_EQ(DialogBoxIndirectParamW(&instance, &t, owner, dialogProc, 99), 7);
  EXPECT_EQ(dlog.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND}));
  EXPECT_EQ(dlog.initParam, 99);
  ASSERT_EQ(plat::testing::shownBoxes().size(), 1u);
  EXPECT_EQ(plat::testing::shownBoxes()[0].caption, L"About");
  EXPECT_EQ(ticks, 0);
  // Without a template there is no dialog to end, and -1 can't be confused with the 7 or 16 of
  // dialogProc.
  EXPECT_EQ(DialogBoxIndirectParamW(&instance, nullptr, owner, dialogProc, 0), -1);
}

// --- resources -------------------------------------------------------------------------------

TEST_F(BoxTest, ResourcesAreFoundByTypeAndName) {
  HRSRC byId = FindResourceW(&instance, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(LoadResource(&instance, byId), &kIcon);
  EXPECT_EQ(SizeofResource(&instance, byId), DWORD(sizeof kIcon));
  // A name of # and decimal digits stands for the integer id, so both forms must lead to the same
  // entry.
  EXPECT_EQ(FindResourceW(&instance, L"#101", RT_GROUP_ICON), byId);
  EXPECT_EQ(FindResourceW(&instance, MAKEINTRESOURCEW(101), RT_STRING), nullptr);

  // Type and name are both given in lower case here, so the match must ignore case; the lookup of
  // HI_RES below shows that a mere beginning of a name is not enough.
  HRSRC marker = FindResourceW(&instance, L"hi_res_aware", L"ceux");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(*static_cast<const WORD*>(LoadResource(&instance, marker)), 1);
  EXPECT_EQ(FindResourceW(&instance, L"HI_RES", RT_CEUX), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, L"HI_RES_AWARE", RT_CEUX), nullptr);

  EXPECT_NE(LoadIconW(&instance, MAKEINTRESOURCEW(101)), nullptr);
  // Loading the same icon twice yields one handle, not a second icon.
  EXPECT_EQ(LoadIconW(&instance, MAKEINTRESOURCEW(101)), LoadIconW(&instance, MAKEINTRESOURCEW(101)));
  EXPECT_EQ(LoadIconW(&instance, MAKEINTRESOURCEW(102)), nullptr);
}

TEST_F(BoxTest, LoadStringCopiesAtMostCapacityLessOne) {
  struct Case {
    UINT id;
    int capacity;
    int count;
    std::wstring text;
  } cases[] = {
      {1, 100, 5, L"Hello"}, {1, 6, 5, L"Hello"}, {1, 5, 4, L"Hell"},
      {1, 1, 0, L""},        {2, 100, 0, L""},
  };
  // Capacity counts the terminator: 6 holds Hello whole, 5 cuts it to Hell, and 1 has room for the
  // terminator alone. An unknown id gives 0 and an empty string.
  for (const Case& c : cases) {
    // One element more than the largest capacity, so that the marker after the end can be checked
    // even for 100.
    WCHAR buffer[101];
    wmemset(buffer, L'x', 101);
    EXPECT_EQ(LoadStringW(&instance, c.id, buffer, c.capacity), c.count) << c.capacity;
    EXPECT_EQ(std::wstring(buffer), c.text);
    EXPECT_EQ(buffer[c.capacity], L'x');  // nothing written past the capacity
  }
  EXPECT_EQ(LoadStringW(&instance, 1, nullptr, 10), 0);
}

}  // namespace
