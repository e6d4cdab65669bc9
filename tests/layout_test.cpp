// The text layout in the fixed-metrics font: line breaking and the line table, the scroll range,
// the paged drawing with its indicator, centred blocks, list rows, and the refusals.
#include "tests/support/display_fixture.h"

#include "platform/host/faults.h"

#include <string>
#include <vector>

namespace {

// Checks LayoutText on a canvas with a fixed-metrics font, where a half-width character is 9
// pixels wide and a full-width one 18, so expected positions can be worked out by hand. For paged
// text a measuring pass first fills the line table and sets scrollMax and the cursor, and a second
// call draws from a given row. Centred blocks and list rows are drawn in one call without
// measuring. The tests read the results from the table, from the recorded text runs, from single
// pixels and from the message boxes.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

class LayoutTest : public DisplayFixture {
 protected:
  // Returns LayoutText's own result: 0 when done, also for an unknown kind, and 1 when the text is
  // refused or memory runs out.
  int32_t layout(int32_t kind, const std::wstring& text, int32_t row) {
    return canvas->LayoutText(hwnd, canvas->memDC, kind, text.c_str(), row, &appContext);
  }
  // Fills the line table and the scroll range without drawing. The paged tests call it before they
  // draw the same text.
  int32_t measure(const std::wstring& text) { return layout(LAYOUT_PAGED, text, MEASURE_ONLY); }
  std::vector<int32_t> lines() const {
    return std::vector<int32_t>(canvas->lineLengths, canvas->lineLengths + canvas->lineCount);
  }
  // Every entry from lineCount to capacity is 0.
  bool tableClearedPastEnd() const {
    for (uint32_t i = canvas->lineCount; i < canvas->capacity; ++i)
      if (canvas->lineLengths[i] != 0) return false;
    return true;
  }
  // Dirties every entry up to capacity, so a measuring pass that does not clear the rest of the
  // table is caught by tableClearedPastEnd().
  void fillTable(int32_t value) {
    for (uint32_t i = 0; i < canvas->capacity; ++i) canvas->lineLengths[i] = value;
    canvas->lineCount = canvas->capacity;
  }
};

struct BreakCase {
  const char* name;
  int width;  // client width; the line may be width - 30 pixels wide
  std::wstring text;
  // Characters per line, a full-width one counted once. A line feed belongs to the line it ends
  // and takes no width: at width 75 "ABCDE" fills the 45 pixels, and with the feed after it the
  // entry is 6. A character wider than the room still takes a line, so each line moves on by at
  // least one.
  std::vector<int32_t> lines;
};

class LineBreakTest : public LayoutTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreakTest, MeasuringPassRecordsTheCharactersOfEachLine) {
  const BreakCase& c = GetParam();
  makeWindow(c.width, 400);
  fillTable(7);  // a stale table from an earlier, longer text
  ASSERT_EQ(measure(c.text), 0);
  EXPECT_EQ(lines(), c.lines);
  EXPECT_TRUE(tableClearedPastEnd());
  EXPECT_TRUE(runs().empty()) << "the measuring pass draws nothing";
}

