// DrawTextW and GetTextExtentExPointW on arbitrary characters (the text of a word book can hold
// any code point once converted), in arbitrary rectangles, with both fonts.
//
// Input: 4 signed bytes (rectangle left, top, right, bottom, times 4), one byte of flags (bit 0
// DT_CENTER, bit 1 the real font, bit 2 transparent), then characters as 16-bit little-endian
// units; the unit 0xFFFF takes the next 4 bytes as a raw wchar_t (beyond the BMP, negative).
#include "platform/gdi/fonts.h"
#include "platform/testing/testing.h"
#include "platform/window/objects.h"
#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(d, 64, 48);
    SelectObject(d, bm);
    DeleteObject(bm);
    return d;
  }();
  RECT r{int8_t(data[0]) * 4, int8_t(data[1]) * 4, int8_t(data[2]) * 4, int8_t(data[3]) * 4};
  const uint8_t flags = data[4];
  SelectObject(dc, flags & 2 ? plat::defaultFont() : plat::fixedFont());
  SetBkMode(dc, flags & 4 ? TRANSPARENT : OPAQUE);

  std::vector<wchar_t> text;
  for (size_t i = 5; i + 1 < size;) {
    unsigned unit = data[i] | (unsigned(data[i + 1]) << 8);
    i += 2;
    if (unit == 0xFFFF && i + 4 <= size) {
      int32_t raw;
      std::memcpy(&raw, data + i, 4);
      i += 4;
      text.push_back(wchar_t(raw));
    } else {
      text.push_back(wchar_t(unit));
    }
  }
  const int n = int(text.size());
  std::vector<int> dx(text.size() + 1);
  int fit = 0;
  SIZE sz{};
  GetTextExtentExPointW(dc, text.data(), n, 100, &fit, dx.data(), &sz);
  DrawTextW(dc, text.data(), n, &r, flags & 1 ? DT_CENTER : 0);
  text.push_back(0);
  DrawTextW(dc, text.data(), -1, &r, flags & 1 ? DT_CENTER : 0);
  dc->target()->runs.clear();
  return 0;
}
