// GDI over 32-bit surfaces: device contexts, bitmaps, brushes, pens, fills, rectangles, BitBlt
// and colours. Text is in text.cpp, fonts in fonts.cpp.
//
// A window DC (GetDC(hwnd), made by the window layer through windowDc) draws into the window's
// surface, clipped to its client area or to the narrower clip that BeginPaint sets; drawing
// into a window tells the window (WindowCanvas::drawn). GetDC(null) gives a DC on a scratch
// surface the size of the screen, good for making compatible objects.
// A memory DC draws into its selected bitmap (a 1x1 white default at first) and is clipped to
// that bitmap only. Every surface is 32-bit 0x00RRGGBB whatever the source DC.
//
// Handles are checked against the live objects, so a stale or foreign handle fails (FALSE,
// null) instead of being followed. Where this differs from Windows: only SRCCOPY is supported by
// BitBlt; a bitmap deleted while selected lives on until it is deselected or its DC is deleted
// (the application relies on this); pens are solid or null.
//
// Sections: [registry] live DCs and objects, [objects] stock and created objects, [dcs] device
// contexts and selection, [drawing] fills, rectangles and copies, [colours].
#include "platform/gdi/gdi.h"

#include "platform/gdi/fonts.h"
#include "platform/host/state_reset.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr COLORREF kInvalidColor = 0xFFFFFFFF;
constexpr int kNullPenStyle = 5;

enum class DcKind {
  Memory,  // CreateCompatibleDC
  Window,  // GetDC(hwnd)
  Screen,  // GetDC(null): a scratch surface of the screen's size
};

// [registry]
// Everything GDI has handed out and not yet freed.
struct Registry {
  std::unordered_map<HDC, DcKind> dcs;                        // live device contexts
  std::unordered_map<const void*, GdiObjectBase*> objects;    // live created objects
  std::unordered_set<const void*> defaultBitmaps;             // owned by their DC, not the caller
  std::unordered_map<const void*, GdiObjectBase*> stock;      // never freed, never cleared
};

Registry& reg() {
  static Registry* r = new Registry();  // immortal: handles stay valid during exit
  return *r;
}

GdiObjectBase* lookup(HGDIOBJ h) {
  if (!h) return nullptr;
  Registry& r = reg();
  if (auto it = r.objects.find(h); it != r.objects.end()) return it->second;
  if (auto it = r.stock.find(h); it != r.stock.end()) return it->second;
  return nullptr;
}

using plat::gdi::isLiveDc;

template <class T>
T* track(T* object) {
  reg().objects.emplace(static_cast<const void*>(object), object);
  return object;
}

void destroy(GdiObjectBase* o) {
  reg().objects.erase(static_cast<const void*>(o));
  delete o;
}

// A DC lets go of an object it had selected; a deletion that waited for this happens now.
void unselect(GdiObjectBase* o) {
  if (!o || o->stock) return;
  if (--o->selectedCount <= 0) {
    o->selectedCount = 0;
    if (o->deletePending) destroy(o);
  }
}

void select(GdiObjectBase* o) {
  if (o && !o->stock) ++o->selectedCount;
}

// [objects]

HBRUSH makeStockBrush(COLORREF c, bool hollow = false) {
  auto* b = new HBRUSH__();
  b->color = c;
  b->hollow = hollow;
  b->stock = true;
  plat::gdi::registerStock(b);
  return b;
}

HPEN makeStockPen(COLORREF c, bool hollow = false) {
  auto* p = new HPEN__();
  p->color = c;
  p->hollow = hollow;
  p->stock = true;
  plat::gdi::registerStock(p);
  return p;
}

// The stock objects, made once for the process.
struct Stock {
  HBRUSH white = makeStockBrush(RGB(255, 255, 255));
  HBRUSH ltgray = makeStockBrush(RGB(192, 192, 192));
  HBRUSH gray = makeStockBrush(RGB(128, 128, 128));
  HBRUSH dkgray = makeStockBrush(RGB(64, 64, 64));
  HBRUSH black = makeStockBrush(RGB(0, 0, 0));
  HBRUSH hollow = makeStockBrush(RGB(0, 0, 0), true);
  HPEN whitePen = makeStockPen(RGB(255, 255, 255));
  HPEN blackPen = makeStockPen(RGB(0, 0, 0));
  HPEN nullPen = makeStockPen(RGB(0, 0, 0), true);
  HBRUSH highlight = makeStockBrush(RGB(0, 0x40, 0xC0));
  HBRUSH btnFace = makeStockBrush(RGB(0xD4, 0xD0, 0xC8));
};

