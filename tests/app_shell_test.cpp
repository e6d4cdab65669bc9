// The application shell: start-up, the main window's life, the teardown, and the whole program
// headless (title, menu, About box, exit, fatal box, second instance).
#include "tests/support/app_fixture.h"
#include "tests/support/app_state.h"
#include "tests/support/program_fixture.h"

#include "app/init_context.h"
#include "app/main_window.h"
#include "platform/host/faults.h"
#include "platform/window/objects.h"
#include "platform/host/settings.h"
#include "platform/window/window_manager.h"
#include "res/resource_ids.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using plat::faults::Call;

namespace {

// Joined as the fixture's boxes() records a box: caption, a bar, then the text. It ends in a
// newline so that a test can append the three code lines, as in "fc=1\nec=0\npa=0".
const std::wstring kMemoryMessage =
    L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります\n";

// The progress file for bcount 9: slot count, nine flags, total, page, wordIndex, misses,
// randomOrder; int32 little-endian each.
std::string ProgressFile(int32_t randomOrder, int32_t firstFlag = 1) {
  // The result is 15 fields of 4 bytes, 60 bytes in all, which is the size the save tests expect
  // for nine slots.
  std::string out;
  auto put = [&](int32_t v) {
    // The shift binds tighter than the mask, so each pass takes one byte, lowest first: put(9)
    // appends 09 00 00 00. The cast to unsigned keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) out += char(uint32_t(v) >> (8 * i) & 0xff);
  };
  put(9);
  for (int i = 0; i < 9; ++i) put(i == 0 ? firstFlag : 0);
  for (int32_t v : {0, 0, 0, 0, randomOrder}) put(v);
  return out;
}

// The index counts fields, not bytes: 0 is the slot count, 1 to 9 the flags, 10 total, 11 page, 12
// wordIndex, 13 misses, 14 randomOrder. Field 13 is therefore read from bytes 52 to 55. There is
// no bounds check, so callers assert the size of the string first.
int32_t ProgressField(const std::string& sav, int index) {
  uint32_t v = 0;
  // Going through uint8_t stops a byte of 0x80 or more from being sign-extended and setting the
  // bits of the higher bytes.
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(sav[size_t(4 * index + i)])) << (8 * i);
  return int32_t(v);
}

// Starts the real main window in-process; the shell allocates its own tables, so the fixture's
// are released first, and whatever the shell left is released at the end.
class ShellTest : public AppFixture {
 protected:
  // The order matters: the fixture's tables must be released while the globals still point at
  // them, and only then are the globals reset. The limits file sets bcount to 9 so that it agrees
  // with the nine flags ProgressFile writes.
  void SetUp() override {
    AppFixture::SetUp();
    releaseTables();
    ResetAppGlobals();
    instance.resources = kModuleResources;
    instance.resourceCount = kModuleResourceCount;
    writeFile("tavelko.ini", "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");
  }
  void TearDown() override {
    // Sending WM_DESTROY runs the window procedure's own teardown while the fixture is still up. A
    // test that never got a window, or whose window is already gone, skips it.
    if (mainWindow && IsWindow(mainWindow)) SendMessageW(mainWindow, WM_DESTROY, 0, 0);
    AppFixture::TearDown();  // also the canvas, which outlives the window
  }

  // TRUE does not mean a healthy start: after a fatal box it is still TRUE, and the tests look at
  // boxes() and the quit message instead. A second instance gives FALSE.
  BOOL start() { return InitInstance(&instance, SW_SHOW); }

  bool randomChecked() {
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_ID;
    // The item is looked up by command id, not by position. Should the query fail, the zeroed
    // structure makes the answer "not checked" besides failing the test.
    EXPECT_TRUE(GetMenuItemInfoW(appContext.hMenuPopup, IDM_RANDOM, FALSE, &item));
    return item.fState & MF_CHECKED;
  }

