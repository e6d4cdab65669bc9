// The command dispatcher and the About box, in-process against the module's own menu and
// dialog.
#include "tests/support/app_fixture.h"

#include "app/main_window.h"

#include "platform/window/objects.h"
#include "res/resource_ids.h"

#include <string>

namespace {

// Sends command ids to the dispatcher, as a menu or an accelerator would, and checks its result
// and what it did to the program's globals. The result is 2 for an id it doesn't know, and 1 in
// the cases here that switch to another screen. SetUp first prepares the base fixture and then
// gives the instance its resources, the window and the menu, in that order, since the commands
// rely on them. Tests set appContext and drillProgress by hand to place the program in the middle
// of a drill or a load.
int closeCount = 0;
// The close is counted and swallowed, because DefWindowProcW would destroy the window that
// TearDown and the test still use.
LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++closeCount;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class CommandsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    closeCount = 0;
    // The resources must be in place before LoadMenuW, which looks the menu up through the
    // instance.
    instance.resources = kModuleResources;
    instance.resourceCount = kModuleResourceCount;
    appContext.hInstance = &instance;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = &instance;
    wc.lpszClassName = L"CommandsTestWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
    hwnd = CreateWindowExW(0, L"CommandsTestWindow", L"commands", WS_VISIBLE, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                           &instance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    mainWindow = hwnd;
    menu = LoadMenuW(&instance, MAKEINTRESOURCEW(IDM_MENU));
    ASSERT_NE(menu, nullptr);
    // The popup belongs to the menu it was taken from, so destroying the menu in TearDown frees
    // both.
    appContext.hMenuPopup = GetSubMenu(menu, 0);
    ASSERT_NE(appContext.hMenuPopup, nullptr);
  }
  void TearDown() override {
    // The test that starts a load leaves its timer running; it is stopped while its window is
    // still known.
    if (loadTimerId) KillTimer(hwnd, loadTimerId);
    if (menu) DestroyMenu(menu);
    AppFixture::TearDown();
  }

  int32_t command(WORD id) { return InputHandler.HandleCommand(hwnd, id, 0); }
  // The mask must ask for the state, or fState would not be filled in. The FALSE makes IDM_RANDOM
  // a command id rather than a position in the menu.
  bool randomChecked() {
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_ID;
    EXPECT_TRUE(GetMenuItemInfoW(appContext.hMenuPopup, IDM_RANDOM, FALSE, &item));
    return item.fState & MF_CHECKED;
  }

  HINSTANCE__ instance;
  HWND hwnd = nullptr;
  HMENU menu = nullptr;
};

TEST_F(CommandsTest, AboutFromMenuItemAndAcceleratorShowsTheBoxAndRedrawsNothing) {
  appContext.screen = SCREEN_QUESTION;
  for (WORD id : {WORD(IDM_ABOUT), WORD(IDM_ABOUT_KEY)}) {
    SCOPED_TRACE(id);
    // Boxes add up over the loop, so each id is measured against the count before it.
    const size_t before = boxes().size();
    EXPECT_EQ(command(id), 0);
    ASSERT_EQ(boxes().size(), before + 1);
    // A search from the back limited to position 0 is a test for a prefix: the caption, then the
    // bar that separates it from the text.
    EXPECT_EQ(boxes().back().rfind(L"バージョン情報|", 0), 0u) << boxes().back();
    EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
  }
}

TEST_F(CommandsTest, RandomChosenTwiceReturnsTheMarkAndTheOrderFollowsIt) {
  ASSERT_TRUE(randomChecked());  // as the menu resource has it
  // The order is set to agree with the mark at the start, so that each command has to flip both
  // together.
  drillProgress.randomOrder = 1;
  EXPECT_EQ(command(IDM_RANDOM), 0);
  EXPECT_FALSE(randomChecked());
  EXPECT_EQ(drillProgress.randomOrder, 0);
  EXPECT_EQ(command(IDM_RANDOM), 0);
  EXPECT_TRUE(randomChecked());
  EXPECT_EQ(drillProgress.randomOrder, 1);
}

TEST_F(CommandsTest, RandomWithoutPopupMenuLeavesTheOrder) {
  appContext.hMenuPopup = nullptr;
  // Both values are tried, as a command that always set the same order would pass with one of
  // them.
  for (int32_t order : {0, 1}) {
    drillProgress.randomOrder = order;
    EXPECT_EQ(command(IDM_RANDOM), 0);
    EXPECT_EQ(drillProgress.randomOrder, order);
  }
}

// Only the counters of the running drill go back to 0. The word index, the order, the chosen book
// and the list position hold values other than 0 beforehand, so that clearing one of them would
// show.
TEST_F(CommandsTest, RestartShowsTitleWithoutProgressAndKeepsSelectionAndOrder) {
  appContext.screen = SCREEN_QUESTION;
  appContext.cursor = 4;
  appContext.scrollMax = 2;
  drillProgress.total = 5;
  drillProgress.page = 2;
  drillProgress.misses = 1;
  drillProgress.wordIndex = 3;
  drillProgress.randomOrder = 1;
  drillProgress.bookSelected[1] = 1;
  EXPECT_EQ(command(IDM_RESTART), 1);
  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
  EXPECT_EQ(drillProgress.total, 0u);
  EXPECT_EQ(drillProgress.page, 0u);
  EXPECT_EQ(drillProgress.misses, 0u);
  EXPECT_EQ(drillProgress.wordIndex, 3u);
  EXPECT_EQ(drillProgress.randomOrder, 1);
  EXPECT_EQ(drillProgress.bookSelected[1], 1);
  EXPECT_EQ(appContext.cursor, 4);
  EXPECT_EQ(appContext.scrollMax, 2);
}

