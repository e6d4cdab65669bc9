// Device contexts, bitmaps, fills, rectangles, copies and colours, checked pixel by pixel.
#include "platform/gdi/fonts.h"
#include "platform/window/objects.h"
#include "platform/backends/png.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Draws through the Win32 calls on small surfaces, then reads the pixels straight from the Surface
// behind the device context. Handles are also followed as pointers, which shows state the calls do
// not return, such as the text runs and what a surface knows to be plain. Pixels read as 0xRRGGBB
// while a COLORREF holds red in its lowest byte, so expected values are not written with RGB. A
// test that stores pixels by hand calls inked afterwards, so that the surface no longer takes that
// area for plain.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A memory DC with a W x H bitmap selected (and its handle already deleted, as the application
// does with its back buffer).
class GdiTest : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    plat::testing::reset();
    dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, W, H);
    ASSERT_NE(SelectObject(dc, bm), nullptr);
    ASSERT_TRUE(DeleteObject(bm));
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, and dc may then be null.
    if (dc) {
      EXPECT_TRUE(DeleteDC(dc));
    }
    plat::testing::reset();
  }
  plat::Surface& surf() { return *dc->target(); }
  uint32_t px(int x, int y) { return surf().pixel(x, y); }
  // A failed ASSERT leaves only this helper, and the test goes on. The colour is a COLORREF:
  // RGB(0x11, 0x22, 0x33) reads back from px as 0x112233.
  void fill(RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    ASSERT_NE(FillRect(dc, &r, b), 0);
    DeleteObject(b);
  }
  HDC dc = nullptr;
};

