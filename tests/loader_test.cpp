// The loader, tick by tick: the steps each book takes, the text and index it leaves, the
// messages that end a load early and its fatal reports.
#include "books/book_encoding.h"
#include "books/book_list.h"
#include "books/loader.h"
#include "books/word_record.h"
#include "platform/host/faults.h"
#include "platform/host/settings.h"
#include "tests/support/app_fixture.h"
#include "tests/support/display_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Steps = std::vector<int32_t>;

// Messages are compared whole, title and bar included. Note that kM3 has no line feed at its end
// while the others do.
const std::wstring kM1 = L"エラー|単語帳が選択されていません\n";
const std::wstring kM2 = L"エラー|ファイルオープンに失敗しました\n";
const std::wstring kM3 =
    L"エラー|セーブ時よりも合計単語件数が減っています。\nMENUより「やりなおし」を選択してください";
const std::wstring kM4 = L"エラー|単語帳内に使用可能な単語データがありませんでした\n";
// Ends with a line feed, so a test appends the fc, ec and pa lines directly.
const std::wstring kMemory =
    L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります\n";

// Line lengths follow the digits of the number: "w0,a,e" and its line feed are 7 bytes, from w10
// on 8, from w100 on 9. Lines(150) is therefore 70 + 720 + 450 = 1240 bytes. Many expected offsets
// and chunk counts below rest on this.
std::string Lines(int n, const std::string& stem = "w") {
  std::string s;
  for (int i = 0; i < n; ++i) s += stem + std::to_string(i) + ",a,e\n";
  return s;
}

class LoaderTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The end of a load redraws through the canvas; these tests look at the state it leaves,
    // so they run without one (the redraw is skipped when there is no canvas).
    ReleaseCanvas();
  }

  // Writes the books and lists them; the selection is by slot.
  void Books(const std::vector<std::pair<std::string, std::string>>& books) {
    // The files must exist before ListBooks runs, since the listing fills the slots that Select
    // refers to.
    for (const auto& [name, bytes] : books) writeFile(name, bytes);
    ASSERT_EQ(ListBooks(&appContext.bookFound), 1);
  }
  void Select(std::initializer_list<int> slots) {
    for (int s : slots) drillProgress.bookSelected[s] = 1;
  }
  // What ENTER on the title does.
  void Start() {
    // Without a window the timer id is chosen by SetTimer, so it has to be kept for the ticks and
    // for KillTimer.
    loadTimerId = SetTimer(nullptr, 0, kLoadTimerPeriod, LoadTick);
    ASSERT_NE(loadTimerId, 0u);
    appContext.loading = 1;
    appContext.loadStep = LOAD_CHECK;
    loadAborted = 0;
    appContext.screen = SCREEN_LOADING;
  }
  void Tick() { LoadTick(nullptr, WM_TIMER, loadTimerId, 0); }
  // Ticks until the load ends or stops; the step each tick ran.
  Steps Run() {
    // The step is noted before the tick, because the tick may move on to the next one. An aborted
    // load leaves loading at 1, hence the second condition, and the bound of 100000 stops a load
    // that never ends.
    Steps steps;
    while (appContext.loading == 1 && loadAborted == 0 && steps.size() < 100000) {
      steps.push_back(appContext.loadStep);
      Tick();
    }
    return steps;
  }
  std::string Text() const {
    // Reads up to the first zero byte, so it shows the joined text and not the unused bytes that
    // may follow it inside wordDataLen.
    return std::string(reinterpret_cast<const char*>(appContext.wordData));
  }
  std::vector<uint32_t> Offsets() const {
    // Only the first wordCount entries are meaningful; the table itself is larger.
    return {appContext.lineOffsets, appContext.lineOffsets + appContext.wordCount};
  }
  // The load ended in an orderly way: timer gone, no job, on the title with this message.
  void ExpectEndedOnTitle(const std::wstring& message) {
    // Holds for M1 to M4 alike. A fatal report ends differently: loadAborted becomes 1 and the
    // timer may still be running.
    EXPECT_EQ(appContext.loading, 0);
    EXPECT_EQ(loadTimerId, 0u);
    EXPECT_EQ(loadJob, nullptr);
    EXPECT_EQ(appContext.screen, SCREEN_TITLE);
    EXPECT_EQ(appContext.screenRequested, SCREEN_TITLE);
    // Comparing the whole list also proves that there was exactly one message.
    EXPECT_EQ(boxes(), std::vector<std::wstring>{message});
  }
};