  // Everything the teardown releases is gone.
  void expectTornDown() {
    // These checks rely on the teardown setting each pointer to null after releasing it, which is
    // also what lets it run a second time without harm.
    EXPECT_EQ(appContext.bookNames, nullptr);
    EXPECT_EQ(appContext.lineOffsets, nullptr);
    EXPECT_EQ(appContext.wordData, nullptr);
    EXPECT_EQ(bookFileSizes, nullptr);
    EXPECT_EQ(drillProgress.bookSelected, nullptr);
    EXPECT_EQ(loadJob, nullptr);
    EXPECT_EQ(appContext.hwndMenuBar, nullptr);
    // The canvas object may remain after the teardown with only its memDC gone, and a start that
    // failed early may not have created one at all.
    if (canvas) {
      EXPECT_EQ(canvas->memDC, nullptr);
    }
  }

  // A member rather than a local of start(), so that the pointer given to InitInstance stays valid
  // for the whole test.
  HINSTANCE__ instance;
};

TEST_F(ShellTest, FirstStartShowsTheTitleInAWindowAboveTheMenuBar) {
  // Without the limits file the start has to write one with its defaults, which are the same
  // values SetUp uses; the text is compared further down.
  fs::remove(path("tavelko.ini"));
  ASSERT_TRUE(start());
  ASSERT_NE(mainWindow, nullptr);
  ASSERT_NE(appContext.hwndMenuBar, nullptr);
  ASSERT_NE(appContext.hMenuPopup, nullptr);
  RECT window, menuBar;
  GetWindowRect(mainWindow, &window);
  GetWindowRect(appContext.hwndMenuBar, &menuBar);
  // The two windows meet exactly: the main window ends on the row where the menu bar begins, so
  // neither covers the other.
  EXPECT_EQ(window.bottom, menuBar.top);
  EXPECT_EQ(window.bottom, plat::settings().screenHeight - plat::kMenuBarHeight);

  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
  EXPECT_EQ(appContext.progress, &drillProgress);
  ASSERT_NE(canvas, nullptr);
  EXPECT_NE(canvas->memDC, nullptr);
  EXPECT_EQ(canvas->capacity, 10240u);
  EXPECT_NE(appContext.lineOffsets, nullptr);
  EXPECT_NE(appContext.bookNames, nullptr);
  EXPECT_NE(bookFileSizes, nullptr);
  EXPECT_NE(drillProgress.bookSelected, nullptr);
  EXPECT_EQ(appContext.bookFound, 0);  // no progress file: nothing listed
  EXPECT_FALSE(randomChecked());       // the resource's mark follows the stored order
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(readFile("tavelko.ini"),
            "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");

  // Start-up only requests the title. The paint happens when the queued messages are dispatched,
  // and screenPainted is checked after that.
  plat::testing::runUntilIdle();
  EXPECT_EQ(appContext.screenPainted, SCREEN_TITLE);
}

class ShellOrderTest : public ShellTest, public ::testing::WithParamInterface<int32_t> {};

