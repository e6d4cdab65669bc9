// Text metrics, extents and DrawTextW. Geometry is checked with the fixed-metrics font (half-width
// characters 12 px, full-width 24 px, cells 24 px high at 192 dpi, each glyph a box inset by 1);
// a few checks use the real Japanese font.
#include "platform/gdi/fonts.h"
#include "platform/window/objects.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr uint32_t kRedPx = 0xFF0000;
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr uint32_t kBluePx = 0x0000FF;

class TextTest : public ::testing::Test {
 protected:
  static constexpr int W = 120, H = 100;
  void SetUp() override {
    plat::testing::reset();
    dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, W, H);
    SelectObject(dc, bm);
    DeleteObject(bm);
    SelectObject(dc, plat::fixedFont());
    SetTextColor(dc, kBlue);
    SetBkColor(dc, kRed);
  }
  void TearDown() override {
    DeleteDC(dc);
    plat::testing::reset();
  }
  plat::Surface& surf() { return *dc->target(); }
  uint32_t px(int x, int y) { return surf().pixel(x, y); }
  int draw(const wchar_t* text, RECT r, UINT format = 0, int count = -1) {
    return DrawTextW(dc, text, count, &r, format);
  }
  // Expects the fixed font's cell of width w at (x, y): background border, glyph box inside.
  void expectCell(int x, int y, int w) {
    EXPECT_EQ(px(x, y), kRedPx) << x << "," << y;
    EXPECT_EQ(px(x + w - 1, y + 23), kRedPx) << x << "," << y;
    EXPECT_EQ(px(x + 1, y + 1), kBluePx) << x << "," << y;
    EXPECT_EQ(px(x + w - 2, y + 22), kBluePx) << x << "," << y;
  }
  HDC dc = nullptr;
};

TEST_F(TextTest, FixedFontMetricsFollowTheDpi) {
  struct Case { int dpi, height; } cases[] = {{192, 24}, {96, 12}, {131, 16}};
  for (const Case& c : cases) {
    plat::settings().dpi = c.dpi;
    HDC m = CreateCompatibleDC(nullptr);
    SelectObject(m, plat::fixedFont());
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(m, &tm));
    EXPECT_EQ(tm.tmHeight, c.height) << c.dpi;
    EXPECT_EQ(tm.tmExternalLeading, 0);
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentExPointW(m, L"A\x5358", 2, 0, nullptr, nullptr, &sz));
    EXPECT_EQ(sz.cx, c.height / 2 + c.height);
    DeleteDC(m);
  }
}

TEST_F(TextTest, DefaultFontIsTheFixedOneWhenTheSettingsAskForIt) {
  plat::settings().fixedFont = true;
  HDC m = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(plat::fontOf(m->font).isFixed());
  DeleteDC(m);
  plat::settings().fixedFont = false;
  m = CreateCompatibleDC(nullptr);
  EXPECT_EQ(m->font, plat::defaultFont());
  DeleteDC(m);
}

TEST_F(TextTest, ExtentsSumTheAdvancesWithFitAndPerCharacterExtents) {
  struct Case { const wchar_t* text; int cx; } cases[] = {
      {L"", 0},
      {L"AB", 24},
      {L"\x5358\x8A9E", 48},         // 単語
      {L"\xFF71\xFF72", 24},         // half-width kana
      {L"A\r", 24},                  // CR measures as a character
      {L"\x3042 1", 48},             // あ, space, 1
  };
  for (const Case& c : cases) {
    SIZE sz{-1, -1};
    int n = int(std::wcslen(c.text));
    ASSERT_TRUE(GetTextExtentExPointW(dc, c.text, n, 0, nullptr, nullptr, &sz));
    EXPECT_EQ(sz.cx, c.cx) << n;
    EXPECT_EQ(sz.cy, 24);
  }
  int fit = -1;
  int dx[4] = {};
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, L"A\x5358" L"BC", 4, 48, &fit, dx, &sz));
  EXPECT_EQ(fit, 3);  // 12 + 24 + 12 = 48 fits exactly
  EXPECT_EQ(dx[0], 12);
  EXPECT_EQ(dx[1], 36);
  EXPECT_EQ(dx[3], 60);
  EXPECT_EQ(sz.cx, 60);
  EXPECT_FALSE(GetTextExtentExPointW(dc, L"A", 1, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetTextExtentExPointW(dc, L"A", -1, 0, nullptr, nullptr, &sz));
  EXPECT_FALSE(GetTextExtentExPointW(nullptr, L"A", 1, 0, nullptr, nullptr, &sz));
}