TEST_F(LoaderTest, NothingListedEndsAtTheFirstTickWithM1) {
  // Selected on purpose although nothing was listed: the check looks for listed books first, so
  // the answer is M1 and not M2.
  drillProgress.bookSelected[0] = 1;
  // The id is saved here because the end of the load sets loadTimerId to 0.
  const UINT_PTR id = (Start(), loadTimerId);
  EXPECT_EQ(Run(), (Steps{0}));
  ExpectEndedOnTitle(kM1);
  // KillTimer returns false for an id that no longer exists.
  EXPECT_FALSE(KillTimer(nullptr, id)) << "the timer was killed";
  Tick();  // after the end a tick does nothing
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(LoaderTest, OneBookTakesEveryStepAndStartsTheDrill) {
  // 3000 bytes: three full chunks and an end; 150 lines: 16 index ticks.
  std::string book = Lines(150);
  // Lines(150) has 1240 bytes; 1759 fillers and the line feed bring the book to 3000.
  book.resize(2999, 'x');
  book += "\n";
  Books({{"a.txt", book}});
  Select({0});
  Start();
  // Reads bring 1024, 1024 and 952 bytes, and a fourth returns nothing, which is how the end of a
  // book is noticed. The last 2 is the open step finding no further book.
  Steps expected = {0, 1, 2, 3, 3, 3, 3, 2};
  // An index tick takes up to ten lines, and the stage ends only with a tick that finds fewer. For
  // 151 lines that is 15 full ticks and one for the last line.
  for (int i = 0; i < 151 / 10 + 1; ++i) expected.push_back(4);
  expected.push_back(5);
  EXPECT_EQ(Run(), expected);
  EXPECT_EQ(appContext.wordDataLen, 3001u);  // one byte more for each book
  EXPECT_EQ(Text(), book);
  EXPECT_EQ(appContext.wordCount, 151u);  // the filler is a line of its own
  EXPECT_EQ(appContext.lineOffsets[1], 7u);
  // The filler line begins right after the 1240 bytes of Lines(150).
  EXPECT_EQ(appContext.lineOffsets[150], 1240u);
  EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
  EXPECT_EQ(appContext.screenRequested, SCREEN_QUESTION);
  EXPECT_EQ(drillProgress.total, 151u);
  // A new drill in file order starts at page 0, so the word index is 0 too.
  EXPECT_EQ(drillProgress.wordIndex, 0u);
  EXPECT_EQ(appContext.loading, 0);
  EXPECT_EQ(loadTimerId, 0u);
  EXPECT_EQ(loadJob, nullptr);
  EXPECT_TRUE(boxes().empty());
}

struct BookCase {
  const char* name;
  std::vector<std::string> books;  // all selected, slots in name order
  Steps readSteps;                 // the ticks from the first open to the first index tick
                                   // (2 LOAD_OPEN, 3 LOAD_READ)
  std::string text;
};

// Offsets of the lines of text that end with a line feed.
std::vector<uint32_t> LineStarts(const std::string& text) {
  // Works out the expected index without the loader. A start is recorded only when its line feed
  // turns up: "a,b,c\nd,e" gives just {0}, and the tail is no word.
  std::vector<uint32_t> starts;
  for (size_t i = 0, start = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts.push_back(uint32_t(start));
      start = i + 1;
    }
  }
  return starts;
}

// Cut inside a line and closed with a line feed, which makes exactly one full chunk of 1024 bytes.
const std::string k1024 = Lines(150).substr(0, 1023) + "\n";

// Books are joined with nothing between them, so a last line without a line feed continues in the
// next book. In the zero byte case the first 11 bytes and 1013 fillers make one full chunk; of it
// only "a,b,c\n" is kept, and the next chunk is joined directly behind that.
const BookCase kBookCases[] = {
    {"empty book: one read tick, one reserved byte", {""}, {2, 3, 2}, ""},
    {"exactly 1024 bytes: two read ticks", {k1024}, {2, 3, 3, 2}, k1024},
    {"no final line feed runs into the next book",
     {"a,b,c\nx,y", ",z\nq,r,s\n"}, {2, 3, 3, 2, 3, 3, 2}, "a,b,c\nx,y,z\nq,r,s\n"},
    {"bytes after the last line feed are no word", {"a,b,c\nd,e"}, {2, 3, 3, 2}, "a,b,c\nd,e"},
    {"CR LF lines split at the line feed; an empty line is a word",
     {"a,b,c\r\n\r\n\nd,e,f\r\n"}, {2, 3, 3, 2}, "a,b,c\r\n\r\n\nd,e,f\r\n"},
    {"a zero byte hides the rest of its chunk",
     {"a,b,c\n\0zzz\n"s + std::string(1024 - 11, 'y') + "k,l,m\n"}, {2, 3, 3, 3, 2},
     "a,b,c\nk,l,m\n"},
};