Stock& stock() {
  static Stock* s = new Stock();  // lives for the process; registered, never freed
  return *s;
}

int sysIndex(int index) { return index & ~SYS_COLOR_INDEX_FLAG; }

// Brushes as FillRect accepts them: a handle, or a system colour index + 1 as on Windows.
HBRUSH resolveBrush(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v > 0 && v <= 31) return GetSysColorBrush(int(v) - 1);
  GdiObjectBase* o = lookup(brush);
  return o && o->kind == GdiKind::Brush ? static_cast<HBRUSH>(o) : nullptr;
}

// [dcs]

HDC newDc(DcKind kind) {
  auto* dc = new HDC__();
  dc->brush = stock().white;
  dc->pen = stock().blackPen;
  dc->font = plat::defaultFont();
  reg().dcs.emplace(dc, kind);
  return dc;
}

// The pixels are made when a device context first draws into the bitmap or copies from it,
// so a bitmap replaced before that (a back buffer made before its window has its final size)
// costs no memory.
HBITMAP newBitmap(int w, int h) {
  auto* b = new HBITMAP__();
  b->surface.width = std::max(1, w);
  b->surface.height = std::max(1, h);
  b->unmade = true;
  return track(b);
}

void giveDefaultBitmap(HDC dc, int w, int h) {
  HBITMAP b = newBitmap(w, h);
  b->selectedCount = 1;
  reg().defaultBitmaps.insert(b);
  dc->defaultBitmap = dc->bitmap = b;
}

void freeDc(HDC dc) {
  Registry& r = reg();
  if (dc->bitmap && dc->bitmap != dc->defaultBitmap) unselect(dc->bitmap);
  if (dc->defaultBitmap) {
    r.defaultBitmaps.erase(dc->defaultBitmap);
    destroy(dc->defaultBitmap);
  }
  unselect(dc->brush);
  unselect(dc->pen);
  unselect(dc->font);
  r.dcs.erase(dc);
  delete dc;
}

// [drawing]

void fillSurface(plat::Surface& s, const RECT& r, uint32_t pixel) {
  uint32_t* first = s.pixels.data() + size_t(r.top) * size_t(s.width);
  if (r.left == 0 && r.right == s.width) {  // whole rows: one run of memory
    plat::fillPixels(first, size_t(r.bottom - r.top) * size_t(s.width), pixel);
    return;
  }
  for (LONG y = r.top; y < r.bottom; ++y, first += s.width)
    plat::fillPixels(first + r.left, size_t(r.right - r.left), pixel);
}

void fillClipped(plat::Surface& s, const RECT& clip, RECT r, uint32_t pixel) {
  r = plat::intersect(r, clip);
  if (!plat::isEmpty(r)) fillSurface(s, r, pixel);
}

}  // namespace

namespace plat {

namespace gdi {

Surface* drawTarget(HDC hdc, RECT& clip) {
  if (!isLiveDc(hdc)) return nullptr;
  Surface* s = hdc->target();
  if (!s || s->width <= 0 || s->height <= 0) return nullptr;
  clip = RECT{0, 0, s->width, s->height};
  if (hdc->canvas) clip = intersect(clip, hdc->clip);
  return s;
}

bool isLiveDc(HDC hdc) { return hdc && reg().dcs.count(hdc) != 0; }

void drawn(HDC hdc, const RECT& r) {
  if (!hdc) return;
  if (Surface* s = hdc->target()) s->inked(r);
  if (hdc->canvas) hdc->canvas->drawn(r);
}

HDC windowDc(WindowCanvas* canvas) {
  if (!canvas || canvas->destroyed) return nullptr;
  HDC dc = newDc(DcKind::Window);
  dc->canvas = canvas;
  dc->clip = RECT{0, 0, canvas->surface.width, canvas->surface.height};
  return dc;
}

HDC screenDc(int width, int height) {
  HDC dc = newDc(DcKind::Screen);
  giveDefaultBitmap(dc, width, height);
  return dc;
}

void registerStock(GdiObjectBase* object) {
  object->stock = true;
  reg().stock.emplace(static_cast<const void*>(object), object);
}

}  // namespace gdi

void resetGdi() {
  Registry& r = reg();
  for (auto& [dc, kind] : r.dcs) delete dc;
  r.dcs.clear();
  for (auto& [key, o] : r.objects) delete o;
  r.objects.clear();
  r.defaultBitmaps.clear();
}

}  // namespace plat

