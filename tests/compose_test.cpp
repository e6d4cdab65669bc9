// The composition of each screen into the back buffer and its copy at paint time, in the
// fixed-metrics font: the texts through the surface's text runs, geometry through pixels.
#include "tests/support/display_fixture.h"

#include "platform/host/faults.h"

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// The expected positions come from this size: the middle of the height is 536 / 2 = 268, and 10
// pixels of margin on each side leave 460 for the text.
constexpr int kW = 480;
constexpr int kH = 536;

const std::wstring kMemoryMessage =
    L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります";

class ComposeTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    // The word lines below are UTF-8 bytes, so the code page for decoding them has to match, or
    // the expected Japanese texts would not come out.
    plat::settings().codePage = CP_UTF8;
    makeWindow(kW, kH);
  }

  // Word lines in UTF-8, indexed as the loader indexes them.
  void setWords(const std::vector<std::string>& lines) {
    std::string bytes;
    // Each offset is the number of bytes, not characters, before its line. "apple,りんご,バラ科の果物\n"
    // has 35 bytes, "pear,なし,\n" 13 and "plum,すもも,\n" 16, which gives the offsets 0, 35, 48 and,
    // after the loop, 64 as the end of the last line.
    for (size_t i = 0; i < lines.size(); ++i) {
      appContext.lineOffsets[i] = uint32_t(bytes.size());
      bytes += lines[i];
    }
    ASSERT_TRUE(MakeWordData(bytes.size()));
    std::memcpy(appContext.wordData, bytes.data(), bytes.size());
    appContext.lineOffsets[lines.size()] = uint32_t(bytes.size());
    appContext.wordCount = uint32_t(lines.size());
  }

  // Slots lie bnlen characters apart in one block, so slot 3 begins at 3 * bnlen. The copy has no
  // bound: the name and its terminator must fit in bnlen characters.
  void setName(int slot, const std::wstring& name) {
    wcscpy(appContext.bookNames + size_t(slot) * size_t(appContext.bnlen), name.c_str());
  }

  // Screen and request are set alike, so no change of screen is pending. The result is 0 for a
  // composed screen and 1 after a reported failure.
  int32_t compose(int32_t screen) {
    appContext.screen = screen;
    appContext.screenRequested = screen;
    return canvas->ComposeScreen(hwnd, &appContext);
  }

  uint32_t measuredChars() const {
    return std::accumulate(canvas->lineLengths, canvas->lineLengths + canvas->lineCount, 0u);
  }
};

struct CentredCase {
  const char* name;
  int32_t screen;
  // page counts from zero and is shown plus one: 4 of 120 appears as 5/120, and 119 as the last
  // page, 120/120.
  uint32_t page, total, misses;
  std::vector<std::wstring> lines;  // as DrawTextW sets them, blank lines included
};

class CentredScreenTest : public ComposeTest, public ::testing::WithParamInterface<CentredCase> {};