TEST_F(LoaderTest, ReadsAndIndexesTheSelectedBooks) {
  for (const BookCase& c : kBookCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> books;
    size_t reserved = 0;
    for (size_t i = 0; i < c.books.size(); ++i) {
      books.push_back({"book" + std::to_string(i) + ".txt", c.books[i]});
      // The loader reserves one byte more than the size for each book, the empty one included.
      reserved += c.books[i].size() + 1;
      drillProgress.bookSelected[i] = 1;
    }
    Books(books);
    // Left from the case before, a larger total would end this load with M3.
    drillProgress.total = 0;
    Start();
    const Steps steps = Run();
    // Two steps come before the first open and at least one index tick after the last, so the
    // slice below stays within the vector.
    ASSERT_GE(steps.size(), 3u + c.readSteps.size());
    EXPECT_EQ(Steps(steps.begin() + 2, steps.begin() + 2 + c.readSteps.size()), c.readSteps);
    EXPECT_EQ(appContext.wordDataLen, reserved);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Offsets(), LineStarts(c.text));
    // Every case reaches the finish step, also the empty book, which has no words to drill.
    EXPECT_EQ(steps.end()[-1], LOAD_FINISH);
    // A later case with fewer books would otherwise list the files of this one as well.
    for (auto& [name, bytes] : books) std::filesystem::remove(path(name));
    // A slot still selected without a book behind it would end the next load with M2.
    for (size_t i = 0; i < c.books.size(); ++i) drillProgress.bookSelected[i] = 0;
    plat::testing::reset();
    plat::testing::setAutoAnswerBoxes(true);
    plat::settings().programFolder = folder;
  }
}

TEST_F(LoaderTest, TenLinesTakeTwoIndexTicks) {
  Books({{"a.txt", Lines(10)}});
  Select({0});
  Start();
  // The first index tick takes all ten lines, but a full ten does not show that the text is used
  // up, so a second tick has to find nothing.
  EXPECT_EQ(Run(), (Steps{0, 1, 2, 3, 3, 2, 4, 4, 5}));
  EXPECT_EQ(appContext.wordCount, 10u);
}

TEST_F(LoaderTest, IndexingStopsAtMcountLines) {
  // mcount is the fifth value, here 5, while the book below has 12 lines.
  setLimits(9, 64, 10240, 10240, 5, 10240);
  // Entry 5 lies just behind the five that may be filled. The marker would show a write one too
  // far.
  appContext.lineOffsets[5] = 0xDEADBEEF;
  Books({{"a.txt", Lines(12)}});
  Select({0});
  Start();
  Run();
  EXPECT_EQ(appContext.wordCount, 5u);
  EXPECT_EQ(appContext.lineOffsets[5], 0xDEADBEEFu) << "the table's spare entry is not written";
  EXPECT_EQ(drillProgress.total, 5u);
  EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
  // Words beyond the limit are dropped without a message, and the drill runs on the first five.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LoaderTest, BooksListedButNoneSelectedEndWithM4OrM3) {
  Books({{"a.txt", Lines(3)}, {"b.txt", Lines(4)}});
  Start();
  // With no slot selected the open step goes straight on to indexing, and no read tick takes
  // place.
  EXPECT_EQ(Run(), (Steps{0, 1, 2, 4, 5}));
  ExpectEndedOnTitle(kM4);

  plat::testing::reset();
  plat::testing::setAutoAnswerBoxes(true);
  plat::settings().programFolder = folder;
  // Zero words are fewer than the saved total of 2, so M3 comes before M4 when both would fit.
  drillProgress.total = 2;
  Start();
  Run();
  ExpectEndedOnTitle(kM3);
  EXPECT_EQ(drillProgress.total, 2u);
}

TEST_F(LoaderTest, FewerWordsThanTheSavedDrillEndWithM3AndKeepTheProgress) {
  Books({{"a.txt", Lines(3)}});
  Select({0});
  // One more than the three words of the book, the smallest difference that counts as a loss.
  drillProgress.total = 4;
  drillProgress.page = 2;
  drillProgress.misses = 1;
  // Not a value the load could compute from page 2, so finding it again proves that wordIndex was
  // not touched.
  drillProgress.wordIndex = 7;
  Start();
  Run();
  ExpectEndedOnTitle(kM3);
  EXPECT_EQ(drillProgress.total, 4u);
  EXPECT_EQ(drillProgress.page, 2u);
  EXPECT_EQ(drillProgress.misses, 1u);
  EXPECT_EQ(drillProgress.wordIndex, 7u);
}

