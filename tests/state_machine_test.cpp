// The drill's screens: the transition table, the input gate, the book list's wrapping and
// guards, page advance with misses, the word choice and the start of a load.
#include "state/context.h"
#include "platform/host/faults.h"
#include "tests/support/app_fixture.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Calls the input handler directly and compares the whole drill state before and after each event.
// Tests set the globals appContext and drillProgress through put(), deliver a key or ENTER through
// send(), and read the result back through get(). No redraw happens here, so the gate opens only
// where a test makes screenPainted equal to screen, by put() or paint(). Later tests cover the
// word choice and the timer that starts a load. Zero can mark ENTER because it is no virtual key
// code.
constexpr WORD kEnter = 0;  // stands for the ENTER command in the tables below

// Everything a transition may change.
struct State {
  // The one field without a default, so {T} means the title with everything else zero. The table
  // rows fill these fields by position, as does get(); a new field belongs at the end, or the rows
  // shift their meaning.
  int32_t screen;
  int32_t cursor = 0;
  int32_t scrollMax = 0;
  uint32_t page = 0;
  uint32_t total = 0;
  uint32_t wordIndex = 0;
  uint32_t misses = 0;
  int32_t flag1 = 0;  // bookSelected[1]
  // Compares every field, so a transition that also changes something its row does not list fails
  // the test.
  bool operator==(const State&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints named fields with it, where it
// would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "{screen " << s.screen << ", cursor " << s.cursor << ", scrollMax " << s.scrollMax
            << ", page " << s.page << ", total " << s.total << ", wordIndex " << s.wordIndex
            << ", misses " << s.misses << ", flag1 " << s.flag1 << "}";
}

// A result of 1 means the event was taken, not that something changed: QuestionUpStopsAtTop
// returns 1 with the cursor still at 0. Ignored events return 0.
struct Case {
  const char* name;
  State before;
  WORD event;  // a virtual key, or kEnter
  int32_t result;
  State after;
};

class StateMachineTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Three books give rows 0 to 2, which the wrapping rows rely on: up from 0 lands on 2, and
    // down from 2 lands on 0.
    appContext.bookFound = 3;
    appContext.wordCount = 5;
  }

  // Sets the state; the gate is open when the screen has been painted.
  void put(const State& s, bool painted = true) {
    appContext.screen = s.screen;
    // With painted false this is 0, the same value the start-up test finds before anything has
    // been painted.
    appContext.screenPainted = painted ? s.screen : 0;
    appContext.cursor = s.cursor;
    appContext.scrollMax = s.scrollMax;
    drillProgress.page = s.page;
    drillProgress.total = s.total;
    drillProgress.wordIndex = s.wordIndex;
    drillProgress.misses = s.misses;
    // Only slot 1 is written, so table rows that press RETURN on the book list keep the cursor at
    // 1. The other flags keep what they held.
    drillProgress.bookSelected[1] = s.flag1;
  }

  State get() const {
    // The order must match the fields of State. Most neighbours share a type, so swapping two of
    // them would still compile.
    return {appContext.screen,   appContext.cursor,     appContext.scrollMax,
            drillProgress.page,  drillProgress.total,   drillProgress.wordIndex,
            drillProgress.misses, drillProgress.bookSelected[1]};
  }

  int32_t send(WORD event) {
    // The window handle is null, so these transitions need no real window; the timer test further
    // down creates one because it checks which window owns the timer.
    return event == kEnter ? InputHandler.EnterAction(nullptr)
                           : InputHandler.HandleKey(nullptr, event);
  }

  // Paints as the window procedure would after a redraw.
  void paint() { appContext.screenPainted = appContext.screen; }

  std::vector<int32_t> flags() const {
    // The two pointers select the range constructor and copy bcount + 1 flags. The extra one lies
    // just past the last usable slot, so a write one step too far shows up in the comparison.
    return {drillProgress.bookSelected, drillProgress.bookSelected + appContext.bcount + 1};
  }
};