// A = 45 at width 75: five half-width characters fit exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakTest,
    ::testing::Values(
        BreakCase{"EmptyMiddleLine", 200, L"X\n\nY", {2, 1, 1}},
        BreakCase{"FeedEndsTheLastLine", 200, L"AB\n", {3}},
        BreakCase{"Empty", 200, L"", {}},
        BreakCase{"LoneFeed", 200, L"\n", {1}},
        BreakCase{"ExactlyTheWidthFits", 75, L"ABCDE", {5}},
        BreakCase{"OnePixelMoreBreaks", 74, L"ABCDE", {4, 1}},
        BreakCase{"MixedWidthsFitExactly", 75, L"あいA", {3}},
        BreakCase{"FullWidthDoesNotFitInHalfWidthRoom", 75, L"ABCDあ", {4, 1}},
        BreakCase{"WrapsAgainAndAgain", 75, L"ABCDEFGHIJKL", {5, 5, 2}},
        BreakCase{"FeedAfterAFullLineStaysInIt", 75, L"ABCDE\nF", {6, 1}},
        BreakCase{"CarriageReturnIsMeasured", 48, L"A\rB", {2, 1}},
        BreakCase{"TooWideCharacterTakesALineAlone", 40, L"あいa", {1, 1, 1}},
        BreakCase{"TooWideAfterANarrowOne", 40, L"aあ\n", {1, 2}},
        BreakCase{"NoRoomAtAll", 20, L"ab", {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// 14 lines of five characters, H = 220: ten visible, scrollMax 4, th = 40.
class PagedExampleTest : public LayoutTest {
 protected:
  // 75 - 30 leaves 45 pixels, five half-width characters to a line. The height of 220 less its
  // margins is 200, ten steps of 20, so 14 lines leave 14 - 10 = 4 to scroll.
  static constexpr int kW = 75;
  static constexpr int kH = 220;
  void SetUp() override {
    LayoutTest::SetUp();
    makeWindow(kW, kH);
    // Running through the alphabet makes the 14 lines differ from each other, so a wrong starting
    // row shows up in the text that is drawn.
    for (int i = 0; i < 14 * 5; ++i) text += wchar_t(L'A' + i % 26);
  }
  std::wstring text;
};

TEST_F(PagedExampleTest, MeasureSetsTheScrollRangeAndLowersTheCursor) {
  // Past the new range on purpose: the measuring pass has to bring it down to scrollMax, which is
  // 4.
  appContext.cursor = 9;
  ASSERT_EQ(measure(text), 0);
  EXPECT_EQ(canvas->lineCount, 14u);
  EXPECT_EQ(appContext.scrollMax, 4);
  EXPECT_EQ(appContext.cursor, 4);

  appContext.cursor = 3;
  ASSERT_EQ(measure(text), 0);
  EXPECT_EQ(appContext.cursor, 3) << "a cursor in range stays";
}

TEST_F(PagedExampleTest, DrawingFromRowThreeShowsTenLinesAndTheThumbAt130To170) {
  ASSERT_EQ(measure(text), 0);
  // The thumb follows appContext.cursor and the text follows the row argument, so both are set to
  // 3. The track of 200 pixels has scrollMax + 1 = 5 positions of 40, which puts the thumb at 10 +
  // 3 * 40 = 130.
  appContext.cursor = 3;
  ASSERT_EQ(layout(LAYOUT_PAGED, text, 3), 0);

  ASSERT_EQ(runs().size(), 10u);
  for (size_t j = 0; j < runs().size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(runs()[j].text, text.substr((3 + j) * 5, 5));
    EXPECT_EQ(runs()[j].x, 10);
    EXPECT_EQ(runs()[j].y, int(10 + j * 20));
  }

  // Track: x 60..63, y 10..209 outlined; thumb: x 61..62, y 130..169 black.
  for (int y : {10, 100, 209}) {
    EXPECT_EQ(pixel(kW - 15, y), kBlack) << y;
    EXPECT_EQ(pixel(kW - 12, y), kBlack) << y;
  }
  EXPECT_EQ(pixel(kW - 11, 100), kWhite) << "the right edge is excluded";
  // The rows just above and just below the track, whose outline runs from 10 to 209.
  EXPECT_EQ(pixel(kW - 14, 9), kWhite);
  EXPECT_EQ(pixel(kW - 14, 210), kWhite);
  for (int x : {kW - 14, kW - 13}) {
    EXPECT_EQ(pixel(x, 129), kWhite) << x;
    EXPECT_EQ(pixel(x, 130), kBlack) << x;
    EXPECT_EQ(pixel(x, 169), kBlack) << x;
    EXPECT_EQ(pixel(x, 170), kWhite) << x;
  }
}

TEST_F(PagedExampleTest, ThumbSpansTheTrackEndsAtTheFirstAndLastPosition) {
  ASSERT_EQ(measure(text), 0);
  struct { int32_t cursor, top, bottom; } cases[] = {{0, 10, 50}, {4, 170, 210}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor);
    // Starts each case on a clean canvas, as runs().front() must come from this drawing and the
    // earlier thumb must be gone.
    clear();
    appContext.cursor = c.cursor;
    ASSERT_EQ(layout(LAYOUT_PAGED, text, c.cursor), 0);
    EXPECT_EQ(pixel(kW - 13, c.top - 1), kWhite);
    EXPECT_EQ(pixel(kW - 13, c.top), kBlack);
    EXPECT_EQ(pixel(kW - 13, c.bottom - 1), kBlack);
    EXPECT_EQ(runs().front().text, text.substr(size_t(c.cursor) * 5, 5));
  }
}

TEST_F(LayoutTest, ThumbPositionsAreTruncatedFromTheUnroundedTop) {
  // H = 110: the track is 90 high, split into scrollMax + 1 = 8 positions of 11.25.
  makeWindow(75, 110);
  const std::wstring text(11 * 5, L'A');  // 11 lines, 4 visible
  ASSERT_EQ(measure(text), 0);
  ASSERT_EQ(appContext.scrollMax, 7);  // visible = 90 / 20 = 4
  // th = 90 / 8 = 11.25; cursor 3: T = 43.75 -> 43, B = 55.0 -> 55.
  appContext.cursor = 3;
  ASSERT_EQ(layout(LAYOUT_PAGED, text, 3), 0);
  EXPECT_EQ(pixel(61, 42), kWhite);
  EXPECT_EQ(pixel(61, 43), kBlack);
  // This row tells the two ways of rounding apart. With the top cut to 43 first, the bottom would
  // be 43 + 11.25 = 54.25, cut to 54, and row 54 would stay white.
  EXPECT_EQ(pixel(61, 54), kBlack);
  EXPECT_EQ(pixel(61, 55), kWhite);
}

TEST_F(LayoutTest, TextThatFitsHasNoScrollRangeAndNoIndicator) {
  makeWindow(75, 220);
  appContext.cursor = 5;
  ASSERT_EQ(measure(L"ABCDEFGHIJ"), 0);
  EXPECT_EQ(appContext.scrollMax, 0);
  EXPECT_EQ(appContext.cursor, 0);
  ASSERT_EQ(layout(LAYOUT_PAGED, L"ABCDEFGHIJ", 0), 0);
  EXPECT_EQ((std::vector<std::wstring>{L"ABCDE", L"FGHIJ"}), texts());
  // Scans the column where the left edge of the track would be. ASSERT stops at the first dark
  // pixel instead of reporting up to 220 of them.
  for (int y = 0; y < 220; ++y) ASSERT_EQ(pixel(75 - 15, y), kWhite) << y;
}

TEST_F(LayoutTest, EmptyPagedTextDrawsNothingNotEvenTheIndicator) {
  makeWindow(75, 220);
  // Values left from an earlier, longer text. Measuring an empty one has to reset both.
  appContext.cursor = 2;
  appContext.scrollMax = 3;
  ASSERT_EQ(measure(L""), 0);
  EXPECT_EQ(canvas->lineCount, 0u);
  EXPECT_EQ(appContext.scrollMax, 0);
  EXPECT_EQ(appContext.cursor, 0);
  ASSERT_EQ(layout(LAYOUT_PAGED, L"", 0), 0);
  EXPECT_TRUE(allPixels(kWhite));
  EXPECT_TRUE(runs().empty());
}

TEST_F(LayoutTest, TextAreaLowerThanOneLineStepScrollsEveryLineAndShowsTheFirst) {
  // H - 20 = 15 < lh + 2 = 20: nothing is wholly visible, yet the first line is drawn.
  makeWindow(75, 35);
  ASSERT_EQ(measure(L"A\nB\nC"), 0);
  // With no line wholly visible the range is the full line count, 3 - 0.
  EXPECT_EQ(appContext.scrollMax, 3);
  appContext.cursor = 1;
  ASSERT_EQ(layout(LAYOUT_PAGED, L"A\nB\nC", 1), 0);
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"B"});
  EXPECT_EQ(pixel(75 - 15, 10), kBlack) << "the indicator is drawn";
}