TEST_F(LoaderTest, GrownDrillResumesAtItsPage) {
  Books({{"a.txt", Lines(6)}});
  Select({0});
  drillProgress.total = 4;
  drillProgress.page = 3;
  drillProgress.misses = 2;
  // Cursor and scroll range belong to the page shown before; values other than 0 let the test see
  // that the end of the load clears them.
  appContext.cursor = 5;
  appContext.scrollMax = 9;
  Start();
  Run();
  EXPECT_EQ(drillProgress.total, 6u);
  EXPECT_EQ(drillProgress.page, 3u);
  EXPECT_EQ(drillProgress.misses, 2u);
  // In file order the word index is the page itself, so page 3 gives word 3. Growing from 4 to 6
  // words only raises the total.
  EXPECT_EQ(drillProgress.wordIndex, 3u);
  EXPECT_EQ(appContext.cursor, 0);
  EXPECT_EQ(appContext.scrollMax, 0);
  EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
}

TEST_F(LoaderTest, RandomOrderDrawsAWordOfTheBooks) {
  Books({{"a.txt", Lines(7)}});
  Select({0});
  drillProgress.randomOrder = 1;
  srand(12345);
  // Seeding twice with the same number makes the load repeat this draw. It holds only as long as
  // the load takes its first rand() for the word and reduces it by the word count, 7.
  const uint32_t expected = uint32_t(rand()) % 7;
  srand(12345);
  Start();
  Run();
  EXPECT_EQ(drillProgress.wordIndex, expected);
}

TEST_F(LoaderTest, SelectedEmptySlotEndsWithM2AfterTheBooksBefore) {
  Books({{"a.txt", Lines(2)}});
  Select({0, 4});  // slot 4 left from a longer listing
  Start();
  // The second open step skips the unselected slots 1 to 3, meets slot 4 without a name and ends
  // the load there, before any index tick.
  EXPECT_EQ(Run(), (Steps{0, 1, 2, 3, 3, 2}));
  ExpectEndedOnTitle(kM2);
  EXPECT_EQ(Text(), Lines(2)) << "the partial text stays behind";
}

TEST_F(LoaderTest, BookThatCannotBeOpenedEndsWithM2) {
  Books({{"a.txt", "x\n"}, {"b.txt", "y\n"}});
  Select({0, 1});
  // Removed after the listing, so that slot 1 still has its name and only the open itself fails.
  std::filesystem::remove(path("b.txt"));
  Start();
  Run();
  ExpectEndedOnTitle(kM2);
}

TEST_F(LoaderTest, BookPathThatDoesNotFitIsM2WithoutAnOpen) {
  Books({{"abcdefghijklmnopqrstuvwxyz.txt", "x,y,z\n"}});
  Select({0});
  // A program folder whose path leaves no room for this name.
  std::wstring dir = appContext.exeDir;
  while (dir.size() < 240) dir += L"\\d";
  // The directory has at least 240 characters and the book name 30 more. Copying at most
  // kPathCapacity - 1 leaves the last element of exeDir alone.
  wcsncpy(appContext.exeDir, dir.c_str(), kPathCapacity - 1);
  // Clears the call counts, so the check at the end sees only what the load did.
  plat::faults::reset();
  Start();
  Run();
  ExpectEndedOnTitle(kM2);
  EXPECT_EQ(plat::faults::count(plat::faults::Call::CreateFileW), 0u);
}