constexpr int32_t T = SCREEN_TITLE, L = SCREEN_LOADING, B = SCREEN_BOOKS, Q = SCREEN_QUESTION,
                  A = SCREEN_ANSWER, F = SCREEN_FINISHED;

// clang-format off
const Case kTransitions[] = {
  // name                                before                          event      res after
  {"TitleIgnoresKeys",                   {T},                            VK_LEFT,   0, {T}},
  {"TitleIgnoresReturn",                 {T},                            VK_RETURN, 0, {T}},
  {"LoadingIgnoresEnter",                {L},                            kEnter,    0, {L}},
  {"LoadingIgnoresKeys",                 {L},                            VK_DOWN,   0, {L}},
  {"BooksReturnSelects",                 {B, 1},                         VK_RETURN, 1, {B, 1, 0, 0, 0, 0, 0, 1}},
  {"BooksReturnDeselects",               {B, 1, 0, 0, 0, 0, 0, 1},       VK_RETURN, 1, {B, 1}},
  {"BooksReturnClearsOddFlag",           {B, 1, 0, 0, 0, 0, 0, 2},       VK_RETURN, 1, {B, 1}},
  {"BooksReturnClearsNegativeFlag",      {B, 1, 0, 0, 0, 0, 0, -1},      VK_RETURN, 1, {B, 1}},
  {"BooksUpMoves",                       {B, 2},                         VK_UP,     1, {B, 1}},
  {"BooksUpWrapsToLastRow",              {B, 0},                         VK_UP,     1, {B, 2}},
  {"BooksDownMoves",                     {B, 0},                         VK_DOWN,   1, {B, 1}},
  {"BooksDownWrapsToFirstRow",           {B, 2},                         VK_DOWN,   1, {B, 0}},
  {"BooksEnterGoesToTitle",              {B, 2, 0, 3, 9, 4, 1},          kEnter,    1, {T, 2, 0, 3, 9, 4, 1}},
  {"BooksIgnoresLeft",                   {B, 1},                         VK_LEFT,   0, {B, 1}},
  {"QuestionLeftShowsAnswer",            {Q, 2, 4, 1, 5, 1},             VK_LEFT,   1, {A, 0, 0, 1, 5, 1}},
  {"QuestionEnterShowsAnswer",           {Q, 2, 4, 1, 5, 1},             kEnter,    1, {A, 0, 0, 1, 5, 1}},
  {"QuestionIgnoresRight",               {Q, 1, 4, 1, 5, 1},             VK_RIGHT,  0, {Q, 1, 4, 1, 5, 1}},
  {"QuestionIgnoresReturn",              {Q, 1, 4, 1, 5, 1},             VK_RETURN, 0, {Q, 1, 4, 1, 5, 1}},
  {"QuestionUpScrolls",                  {Q, 2, 4, 1, 5, 1},             VK_UP,     1, {Q, 1, 4, 1, 5, 1}},
  {"QuestionUpStopsAtTop",               {Q, 0, 4, 1, 5, 1},             VK_UP,     1, {Q, 0, 4, 1, 5, 1}},
  {"QuestionDownScrolls",                {Q, 3, 4, 1, 5, 1},             VK_DOWN,   1, {Q, 4, 4, 1, 5, 1}},
  {"QuestionDownStopsAtScrollMax",       {Q, 4, 4, 1, 5, 1},             VK_DOWN,   1, {Q, 4, 4, 1, 5, 1}},
  {"QuestionDownOnPageThatFits",         {Q, 0, 0, 1, 5, 1},             VK_DOWN,   1, {Q, 0, 0, 1, 5, 1}},
  {"AnswerLeftNextQuestion",             {A, 2, 4, 1, 5, 1, 1},          VK_LEFT,   1, {Q, 0, 0, 2, 5, 2, 1}},
  {"AnswerEnterNextQuestionNoMiss",      {A, 2, 4, 1, 5, 1, 1},          kEnter,    1, {Q, 0, 0, 2, 5, 2, 1}},
  {"AnswerRightCountsMiss",              {A, 2, 4, 1, 5, 1, 1},          VK_RIGHT,  1, {Q, 0, 0, 2, 5, 2, 2}},
  {"AnswerLeftOnLastPageFinishes",       {A, 2, 4, 4, 5, 4, 1},          VK_LEFT,   1, {F, 0, 0, 5, 5, 4, 1}},
  {"AnswerEnterOnLastPageFinishes",      {A, 0, 0, 4, 5, 4, 1},          kEnter,    1, {F, 0, 0, 5, 5, 4, 1}},
  {"AnswerRightOnLastPageCountsMiss",    {A, 0, 0, 4, 5, 4, 1},          VK_RIGHT,  1, {F, 0, 0, 5, 5, 4, 2}},
  {"AnswerPageBeyondTotalFinishes",      {A, 0, 0, 9, 5, 3},             VK_LEFT,   1, {F, 0, 0, 10, 5, 3}},
  {"AnswerUpScrolls",                    {A, 1, 2, 1, 5, 1},             VK_UP,     1, {A, 0, 2, 1, 5, 1}},
  {"AnswerDownScrolls",                  {A, 1, 2, 1, 5, 1},             VK_DOWN,   1, {A, 2, 2, 1, 5, 1}},
  {"AnswerIgnoresReturn",                {A, 1, 2, 1, 5, 1},             VK_RETURN, 0, {A, 1, 2, 1, 5, 1}},
  {"FinishedEnterClearsDrill",           {F, 3, 2, 5, 5, 4, 2, 1},       kEnter,    1, {T, 0, 0, 0, 0, 4, 0, 1}},
  {"FinishedIgnoresKeys",                {F, 3, 2, 5, 5, 4, 2},          VK_LEFT,   0, {F, 3, 2, 5, 5, 4, 2}},
};
// clang-format on