TEST_F(LayoutTest, ClientAreaLowerThanItsMarginsScrollsNoFurtherThanTheLastLine) {
  // The scroll range never passes the line table, whatever the height.
  for (int h : {0, 5}) {
    SCOPED_TRACE(h);
    makeWindow(75, h);
    ASSERT_EQ(measure(L"A\nB\nC"), 0);
    EXPECT_EQ(appContext.scrollMax, 3);
  }
}

TEST_F(LayoutTest, RowsPastTheLineTableDrawNoText) {
  makeWindow(75, 220);
  ASSERT_EQ(measure(L"A\nB"), 0);
  appContext.scrollMax = 0;
  ASSERT_EQ(layout(LAYOUT_PAGED, L"A\nB", 5), 0);
  // Far beyond the table's capacity as well as its two lines, so the row has to be compared with
  // lineCount before any entry is read.
  ASSERT_EQ(layout(LAYOUT_PAGED, L"A\nB", 1000000), 0);
  EXPECT_TRUE(runs().empty());
}

TEST_F(LayoutTest, TextOfExactlyCapacityIsLaidOutAndOneMoreIsRefused) {
  // The last argument is the capacity, 16 characters here.
  setLimits(9, 64, 256, 256, 100, 16);
  makeWindow(75, 220);
  const std::wstring full(16, L'A');
  ASSERT_EQ(measure(full), 0);
  EXPECT_EQ(lines(), (std::vector<int32_t>{5, 5, 5, 1}));
  EXPECT_TRUE(boxes().empty());

  // The four lines fit, so scrollMax is 0 and a measuring pass that ran would lower this cursor to
  // 0. Finding 1 afterwards shows that the refusal came before any change.
  appContext.cursor = 1;
  const int32_t scrollMax = appContext.scrollMax;
  EXPECT_EQ(measure(full + L"A"), 1);
  EXPECT_EQ(lines(), (std::vector<int32_t>{5, 5, 5, 1})) << "the table is unchanged";
  EXPECT_EQ(appContext.cursor, 1);
  EXPECT_EQ(appContext.scrollMax, scrollMax);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{
                         L"エラー|パラメータが上限を越えています\nfc=1\nec=11\npa=0"});
}

