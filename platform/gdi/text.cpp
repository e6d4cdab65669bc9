// Text: metrics, extents and DrawTextW over the fonts of fonts.h.
//
// DrawTextW breaks lines only at the text's own breaks (LF; CR LF counts once; a lone CR breaks
// too), steps lines by the font's cell height, centres each line by itself with DT_CENTER (a
// line wider than the rectangle starts left of it and is clipped), and clips everything to the
// rectangle, the DC's clip and the surface. DT_SINGLELINE makes one line of the whole text
// (DT_VCENTER then centres it vertically); DT_RIGHT aligns lines to the right. Control characters take no room and draw nothing
// there. In opaque mode the background colour fills each line's cells only, not the whole
// rectangle. Each line drawn is remembered in the surface as a TextRun for the text log.
//
// GetTextExtentExPointW measures every character with the font's advance, control characters
// included (a CR measures as the font gives it), at a table look-up per character.
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

bool isControl(wchar_t c) { return (c >= 0 && c < 0x20) || c == 0x7F; }

using plat::gdi::isLiveDc;

// One coverage value of fg over a pixel.
uint32_t blend(uint32_t under, uint32_t fg, int a) {
  const int dr = int(under >> 16) & 0xFF, dg = int(under >> 8) & 0xFF, db = int(under) & 0xFF;
  const int fr = int(fg >> 16) & 0xFF, fgc = int(fg >> 8) & 0xFF, fb = int(fg) & 0xFF;
  const int r = (dr * (255 - a) + fr * a + 127) / 255;
  const int gg = (dg * (255 - a) + fgc * a + 127) / 255;
  const int b = (db * (255 - a) + fb * a + 127) / 255;
  return (uint32_t(r) << 16) | (uint32_t(gg) << 8) | uint32_t(b);
}

// Every coverage of fg over one colour, worked out once: most pixels under a glyph are the
// background it is drawn on.
struct BlendTable {
  uint32_t fg = 0, under = 0;
  bool made = false;
  uint32_t mix[256];

  void use(uint32_t newFg, uint32_t newUnder) {
    if (made && fg == newFg && under == newUnder) return;
    fg = newFg;
    under = newUnder;
    for (int a = 0; a < 256; ++a) mix[a] = blend(under, fg, a);
    made = true;
  }
};