// Both files are needed: the progress file makes the start list the books, and words.txt gives it
// one to find. A stored order of 0 must leave the menu item unmarked, and 1 must mark it.
TEST_P(ShellOrderTest, StartWithProgressFileListsBooksAndSetsTheMarkFromTheOrder) {
  writeFile("words.txt", "a,b,c\n");
  writeFile("tavelko.sav", ProgressFile(GetParam()));
  ASSERT_TRUE(start());
  EXPECT_EQ(appContext.bookFound, 1);
  EXPECT_EQ(drillProgress.randomOrder, GetParam());
  EXPECT_EQ(randomChecked(), GetParam() != 0);
  EXPECT_EQ(drillProgress.bookSelected[0], 1);
  EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(StoredOrder, ShellOrderTest, ::testing::Values(0, 1));

TEST_F(ShellTest, SecondInstanceRaisesTheFirstAndTouchesNoFile) {
  ASSERT_TRUE(start());
  HWND first = mainWindow;
  // With the limits file gone, a second start that got as far as reading its settings would create
  // it again and be noticed.
  fs::remove(path("tavelko.ini"));
  // Clears the calls counted during the first start, so the zeros below speak of the second start
  // alone.
  plat::faults::reset();
  EXPECT_FALSE(start());
  EXPECT_EQ(mainWindow, first);
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_EQ(plat::faults::count(Call::CreateFileW), 0u);
  EXPECT_EQ(plat::faults::count(Call::GetModuleFileNameW), 0u);
  EXPECT_EQ(plat::faults::count(Call::LocalAlloc), 0u);
  EXPECT_FALSE(exists("tavelko.ini"));
}

TEST_F(ShellTest, WithoutMenuBarTheWindowKeepsItsSizeAndNothingIsReported) {
  // Fails the first SHCreateMenuBar call. With no bar to make room for, the window reaches from
  // under the taskbar to the bottom of the screen.
  plat::faults::arm(Call::SHCreateMenuBar, 1);
  ASSERT_TRUE(start());
  EXPECT_EQ(appContext.hwndMenuBar, nullptr);
  EXPECT_EQ(appContext.hMenuPopup, nullptr);
  RECT window;
  GetWindowRect(mainWindow, &window);
  EXPECT_EQ(window.top, plat::kTaskbarHeight);
  EXPECT_EQ(window.bottom, plat::settings().screenHeight);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
}

TEST_F(ShellTest, WithoutThePopupHandleTheWindowIsStillFitted) {
  plat::faults::arm(Call::MenuBarButtonQuery, 1);
  writeFile("words.txt", "a,b,c\n");
  // The stored order is 1, so the start has a mark to set but no popup menu to set it on; that
  // must pass without a box.
  writeFile("tavelko.sav", ProgressFile(1));
  ASSERT_TRUE(start());
  EXPECT_NE(appContext.hwndMenuBar, nullptr);
  EXPECT_EQ(appContext.hMenuPopup, nullptr);
  RECT window;
  GetWindowRect(mainWindow, &window);
  EXPECT_EQ(window.bottom, plat::settings().screenHeight - plat::kMenuBarHeight);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ShellTest, ProgramFolderAtTheRootGivesAnEmptyDirectory) {
  // Only the paths are looked at: the limits file is not found there, and creating it fails.
  plat::settings().programFolder = "/";
  plat::faults::reset();
  // The first open looks for the limits file and the second would create it. Failing the second
  // keeps the test from leaving a file in the root, even when the account may write there.
  plat::faults::arm(Call::CreateFileW, 2);
  // Taken before InitContext, so that a file which was already there is not mistaken for one the
  // test created.
  const bool rootHasLimits = fs::exists("/tavelko.ini");
  InitContext();
  EXPECT_STREQ(appContext.exeDir, L"");
  EXPECT_STREQ(appContext.pathBuf, L"\\tavelko.ini");
  if (!rootHasLimits) {
    EXPECT_FALSE(fs::exists("/tavelko.ini"));
  }
  EXPECT_TRUE(boxes().empty());
  // InitContext was called directly and there is no main window, so TearDown sends no WM_DESTROY;
  // the context has to be released here.
  FreeContext(nullptr);
}

TEST_F(ShellTest, ModulePathFailureShowsItsBoxAndClosesBeforeAnyTable) {
  plat::faults::reset();
  plat::faults::arm(Call::GetModuleFileNameW, 1);
  // The window itself is created, so the start succeeds; the failure shows in the box and in the
  // quit message that ends the loop.
  ASSERT_TRUE(start());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0],
            L"エラー|ファイルパスが長すぎます。\nexeファイルをルートに近い位置に移動すれば解決"
            L"するかも知れません\nfc=5\nec=4\npa=0");
  // The path is needed before the limits can be read, and the limits before the tables, so a
  // failure here must come ahead of any allocation.
  EXPECT_EQ(plat::faults::count(Call::LocalAlloc), 0u);
  expectTornDown();
  EXPECT_FALSE(plat::testing::runUntilIdle());  // the quit message
}