TEST_F(LayoutTest, OverlongTextIsRefusedInEveryKindWithoutDrawing) {
  setLimits(9, 64, 256, 256, 100, 4);
  makeWindow(200, 220);
  // Kind 7 is unknown, yet it returns 1 and not 0: the length is checked before the kind is looked
  // at.
  for (int32_t kind : {int32_t(LAYOUT_CENTRED), int32_t(LAYOUT_ROW), int32_t(LAYOUT_PAGED), 7}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(layout(kind, L"ABCDE", 0), 1);
  }
  EXPECT_TRUE(allPixels(kWhite));
  // Four refusals but one message box, so the error is not shown again for each call.
  EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(LayoutTest, FailedLineBufferIsReportedAndChangesNothing) {
  makeWindow(75, 220);
  ASSERT_EQ(measure(L"ABCDEFGHIJ"), 0);
  appContext.cursor = 0;
  // Makes the allocation inside the next measuring pass fail. Had it worked, the table would read
  // 2, 2, 2, 1 and not the 5, 5 of the text before.
  plat::faults::arm(plat::faults::Call::LocalAlloc, 1);
  EXPECT_EQ(measure(L"A\nB\nC\nD"), 1);
  EXPECT_EQ(lines(), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(boxes(), std::vector<std::wstring>{
                         L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります"
                         L"\nfc=1\nec=0\npa=0"});
}

TEST_F(LayoutTest, UnknownKindDrawsNothing) {
  makeWindow(200, 220);
  EXPECT_EQ(layout(3, L"AB", 0), 0);
  EXPECT_EQ(layout(-1, L"AB", 0), 0);
  EXPECT_TRUE(allPixels(kWhite));
}

TEST_F(LayoutTest, CentredBlockStartsOneLineAboveTheMiddleAndCentresEachLine) {
  // Rectangle (10, 50 - 18, 190, 90); the lines are centred in its 180 pixels.
  makeWindow(200, 100);
  // CR LF counts as one line break, and the feed at the end adds no third run. The starts work out
  // as 10 + (180 - 18) / 2 = 91 and 10 + (180 - 54) / 2 = 73, with the lines a plain line height
  // of 18 apart.
  ASSERT_EQ(layout(LAYOUT_CENTRED, L"AB\r\nあいう\n", 0), 0);
  ASSERT_EQ(runs().size(), 2u);
  EXPECT_EQ(runs()[0].text, L"AB");
  EXPECT_EQ(runs()[0].x, 10 + (180 - 2 * kHalf) / 2);
  EXPECT_EQ(runs()[0].y, 50 - kLh);
  EXPECT_EQ(runs()[1].text, L"あいう");
  EXPECT_EQ(runs()[1].x, 10 + (180 - 3 * kFull) / 2);
  EXPECT_EQ(runs()[1].y, 50);
}

TEST_F(LayoutTest, CentredBlockDoesNotWrapALongLine) {
  makeWindow(100, 100);
  const std::wstring wide(20, L'W');  // 180 pixels in an 80-pixel rectangle
  ASSERT_EQ(layout(LAYOUT_CENTRED, wide, 0), 0);
  // One run although the text is more than twice as wide as its rectangle. Paged text would have
  // been broken here.
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0].y, 50 - kLh);
}