TEST_F(CommandsTest, BooksListsTheFolderAgainEachTime) {
  writeFile("a.txt", "a,b,c\n");
  appContext.screen = SCREEN_QUESTION;
  appContext.cursor = 3;
  EXPECT_EQ(command(IDM_BOOKS), 1);
  EXPECT_EQ(appContext.screen, SCREEN_BOOKS);
  // The cursor was at 3 on the question screen; a new listing starts at the top.
  EXPECT_EQ(appContext.cursor, 0);
  EXPECT_EQ(appContext.bookFound, 1);
  writeFile("b.txt", "d,e,f\n");
  EXPECT_EQ(command(IDM_BOOKS), 1);
  EXPECT_EQ(appContext.bookFound, 2);
}

TEST_F(CommandsTest, BooksDuringALoadShowsTheListWithoutListingAgain) {
  writeFile("a.txt", "a,b,c\n");
  EXPECT_EQ(command(IDM_BOOKS), 1);
  writeFile("b.txt", "d,e,f\n");
  // The load is only simulated by its flag and screen. The second book is already in the folder,
  // so a new listing would raise the count to 2.
  appContext.loading = 1;
  appContext.screen = SCREEN_LOADING;
  EXPECT_EQ(command(IDM_BOOKS), 1);
  EXPECT_EQ(appContext.screen, SCREEN_BOOKS);
  EXPECT_EQ(appContext.bookFound, 1);  // the table the load works on stays as it was
  EXPECT_EQ(appContext.bookNames[appContext.bnlen], L'\0');
}

// With an empty folder the listing reports its failure in one box, yet the command still goes on
// to the list screen and returns 1.
TEST_F(CommandsTest, BooksWithoutBooksStillShowsTheListAfterTheReport) {
  EXPECT_EQ(command(IDM_BOOKS), 1);
  EXPECT_EQ(appContext.screen, SCREEN_BOOKS);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find(L"fc=7\nec=6\npa=0"), std::wstring::npos);
}

TEST_F(CommandsTest, ExitSendsCloseToTheWindow) {
  EXPECT_EQ(command(IDM_EXIT), 0);
  // The close must have reached the window by the time the command returns, as the test itself
  // runs no message loop.
  EXPECT_EQ(closeCount, 1);
}

TEST_F(CommandsTest, EnterPassesTheEnterActionsResult) {
  // Not yet painted: the input gate refuses.
  appContext.screenPainted = 0;
  EXPECT_EQ(command(IDM_ENTER), 0);
  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
  // On the painted title the load starts.
  appContext.screenPainted = SCREEN_TITLE;
  EXPECT_EQ(command(IDM_ENTER), 1);
  EXPECT_EQ(appContext.screen, SCREEN_LOADING);
  // The timer shows that the load was really scheduled, not just its screen shown.
  EXPECT_NE(loadTimerId, 0u);
}

// The ids include the dialog button numbers, values in the range of the menu's own ids and the
// largest a WORD can hold. Screen, page, close count and boxes are checked after the loop, so a
// change by one of them is seen there.
TEST_F(CommandsTest, IdsThatAreNotOursChangeNothing) {
  appContext.screen = SCREEN_ANSWER;
  drillProgress.page = 1;
  for (int id : {0, 1, 2, 101, 102, 104, 106, 32771, 32773, 32780, 32782, 39999, 40001, 65535}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(command(WORD(id)), 2);
  }
  EXPECT_EQ(appContext.screen, SCREEN_ANSWER);
  EXPECT_EQ(drillProgress.page, 1u);
  EXPECT_EQ(closeCount, 0);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CommandsTest, AboutBoxEndsWithOkAndWithItsClose) {
  const auto* about =
      static_cast<LPCDLGTEMPLATEW>(LoadResource(&instance, FindResourceW(&instance,
                                                MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG)));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(DialogBoxIndirectParamW(&instance, about, hwnd, AboutDlgProc, 0), IDOK);

  // A real modal loop: the desktop window's close, pressed while the box is open, reaches the
  // dialog as WM_CLOSE. The wrapper only presses it once the box is up.
  plat::testing::setAutoAnswerBoxes(false);
  // A lambda can serve as a DLGPROC only if it captures nothing, which is why it reads the global
  // mainWindow and not the fixture's hwnd.
  DLGPROC pressCloseWhenOpen = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
      EXPECT_FALSE(IsWindowEnabled(mainWindow));  // the owner waits behind the box
      plat::InputEvent close;
      close.type = plat::InputEvent::Close;
      plat::testing::sendInput(close);
      return TRUE;
    }
    const BOOL handled = AboutDlgProc(dialog, message, wParam, lParam);
    // Posted, not sent: WM_USER then waits for the modal loop, by which time the owner is disabled
    // and the close has an open box to reach.
    if (message == WM_INITDIALOG) PostMessageW(dialog, WM_USER, 0, 0);
    return handled;
  };
  // AboutDlgProc ends the box with WM_CLOSE as its result, which tells a close from the IDOK of
  // the first call.
  EXPECT_EQ(DialogBoxIndirectParamW(&instance, about, hwnd, pressCloseWhenOpen, 0), WM_CLOSE);
  EXPECT_TRUE(IsWindowEnabled(hwnd));
}

// FALSE leaves a message to the default handling. Called directly on the test window, the
// procedure must not act on Cancel or on a raw Return key either.
TEST_F(CommandsTest, AboutDialogProcLeavesOtherMessagesAlone) {
  EXPECT_EQ(AboutDlgProc(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0), FALSE);
  EXPECT_EQ(AboutDlgProc(hwnd, WM_KEYDOWN, VK_RETURN, 0), FALSE);
  EXPECT_EQ(AboutDlgProc(hwnd, WM_PAINT, 0, 0), FALSE);
}

}  // namespace