// The n-th allocation of the start fails: each ends in the memory box with its codes, after
// which nothing uses what the teardown released and nothing is saved.
struct AllocationCase {
  // Counted from 1, in the order the start allocates.
  unsigned n;
  // The tail of the expected box, appended to kMemoryMessage. Cases 5 and 6 share the same codes,
  // so the box alone does not tell the canvas from its line table.
  const wchar_t* codes;
};

class ShellAllocationTest : public ShellTest,
                            public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(ShellAllocationTest, EndsInItsBoxWithNothingUsedAfterTheTeardown) {
  writeFile("words.txt", "a,b,c\n");
  writeFile("tavelko.sav", ProgressFile(1));
  const std::string savBefore = readFile("tavelko.sav");
  // Armed after the files are written and just before the start, so that n counts the start's own
  // allocations.
  plat::faults::arm(Call::LocalAlloc, GetParam().n);
  ASSERT_TRUE(start());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], kMemoryMessage + GetParam().codes);
  EXPECT_EQ(errorShown, 1);
  expectTornDown();

  // Whatever is still dispatched finds the teardown done: paints, keys, commands, a close.
  SendMessageW(mainWindow, WM_KEYDOWN, VK_RETURN, 0);
  // Opening the book list would normally work on the name and size tables, which are null by now.
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDM_BOOKS, 0), 0);
  SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  InvalidateRect(mainWindow, nullptr, FALSE);
  // False means that the quit message was reached, so the invalidated window did not keep the loop
  // going.
  EXPECT_FALSE(plat::testing::runUntilIdle());
  EXPECT_EQ(boxes().size(), 1u);
  // The progress in memory is incomplete after a failed start; saving it on close would overwrite
  // the user's good file.
  EXPECT_EQ(readFile("tavelko.sav"), savBefore);
}

// With a limits file and a progress file, the start allocates: the limits text, lineOffsets,
// bookNames, bookFileSizes, the canvas, its line table, bookSelected.
INSTANTIATE_TEST_SUITE_P(EachAllocation, ShellAllocationTest,
                         ::testing::Values(AllocationCase{1, L"fc=b\nec=0\npa=0"},
                                           AllocationCase{2, L"fc=5\nec=0\npa=0"},
                                           AllocationCase{3, L"fc=5\nec=0\npa=3"},
                                           AllocationCase{4, L"fc=5\nec=0\npa=4"},
                                           AllocationCase{5, L"fc=5\nec=0\npa=5"},
                                           AllocationCase{6, L"fc=5\nec=0\npa=5"},
                                           AllocationCase{7, L"fc=6\nec=0\npa=0"}));

TEST_F(ShellTest, CloseSavesClearsAFinishedDrillAndTearsDownOnce) {
  ASSERT_TRUE(start());
  plat::testing::runUntilIdle();
  // Puts the program into the state after the last word, 3 of 3 with one miss, without playing a
  // drill. Closing from this screen must write the counters as zero, so the next start does not
  // resume a finished drill.
  appContext.screen = SCREEN_FINISHED;
  drillProgress.total = 3;
  drillProgress.page = 3;
  drillProgress.misses = 1;
  drillProgress.bookSelected[0] = 1;
  SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  expectTornDown();
  EXPECT_FALSE(plat::testing::runUntilIdle());

  const std::string sav = readFile("tavelko.sav");
  // One count, nine flags and five drill fields make 15 values of 4 bytes. ProgressField depends
  // on this size, hence the assert.
  ASSERT_EQ(sav.size(), 60u);
  EXPECT_EQ(ProgressField(sav, 1), 1);   // the selection stays
  EXPECT_EQ(ProgressField(sav, 10), 0);  // total
  EXPECT_EQ(ProgressField(sav, 11), 0);  // page
  EXPECT_EQ(ProgressField(sav, 13), 0);  // misses

  // A second destroy (a second fatal box) finds nothing left to release.
  SendMessageW(mainWindow, WM_DESTROY, 0, 0);
  expectTornDown();
}

