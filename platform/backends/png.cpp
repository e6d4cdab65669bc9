// PNG output through libpng: 8-bit RGB (or RGBA), no interlace, rows from the top.
#include "platform/backends/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace plat {

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool writeRows(FILE* f, const Surface& s, bool alpha, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* src = s.pixels.data() + size_t(y) * size_t(s.width);
    unsigned char* out = row;
    for (int x = 0; x < s.width; ++x) {
      *out++ = (unsigned char)(src[x] >> 16);
      *out++ = (unsigned char)(src[x] >> 8);
      *out++ = (unsigned char)(src[x]);
      if (alpha) *out++ = (unsigned char)(src[x] >> 24);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write(const Surface& s, const std::string& path, bool alpha) {
  if (s.width <= 0 || s.height <= 0 || s.pixels.size() < size_t(s.width) * size_t(s.height))
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<unsigned char> row(size_t(s.width) * (alpha ? 4 : 3));
  bool ok = writeRows(f, s, alpha, row.data());
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

bool writePng(const Surface& s, const std::string& path) { return write(s, path, false); }

bool writePngWithAlpha(const Surface& s, const std::string& path) { return write(s, path, true); }

}  // namespace plat