TEST_F(LoaderTest, BookChangedSinceItWasListedIsReadWholeAsItIsWhenOpened) {
  struct Case {
    const char* what;
    // The listing supplies sizes that are out of date by the time of the open; the load must go by
    // the second string.
    std::string listed, opened;  // the book when it was listed, and when the load opens it
  };
  // The grown book goes from 35 listed bytes to 390 + 5001, so a buffer sized from the listing
  // alone would be far too small.
  const Case cases[] = {
      {"grown: the words past its listed size are drilled too", Lines(5),
       Lines(50) + std::string(5000, 'g') + "\n"},
      {"shrunk: its words end where the file does", Lines(50), Lines(5)},
      {"replaced by a larger file", Lines(5), Lines(60, "new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::testing::reset();
    plat::testing::setAutoAnswerBoxes(true);
    plat::settings().programFolder = folder;
    Books({{"a.txt", c.listed}, {"b.txt", "last,x,y\n"}});
    Select({0, 1});
    drillProgress.total = 0;
    // The label picks the method: a rename puts a different file under the listed name, while
    // writeFile changes the contents of the listed one. A new case of the first kind must begin
    // with "replaced".
    if (std::string(c.what).starts_with("replaced")) {
      writeFile("a.new", c.opened);
      std::filesystem::rename(path("a.new"), path("a.txt"));
    } else {
      writeFile("a.txt", c.opened);
    }
    Start();
    Run();
    // The second book must follow without a gap or a loss, wherever the first one ended.
    EXPECT_EQ(Text(), c.opened + "last,x,y\n");
    EXPECT_EQ(Offsets(), LineStarts(c.opened + "last,x,y\n"));
    // A lower bound only, as a shrunk book may leave more reserved than is used. The 10 are the
    // nine bytes of the second book and its extra byte.
    EXPECT_GE(appContext.wordDataLen, c.opened.size() + 10);
    // The buffer is one byte longer than wordDataLen, and that byte stays zero, so the text has an
    // end even when every reserved byte is used.
    EXPECT_EQ(appContext.wordData[appContext.wordDataLen], 0);
    EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
    EXPECT_EQ(drillProgress.total, appContext.wordCount);
    EXPECT_TRUE(boxes().empty());
  }
}

TEST_F(LoaderTest, BookGrowingWhileItIsReadIsReadUpToItsSizeAtTheOpen) {
  Books({{"a.txt", Lines(3)}, {"b.txt", Lines(3)}});
  Select({0, 1});
  Start();
  while (appContext.loadStep != LOAD_READ) Tick();
  // Both books grow, and are listed again, while the first is being read: the first is read as
  // it was opened (the bytes now at its start), the second whole, as it is at its open.
  writeFile("a.txt", std::string(3000, 'a') + "\n");
  writeFile("b.txt", std::string(3000, 'b') + "\n");
  // Listing again in the middle of a load replaces the listed sizes, which must not disturb the
  // book already open.
  ASSERT_EQ(ListBooks(&appContext.bookFound), 1);
  Run();
  EXPECT_EQ(Text(), std::string(Lines(3).size(), 'a') + std::string(3000, 'b') + "\n");
  EXPECT_LE(Text().size(), size_t(appContext.wordDataLen));
  EXPECT_EQ(appContext.wordData[appContext.wordDataLen], 0);
  // The 21 bytes taken from the first book hold no line feed, so they and the whole second book
  // form a single line.
  EXPECT_EQ(appContext.wordCount, 1u);
}

TEST_F(LoaderTest, FailuresAtTheOpenOfAGrownBookAreM2OrAMemoryReport) {
  Books({{"a.txt", "x,y,z\n"}});
  Select({0});
  writeFile("a.txt", Lines(500));
  // Armed after the listing, so that the first call counted belongs to the load.
  plat::faults::arm(plat::faults::Call::GetFileSize, 1);
  Start();
  Run();
  ExpectEndedOnTitle(kM2);

  plat::testing::reset();
  plat::testing::setAutoAnswerBoxes(true);
  plat::settings().programFolder = folder;
  Books({{"a.txt", "x,y,z\n"}});
  Select({0});
  writeFile("a.txt", Lines(500));
  Start();
  while (appContext.loadStep != LOAD_OPEN) Tick();
  // Armed only once the open step is due: the allocations of the prepare step are over, and the
  // next one enlarges wordData for the 4390 bytes now in the file.
  plat::faults::arm(plat::faults::Call::LocalAlloc, 1);  // the larger wordData
  Tick();
  EXPECT_EQ(loadAborted, 1);
  EXPECT_EQ(loadJob, nullptr);
  // The same codes as for the first allocation of wordData in the prepare step: pa=2 stands for
  // that buffer in both places.
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kMemory + L"fc=4\nec=0\npa=2"});
  // An aborted load does not kill its timer, so the test has to.
  KillTimer(nullptr, loadTimerId);
}