plat::Surface* HDC__::target() {
  if (canvas) return canvas->destroyed ? nullptr : &canvas->surface;
  if (!bitmap) return nullptr;
  if (bitmap->unmade) {
    bitmap->surface.resize(bitmap->surface.width, bitmap->surface.height);
    bitmap->unmade = false;
  }
  return &bitmap->surface;
}

int ReleaseDC(HWND, HDC hdc) {
  auto it = reg().dcs.find(hdc);
  if (it == reg().dcs.end() || it->second == DcKind::Memory) return 0;
  freeDc(hdc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  HDC dc = newDc(DcKind::Memory);
  giveDefaultBitmap(dc, 1, 1);
  return dc;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // A client area can be 0 wide while the window is tiny: such a bitmap is 1x1.
  if (width <= 0 || height <= 0) width = height = 1;
  return newBitmap(width, height);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (!isLiveDc(hdc)) return nullptr;
  GdiObjectBase* o = lookup(object);
  if (!o) return nullptr;
  switch (o->kind) {
    case GdiKind::Bitmap: {
      auto* b = static_cast<HBITMAP>(o);
      if (hdc->canvas) return nullptr;           // only memory DCs hold bitmaps
      if (b == hdc->bitmap) return b;
      if (b->selectedCount > 0) return nullptr;  // in another DC
      if (reg().defaultBitmaps.count(b) && b != hdc->defaultBitmap) return nullptr;
      HBITMAP prev = hdc->bitmap;
      hdc->bitmap = b;
      b->selectedCount = 1;
      if (prev == hdc->defaultBitmap) {
        prev->selectedCount = 0;
      } else {
        unselect(prev);
      }
      return prev;
    }
    case GdiKind::Brush: {
      HBRUSH prev = hdc->brush;
      select(o);
      hdc->brush = static_cast<HBRUSH>(o);
      unselect(prev);
      return prev;
    }
    case GdiKind::Pen: {
      HPEN prev = hdc->pen;
      select(o);
      hdc->pen = static_cast<HPEN>(o);
      unselect(prev);
      return prev;
    }
    case GdiKind::Font: {
      HFONT prev = hdc->font;
      select(o);
      hdc->font = static_cast<HFONT>(o);
      unselect(prev);
      return prev;
    }
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObjectBase* o = lookup(object);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (reg().defaultBitmaps.count(object)) return FALSE;  // belongs to its DC
  if (o->selectedCount > 0) {
    o->deletePending = true;
    return TRUE;
  }
  destroy(o);
  return TRUE;
}

BOOL DeleteDC(HDC hdc) {
  if (!isLiveDc(hdc)) return FALSE;
  freeDc(hdc);
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  Stock& s = stock();
  switch (object) {
    case WHITE_BRUSH: return s.white;
    case LTGRAY_BRUSH: return s.ltgray;
    case GRAY_BRUSH: return s.gray;
    case 3: return s.dkgray;  // DKGRAY_BRUSH
    case BLACK_BRUSH: return s.black;
    case NULL_BRUSH: return s.hollow;
    case WHITE_PEN: return s.whitePen;
    case BLACK_PEN: return s.blackPen;
    case NULL_PEN: return s.nullPen;
    case SYSTEM_FONT: return plat::defaultFont();
    default: return nullptr;
  }
}

// [colours]

HBRUSH GetSysColorBrush(int index) {
  Stock& s = stock();
  switch (sysIndex(index)) {
    case COLOR_WINDOW: return s.white;
    case COLOR_WINDOWTEXT: return s.black;
    case COLOR_HIGHLIGHT: return s.highlight;
    case COLOR_HIGHLIGHTTEXT: return s.white;
    case COLOR_BTNFACE: return s.btnFace;
    default: return nullptr;
  }
}

DWORD GetSysColor(int index) {
  HBRUSH b = GetSysColorBrush(index);
  return b ? b->color : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new HBRUSH__();
  b->color = color & 0xFFFFFF;
  return track(b);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new HPEN__();
  p->color = color & 0xFFFFFF;
  p->width = std::clamp(width, 1, 1024);
  p->hollow = style == kNullPenStyle;
  return track(p);
}

COLORREF GetTextColor(HDC hdc) { return isLiveDc(hdc) ? hdc->textColor : kInvalidColor; }

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  if (!isLiveDc(hdc)) return kInvalidColor;
  COLORREF prev = hdc->textColor;
  hdc->textColor = color & 0xFFFFFF;
  return prev;
}

COLORREF GetBkColor(HDC hdc) { return isLiveDc(hdc) ? hdc->bkColor : kInvalidColor; }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  if (!isLiveDc(hdc)) return kInvalidColor;
  COLORREF prev = hdc->bkColor;
  hdc->bkColor = color & 0xFFFFFF;
  return prev;
}