// The teardown's mark goes with the reset of the globals: a later run in the same process (the
// next test) saves on its close again.
TEST_F(ShellTest, ResetAfterATeardownLetsTheNextRunSaveOnClose) {
  ASSERT_TRUE(start());
  SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  expectTornDown();

  // Calls the base versions directly, standing in for the end of one test and the beginning of the
  // next. ShellTest::SetUp is bypassed, so the fixture's own tables remain for the save to use;
  // the regular TearDown later balances this extra SetUp.
  AppFixture::TearDown();
  AppFixture::SetUp();
  // The first close saved a file, so it must be gone for the last check to prove anything.
  ASSERT_FALSE(exists("tavelko.sav"));
  // No window exists in this second run; the procedure is called directly with a null handle,
  // because only the save is of interest.
  MainWndProc(nullptr, WM_CLOSE, 0, 0);
  EXPECT_TRUE(exists("tavelko.sav"));
}

TEST_F(ShellTest, FailedSaveOnCloseTearsDownThroughItsReportOnly) {
  ASSERT_TRUE(start());
  // The start opens files too. The reset makes the armed number count from the close.
  plat::faults::reset();
  // The progress file's open comes after the staged copies of the two side files.
  plat::faults::arm(Call::CreateFileW, 3);
  SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  ASSERT_EQ(boxes().size(), 1u);
  // Only the codes are searched for; the wording in front of them is not what this test is about.
  EXPECT_NE(boxes()[0].find(L"fc=c\nec=7\npa=0"), std::wstring::npos);
  expectTornDown();
  EXPECT_FALSE(exists("tavelko.sav"));
}

TEST_F(ShellTest, CloseDuringALoadStopsItAndAQueuedTickDoesNothing) {
  std::string book;
  // 400 lines are enough to keep the load unfinished after the 30 ms of clock time given below; a
  // short book could be done by then.
  for (int i = 0; i < 400; ++i) book += "question" + std::to_string(i) + ",answer,note\n";
  writeFile("words.txt", book);
  writeFile("tavelko.sav", ProgressFile(0));
  ASSERT_TRUE(start());
  plat::testing::runUntilIdle();
  ASSERT_EQ(drillProgress.bookSelected[0], 1);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDM_ENTER, 0), 0);
  ASSERT_EQ(appContext.screen, SCREEN_LOADING);
  ASSERT_NE(loadTimerId, 0u);
  plat::testing::advanceClock(30);  // a few ticks: the book is open, its lines half indexed
  ASSERT_NE(loadJob, nullptr);

  SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  expectTornDown();
  EXPECT_EQ(loadAborted, 1);
  // Called directly because closing stops the timer. With loadJob already null, the tick has to
  // return without touching it.
  LoadTick(mainWindow, WM_TIMER, kLoadTimerId, 0);  // a tick that was already queued
  EXPECT_FALSE(plat::testing::advanceClock(100));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ShellTest, RedrawComposesAndInvalidatesUntilAFatalReport) {
  ASSERT_TRUE(start());
  plat::testing::runUntilIdle();
  // The window must start out with nothing to repaint, or the check after RedrawScreen could pass
  // because of an older invalidation.
  ASSERT_EQ(plat::wm::firstInvalid(), nullptr);

  appContext.screen = SCREEN_BOOKS;
  RedrawScreen(mainWindow);
  EXPECT_EQ(appContext.screenRequested, SCREEN_BOOKS);
  EXPECT_EQ(plat::wm::firstInvalid(), mainWindow);
  plat::testing::runUntilIdle();
  EXPECT_EQ(appContext.screenPainted, SCREEN_BOOKS);

  // Simulates a fatal report without showing a box. RedrawScreen must then return before
  // composing, which is why screenRequested still holds the book list and not the title.
  errorShown = 1;
  appContext.screen = SCREEN_TITLE;
  RedrawScreen(mainWindow);
  EXPECT_EQ(appContext.screenRequested, SCREEN_BOOKS);
  EXPECT_EQ(plat::wm::firstInvalid(), nullptr);
  // Put back before TearDown sends its WM_DESTROY, since the flag is a global.
  errorShown = 0;
}