TEST_F(LoaderTest, FailedReadEndsThatBookOnly) {
  Books({{"a.txt", Lines(200)}, {"b.txt", "last,x,y\n"}});
  Select({0, 1});
  // Counted over the whole load: the first read brings 1024 bytes of the first book, the second
  // fails.
  plat::faults::arm(plat::faults::Call::ReadFile, 2);
  Start();
  // The first chunk ends with a whole line: 126 lines, and the second book's one.
  Steps expected = {0, 1, 2, 3, 3, 2, 3, 3, 2};
  for (int i = 0; i < 127 / 10 + 1; ++i) expected.push_back(4);
  expected.push_back(5);
  EXPECT_EQ(Run(), expected);
  EXPECT_EQ(Text(), Lines(200).substr(0, 1024) + "last,x,y\n");
  EXPECT_EQ(appContext.wordCount, 127u);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LoaderTest, AllocationFailuresOfThePrepareStepAreFatal) {
  // pa is both the number in the report and the place of the allocation within the step, counted
  // from 0, so the fault is armed for pa + 1.
  for (int32_t pa = 0; pa < 3; ++pa) {
    SCOPED_TRACE(pa);
    plat::testing::reset();
    plat::testing::setAutoAnswerBoxes(true);
    plat::settings().programFolder = folder;
    errorShown = 0;
    // The file and its listing outlive the platform reset, so once is enough.
    if (pa == 0) Books({{"a.txt", Lines(3)}});
    Select({0});
    Start();
    // Runs the check step first; the next tick is the prepare step, whose allocations the fault
    // then counts.
    Tick();
    plat::faults::arm(plat::faults::Call::LocalAlloc, unsigned(pa) + 1);
    Tick();
    EXPECT_EQ(loadAborted, 1);
    EXPECT_EQ(loadJob, nullptr);
    EXPECT_EQ(appContext.loading, 1) << "the timer runs on while the application closes";
    EXPECT_EQ(boxes(), std::vector<std::wstring>{kMemory + L"fc=4\nec=0\npa=" +
                                                 std::to_wstring(pa)});
    const int32_t step = appContext.loadStep;
    Tick();
    EXPECT_EQ(appContext.loadStep, step) << "an aborted load does nothing more";
    KillTimer(nullptr, loadTimerId);
  }
}

TEST_F(LoaderTest, ListedSizesBeyond32BitsAreAMemoryFailureNotAWrappedBuffer) {
  Books({{"a.txt", "x\n"}, {"b.txt", "y\n"}});
  Select({0, 1});
  // Set after the listing, which would overwrite it. Read as unsigned, the sizes and one byte for
  // each book add up to 4294967382, which in 32 bits would wrap to a buffer of 86 bytes.
  bookFileSizes[0] = int32_t(0xFFFFFFF0u);  // as listed for a file just under 4 GiB
  bookFileSizes[1] = 100;
  Start();
  Run();
  EXPECT_EQ(loadAborted, 1);
  // No buffer is left behind, not even a small one.
  EXPECT_EQ(appContext.wordData, nullptr);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kMemory + L"fc=4\nec=0\npa=2"});
  KillTimer(nullptr, loadTimerId);
}

TEST_F(LoaderTest, KillTimerFailureIsFatalAndShowsNoMessage) {
  Books({{"a.txt", Lines(3)}});
  Select({0});
  plat::faults::arm(plat::faults::Call::KillTimer, 1);
  Start();
  // Kept to compare with afterwards: after a failed kill loadTimerId still holds the id, since the
  // timer still exists.
  const UINT_PTR id = loadTimerId;
  Run();
  EXPECT_EQ(loadAborted, 1);
  // Differs from the memory failures, where loading stays at 1: here the load had already reached
  // its end when the kill failed.
  EXPECT_EQ(appContext.loading, 0);
  EXPECT_EQ(loadTimerId, id);
  EXPECT_EQ(appContext.screen, SCREEN_LOADING);
  // The only box is the timer report; no M message is added, and the screen stays on loading.
  EXPECT_EQ(boxes(), std::vector<std::wstring>{L"エラー|タイマーの解放に失敗しました\nfc=4\nec=3\npa=0"});
  // The fault was armed for one call, so this one really stops the timer.
  KillTimer(nullptr, id);
}

TEST_F(LoaderTest, SampleBooksLoadEveryLineAsAWord) {
  namespace fs = std::filesystem;
  const fs::path samples = fs::path(TAVELKO_SOURCE_DIR) / "examples" / "books";
  int slot = 0;
  for (const auto& e : fs::directory_iterator(samples)) {
    if (e.path().extension() != ".txt") continue;
    fs::copy_file(e.path(), path(e.path().filename().string()));
    // The directory may be walked in any order, which does no harm: only the number of books
    // matters, and the first slots up to that number are all selected.
    drillProgress.bookSelected[slot++] = 1;
  }
  ASSERT_GE(slot, 2);
  ASSERT_EQ(ListBooks(&appContext.bookFound), 1);
  Start();
  Run();
  // An assertion, because the texts below are worth reading only after a load that succeeded.
  ASSERT_EQ(appContext.screen, SCREEN_QUESTION);
  EXPECT_GE(appContext.wordCount, 100u);
  std::vector<WCHAR> buf(20000);
  bool sawCarriageReturn = false;
  for (uint32_t i = 0; i < appContext.wordCount; ++i) {
    SCOPED_TRACE(i);
    GetQuestionText(i, buf.data(), uint32_t(buf.size()));
    const std::wstring q = buf.data();
    EXPECT_EQ(q.find(L"ERROR"), std::wstring::npos) << q.c_str();
    // The heading and its line feed are five characters, so anything longer has a real question
    // behind it.
    EXPECT_GT(q.size(), 5u);
    GetAnswerText(i, buf.data(), uint32_t(buf.size()));
    const std::wstring a = buf.data();
    EXPECT_NE(a.find(L"\n【説明】\n"), std::wstring::npos);
    EXPECT_EQ(a.find(L"ERROR"), std::wstring::npos);
    // Lines are split at the line feed alone, so in a CR LF book the carriage return stays at the
    // end of the explanation.
    if (a.back() == L'\r') sawCarriageReturn = true;
  }
  EXPECT_TRUE(sawCarriageReturn);
}