// With i counted from zero, line i starts at 268 + (i - 1) * kLh: the first line ends at the
// middle and the second begins there. Across, a run 100 pixels wide starts at 10 + (460 - 100) / 2
// = 190.
TEST_P(CentredScreenTest, EachLineIsCentredFromOneLineAboveTheMiddle) {
  const CentredCase& c = GetParam();
  drillProgress.page = c.page;
  drillProgress.total = c.total;
  drillProgress.misses = c.misses;
  ASSERT_EQ(compose(c.screen), 0);
  EXPECT_EQ(canvas->lastScreen, c.screen);

  size_t r = 0;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (c.lines[i].empty()) continue;  // a blank line draws no run but takes its height
    ASSERT_LT(r, runs().size());
    const plat::TextRun& run = runs()[r++];
    SCOPED_TRACE(run.text);
    EXPECT_EQ(run.text, c.lines[i]);
    EXPECT_EQ(run.y, kH / 2 - kLh + int(i) * kLh);
    EXPECT_EQ(run.x, 10 + (kW - 20 - run.width) / 2);
  }
  EXPECT_EQ(r, runs().size());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CentredScreenTest,
    ::testing::Values(
        CentredCase{"Title", SCREEN_TITLE, 0, 0, 0, {L"Tavelko", L"単語暗記帳"}},
        CentredCase{"Resume",
                    SCREEN_TITLE,
                    4,
                    120,
                    2,
                    {L"Tavelko", L"単語暗記帳", L"", L"5/120 (MISS:2) 継続中です。",
                     L"新規で開始する際は", L"「やりなおし」を選択してください。"}},
        CentredCase{"Loading",
                    SCREEN_LOADING,
                    0,
                    0,
                    0,
                    {L"初期化中です。", L"しばらくお待ちください。"}},
        CentredCase{"Finished",
                    SCREEN_FINISHED,
                    119,
                    120,
                    7,
                    {L"PAGE 120/120 MISS:7", L"", L"おつかれさまでした"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, BookListEndsAtTheFirstEmptySlotAndSwapsTheCursorRowsColours) {
  setName(0, L"a.txt");
  setName(1, L"b.txt");
  setName(3, L"d.txt");  // after the empty slot 2: not listed
  // Selection and cursor are separate: the flag gives the ◎ marker, the cursor the swapped
  // colours. Both fall on slot 1 here, which is run 2 because the header is run 0.
  drillProgress.bookSelected[1] = 1;
  appContext.cursor = 1;
  ASSERT_EQ(compose(SCREEN_BOOKS), 0);

  ASSERT_EQ(texts(), (std::vector<std::wstring>{L"【単語帳選択】", L"○ a.txt", L"◎ b.txt"}));
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  for (size_t i = 0; i < runs().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs()[i].x, 20);
    EXPECT_EQ(runs()[i].y, 10 + int(i) * kLh);
    EXPECT_EQ(runs()[i].fg, i == 2 ? white : black);
    EXPECT_EQ(runs()[i].bg, i == 2 ? black : white);
  }
  // The swapped background fills the row's cells only: the space after the marker is black,
  // the rest of the row white.
  const plat::TextRun& row = runs()[2];
  // The marker is one full-width cell and the space after it a half-width one, so this x is the
  // middle of the space, where no glyph hides the background.
  EXPECT_EQ(pixel(20 + kFull + kHalf / 2, row.y + kLh / 2), kBlack);
  EXPECT_EQ(pixel(20 + row.width + 5, row.y + kLh / 2), kWhite);
  // The device context must get its colours back, or later texts would be drawn swapped.
  EXPECT_EQ(GetTextColor(canvas->memDC), black);
  EXPECT_EQ(GetBkColor(canvas->memDC), white);
}

TEST_F(ComposeTest, BookListWithoutSlotsShowsOnlyTheHeader) {
  setName(0, L"a.txt");
  // Slot 0 keeps its name, so it is the slot count of zero, not an empty name, that ends the list.
  appContext.bcount = 0;
  ASSERT_EQ(compose(SCREEN_BOOKS), 0);
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"【単語帳選択】"});
}

TEST_F(ComposeTest, QuestionAndAnswerPagesAreHeaderAndBlocksAsOneWrappedText) {
  setWords({"apple,りんご,バラ科の果物\n", "pear,なし,\n", "plum,すもも,\n"});
  drillProgress.total = 3;
  drillProgress.misses = 1;
  // The header takes page and the text takes wordIndex: page 1 shows as PAGE 2/3 while the word is
  // still record 0.
  drillProgress.page = 1;
  drillProgress.wordIndex = 0;

  ASSERT_EQ(compose(SCREEN_QUESTION), 0);
  EXPECT_EQ(canvas->lastScreen, SCREEN_QUESTION);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"PAGE 2/3 MISS:1 【回答←/→    】", L"【問題】",
                                                L"apple"}));
  // Lines of a page are kLh + 2 apart, unlike the kLh of the centred screens and the book list.
  for (size_t j = 0; j < runs().size(); ++j) EXPECT_EQ(runs()[j].y, 10 + int(j) * (kLh + 2));

  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  EXPECT_EQ(canvas->lastScreen, SCREEN_ANSWER);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"PAGE 2/3 MISS:1 【正解←/→誤り】", L"【問題】",
                                                L"apple", L"【回答】", L"りんご", L"【説明】",
                                                L"バラ科の果物"}));
  EXPECT_EQ(appContext.scrollMax, 0);
  EXPECT_EQ(pixel(kW - 15, 100), kWhite) << "no indicator on a page that fits";
}

// An answer whose explanation wraps to many lines, on a low window (six lines visible).
class LongAnswerTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    std::string explanation;
    for (int i = 0; i < 200; ++i) explanation += "説";
    setWords({"long,長文," + explanation + "\n"});
    drillProgress.total = 1;
    makeWindow(kW, 140);
  }
};

TEST_F(LongAnswerTest, ScrollStepDrawsFromTheCursorWithoutMeasuringAgain) {
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  const int32_t scrollMax = appContext.scrollMax;
  ASSERT_GT(scrollMax, 2);
  const std::vector<std::wstring> firstLines = texts();
  ASSERT_EQ(firstLines.size(), 6u);
  EXPECT_EQ(pixel(kW - 14, 10), kBlack) << "the thumb at the top";

  // A scroll key: same screen, so the stored line table is used and the range is not
  // recomputed (a stand-in range shows it).
  clear();
  appContext.scrollMax = 99;
  appContext.cursor = 2;
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  EXPECT_EQ(appContext.scrollMax, 99);
  ASSERT_FALSE(runs().empty());
  // The cursor counts lines: with 2, the third line of the page moves to the top margin.
  EXPECT_EQ(runs()[0].text, firstLines[2]);
  EXPECT_EQ(runs()[0].y, 10);

  // After the back buffer was remade the page is measured again.
  canvas->lastScreen = 0;
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  EXPECT_EQ(appContext.scrollMax, scrollMax);
  EXPECT_EQ(appContext.cursor, 2);
}