TEST_F(TextTest, CentredLineHasItsBackgroundBehindTheCharactersOnly) {
  EXPECT_EQ(draw(L"A\x5358", RECT{0, 10, 100, 90}, DT_CENTER), 24);
  const int x = (100 - 36) / 2;  // 32
  expectCell(x, 10, 12);
  expectCell(x + 12, 10, 24);
  EXPECT_EQ(px(x - 1, 10), kWhite);
  EXPECT_EQ(px(x + 36, 10), kWhite);
  EXPECT_EQ(px(x, 9), kWhite);
  EXPECT_EQ(px(x, 34), kWhite);
  // A space draws only its background.
  draw(L" ", RECT{0, 50, 100, 90}, 0);
  for (int y = 50; y < 74; ++y)
    for (int xx = 0; xx < 12; ++xx) ASSERT_EQ(px(xx, y), kRedPx);
  EXPECT_EQ(px(12, 50), kWhite);
}

TEST_F(TextTest, TransparentModeLeavesTheBackground) {
  SetBkMode(dc, TRANSPARENT);
  draw(L"A", RECT{0, 0, 100, 90}, 0);
  EXPECT_EQ(px(0, 0), kWhite);
  EXPECT_EQ(px(1, 1), kBluePx);
}

TEST_F(TextTest, LinesBreakOnlyAtTheTextsOwnBreaksAndAreRecordedAsRuns) {
  struct Case {
    const wchar_t* text;
    int count;
    std::vector<std::pair<std::wstring, int>> runs;  // text, y
    int height;
  } cases[] = {
      {L"AB\r\nC", -1, {{L"AB", 0}, {L"C", 24}}, 48},
      {L"AB\rC", -1, {{L"AB", 0}, {L"C", 24}}, 48},
      {L"AB\nC", -1, {{L"AB", 0}, {L"C", 24}}, 48},
      {L"A\n\nB", -1, {{L"A", 0}, {L"B", 48}}, 72},
      {L"A\r\n\r\nB", -1, {{L"A", 0}, {L"B", 48}}, 72},
      {L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1, {{L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0}}, 24},
      {L"ABCD", 2, {{L"AB", 0}}, 24},
      {L"A\tB", -1, {{L"AB", 0}}, 24},
  };
  for (const Case& c : cases) {
    surf().resize(W, H);
    RECT rect{0, 0, W, H};
    int h = DrawTextW(dc, c.text, c.count, &rect, 0);
    EXPECT_EQ(h, c.height) << testing::PrintToString(std::wstring(c.text));
    ASSERT_EQ(surf().runs.size(), c.runs.size()) << testing::PrintToString(std::wstring(c.text));
    for (size_t i = 0; i < c.runs.size(); ++i) {
      const plat::TextRun& r = surf().runs[i];
      EXPECT_EQ(r.text, c.runs[i].first);
      EXPECT_EQ(r.y, c.runs[i].second);
      EXPECT_EQ(r.x, 0);
      EXPECT_EQ(r.height, 24);
      EXPECT_EQ(r.fg, kBlue);
      EXPECT_EQ(r.bg, kRed);
    }
  }
  // The tab took no room: B follows A directly.
  EXPECT_EQ(surf().runs[0].width, 24);
  expectCell(12, 0, 12);
}

TEST_F(TextTest, SingleLineIgnoresBreaksAndCentresVertically) {
  EXPECT_EQ(draw(L"A\r\nB", RECT{0, 10, 60, 60}, DT_SINGLELINE | DT_VCENTER | DT_CENTER), 24);
  ASSERT_EQ(surf().runs.size(), 1u);
  EXPECT_EQ(surf().runs[0].text, L"AB");
  EXPECT_EQ(surf().runs[0].x, 18);
  EXPECT_EQ(surf().runs[0].y, 10 + (50 - 24) / 2);
  expectCell(18, 23, 12);
  draw(L"AB", RECT{0, 70, 60, 100}, DT_RIGHT);
  expectCell(36, 70, 12);
  EXPECT_EQ(px(35, 70), kWhite);
}

TEST_F(TextTest, RunsAreInSurfaceCoordinatesAndReplacedWhenDrawnOver) {
  draw(L"\x3042\x3044", RECT{20, 30, 100, 90}, DT_CENTER);
  ASSERT_EQ(surf().runs.size(), 1u);
  const plat::TextRun& r = surf().runs[0];
  EXPECT_EQ(r.x, 20 + (80 - 48) / 2);
  EXPECT_EQ(r.y, 30);
  EXPECT_EQ(r.width, 48);
  draw(L"X", RECT{r.x, 30, 100, 90}, 0);
  ASSERT_EQ(surf().runs.size(), 1u);
  EXPECT_EQ(surf().runs[0].text, L"X");
  RECT all{0, 0, W, H};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  EXPECT_TRUE(surf().runs.empty());
}