struct DecisionCase {
  const char* name;
  std::string block;
  // Decides how a character cut at the end of the block is judged: with more to come it may still
  // be completed, at the end of the book it is broken.
  bool more;  // the book goes on after the block
  UINT codePage;
  uint32_t mark;
};

// A plain test without the fixture, as the decision depends on nothing but the three arguments.
TEST(BookEncodingTest, TheFirstBlockDecides) {
  const std::string inu = "\xE7\x8A\xAC";  // 犬 in UTF-8
  // The mark and the text after it are separate literals, because a hex escape would swallow a
  // following a or b as further digits. Pure ASCII reads the same either way and is left to the
  // code page; one valid character beyond ASCII tips the block to UTF-8, and one invalid byte tips
  // it back.
  const DecisionCase cases[] = {
      {"a mark makes UTF-8, and is no text", "\xEF\xBB\xBF" "a,b,\n", false, CP_UTF8, 3},
      {"a mark alone", "\xEF\xBB\xBF", false, CP_UTF8, 3},
      {"ASCII alone stays in the code page", "apple,b,c\n", true, CP_ACP, 0},
      {"valid UTF-8 beyond ASCII", inu + ",inu,\n", false, CP_UTF8, 0},
      {"Shift_JIS", "\x8C\xA2,\x82\xA2\x82\xCA,\n", false, CP_ACP, 0},
      {"a character cut at the block's end, the book going on", "a," + inu.substr(0, 2), true,
       CP_UTF8, 0},
      {"a four-byte character cut after its lead byte", "a," + inu + "\xF0", true, CP_UTF8, 0},
      {"the same cut at the book's end is no UTF-8", "a," + inu.substr(0, 2), false, CP_ACP, 0},
      {"a byte that starts no character at the end", "a," + inu + "\xFF", true, CP_ACP, 0},
      {"a continuation byte alone at the end", "a,\x82", true, CP_ACP, 0},
      {"an overlong form", "a,\xC0\xAF,\n", false, CP_ACP, 0},
      {"a surrogate", "a,\xED\xA0\x80,\n", false, CP_ACP, 0},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is passed along, so the block needs no terminator.
    const BookEncoding e = DecideBookEncoding(reinterpret_cast<const uint8_t*>(c.block.data()),
                                              c.block.size(), c.more);
    EXPECT_EQ(e.codePage, c.codePage);
    EXPECT_EQ(e.markLength, c.mark);
  }
}

// Shift_JIS, UTF-8 and UTF-8 with a mark selected together: each line shows in its own book's
// encoding, and the mark is not in the text.
TEST_F(LoaderTest, EachBookIsReadInItsOwnEncoding) {
  // 1021 bytes of ASCII and 犬 across the end of the first block: the cut character counts.
  const std::string cut = std::string(1019, 'x') + "\n" + "\xE7\x8A\xAC" + ",inu,\n";
  ASSERT_EQ(cut.substr(1020, 4), "\xE7\x8A\xAC,");
  // The leading letters a to d fix the slots and with them the word numbers: 0, 1 and 2 for the
  // first three books, 3 and 4 for the two lines of the last.
  Books({{"a-sjis.txt", "\x8C\xA2,\x82\xA2\x82\xCA,dog\n"},
         {"b-utf8.txt", "Stra\xC3\x9F" "e,\xEA\xB8\xB8,street\n"},
         {"c-mark.txt", "\xEF\xBB\xBF" "\xE7\x8C\xAB,\xE3\x81\xAD\xE3\x81\x93,cat\n"},
         {"d-cut.txt", cut}});
  Select({0, 1, 2, 3});
  Start();
  Run();
  ASSERT_EQ(appContext.screen, SCREEN_QUESTION);
  EXPECT_EQ(Text().find("\xEF\xBB\xBF"), std::string::npos);
  ASSERT_EQ(appContext.wordCount, 5u);
  std::vector<WCHAR> buf(200);
  // Both helpers share buf, so each returns a copy that the next call cannot overwrite.
  auto question = [&](uint32_t i) {
    GetQuestionText(i, buf.data(), uint32_t(buf.size()));
    return std::wstring(buf.data());
  };
  auto answer = [&](uint32_t i) {
    GetAnswerText(i, buf.data(), uint32_t(buf.size()));
    return std::wstring(buf.data());
  };
  EXPECT_EQ(question(0), L"【問題】\n犬");
  // The three fields of a line become the question, the answer and the explanation; the last two
  // share this page.
  EXPECT_EQ(answer(0), L"【回答】\nいぬ\n【説明】\ndog");
  EXPECT_EQ(question(1), L"【問題】\nStraße");
  EXPECT_EQ(answer(1), L"【回答】\n길\n【説明】\nstreet");
  EXPECT_EQ(question(2), L"【問題】\n猫");
  EXPECT_EQ(question(4), L"【問題】\n犬");
}