TEST_F(GdiTest, NewMemoryDcDrawsBlackOnOpaqueWhiteWithStockPenAndBrush) {
  HDC m = CreateCompatibleDC(dc);
  EXPECT_EQ(GetTextColor(m), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(m), RGB(255, 255, 255));
  // SetBkMode returns the mode it replaces, so this checks the default while changing it.
  EXPECT_EQ(SetBkMode(m, TRANSPARENT), OPAQUE);
  EXPECT_EQ(m->pen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(m->brush, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(m->font, plat::defaultFont());
  ASSERT_NE(m->target(), nullptr);
  EXPECT_EQ(m->target()->width, 1);
  EXPECT_EQ(m->target()->height, 1);
  EXPECT_TRUE(DeleteDC(m));
  EXPECT_FALSE(DeleteDC(m));  // a stale handle is refused, not followed
}

// Buffers made ahead serve the first that fit, never two at once, and come back for the next.
TEST_F(GdiTest, PixelBuffersMadeAheadAreEachHandedOutOnceAtATime) {
  // 2 MiB. Two buffers of this size are made ahead and four are asked for, so at least two
  // requests must be met in another way.
  const size_t big = size_t(1) << 21;
  plat::preparePixels(big, 2);
  std::vector<std::pair<uint32_t*, size_t>> live;
  for (size_t bytes : {big, big / 2, big, big / 3})
    live.emplace_back(static_cast<uint32_t*>(plat::allocatePixels(bytes)), bytes);
  // Each buffer is filled with its own number, 1 to 4, before any is checked, so two that
  // overlapped would show the later number. Sizes are in bytes and a pixel takes four: 2097152 / 3
  // gives 699050 bytes, and so 174762 pixels, which stays inside the buffer.
  for (size_t i = 0; i < live.size(); ++i) std::fill_n(live[i].first, live[i].second / 4, i + 1);
  for (size_t i = 0; i < live.size(); ++i) {
    const auto [p, bytes] = live[i];
    EXPECT_EQ(p[0], i + 1);
    EXPECT_EQ(p[bytes / 4 - 1], i + 1);
  }
  // The next request is smaller and may be given this buffer again. Wherever it lands, filling it
  // must not touch the three still in use. live[0] is not read after this, and each release passes
  // the size that was asked for.
  plat::releasePixels(live[0].first, live[0].second);
  uint32_t* again = static_cast<uint32_t*>(plat::allocatePixels(big / 4));
  std::fill_n(again, big / 16, 9u);
  for (size_t i = 1; i < live.size(); ++i) EXPECT_EQ(live[i].first[0], i + 1);
  plat::releasePixels(again, big / 4);
  for (size_t i = 1; i < live.size(); ++i) plat::releasePixels(live[i].first, live[i].second);
}

TEST_F(GdiTest, CompatibleBitmapIsWhiteAndDegenerateSizesGiveOnePixel) {
  // ew and eh are the size expected. One zero or negative side makes the whole bitmap a single
  // pixel: 0 x 10 gives 1 x 1, not 1 x 10.
  struct Case { int w, h, ew, eh; } cases[] = {
      {5, 3, 5, 3}, {0, 10, 1, 1}, {10, 0, 1, 1}, {-4, 7, 1, 1}, {-1, -1, 1, 1}};
  for (const Case& c : cases) {
    HBITMAP b = CreateCompatibleBitmap(dc, c.w, c.h);
    ASSERT_NE(b, nullptr) << c.w << "x" << c.h;
    EXPECT_EQ(b->surface.width, c.ew);
    EXPECT_EQ(b->surface.height, c.eh);
    HDC m = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(m, b);
    const plat::Surface* s = m->target();  // the pixels, made at their first use
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pixels.size(), size_t(c.ew) * size_t(c.eh));
    for (uint32_t p : s->pixels) EXPECT_EQ(p, kWhite);
    // The old bitmap goes back first, so that b is no longer selected when it is deleted.
    SelectObject(m, old);
    DeleteDC(m);
    EXPECT_TRUE(DeleteObject(b));
  }
}

TEST_F(GdiTest, SystemColoursAndTheirBrushes) {
  HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
  // The flag is ignored: the same brush comes back, not a new one.
  EXPECT_EQ(window, GetSysColorBrush(COLOR_WINDOW | SYS_COLOR_INDEX_FLAG));
  EXPECT_EQ(window, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(GetBValue(hi), GetRValue(hi));  // a blue
  EXPECT_GT(GetBValue(hi), GetGValue(hi));
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(GetRValue(face), 150);  // light grey
  EXPECT_LT(GetRValue(face), 255);
  EXPECT_EQ(GetSysColorBrush(9999), nullptr);
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(window));
  RECT r{0, 0, 4, 4};
  // The bitmap starts white, so it is darkened first; otherwise the white pixel below would prove
  // nothing about the brush.
  fill(r, RGB(1, 2, 3));
  EXPECT_NE(FillRect(dc, &r, window), 0);
  EXPECT_EQ(px(0, 0), kWhite);
}

TEST_F(GdiTest, FillRectExcludesRightAndBottomAndClipsToTheSurface) {
  // Covers x 2 to 5 and y 3 to 4. The checks look at two opposite corners and at the neighbours
  // just outside.
  fill(RECT{2, 3, 6, 5}, RGB(0x11, 0x22, 0x33));
  const uint32_t c = 0x112233;
  EXPECT_EQ(px(2, 3), c);
  EXPECT_EQ(px(5, 4), c);
  EXPECT_EQ(px(6, 4), kWhite);  // right edge excluded
  EXPECT_EQ(px(5, 5), kWhite);  // bottom edge excluded
  EXPECT_EQ(px(1, 3), kWhite);
  EXPECT_EQ(px(2, 2), kWhite);
  // Far outside the bitmap: clipped, no crash.
  fill(RECT{-100, -100, 1000, 1000}, RGB(0, 0, 0));
  for (uint32_t p : surf().pixels) ASSERT_EQ(p, kBlack);
  RECT r{0, 0, 1, 1};
  // A missing brush or a missing DC is reported by a zero result.
  EXPECT_EQ(FillRect(dc, &r, nullptr), 0);
  EXPECT_EQ(FillRect(nullptr, &r, GetSysColorBrush(COLOR_WINDOW)), 0);
}

TEST_F(GdiTest, RectangleOutlinesInPenFillsInBrushAndExcludesRightAndBottom) {
  // The scroll track: 4 px wide, so a 2-px interior; a solid 2-px thumb inside it.
  const int L = W - 15, R = W - 11, T = 10, B = H - 10;
  // Grey ground, so that the black outline, the white interior and untouched pixels can be told
  // apart. The track covers x 49 to 52 and y 10 to 37: black at 49 and 52, white at 50 and 51.
  fill(RECT{0, 0, W, H}, RGB(0x80, 0x80, 0x80));
  ASSERT_TRUE(Rectangle(dc, L, T, R, B));
  const uint32_t grey = 0x808080;
  const int y = (T + B) / 2;
  EXPECT_EQ(px(L - 1, y), grey);
  EXPECT_EQ(px(L, y), kBlack);
  EXPECT_EQ(px(L + 1, y), kWhite);
  EXPECT_EQ(px(L + 2, y), kWhite);
  EXPECT_EQ(px(L + 3, y), kBlack);
  EXPECT_EQ(px(R, y), grey);  // right excluded
  for (int x = L; x < R; ++x) {
    EXPECT_EQ(px(x, T), kBlack);
    EXPECT_EQ(px(x, B - 1), kBlack);
    EXPECT_EQ(px(x, B), grey);  // bottom excluded
    EXPECT_EQ(px(x, T - 1), grey);
  }
  // Two pixels wide, x 50 and 51, so the one-pixel outline takes both columns and no interior is
  // left for the brush.
  ASSERT_TRUE(Rectangle(dc, W - 14, 20, W - 12, 30));
  for (int yy = 20; yy < 30; ++yy) {
    EXPECT_EQ(px(W - 14, yy), kBlack);
    EXPECT_EQ(px(W - 13, yy), kBlack);
    EXPECT_EQ(px(W - 12, yy), kBlack);  // the track's outline, not the thumb
  }
  EXPECT_EQ(px(W - 13, 30), kWhite);  // the track's interior below the thumb
}

TEST_F(GdiTest, RectangleUsesSelectedPenAndBrush) {
  HPEN pen = CreatePen(0, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 5, 5));
  EXPECT_EQ(px(0, 0), 0xFF0000u);
  EXPECT_EQ(px(2, 2), 0x00FF00u);
  // A deleted pen and brush live on while selected.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  ASSERT_TRUE(Rectangle(dc, 10, 10, 15, 15));
  EXPECT_EQ(px(10, 10), 0xFF0000u);
  // The handle still compares equal after its deletion, since a selected object is kept until it
  // is replaced. This call is what lets it go.
  EXPECT_EQ(SelectObject(dc, oldPen), pen);
  EXPECT_EQ(SelectObject(dc, oldBrush), brush);
  EXPECT_FALSE(DeleteObject(pen));  // freed on deselection
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Blue is laid down first, so that an interior the null brush leaves alone can be recognised.
  fill(RECT{20, 20, 30, 30}, RGB(0, 0, 255));
  ASSERT_TRUE(Rectangle(dc, 20, 20, 30, 30));
  EXPECT_EQ(px(25, 25), 0x0000FFu);  // hollow interior
}