class TransitionTest : public StateMachineTest, public ::testing::WithParamInterface<Case> {};

// ENTER on the title is not in the table, since it also starts a timer; it has its own tests
// below. In the answer rows page goes up by one and wordIndex follows it, 1 to 2, unless the new
// page reaches total: then the drill finishes and wordIndex stays, as in page 4 of 5 becoming 5
// with wordIndex still 4.
TEST_P(TransitionTest, GateOpenMakesTheListedTransition) {
  const Case& c = GetParam();
  put(c.before);
  EXPECT_EQ(send(c.event), c.result);
  EXPECT_EQ(get(), c.after);
}

// Runs the same rows with the gate shut. The rows that return 1 when it is open are the ones that
// prove something here; the others are refused either way.
TEST_P(TransitionTest, GateClosedChangesNothing) {
  const Case& c = GetParam();
  put(c.before, /*painted=*/false);
  EXPECT_EQ(send(c.event), 0);
  EXPECT_EQ(get(), c.before);
}

// The row's name becomes part of the test's name, so it must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateMachineTest, NothingIsTakenBeforeTheFirstPaint) {
  // Start-up: the title is the screen, nothing painted yet.
  EXPECT_EQ(appContext.screenPainted, 0);
  EXPECT_EQ(InputHandler.EnterAction(nullptr), 0);
  EXPECT_EQ(appContext.screen, SCREEN_TITLE);
  // No call at all, rather than a failed one: ENTER was turned away before it reached the loader.
  EXPECT_EQ(plat::faults::count(plat::faults::Call::SetTimer), 0u);
  EXPECT_EQ(loadTimerId, 0u);
}