// The program's code page still names the books that are not UTF-8.
TEST_F(LoaderTest, BooksThatAreNotUtf8TakeTheProgramsCodePage) {
  // In 1252 the byte E9 is é. The second book is valid UTF-8 and must come out the same under any
  // code page.
  plat::settings().codePage = 1252;
  Books({{"a.txt", "caf\xE9,coffee,\n"}, {"b.txt", "\xE7\x8A\xAC,inu,\n"}});
  Select({0, 1});
  Start();
  Run();
  ASSERT_EQ(appContext.wordCount, 2u);
  std::vector<WCHAR> buf(200);
  GetQuestionText(0, buf.data(), uint32_t(buf.size()));
  EXPECT_STREQ(buf.data(), L"【問題】\ncafé");
  GetQuestionText(1, buf.data(), uint32_t(buf.size()));
  EXPECT_STREQ(buf.data(), L"【問題】\n犬");
  // Back to Shift_JIS, which the code-page books of the other tests are written in.
  plat::settings().codePage = 932;
}

// The end of a load on the main window, with its back buffer: it composes the next screen as
// the window procedure would, and nothing once a fatal report has closed the window.
class LoaderRedrawTest : public DisplayFixture {
 protected:
  void Load(const std::string& book, bool fatalBeforeTheEnd = false) {
    makeWindow(480, 536);
    writeFile("a.txt", book);
    ASSERT_EQ(ListBooks(&appContext.bookFound), 1);
    drillProgress.bookSelected[0] = 1;
    // With a window SetTimer keeps the id it is given, which the assertion below confirms.
    // LoadTick is still called by hand, so the test does not depend on the clock.
    loadTimerId = SetTimer(hwnd, kLoadTimerId, kLoadTimerPeriod, LoadTick);
    ASSERT_EQ(loadTimerId, kLoadTimerId);
    appContext.loading = 1;
    appContext.screen = SCREEN_LOADING;
    // loadStep is not set here; the load relies on the fixture starting with the check step.
    while (appContext.loading == 1) {
      // Raised just before the finish step, so that everything up to the redraw runs as usual and
      // only the composing is affected.
      if (fatalBeforeTheEnd && appContext.loadStep == LOAD_FINISH) errorShown = 1;
      LoadTick(hwnd, WM_TIMER, loadTimerId, 0);
    }
  }
};

TEST_F(LoaderRedrawTest, EndComposesTheQuestionPage) {
  Load("apple,x,y\n");
  EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
  // Shows that the canvas was really composed, not merely that the state changed.
  EXPECT_EQ(canvas->lastScreen, SCREEN_QUESTION);
  bool shown = false;
  for (const std::wstring& t : texts()) shown = shown || t.find(L"apple") != std::wstring::npos;
  EXPECT_TRUE(shown);
}

TEST_F(LoaderRedrawTest, EndWithAMessageComposesTheTitle) {
  // Without a line feed the book has no word at all, which leads to M4.
  Load("no words here");
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kM4});
  EXPECT_EQ(canvas->lastScreen, SCREEN_TITLE);
}

TEST_F(LoaderRedrawTest, NothingIsComposedAfterAFatalReport) {
  Load("apple,x,y\n", true);
  // The state still moves on to the question; only the drawing is left out, so lastScreen keeps
  // its 0.
  EXPECT_EQ(appContext.screen, SCREEN_QUESTION);
  EXPECT_EQ(canvas->lastScreen, 0);
}

}  // namespace