TEST_F(LongAnswerTest, ResizeRemakesTheBackBufferMeasuresAgainAndLowersTheCursor) {
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  const int32_t lowMax = appContext.scrollMax;
  // Placed at the end of the low window's range, the cursor must lie beyond the range of the
  // higher window, which shows more lines at once.
  appContext.cursor = lowMax;
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  // Cleared so that the check after the paint shows PaintWindow itself setting it.
  appContext.screenPainted = 0;

  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, kW, 260, FALSE));
  InvalidateRect(hwnd, nullptr, FALSE);
  // PaintWindow alone has to notice the new client size and compose again; the test makes no
  // compose call after the resize.
  EXPECT_EQ(canvas->PaintWindow(hwnd, &appContext), 0);

  EXPECT_EQ(appContext.clientRect.right, kW);
  EXPECT_EQ(appContext.clientRect.bottom, 260);
  EXPECT_EQ(surface().height, 260);
  EXPECT_EQ(canvas->lastScreen, SCREEN_ANSWER);
  EXPECT_LT(appContext.scrollMax, lowMax);
  EXPECT_GT(appContext.scrollMax, 0);
  EXPECT_EQ(appContext.cursor, appContext.scrollMax);
  EXPECT_EQ(appContext.screenPainted, SCREEN_ANSWER);
  // The window shows the new back buffer: its thumb ends at the new bottom margin.
  EXPECT_EQ(hwnd->surface.pixels, surface().pixels);
  // With the cursor at the end of the range the thumb reaches its lowest row, 260 - 11 = 249, the
  // last one above a margin of 10.
  EXPECT_EQ(hwnd->surface.pixel(kW - 14, 260 - 11), kBlack);
}

TEST_F(ComposeTest, PaintWithoutResizeOnlyCopiesThePaintRectangle) {
  ASSERT_EQ(compose(SCREEN_TITLE), 0);
  HDC before = canvas->memDC;
  appContext.screen = SCREEN_LOADING;  // not composed: the paint must not compose either
  const RECT part{100, 200, 300, 400};
  InvalidateRect(hwnd, &part, FALSE);
  EXPECT_EQ(canvas->PaintWindow(hwnd, &appContext), 0);
  EXPECT_EQ(canvas->memDC, before);
  EXPECT_EQ(canvas->lastScreen, SCREEN_TITLE);
  EXPECT_EQ(appContext.screenPainted, SCREEN_TITLE);
  for (int y = 0; y < kH; y += 7) {
    for (int x = 0; x < kW; x += 5) {
      // The right and bottom edges of a RECT are exclusive, so column 300 and row 400 stay
      // uncopied. Pixel (0, 0) lies outside the rectangle and gives the colour of the untouched
      // window.
      const bool inside = x >= 100 && x < 300 && y >= 200 && y < 400;
      ASSERT_EQ(hwnd->surface.pixel(x, y), inside ? pixel(x, y) : hwnd->surface.pixel(0, 0))
          << x << "," << y;
    }
  }
  EXPECT_NE(hwnd->surface.pixel(208 + 2, kH / 2 - kLh + 5), kWhite) << "title glyphs copied";
}

TEST_F(ComposeTest, PageLongerThanTheCanvasIsRefusedAndNothingMoreIsComposed) {
  // The last limit, 40, is the one the page exceeds: the question alone has 47 characters. The
  // window is made again after the change so that the canvas takes the new limits.
  setLimits(9, 64, 10240, 10240, 100, 40);
  makeWindow(kW, kH);
  setWords({"a question long enough to pass forty characters,answer,\n"});
  drillProgress.total = 1;
  canvas->lastScreen = SCREEN_TITLE;
  EXPECT_EQ(compose(SCREEN_QUESTION), 1);
  EXPECT_EQ(canvas->lastScreen, SCREEN_TITLE);
  // The codes are in hexadecimal, so ec=11 is error 17.
  EXPECT_EQ(boxes(), std::vector<std::wstring>{
                         L"エラー|パラメータが上限を越えています\nfc=1\nec=11\npa=0"});

  clear(kBlack);
  EXPECT_EQ(compose(SCREEN_TITLE), 1);
  EXPECT_TRUE(allPixels(kBlack)) << "nothing is drawn after the fatal report";
  EXPECT_EQ(canvas->lastScreen, SCREEN_TITLE);
}