TEST_F(GdiTest, DeletedSelectedBitmapKeepsDrawingAndIsFreedWithItsDc) {
  // The fixture deleted its bitmap right after selecting it.
  fill(RECT{0, 0, W, H}, RGB(0, 0, 0));
  EXPECT_EQ(px(W - 1, H - 1), kBlack);
  EXPECT_EQ(surf().width, W);

  // A bitmap in one DC cannot go into another; once deselected and deleted, it is gone.
  HDC other = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 8, 8);
  // The DC's own default bitmap, kept because selecting it again is the way to deselect bm.
  HGDIOBJ def = SelectObject(other, bm);
  ASSERT_NE(def, nullptr);
  HDC third = CreateCompatibleDC(dc);
  // Refused because bm is in use in the other DC. The same call further down is refused for a
  // different reason: by then bm has been freed.
  EXPECT_EQ(SelectObject(third, bm), nullptr);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_EQ(SelectObject(other, def), bm);  // deselected: freed now
  EXPECT_FALSE(DeleteObject(bm));
  EXPECT_EQ(SelectObject(third, bm), nullptr);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(third));
}

TEST_F(GdiTest, BitBltCopiesASubRectangleWithItsRunsAndDropsTheOld) {
  HDC src = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(src, 20, 20);
  SelectObject(src, bm);
  DeleteObject(bm);
  plat::Surface& s = *src->target();
  // Each pixel holds its own position as y * 256 + x, so a copied pixel tells where it came from.
  // The highest value is 19 * 256 + 19 = 4883, which cannot be mistaken for white.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) s.pixels[size_t(y) * 20 + size_t(x)] = uint32_t(y * 256 + x);
  // The pixels were stored directly, so the surface has to be told; a copy could otherwise skip
  // them as still plain.
  s.inked(RECT{0, 0, 20, 20});
  // The copy below takes x 4 to 11 and y 5 to 10 of the source, which holds the corner of "in" at
  // (5, 6) but not that of "out". It lands on x 10 to 17 and y 10 to 15, where "old" starts at
  // (12, 12) and is dropped, while "kept" lies outside.
  s.runs.push_back({L"in", 5, 6, 10, 24, 0, 0});
  s.runs.push_back({L"out", 0, 0, 10, 24, 0, 0});
  surf().runs.push_back({L"old", 12, 12, 10, 24, 0, 0});
  surf().runs.push_back({L"kept", 0, 0, 10, 24, 0, 0});

  ASSERT_TRUE(BitBlt(dc, 10, 10, 8, 6, src, 4, 5, SRCCOPY));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool inside = x >= 10 && x < 18 && y >= 10 && y < 16;
      // Source (4, 5) lands on (10, 10), so the source position is the destination less 6 in x and
      // 5 in y.
      uint32_t want = inside ? uint32_t((y - 5) * 256 + (x - 6)) : kWhite;
      ASSERT_EQ(px(x, y), want) << x << "," << y;
    }
  // Runs under the copy are dropped before the source's are added at the end, so "kept" comes
  // first. "in" moves by the same 6 and 5, from (5, 6) to (11, 11).
  ASSERT_EQ(surf().runs.size(), 2u);
  EXPECT_EQ(surf().runs[0].text, L"kept");
  EXPECT_EQ(surf().runs[1].text, L"in");
  EXPECT_EQ(surf().runs[1].x, 11);
  EXPECT_EQ(surf().runs[1].y, 11);

  // Clipped to both surfaces: the source's edge and the destination's edge.
  ASSERT_TRUE(BitBlt(dc, W - 3, 0, 10, 10, src, 15, 0, SRCCOPY));
  // Only three of the ten columns fit, x 61 to 63, and they come from source columns 15 to 17.
  EXPECT_EQ(px(W - 3, 0), 15u);
  EXPECT_EQ(px(W - 1, 9), uint32_t(9 * 256 + 17));
  ASSERT_TRUE(BitBlt(dc, 0, 30, 10, 10, src, 15, 15, SRCCOPY));
  // From (15, 15) the source has just 5 x 5 pixels left, so the last one, (19, 19), lands on (4,
  // 34) and the rest of the 10 x 10 area stays as it was.
  EXPECT_EQ(px(4, 34), uint32_t(19 * 256 + 19));
  EXPECT_EQ(px(5, 34), kWhite);  // beyond the source
  EXPECT_EQ(px(4, 35), kWhite);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(DeleteDC(src));
}