TEST_F(StateMachineTest, RepeatsQueuedBeforeThePaintAreDropped) {
  put({A, 0, 0, 0, 5, 0});
  // Three key-downs of a held VK_LEFT arrive before the next question is painted.
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_LEFT), 1);
  // The first key-down moved screen to the question while screenPainted still names the answer, so
  // the gate is shut. Without it this key would show the answer and the ENTER after it would skip
  // to page 2.
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_LEFT), 0);
  EXPECT_EQ(InputHandler.EnterAction(nullptr), 0);
  // Page went from 0 to 1 once, although three events arrived.
  EXPECT_EQ(get(), (State{Q, 0, 0, 1, 5, 1}));
  paint();
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_LEFT), 1);
  EXPECT_EQ(appContext.screen, SCREEN_ANSWER);
}

// There is no paint() between the keys. Down moves the cursor to row 1, RETURN sets that row's
// flag and down moves on to row 2, since screen still equals screenPainted throughout.
TEST_F(StateMachineTest, KeysThatKeepTheScreenKeepTheGateOpen) {
  put({B, 0});
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_DOWN), 1);
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_RETURN), 1);
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_DOWN), 1);
  EXPECT_EQ(appContext.cursor, 2);
  EXPECT_EQ(drillProgress.bookSelected[1], 1);
}

// Three pages marked right, left, right give two misses. The last mark brings page to 3, equal to
// total, so the drill finishes and wordIndex stays at 2, the last word shown.
TEST_F(StateMachineTest, WholeDrillCountsOnlyRightAsMiss) {
  put({Q, 0, 0, 0, 3, 0});
  const WORD marks[] = {VK_RIGHT, VK_LEFT, VK_RIGHT};
  for (WORD mark : marks) {
    EXPECT_EQ(InputHandler.EnterAction(nullptr), 1);
    paint();
    EXPECT_EQ(InputHandler.HandleKey(nullptr, mark), 1);
    paint();
  }
  EXPECT_EQ(get(), (State{F, 0, 0, 3, 3, 2, 2}));
}

// The empty list and cursors or counts that do not fit the table: nothing outside the flags'
// bcount slots is touched, and the cursor never points at a slot that is not there.
struct ListGuardCase {
  const char* name;
  // The usable rows are the smaller of bcount and bookFound: with 9 slots and 20 books found, down
  // from row 8 wraps to 0 and up from 0 goes to 8.
  int32_t bcount;
  int32_t bookFound;
  int32_t cursor;
  WORD key;
  int32_t result;
  // A cursor outside the rows is left alone by RETURN, but up and down bring it back: with 2
  // books, up from 5 gives 1 and down from 5 gives 0.
  int32_t cursorAfter;
};

// clang-format off
const ListGuardCase kListGuards[] = {
  {"EmptyListUp",                   9, 0, 0, VK_UP,     0, 0},
  {"EmptyListDown",                 9, 0, 0, VK_DOWN,   0, 0},
  {"EmptyListReturn",               9, 0, 0, VK_RETURN, 0, 0},
  {"NoSlotsUp",                     0, 0, 0, VK_UP,     0, 0},
  {"NoSlotsReturn",                 0, 0, 0, VK_RETURN, 0, 0},
  {"StaleCursorReturn",             9, 2, 5, VK_RETURN, 0, 5},
  {"StaleCursorUp",                 9, 2, 5, VK_UP,     1, 1},
  {"StaleCursorDown",               9, 2, 5, VK_DOWN,   1, 0},
  {"NegativeCursorReturn",          9, 2, -1, VK_RETURN, 0, -1},
  {"NegativeCursorDown",            9, 2, -1, VK_DOWN,  1, 0},
  {"MoreFoundThanSlotsDownWraps",   9, 20, 8, VK_DOWN,  1, 0},
  {"MoreFoundThanSlotsUpWraps",     9, 20, 0, VK_UP,    1, 8},
  {"MoreFoundThanSlotsReturn",      9, 20, 9, VK_RETURN, 0, 9},
};
// clang-format on

class ListGuardTest : public StateMachineTest, public ::testing::WithParamInterface<ListGuardCase> {
};

