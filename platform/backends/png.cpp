// PNG output through libpng: 8-bit RGB (or RGBA), no interlace, rows from the top.
//
// The image is made in memory and then written to a temporary file beside the target, which is
// renamed over it only when it is whole: a shot that fails leaves whatever was there before and
// removes nothing it did not make. Standard output and standard error are written directly.
#include "platform/backends/png.h"

#include "platform/files/replace.h"
#include "platform/host/outputs.h"

#include <png.h>

#include <vector>

namespace plat {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void noFlush(png_structp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool encode(const Surface& s, bool alpha, unsigned char* row, std::vector<unsigned char>* bytes) {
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
  png_set_write_fn(png, bytes, appendBytes, noFlush);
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
  std::vector<unsigned char> row(size_t(s.width) * (alpha ? 4 : 3)), bytes;
  if (!encode(s, alpha, row.data(), &bytes)) return false;
  if (const int stream = outputs::standardStream(path); stream >= 0)
    return replace::writeAll(stream, bytes.data(), bytes.size());
  return replace::writeWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                    bytes.size()));
}

}  // namespace

bool writePng(const Surface& s, const std::string& path) { return write(s, path, false); }

bool writePngWithAlpha(const Surface& s, const std::string& path) { return write(s, path, true); }

}  // namespace plat
