// Pixels and the text drawn into them: what windows and bitmaps own, what the screen composes
// and what a backend is given to show. Nothing here knows of handles or windows.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace plat {

// One line of text as drawn, in the coordinates of the surface that holds it.
struct TextRun {
  std::wstring text;
  int x = 0, y = 0;          // top-left corner of the line
  int width = 0, height = 0; // its cell box
  COLORREF fg = 0, bg = 0;
};

// Storage for pixels. A buffer of a screen's size is mapped with its pages populated in one
// call, which costs much less than faulting them in one at a time as it is first written.
void* allocatePixels(size_t bytes);  // throws std::bad_alloc, as operator new does
void releasePixels(void* p, size_t bytes);
// Maps and populates count buffers of bytes each ahead of need, for the first allocations of
// pixels that fit in them (a start's window, back buffer and frame). Safe on another thread
// while no pixels are allocated.
void preparePixels(size_t bytes, int count);
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocatePixels(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { releasePixels(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const { return true; }
};

// 32-bit pixels 0x00RRGGBB, rows from the top, and the text drawn into them.
//
// A surface made by resize also knows where it was drawn on: every pixel outside ink is plain,
// the colour it was made or last wholly filled with. A fill of that colour then rewrites only
// ink, and a copy between two such surfaces compares only the part either has drawn on. Whoever
// writes pixels says where with inked(); a surface whose pixels are written otherwise (the
// screen's frame, a test's) is left with plainKnown false, and nothing is assumed of it.
struct Surface {
  int width = 0, height = 0;
  std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;
  std::vector<TextRun> runs;
  bool plainKnown = false;
  uint32_t plain = 0;
  RECT ink{0, 0, 0, 0};

  void resize(int w, int h, uint32_t fill = 0xFFFFFF);
  uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Forgets the runs whose top-left corner lies inside r (they were painted over).
  void dropRunsIn(const RECT& r);
  // Pixels inside r (surface coordinates; clipped here) may no longer be plain.
  void inked(const RECT& r);
  // Every pixel is plain pixel now.
  void wholly(uint32_t pixel);
};

// Sets n pixels from p to pixel. wchar_t is 32 bits here, and the C library's wmemset is the
// fastest fill of 32-bit values it has (a plain loop is not vectorised at -O2).
static_assert(sizeof(wchar_t) == sizeof(uint32_t));
inline void fillPixels(uint32_t* p, size_t n, uint32_t pixel) {
  wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(pixel), n);
}

// COLORREF (0x00BBGGRR) to a surface pixel (0x00RRGGBB).
inline uint32_t toPixel(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Intersection of two rectangles; empty (right <= left or bottom <= top) when they do not meet.
inline RECT intersect(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return r;
}
inline bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// The smallest rectangle holding both; an empty one adds nothing.
inline RECT unite(const RECT& a, const RECT& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
inline bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace plat