TEST_P(ListGuardTest, NeverLeavesTheFlagTable) {
  const ListGuardCase& c = GetParam();
  // Must come before flags(), which takes its length from bcount.
  setLimits(c.bcount, 64, 10240, 10240, 9999, 10240);
  // Runs to bcount inclusive, so the slot past the end is marked too. Any flag other than 0 is
  // cleared by RETURN, so a stray toggle would turn a 7 into 0 and be noticed.
  for (int32_t i = 0; i <= c.bcount; ++i) drillProgress.bookSelected[i] = 7;
  const std::vector<int32_t> before = flags();
  appContext.bookFound = c.bookFound;
  // The fields are set by hand because put() would overwrite bookSelected[1] and spoil the
  // snapshot just taken.
  appContext.screen = appContext.screenPainted = SCREEN_BOOKS;
  appContext.cursor = c.cursor;
  EXPECT_EQ(InputHandler.HandleKey(nullptr, c.key), c.result);
  EXPECT_EQ(appContext.cursor, c.cursorAfter);
  EXPECT_EQ(flags(), before);
  EXPECT_EQ(appContext.screen, SCREEN_BOOKS);
}

INSTANTIATE_TEST_SUITE_P(Table, ListGuardTest, ::testing::ValuesIn(kListGuards),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateMachineTest, ReturnOnTheLastSlotTogglesOnlyIt) {
  appContext.bookFound = 9;
  put({B, 8});
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_RETURN), 1);
  // Ten values for nine slots: the flag at index 8 is set, and the one past the end stays 0.
  EXPECT_EQ(flags(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(StateMachineTest, SelectionStaysWhileALoadRuns) {
  appContext.loading = 1;
  put({B, 1});
  // RETURN is refused because loading is 1, not because of the gate, which put() has opened; the
  // down key below still works.
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_RETURN), 0);
  EXPECT_EQ(drillProgress.bookSelected[1], 0);
  // Moving over the list is still allowed.
  EXPECT_EQ(InputHandler.HandleKey(nullptr, VK_DOWN), 1);
  EXPECT_EQ(appContext.cursor, 2);
}

// The word choice: page in file order, rand() % wordCount only when randomOrder is exactly 1.
TEST_F(StateMachineTest, FileOrderWalksTheLines) {
  for (int32_t order : {0, 2, -1}) {
    drillProgress.randomOrder = order;
    // Page 7 is past the five words of the fixture, so this also shows that file order uses the
    // page as it is, without wrapping it to wordCount.
    drillProgress.page = 7;
    ChooseWord();
    EXPECT_EQ(drillProgress.wordIndex, 7u) << "randomOrder " << order;
  }
}

TEST_F(StateMachineTest, RandomOrderDrawsFromTheWords) {
  drillProgress.randomOrder = 1;
  appContext.wordCount = 7;
  srand(1234);
  std::vector<uint32_t> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(uint32_t(rand() % 7));
  // The same seed replays the same sequence, so the lists match only if ChooseWord draws from
  // rand() exactly once per call and reduces it by wordCount.
  srand(1234);
  std::vector<uint32_t> drawn;
  for (int i = 0; i < 20; ++i) {
    // A changing page makes a fall back to file order visible, as it would give 0, 1, 2 and so on.
    drillProgress.page = uint32_t(i);
    ChooseWord();
    drawn.push_back(drillProgress.wordIndex);
  }
  EXPECT_EQ(drawn, expected);
}

TEST_F(StateMachineTest, RandomOrderWithOneWordAlwaysShowsWordZero) {
  drillProgress.randomOrder = 1;
  appContext.wordCount = 1;
  // Three marks take page from 0 to 3, still below the total of 4, so each one leads to another
  // question and not to the finished screen. File order would give words 1, 2 and 3; any draw
  // modulo 1 gives 0.
  put({A, 0, 0, 0, 4, 0});
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(InputHandler.HandleKey(nullptr, i % 2 ? VK_LEFT : VK_RIGHT), 1);
    EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
    EXPECT_EQ(drillProgress.wordIndex, 0u);
    // Goes straight back to the answer screen and reopens the gate, so the next mark is accepted
    // without first asking for the answer.
    appContext.screen = SCREEN_ANSWER;
    paint();
  }
}