TEST_F(TextTest, OutputIsClippedToTheRectangle) {
  // Wider than the rectangle: centred around it, starting left of it, clipped on both sides.
  draw(L"ABCDEFGH", RECT{30, 0, 60, 90}, DT_CENTER);  // 96 px in 30: x = 30 - 33 = -3
  ASSERT_EQ(surf().runs.size(), 1u);
  EXPECT_EQ(surf().runs[0].x, -3);
  for (int y = 0; y < 24; ++y) {
    EXPECT_EQ(px(29, y), kWhite);
    EXPECT_EQ(px(60, y), kWhite);
  }
  EXPECT_EQ(px(30, 0), kRedPx);   // the cell border of 'C' at x = 21..32
  EXPECT_EQ(px(30, 1), kBluePx);
  // The second line is cut at the rectangle's bottom.
  draw(L"A\nB", RECT{70, 0, 120, 30}, 0);
  EXPECT_EQ(px(71, 25), kBluePx);
  EXPECT_EQ(px(71, 29), kBluePx);
  EXPECT_EQ(px(71, 30), kWhite);
  // Empty and negative heights draw nothing.
  plat::Surface before = surf();
  EXPECT_EQ(draw(L"A", RECT{0, 40, 50, 40}), 0);
  EXPECT_EQ(draw(L"A", RECT{0, 40, 50, 10}), 0);
  EXPECT_EQ(surf().pixels, before.pixels);
  EXPECT_EQ(surf().runs.size(), before.runs.size());
  // Far outside the surface: nothing drawn, nothing recorded, no crash.
  EXPECT_EQ(draw(L"A", RECT{-1000, -1000, -900, -900}), 24);
  EXPECT_EQ(draw(L"A", RECT{5000, 5000, 6000, 6000}), 24);
  EXPECT_EQ(surf().pixels, before.pixels);
  EXPECT_EQ(surf().runs.size(), before.runs.size());
}

// The real Japanese font, as the application sees it.
class RealFontTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SelectObject(dc, plat::defaultFont());
  }
};

TEST_F(RealFontTest, KanjiMeasureAboutTwiceAsWideAsAscii) {
  plat::Font& f = plat::fontOf(dc->font);
  ASSERT_FALSE(f.isFixed()) << "no Japanese font found";
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  EXPECT_GE(tm.tmHeight, 24);
  EXPECT_LE(tm.tmHeight, 36);
  SIZE kanji{}, ascii{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, L"\x5358\x8A9E", 2, 0, nullptr, nullptr, &kanji));
  ASSERT_TRUE(GetTextExtentExPointW(dc, L"ab", 2, 0, nullptr, nullptr, &ascii));
  EXPECT_GT(kanji.cx, 0);
  EXPECT_EQ(kanji.cy, tm.tmHeight);
  EXPECT_GT(kanji.cx * 10, ascii.cx * 15);
  EXPECT_LT(kanji.cx * 10, ascii.cx * 25);
  // Drawn antialiased: shades between the background and the text colour.
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  draw(L"\x5358\x8A9E", RECT{0, 0, W, H}, 0);
  int dark = 0, grey = 0;
  for (int y = 0; y < tm.tmHeight; ++y)
    for (int x = 0; x < kanji.cx; ++x) {
      uint32_t p = px(x, y) & 0xFF;
      dark += p < 64;
      grey += p >= 64 && p < 192;
    }
  EXPECT_GT(dark, 50);
  EXPECT_GT(grey, 10);
}

TEST_F(RealFontTest, MissingCharacterIsAVisibleBox) {
  plat::Font& f = plat::fontOf(dc->font);
  ASSERT_FALSE(f.isFixed());
  ASSERT_FALSE(f.hasGlyph(0xE000));
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, L"\xE000", 1, 0, nullptr, nullptr, &sz));
  EXPECT_EQ(sz.cx, f.pixelSize());  // a full-width box
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  draw(L"\xE000", RECT{0, 0, W, H}, 0);
  const int h = f.height();
  // An outline: dark on its left edge and top and bottom, light in the middle.
  int leftEdge = 0;
  for (int y = 0; y < h; ++y) leftEdge += px(1, y) == 0;
  EXPECT_GT(leftEdge, h / 2);
  EXPECT_EQ(px(sz.cx / 2, h / 2), kWhite);
  int topEdge = 0;
  for (int x = 0; x < sz.cx; ++x)
    for (int y = 0; y < h / 3; ++y) topEdge += px(x, y) == 0;
  EXPECT_GT(topEdge, sz.cx / 2);
  ASSERT_EQ(surf().runs.size(), 1u);
  EXPECT_EQ(surf().runs[0].text, L"\xE000");
}

// Hangul, which the Japanese face lacks, is drawn from a face that has it (the set-up installs
// one): ink in its cell, not the missing box, and an advance of its own.
TEST_F(RealFontTest, ACharacterTheJapaneseFaceLacksComesFromAFallbackFace) {
  plat::Font& f = plat::fontOf(dc->font);
  ASSERT_FALSE(f.isFixed());
  ASSERT_TRUE(f.hasGlyph(0xC0AC));  // 사
  SIZE sz{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, L"\xC0AC", 1, 0, nullptr, nullptr, &sz));
  EXPECT_GT(sz.cx, f.pixelSize() / 2);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  draw(L"\xC0AC", RECT{0, 0, W, H}, 0);
  int dark = 0;
  for (int y = 0; y < f.height(); ++y)
    for (int x = 0; x < sz.cx; ++x) dark += (px(x, y) & 0xFF) < 64;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(px(1, f.height() / 2), kWhite) << "an outlined box, not the character";
}

}  // namespace
