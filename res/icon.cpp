// Icon 101: an open word book with the kana "ア" on its left page and lines of text on its
// right, drawn for this program in the 16 standard colours; 32 x 32 and 16 x 16.
#include "res/resource_data.h"

namespace {

// Each art character is a palette index in hexadecimal; '.' is transparent.
const COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// In the palette below, 8 is grey for the outlines and text lines, F the white paper, 9 the red
// kana, and C and 4 the blues of the cover. The declared size fixes the row count: a row left out
// would be a null pointer, which Decode cannot read at compile time.
constexpr const char* kArt32[32] = {
    "................................",
    "................................",
    "................................",
    "...88888888888....88888888888...",
    "..8FFFFFFFFFFF8..8FFFFFFFFFFF8..",
    "..8FFFFFFFFFFFF88FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8F99999999999F8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFF99F8FF888888888F8..",
    "..8FFFFFFFFF99FF8FFFFFFFFFFFF8..",
    "..8FFFFF99F99FFF8FF88888888FF8..",
    "..8FFFFF99FFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFF99FFFFFF8FF888888888F8..",
    "..8FFFFF99FFFFFF8FFFFFFFFFFFF8..",
    "..8FFFF99FFFFFFF8FF8888888FFF8..",
    "..8FFFF99FFFFFFF8FFFFFFFFFFFF8..",
    "..8FFF99FFFFFFFF8FF888888888F8..",
    "..8F999FFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FF88888FFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFFF8FFFFFFFFFFFF8..",
    "..8FFFFFFFFFFFF888FFFFFFFFFFF8..",
    "..88888888888884C48888888888888.",
    ".CCCCCCCCCCCCCC444CCCCCCCCCCCCC.",
    ".C44444444444444444444444444444.",
    "..CCCCCCCCCCCCCCCCCCCCCCCCCCCC..",
    "................................",
    "................................",
    "................................",
};

constexpr const char* kArt16[16] = {
    "................",
    "................",
    ".8888888.888888.",
    ".8FFFFFF8FFFFF8.",
    ".8F9999F8FFFFF8.",
    ".8FFFF9F8F888F8.",
    ".8FF99FF8FFFFF8.",
    ".8FF9FFF8F888F8.",
    ".8FF9FFF8FFFFF8.",
    ".8F9FFFF8F88FF8.",
    ".89FFFFF8FFFFF8.",
    ".8FFFFFF8FFFFF8.",
    ".88888884888888.",
    "CCCCCCC444CCCCCC",
    "C444444444444444",
    "................",
};

// One byte per pixel, row by row from the top. The mask is separate because all 16 indices are
// real colours, so none is free to mean transparent.
template <int N>
struct Image {
  BYTE pixels[N * N];
  BYTE mask[N * N];
};

// Only capitals count as hex letters: 'C' gives 12, while 'c' gives -1 and is refused by Decode.
constexpr int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the art; a row of the wrong length or an unknown character stops the compilation.
template <int N>
constexpr Image<N> Decode(const char* const (&art)[N]) {
  // Zeroed first, so an opaque pixel keeps mask 0 and a transparent one keeps index 0.
  Image<N> image{};
  for (int y = 0; y < N; ++y) {
    const char* row = art[y];
    for (int x = 0; x < N; ++x) {
      const char c = row[x];
      // Tested before moving on, so a short row is never read past its terminator.
      if (c == '\0') throw "art row too short";
      // For example, x = 3, y = 3 in the 32-pixel art is entry 99, which gets index 8.
      const int i = y * N + x;
      if (c == '.') {
        image.mask[i] = 1;
      } else {
        if (Nibble(c) < 0) throw "art character is not a palette index";
        image.pixels[i] = BYTE(Nibble(c));
      }
    }
    // Reached only after N characters other than the terminator, so row[N] is still inside the
    // literal.
    if (row[N] != '\0') throw "art row too long";
  }
  return image;
}

// constexpr forces the decoding into compilation, where reaching a throw is an error; in a
// run-time call it would be an ordinary exception.
constexpr Image<32> kImage32 = Decode(kArt32);
constexpr Image<16> kImage16 = Decode(kArt16);

// The entries point at the palette and decoded arrays, which have static storage and so outlive
// every use.
const ICON_IMAGE_RES kImages[] = {
    {32, 32, kPalette, kImage32.pixels, kImage32.mask},
    {16, 16, kPalette, kImage16.pixels, kImage16.mask},
};

}  // namespace

const ICON_RES kAppIcon = {int(sizeof kImages / sizeof kImages[0]), kImages};