// Starting a load on the title.
TEST_F(StateMachineTest, EnterOnTitleStartsTheLoadTimer) {
  put({T});
  // This and loadAborted are set as an earlier load might leave them, so the checks below show
  // that ENTER resets both.
  appContext.loadStep = LOAD_INDEX;
  loadAborted = 1;
  EXPECT_EQ(InputHandler.EnterAction(nullptr), 1);
  EXPECT_EQ(appContext.screen, SCREEN_LOADING);
  // Only checked for not being zero: without a window, SetTimer picks the id itself. The next test
  // checks the fixed id.
  EXPECT_NE(loadTimerId, 0u);
  EXPECT_EQ(appContext.loading, 1);
  EXPECT_EQ(appContext.loadStep, LOAD_CHECK);
  EXPECT_EQ(loadAborted, 0);
  EXPECT_EQ(plat::faults::count(plat::faults::Call::SetTimer), 1u);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(StateMachineTest, LoadTimerIsId500OnTheWindowTickingTheLoaderEvery10Ms) {
  WNDCLASSW wc = {};
  // The default procedure knows nothing of the loader, so the step seen below cannot come from the
  // window's own message handling.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"StateMachineTestWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"main", WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  put({T});
  EXPECT_EQ(InputHandler.EnterAction(hwnd), 1);
  EXPECT_EQ(loadTimerId, 500u);
  // Books are listed, so the loader's first step only moves on to the next.
  ASSERT_TRUE(plat::testing::advanceClock(9));
  // Nothing has happened after 9 ms; one more millisecond completes the 10 ms period and the first
  // tick runs.
  EXPECT_EQ(appContext.loadStep, LOAD_CHECK);
  ASSERT_TRUE(plat::testing::advanceClock(1));
  EXPECT_EQ(appContext.loadStep, LOAD_PREPARE);
  // Succeeds only if a timer with this id exists on this window, which confirms both. It has to
  // come before DestroyWindow, while the handle is still valid.
  EXPECT_TRUE(KillTimer(hwnd, 500));
  DestroyWindow(hwnd);
}

TEST_F(StateMachineTest, EnterOnTitleDuringALoadStartsNoSecondTimer) {
  put({T});
  // Imitates a load in progress without creating a timer, so the call count of 0 below speaks only
  // for this ENTER.
  loadTimerId = 500;
  appContext.loading = 1;
  appContext.loadStep = LOAD_READ;
  EXPECT_EQ(InputHandler.EnterAction(nullptr), 1);
  EXPECT_EQ(appContext.screen, SCREEN_LOADING);
  EXPECT_EQ(plat::faults::count(plat::faults::Call::SetTimer), 0u);
  EXPECT_EQ(loadTimerId, 500u);
  // The step stays where it was, so coming back to the loading screen does not restart the load
  // from LOAD_CHECK.
  EXPECT_EQ(appContext.loadStep, LOAD_READ);
}

TEST_F(StateMachineTest, FailedTimerIsReportedAndStillShowsLoading) {
  plat::faults::arm(plat::faults::Call::SetTimer, 1);
  put({T});
  EXPECT_EQ(InputHandler.EnterAction(nullptr), 1);
  EXPECT_EQ(appContext.screen, SCREEN_LOADING);
  EXPECT_EQ(loadTimerId, 0u);
  // Must not stay at 1 after the failure: with no timer nothing would be loading, yet RETURN in
  // the book list would be refused, as SelectionStaysWhileALoadRuns shows.
  EXPECT_EQ(appContext.loading, 0);
  // Compares the whole list, so a second message box would fail the test as well as a wrong text.
  EXPECT_EQ(boxes(),
            (std::vector<std::wstring>{L"エラー|タイマーの起動に失敗しました\nfc=3\nec=2\npa=0"}));
}

}  // namespace