int SetBkMode(HDC hdc, int mode) {
  if (!isLiveDc(hdc) || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int prev = hdc->bkMode;
  hdc->bkMode = mode;
  return prev;
}

// [drawing]

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  RECT clip;
  plat::Surface* s = plat::gdi::drawTarget(hdc, clip);
  HBRUSH b = resolveBrush(brush);
  if (!rect || !b) return 0;
  if (!s) return isLiveDc(hdc) ? 1 : 0;  // a DC of a vanished window: nothing to fill
  if (b->hollow) return 1;
  RECT r = plat::intersect(*rect, clip);
  if (plat::isEmpty(r)) return 1;
  const uint32_t pixel = plat::toPixel(b->color);
  s->dropRunsIn(r);
  // Outside its ink a surface has its plain colour already: a fill of it rewrites the ink only.
  const bool plainFill = s->plainKnown && s->plain == pixel;
  if (plainFill) r = plat::intersect(r, s->ink);
  // All that was not this colour is now: the surface is plain again.
  const bool whole = plat::sameRect(r, plainFill ? s->ink : RECT{0, 0, s->width, s->height});
  if (!plat::isEmpty(r)) fillSurface(*s, r, pixel);
  plat::gdi::drawn(hdc, r);  // also when nothing was filled: the runs went
  if (whole) s->wholly(pixel);
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  RECT clip;
  plat::Surface* s = plat::gdi::drawTarget(hdc, clip);
  if (!s) return isLiveDc(hdc) ? TRUE : FALSE;
  // Far beyond any surface, coordinates only need to stay far; this keeps the sums in range.
  constexpr int kFar = 1 << 28;
  for (int* v : {&left, &top, &right, &bottom}) *v = std::clamp(*v, -kFar, kFar);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return TRUE;
  HPEN pen = hdc->pen;
  HBRUSH brush = hdc->brush;
  bool outline = pen && !pen->hollow;
  bool fill = brush && !brush->hollow;
  if (fill) {
    // With a null pen the fill takes the outline's place on the top and left edges.
    RECT in = outline ? RECT{left + 1, top + 1, right - 1, bottom - 1}
                      : RECT{left, top, right - 1, bottom - 1};
    fillClipped(*s, clip, in, plat::toPixel(brush->color));
  }
  if (outline) {
    uint32_t p = plat::toPixel(pen->color);
    int w = std::max(1, pen->width);
    fillClipped(*s, clip, RECT{left, top, right, std::min(top + w, bottom)}, p);
    fillClipped(*s, clip, RECT{left, std::max(bottom - w, top), right, bottom}, p);
    fillClipped(*s, clip, RECT{left, top, std::min(left + w, right), bottom}, p);
    fillClipped(*s, clip, RECT{std::max(right - w, left), top, right, bottom}, p);
  }
  if (fill) s->dropRunsIn(plat::intersect(RECT{left, top, right, bottom}, clip));
  plat::gdi::drawn(hdc, plat::intersect(RECT{left, top, right, bottom}, clip));
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
            DWORD rop) {
  if (rop != SRCCOPY) return FALSE;
  RECT dclip, sclip;
  plat::Surface* d = plat::gdi::drawTarget(dst, dclip);
  plat::Surface* s = plat::gdi::drawTarget(src, sclip);
  if (!isLiveDc(dst) || !isLiveDc(src)) return FALSE;
  if (!d || !s || width <= 0 || height <= 0) return TRUE;
  // The destination rectangle, clipped to the destination and to where the source has pixels.
  const long long dx = (long long)x - xSrc, dy = (long long)y - ySrc;
  auto clamped = [](long long v) { return LONG(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  RECT r = plat::intersect(
      RECT{x, y, clamped((long long)x + width), clamped((long long)y + height)}, dclip);
  RECT fromSrc{clamped(sclip.left + dx), clamped(sclip.top + dy), clamped(sclip.right + dx),
               clamped(sclip.bottom + dy)};
  r = plat::intersect(r, fromSrc);
  if (plat::isEmpty(r)) return TRUE;
  RECT sr{LONG(r.left - dx), LONG(r.top - dy), LONG(r.right - dx), LONG(r.bottom - dy)};

  // Runs first, so that a copy within one surface still sees the source's runs.
  std::vector<plat::TextRun> moved;
  for (const plat::TextRun& t : s->runs)
    if (t.x >= sr.left && t.x < sr.right && t.y >= sr.top && t.y < sr.bottom) {
      moved.push_back(t);
      moved.back().x = int(t.x + dx);
      moved.back().y = int(t.y + dy);
    }

  const size_t n = size_t(r.right - r.left);
  auto rowOf = [&](plat::Surface* surface, LONG row, LONG left) {
    return surface->pixels.data() + size_t(row) * size_t(surface->width) + size_t(left);
  };
  // Into a window from another surface, pixels that are there already are left as they are,
  // so that the screen composes and shows again only the part that changed.
  RECT changed = r;
  if (d == s && dy > 0) {
    for (LONG row = r.bottom - 1; row >= r.top; --row)
      std::memmove(rowOf(d, row, r.left), rowOf(s, row - LONG(dy), sr.left), n * 4);
  } else if (d == s || !dst->canvas) {
    for (LONG row = r.top; row < r.bottom; ++row)
      std::memmove(rowOf(d, row, r.left), rowOf(s, row - LONG(dy), sr.left), n * 4);
  } else {
    // Outside the ink of both surfaces each holds the same plain colour: only the part that
    // either drew on can differ.
    RECT inked = r;
    if (d->plainKnown && s->plainKnown && d->plain == s->plain) {
      const RECT fromInk{clamped(s->ink.left + dx), clamped(s->ink.top + dy),
                         clamped(s->ink.right + dx), clamped(s->ink.bottom + dy)};
      inked = plat::intersect(r, plat::unite(d->ink, fromInk));
    }
    changed = RECT{0, 0, 0, 0};
    const size_t m = plat::isEmpty(inked) ? 0 : size_t(inked.right - inked.left);
    for (LONG row = inked.top; m > 0 && row < inked.bottom; ++row) {
      uint32_t* to = rowOf(d, row, inked.left);
      const uint32_t* from = rowOf(s, row - LONG(dy), LONG(inked.left - dx));
      if (std::memcmp(to, from, m * 4) == 0) continue;
      std::memcpy(to, from, m * 4);
      if (plat::isEmpty(changed)) changed = RECT{inked.left, row, inked.right, row};
      changed.bottom = row + 1;
    }
  }

  d->dropRunsIn(r);
  d->runs.insert(d->runs.end(), moved.begin(), moved.end());
  plat::gdi::drawn(dst, changed);
  // A copy of all of one surface over all of another leaves the two alike, their ink too.
  if (d != s && d->width == s->width && d->height == s->height &&
      plat::sameRect(r, RECT{0, 0, d->width, d->height}) && dx == 0 && dy == 0) {
    d->plainKnown = s->plainKnown;
    d->plain = s->plain;
    d->ink = s->ink;
  }
  return TRUE;
}