TEST_F(LayoutTest, ListRowsStepByTheLineHeightAndVanishBelowTheArea) {
  makeWindow(200, 100);  // rows end at H - 10 = 90
  // Row 4 starts at 4 * 18 + 10 = 82, above the limit of 90, and is drawn although it would end at
  // 100. Row 5 would start at 100 and is dropped.
  struct { int32_t row; bool shown; } cases[] = {{0, true}, {2, true}, {4, true}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    clear();
    ASSERT_EQ(layout(LAYOUT_ROW, L"○ a.txt", c.row), 0);
    if (!c.shown) {
      EXPECT_TRUE(runs().empty());
      continue;
    }
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].text, L"○ a.txt");
    EXPECT_EQ(runs()[0].x, 20);
    EXPECT_EQ(runs()[0].y, c.row * kLh + 10);
  }
}

TEST_F(LayoutTest, TextTakesTheDeviceContextsColoursAndLeavesThemAsTheyWere) {
  makeWindow(200, 220);
  SetTextColor(canvas->memDC, RGB(255, 0, 0));
  SetBkColor(canvas->memDC, RGB(0, 0, 255));
  // Eleven lines where ten fit, so the scroll indicator is drawn too. Its own black and white must
  // not reach the text or stay behind in the device context.
  const std::wstring text = L"AB\nCD\nEF\nGH\nIJ\nKL\nMN\nOP\nQR\nST\nUV";
  ASSERT_EQ(measure(text), 0);
  ASSERT_EQ(layout(LAYOUT_PAGED, text, 0), 0);
  ASSERT_EQ(layout(LAYOUT_ROW, L"X", 0), 0);
  ASSERT_FALSE(runs().empty());
  for (const auto& r : runs()) {
    EXPECT_EQ(r.fg, RGB(255, 0, 0));
    EXPECT_EQ(r.bg, RGB(0, 0, 255));
  }
  EXPECT_EQ(GetTextColor(canvas->memDC), RGB(255, 0, 0));
  EXPECT_EQ(GetBkColor(canvas->memDC), RGB(0, 0, 255));
}

}  // namespace