TEST_F(ShellTest, RedrawWhoseCompositionFailsInvalidatesNothing) {
  ASSERT_TRUE(start());
  plat::testing::runUntilIdle();
  ASSERT_EQ(plat::wm::firstInvalid(), nullptr);
  plat::faults::reset();
  // Armed only once the start and first paint are over, so the first allocation counted belongs to
  // the redraw that IDM_RESTART causes.
  plat::faults::arm(Call::LocalAlloc, 1);  // the title's layout line buffer
  EXPECT_EQ(SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDM_RESTART, 0), 0), 0);
  EXPECT_EQ(appContext.screenRequested, SCREEN_TITLE);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], kMemoryMessage + L"fc=1\nec=0\npa=0");
  // The failed redraw ends in the teardown, so a paint requested now would have no memDC to draw
  // from.
  EXPECT_EQ(plat::wm::firstInvalid(), nullptr);
  expectTornDown();
}

TEST_F(ShellTest, KeysThatAreNotTakenAndKeyReleasesChangeNothing) {
  ASSERT_TRUE(start());
  plat::testing::runUntilIdle();
  EXPECT_EQ(SendMessageW(mainWindow, WM_KEYDOWN, 'Z', 0), 0);
  EXPECT_EQ(SendMessageW(mainWindow, WM_KEYUP, VK_RETURN, 0), 0);
  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
  EXPECT_EQ(plat::wm::firstInvalid(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The whole program, headless.

using ProgramTest = ProgramFixture;

// Menu items from the top: やりなおし, 単語ファイル, ランダム, バージョン情報, (separator), 終了.
const char* kMenuAbout = "F2\nDOWN\nDOWN\nDOWN\nRETURN\n";
// F2 opens the menu on its first item, so three DOWNs reach the fourth, the About box. The
// separator is skipped, and a fourth DOWN lands on the exit item.
const char* kMenuExit = "F2\nDOWN\nDOWN\nDOWN\nDOWN\nRETURN\n";

TEST_F(ProgramTest, StartsOnTheTitleAndExitsFromTheMenuSaving) {
  // The shot is taken before the menu opens, so the picture shows the plain title.
  ProgramRun r = run(std::string("wait\nshot ") + folder + "/title.png\n" + kMenuExit);
  ASSERT_FALSE(r.frames.empty());
  const ShownFrame* title = r.lastWith("単語暗記帳");
  ASSERT_NE(title, nullptr) << r.last().joined();
  EXPECT_TRUE(title->has("Tavelko"));
  EXPECT_TRUE(title->has("ENTER"));
  EXPECT_TRUE(title->has("MENU"));
  EXPECT_TRUE(fs::exists(folder + "/title.png"));
  EXPECT_EQ(read("tavelko.sav").size(), 60u);
}

TEST_F(ProgramTest, AboutBoxOpensFromTheKeyAndTheMenuAndClosesBackToTheTitle) {
  for (const std::string& open : {std::string("CTRL+A\n"), std::string(kMenuAbout)}) {
    SCOPED_TRACE(open);
    ProgramRun shown = run("wait\n" + open + "wait\nshot " + folder + "/about.png\n");
    EXPECT_TRUE(shown.last().has("Tavelko Version 1.0.1")) << shown.last().joined();
    EXPECT_TRUE(shown.last().has("バージョン情報"));
    // A separate run, because the first one ends with the box still open and its last frame is
    // what gets checked.
    ProgramRun closed = run("wait\n" + open + "wait\nclose\nwait\n");
    EXPECT_FALSE(closed.last().has("Tavelko Version 1.0.1")) << closed.last().joined();
    EXPECT_TRUE(closed.last().has("単語暗記帳"));
  }
}

TEST_F(ProgramTest, WithoutMenuBarTheAcceleratorsStillWork) {
  const std::vector<std::string> noMenuBar = {"--fail", "SHCreateMenuBar:1"};
  ProgramRun about = run("wait\nCTRL+A\nwait\n", noMenuBar);
  EXPECT_TRUE(about.last().has("Tavelko Version 1.0.1")) << about.last().joined();
  // No book is selected, so the message saying so proves that the key reached its command even
  // without a menu bar.
  ProgramRun enter = run("wait\nCTRL+Q\nwait\n", noMenuBar);
  EXPECT_TRUE(enter.lastWith("単語帳が選択されていません")) << enter.last().joined();
}

TEST_F(ProgramTest, FailedProgressReadShowsItsCodesAndClosesWithoutSaving) {
  write("tavelko.ini", "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");
  write("words.txt", "a,b,c\n");
  write("tavelko.sav", ProgressFile(1));
  // ReadFile 1 reads the limits, 2 the progress file.
  ProgramRun r = run("wait\nshot " + folder + "/fatal.png\nRETURN\nwait\nclose\n",
                     {"--fail", "ReadFile:2"});
  const ShownFrame* box = r.lastWith("fc=d");
  ASSERT_NE(box, nullptr) << r.last().joined();
  EXPECT_TRUE(box->has("ロードファイルの読み込み"));  // the box wraps the line
  EXPECT_TRUE(box->has("ec=b"));
  EXPECT_TRUE(box->has("pa=0"));
  EXPECT_TRUE(box->has("エラー"));
  // The flags were never loaded, so a save on the way out would replace the stored selection with
  // empty values.
  EXPECT_EQ(read("tavelko.sav"), ProgressFile(1));
}

TEST_F(ProgramTest, EveryAllocationFailureOfTheStartEndsCleanly) {
  write("tavelko.ini", "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");
  write("words.txt", "a,b,c\n");
  write("tavelko.sav", ProgressFile(0));
  // The same seven allocations as in the in-process cases, here with the message loop and the exit
  // of a real process.
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    ProgramRun r = run("wait\nRETURN\nwait\nclose\n", {"--fail", "LocalAlloc:" + std::to_string(n)});
    EXPECT_TRUE(r.lastWith("メモリの確保に失敗しました。")) << r.last().joined();
    // Under the sanitizers a use after the teardown fails the run; say what it was.
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    // Also keeps the rounds independent: the files are written once, before the loop, and each
    // round must leave them ready for the next.
    EXPECT_EQ(read("tavelko.sav"), ProgressFile(0));
  }
}

TEST_F(ProgramTest, SecondInstanceInTheSameFolderExitsAtOnceTouchingNothing) {
  // This process holds the first window of the folder.
  plat::testing::reset();
  plat::settings().programFolder = folder;
  HINSTANCE__ instance{kModuleResources, kModuleResourceCount};
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = &instance;
  // The class name has to be the one the program registers, since the started process recognises
  // the first window by it, together with the folder set above.
  wc.lpszClassName = L"KORVA";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND first = CreateWindowExW(0, L"KORVA", L"Tavelko", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, &instance, nullptr);
  ASSERT_NE(first, nullptr);

  ProgramRun second = runProgram(folder, "wait\nshot " + folder + "/second.png\n");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(second.frames.empty());
  // The limits file is written at a first start, so its absence shows that the second process left
  // before reading its settings.
  EXPECT_FALSE(fs::exists(folder + "/tavelko.ini"));
  EXPECT_FALSE(fs::exists(folder + "/second.png"));
  // Drops the window held by this process, so that later tests do not meet a first instance.
  plat::testing::reset();
}

}  // namespace