struct AllocCase {
  const char* name;
  int32_t screen;
  unsigned failing;   // which LocalAlloc of the composition fails
  std::wstring codes;
};

class ComposeAllocTest : public ComposeTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(ComposeAllocTest, FailedBufferIsReportedWithItsDetailAndTheScreenIsNotComposed) {
  const AllocCase& c = GetParam();
  setWords({"apple,りんご,果物\n"});
  setName(0, L"a.txt");
  drillProgress.page = 0;
  drillProgress.total = 1;
  if (c.screen == SCREEN_TITLE) drillProgress.page = 1;  // the resume text needs a buffer
  // 77 is no screen composed here, so finding it unchanged shows that the failed composition did
  // not record itself.
  canvas->lastScreen = 77;
  // Armed last, so that the count starts with the composition's own buffers and not with those of
  // the set-up above.
  plat::faults::arm(plat::faults::Call::LocalAlloc, c.failing);
  EXPECT_EQ(compose(c.screen), 1);
  EXPECT_EQ(canvas->lastScreen, 77);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], kMemoryMessage + c.codes);
}

// The numbers follow the order of allocation: the page, then a block and its record, then on the
// question page the layout and on the answer page the second block and record. The codes tell them
// apart: pa differs between the fc=2 buffers, while fc is 8 for the question record and 9 for the
// answer record.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ComposeAllocTest,
    ::testing::Values(AllocCase{"Resume", SCREEN_TITLE, 1, L"\nfc=2\nec=0\npa=0"},
                      AllocCase{"BookRow", SCREEN_BOOKS, 1, L"\nfc=2\nec=0\npa=1"},
                      AllocCase{"QuestionPage", SCREEN_QUESTION, 1, L"\nfc=2\nec=0\npa=2"},
                      AllocCase{"QuestionBlock", SCREEN_QUESTION, 2, L"\nfc=2\nec=0\npa=3"},
                      AllocCase{"QuestionRecord", SCREEN_QUESTION, 3, L"\nfc=8\nec=0\npa=0"},
                      AllocCase{"QuestionLayout", SCREEN_QUESTION, 4, L"\nfc=1\nec=0\npa=0"},
                      AllocCase{"AnswerPage", SCREEN_ANSWER, 1, L"\nfc=2\nec=0\npa=4"},
                      AllocCase{"AnswerQuestionBlock", SCREEN_ANSWER, 2, L"\nfc=2\nec=0\npa=5"},
                      AllocCase{"AnswerQuestionRecord", SCREEN_ANSWER, 3, L"\nfc=8\nec=0\npa=0"},
                      AllocCase{"AnswerBlock", SCREEN_ANSWER, 4, L"\nfc=2\nec=0\npa=6"},
                      AllocCase{"AnswerRecord", SCREEN_ANSWER, 5, L"\nfc=9\nec=0\npa=0"},
                      AllocCase{"Finished", SCREEN_FINISHED, 1, L"\nfc=2\nec=0\npa=7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, PageTextsAreCutToTheirBuffers) {
  // A question far longer than qlen: the question page holds qlen characters, the answer page
  // qlen + alen, and both are laid out whole.
  setLimits(9, 64, 40, 30, 100, 1000);
  makeWindow(kW, kH);
  setWords({std::string(100, 'q') + ",a,e\n"});
  drillProgress.total = 1;
  ASSERT_EQ(compose(SCREEN_QUESTION), 0);
  EXPECT_EQ(measuredChars(), 40u);
  ASSERT_EQ(compose(SCREEN_ANSWER), 0);
  // 40 + 30: the answer page has room for qlen + alen characters. The canvas limit of 1000 is
  // above both, so the cut brings no error box.
  EXPECT_EQ(measuredChars(), 70u);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ComposeTest, OtherScreenValuesGiveTheBackgroundAlone) {
  for (int32_t screen : {0, 5, 13}) {
    SCOPED_TRACE(screen);
    // Black first, so that a white surface proves the fill and is not left from an earlier round.
    clear(kBlack);
    ASSERT_EQ(compose(screen), 0);
    EXPECT_TRUE(allPixels(kWhite));
    EXPECT_EQ(canvas->lastScreen, screen);
  }
}

TEST_F(ComposeTest, FailedBackgroundFillShowsNothingAndCompositionGoesOn) {
  HDC memDC = canvas->memDC;
  canvas->memDC = nullptr;  // a device context that cannot be filled
  EXPECT_EQ(compose(SCREEN_LOADING), 0);
  canvas->memDC = memDC;
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(canvas->lastScreen, SCREEN_LOADING);
}

}  // namespace