// Blends one glyph at (x, y) (its cell's top-left) into s, inside clip; pixels of table.under
// take the table's colours. Returns the pixels it may have changed.
RECT drawGlyph(plat::Surface& s, const RECT& clip, const plat::Glyph& g, int x, int y,
               const BlendTable& table) {
  const int x0 = std::max<int>(x + g.left, clip.left);
  const int x1 = std::min<int>(x + g.left + g.width, clip.right);
  const int y0 = std::max<int>(y + g.top, clip.top);
  const int y1 = std::min<int>(y + g.top + g.height, clip.bottom);
  for (int py = y0; py < y1; ++py) {
    const uint8_t* cov = g.coverage.data() + size_t(py - y - g.top) * size_t(g.width);
    uint32_t* row = s.pixels.data() + size_t(py) * size_t(s.width);
    for (int px = x0; px < x1; ++px) {
      const int a = cov[px - x - g.left];
      if (a == 0) continue;
      uint32_t& d = row[px];
      d = d == table.under ? table.mix[a] : a == 255 ? table.fg : blend(d, table.fg, a);
    }
  }
  return RECT{x0, y0, x1, y1};
}

}  // namespace

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  if (!tm || !isLiveDc(hdc)) return FALSE;
  plat::fontOf(hdc->font).metrics(*tm);
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                           LPSIZE size) {
  if (!size || count < 0 || (count > 0 && !text) || !isLiveDc(hdc)) return FALSE;
  plat::Font& font = plat::fontOf(hdc->font);
  long long width = 0;
  int fits = 0;
  for (int i = 0; i < count; ++i) {
    width += font.advance(text[i]);
    if (dx) dx[i] = int(std::min<long long>(width, INT_MAX));
    if (fit && width <= maxExtent && fits == i) fits = i + 1;
  }
  if (fit) *fit = fits;
  size->cx = LONG(std::min<long long>(width, INT_MAX));
  size->cy = font.height();
  return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text || !rect || !isLiveDc(hdc)) return 0;
  if (count < 0) count = int(std::min<size_t>(std::wcslen(text), INT_MAX));
  if (rect->bottom <= rect->top || count == 0) return 0;

  plat::Font& font = plat::fontOf(hdc->font);
  const int lineHeight = font.height();
  RECT clip{0, 0, 0, 0};
  plat::Surface* s = plat::gdi::drawTarget(hdc, clip);
  const RECT area = s ? plat::intersect(*rect, clip) : RECT{0, 0, 0, 0};
  const bool visible = s && !plat::isEmpty(area);
  const uint32_t fg = plat::toPixel(hdc->textColor);
  const uint32_t bg = plat::toPixel(hdc->bkColor);
  static BlendTable table;  // kept for the next call, which most often draws the same colours
  if (s) table.use(fg, hdc->bkMode == OPAQUE || !s->plainKnown ? bg : s->plain);
  const long long rectWidth = (long long)rect->right - rect->left;
  const bool singleLine = (format & DT_SINGLELINE) != 0;  // breaks take no room, as controls
  bool drewAny = false;
  RECT touched{0, 0, 0, 0};  // the pixels written

  int lines = 0;
  int i = 0;
  while (i < count) {
    const int start = i;
    if (singleLine) {
      i = count;
    } else {
      while (i < count && text[i] != L'\n' && text[i] != L'\r') ++i;
    }
    const int end = i;
    if (i < count) {
      if (text[i] == L'\r' && i + 1 < count && text[i + 1] == L'\n') ++i;
      ++i;
    }
    long long y = (long long)rect->top + (long long)lines * lineHeight;
    if (singleLine && (format & DT_VCENTER))
      y = rect->top + ((long long)rect->bottom - rect->top - lineHeight) / 2;
    ++lines;
    if (!visible || y >= area.bottom || y + lineHeight <= area.top) continue;

    long long lineWidth = 0;
    for (int k = start; k < end; ++k)
      if (!isControl(text[k])) lineWidth += font.advance(text[k]);
    if (lineWidth == 0) continue;
    long long x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rectWidth - lineWidth) / 2;
    else if (format & DT_RIGHT) x = rect->right - lineWidth;
    if (x >= area.right || x + lineWidth <= area.left) continue;

    const RECT shown{LONG(std::max<long long>(x, area.left)),
                     LONG(std::max<long long>(y, area.top)),
                     LONG(std::min<long long>(x + lineWidth, area.right)),
                     LONG(std::min<long long>(y + lineHeight, area.bottom))};
    s->dropRunsIn(shown);
    if (hdc->bkMode == OPAQUE) {
      for (LONG py = shown.top; py < shown.bottom; ++py) {
        uint32_t* row = s->pixels.data() + size_t(py) * size_t(s->width);
        plat::fillPixels(row + shown.left, size_t(shown.right - shown.left), bg);
      }
      touched = plat::unite(touched, shown);
    }
    plat::TextRun run;
    run.text.reserve(size_t(end - start));
    long long pen = x;
    for (int k = start; k < end; ++k) {
      const wchar_t c = text[k];
      if (isControl(c)) continue;
      run.text.push_back(c);
      const int adv = font.advance(c);
      if (pen < area.right && pen + adv + lineHeight > area.left)
        touched = plat::unite(touched, drawGlyph(*s, area, font.glyph(c), int(pen), int(y), table));
      pen += adv;
    }
    run.x = int(std::clamp<long long>(x, INT_MIN, INT_MAX));
    run.y = int(y);
    run.width = int(std::min<long long>(lineWidth, INT_MAX));
    run.height = lineHeight;
    run.fg = hdc->textColor;
    run.bg = hdc->bkColor;
    s->runs.push_back(std::move(run));
    drewAny = true;
  }
  if (drewAny) plat::gdi::drawn(hdc, touched);  // a run with no pixels still changes the runs
  return int(std::min<long long>((long long)lines * lineHeight, INT_MAX));
}