TEST_F(GdiTest, BitBltWithinOneSurfaceHandlesOverlap) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) surf().pixels[size_t(y) * W + size_t(x)] = uint32_t(y * 256 + x);
  surf().inked(RECT{0, 0, W, H});
  // The target lies 2 right and 3 down of the source, on the same pixels. Copying rows from the
  // top would overwrite row 3 before it is read, so the result must be that of reading the whole
  // source first.
  ASSERT_TRUE(BitBlt(dc, 2, 3, 10, 10, dc, 0, 0, SRCCOPY));
  for (int y = 3; y < 13; ++y)
    for (int x = 2; x < 12; ++x) ASSERT_EQ(px(x, y), uint32_t((y - 3) * 256 + (x - 2)));
}

TEST_F(GdiTest, WindowDcDrawsIntoTheWindowSurfaceInsideItsClip) {
  HWND__ window;
  window.surface.resize(30, 20);
  HDC wdc = GetDC(&window);
  ASSERT_NE(wdc, nullptr);
  EXPECT_EQ(wdc->target(), &window.surface);
  wdc->clip = RECT{5, 5, 10, 8};  // as BeginPaint narrows it
  RECT all{0, 0, 30, 20};
  EXPECT_NE(FillRect(wdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  int black = 0;
  // Counting over the whole surface also finds black pixels outside the clip, which spot checks
  // could miss.
  for (uint32_t p : window.surface.pixels) black += p == kBlack;
  EXPECT_EQ(black, 5 * 3);
  EXPECT_EQ(window.surface.pixel(5, 5), kBlack);
  EXPECT_EQ(window.surface.pixel(10, 5), kWhite);
  // Bitmaps are only for memory DCs.
  HBITMAP bm = CreateCompatibleBitmap(wdc, 4, 4);
  // The window DC refuses the bitmap, so bm is not selected anywhere and can be deleted at once.
  EXPECT_EQ(SelectObject(wdc, bm), nullptr);
  DeleteObject(bm);
  EXPECT_EQ(ReleaseDC(&window, wdc), 1);
  EXPECT_EQ(ReleaseDC(&window, dc), 0);  // a memory DC is not released, but deleted

  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->target()->width, 480);
  EXPECT_EQ(screen->target()->height, 640);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// Surfaces skip the pixels they know to be plain. The same random drawing done twice, once with
// that knowledge and once with it thrown away after every step, must leave the same pixels.
TEST_F(GdiTest, DrawingThatSkipsPlainPixelsLeavesWhatFullDrawingLeaves) {
  // One set of surfaces: a window and a memory bitmap of 64 x 48, and a smaller bitmap of 40 x 30,
  // so that copies between them are also clipped.
  struct World {
    HWND__ window;
    HDC dcs[3] = {};
    void make() {
      window.surface.resize(W, H);
      dcs[0] = GetDC(&window);
      for (int i = 1; i < 3; ++i) {
        dcs[i] = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateCompatibleBitmap(dcs[i], i == 1 ? W : 40, i == 1 ? H : 30);
        SelectObject(dcs[i], bm);
        DeleteObject(bm);
      }
    }
    // The window's DC is released and the memory DCs are deleted; the two calls do not replace
    // each other.
    void free() {
      ReleaseDC(&window, dcs[0]);
      DeleteDC(dcs[1]);
      DeleteDC(dcs[2]);
    }
  };
  World tracked, full;
  tracked.make();
  full.make();
  const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 128, 255), RGB(9, 9, 9)};
  const wchar_t* texts[] = {L"Ab", L"単語 q", L"x\ny", L""};
  // The fixed seed repeats the same steps in each run, so a step named in a failure can be reached
  // again. pick gives 0 to n - 1.
  std::mt19937 random(7);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  // One time in four the whole 64 x 48 area. Otherwise the corner runs from -5 to a little past
  // the far edge and each side may be 0, so rectangles that are empty, cut off or wholly outside
  // come up too.
  auto rect = [&] {
    if (pick(4) == 0) return RECT{0, 0, W, H};
    const int x = pick(W + 10) - 5, y = pick(H + 10) - 5;
    return RECT{x, y, x + pick(W), y + pick(H)};
  };
  for (int step = 0; step < 3000; ++step) {
    // All choices for a step are made before the loop over the two worlds. Drawing them inside it
    // would give each world different work. to and from may be equal, which makes a surface copy
    // onto itself.
    const int op = pick(4), to = pick(3), from = pick(3);
    const RECT r = rect();
    const COLORREF a = colours[pick(4)], b = colours[pick(4)];
    const int mode = pick(2) ? OPAQUE : TRANSPARENT, sx = pick(20) - 4, sy = pick(20) - 4;
    const wchar_t* text = texts[pick(4)];
    const bool whole = pick(3) == 0;
    const int narrow = pick(2) ? pick(24) : -1;  // text clipped short of its end, at times
    for (World* w : {&tracked, &full}) {
      HDC d = w->dcs[to];
      HBRUSH brush = CreateSolidBrush(a);
      switch (op) {
        case 0:
          FillRect(d, &r, brush);
          break;
        case 1: {
          HGDIOBJ old = SelectObject(d, brush);
          Rectangle(d, r.left, r.top, r.right, r.bottom);
          // The brush is deselected here so that the DeleteObject after the switch frees it.
          SelectObject(d, old);
          break;
        }
        case 2: {
          SetTextColor(d, a);
          SetBkColor(d, b);
          SetBkMode(d, mode);
          RECT box = r;
          if (narrow >= 0) box.right = box.left + narrow;
          DrawTextW(d, text, -1, &box, 0);
          break;
        }
        default:
          if (whole) BitBlt(d, 0, 0, W, H, w->dcs[from], 0, 0, SRCCOPY);
          else BitBlt(d, r.left, r.top, r.right - r.left, r.bottom - r.top, w->dcs[from], sx, sy,
                      SRCCOPY);
      }
      DeleteObject(brush);
    }
    // Only the second world forgets, and after each step, so that its next drawing cannot skip
    // anything. Comparing after each step as well names the first one that goes wrong.
    for (HDC d : full.dcs) d->target()->plainKnown = false;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(tracked.dcs[i]->target()->pixels == full.dcs[i]->target()->pixels)
          << "surface " << i << " differs after step " << step << " (op " << op << ")";
  }
  tracked.free();
  full.free();
}

TEST_F(GdiTest, SurfaceDropsOnlyRunsWhoseCornerLiesInside) {
  plat::Surface s;
  s.resize(10, 10);
  // "a" starts on the included corner (2, 2) and is dropped. "b" starts outside at (0, 0) and
  // stays, whatever its extent. "c" starts at (5, 5), on the excluded right and bottom edges, and
  // stays.
  s.runs = {{L"a", 2, 2, 50, 24, 0, 0}, {L"b", 0, 0, 50, 24, 0, 0}, {L"c", 5, 5, 1, 1, 0, 0}};
  s.dropRunsIn(RECT{2, 2, 5, 5});
  ASSERT_EQ(s.runs.size(), 2u);
  EXPECT_EQ(s.runs[0].text, L"b");
  EXPECT_EQ(s.runs[1].text, L"c");
}

TEST_F(GdiTest, WritePngWritesAFileAndFailsCleanly) {
  fill(RECT{0, 0, 10, 10}, RGB(255, 0, 0));
  // The process id keeps test runs going on at the same time from sharing a file.
  std::string path = ::testing::TempDir() + "gdi_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(plat::writePng(surf(), path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  // A PNG file begins with an eight-byte signature, whose second to fourth bytes are the letters
  // checked below.
  ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
  std::remove(path.c_str());
  EXPECT_FALSE(plat::writePng(surf(), "/nonexistent-dir/x.png"));
  // A surface without a size has no image to write, so this fails although the path itself worked
  // above.
  EXPECT_FALSE(plat::writePng(plat::Surface{}, path));
}

}  // namespace
