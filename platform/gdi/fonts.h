// Internal: the fonts that GDI measures and draws with.
//
// Two kinds. The system font is a Japanese sans-serif face found by fontconfig (asked for with
// the language "ja" so that kanji take their Japanese shapes) and rendered by FreeType with
// antialiasing; the file it names is remembered between runs (font_cache.h), so a start does not
// load fontconfig's configuration while that file and the configuration stay the same. The
// fixed-metrics font needs no file: every half-width character (U+0000-U+00FF
// and the half-width kana U+FF61-U+FF9F) is H/2 wide, every other character H wide, and each
// glyph is a filled box inset by 1 pixel (spaces are empty), so that tests know every pixel.
//
// Advances sit in a flat table for the Basic Multilingual Plane, filled lazily, so measuring a
// string costs one look-up per character. Glyph bitmaps are cached as well. Fonts live for the
// whole process (they are stock objects); nothing here is freed by resetGdi.
//
// A character the Japanese face lacks (the Hangul of a Korean book) is drawn from a fallback
// face that fontconfig finds for it, looked for only when such a character is first measured or
// drawn; one that no installed face has is an outlined box of a half- or full-width advance.
// When no Japanese font can be found or loaded, the fixed-metrics font stands in for it (with a
// note on standard error), so text is never lost.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat {

// One rendered glyph: coverage 0..255, placed relative to the top-left corner of the
// character's cell (the pen position on the line's top edge).
struct Glyph {
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width * height, rows from the top
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The system Japanese font at pixelSize pixels (at least 1). Never fails: without a usable
  // font file the fixed-metrics font of that size is returned.
  static Font& system(int pixelSize);
  // The fixed-metrics font with cell height pixelSize (at least 1).
  static Font& fixed(int pixelSize);
  // round(points * settings().dpi / 72), at least 1.
  static int pixelSizeForPoints(int points);

  bool isFixed() const { return fixed_; }
  int pixelSize() const { return pixelSize_; }
  // The line's cell height: ascent + descent (tmHeight).
  int height() const { return ascent_ + descent_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int externalLeading() const { return 0; }
  int maxAdvance() const { return maxAdvance_; }
  // The face's file, empty for the fixed-metrics font.
  const std::string& file() const { return file_; }

  // The pen advance of c in pixels (a missing character: the width of its box).
  int advance(wchar_t c) {
    uint32_t u = uint32_t(c);
    if (u < 0x10000) {
      int16_t a = bmpAdvances_[u];
      if (a >= 0) return a;
    }
    return slowAdvance(u);
  }
  // The glyph of c (an outlined box when the font lacks it; nothing for blanks and control
  // characters). The reference stays valid for the font's life.
  const Glyph& glyph(wchar_t c);
  // True when the font has a glyph of its own for c (the fixed font has every glyph).
  bool hasGlyph(wchar_t c);

  // Fills a TEXTMETRICW for this font.
  void metrics(TEXTMETRICW& tm) const;

 private:
  struct Face;
  Font(bool fixed, int pixelSize);
  int slowAdvance(uint32_t u);
  // The FreeType face that draws u: the font's own, else a fallback face that has it (found
  // through fontconfig on the first character the font lacks); null when none does.
  void* faceFor(uint32_t u);
  int computeAdvance(uint32_t u);
  Glyph render(uint32_t u);
  Glyph box(int width, bool filled) const;
  const Glyph& sharedBox(uint32_t u, bool filled);

  bool fixed_;
  int pixelSize_;
  int ascent_ = 0, descent_ = 0, maxAdvance_ = 0;
  std::string file_;
  std::unique_ptr<Face> face_;                          // FreeType face, system font only
  std::vector<std::unique_ptr<Face>> fallbacks_;        // faces for what face_ lacks (Hangul)
  std::unordered_set<uint32_t> noFace_;                 // characters no face of the system has
  std::unique_ptr<int16_t[]> bmpAdvances_;              // -1: not measured yet
  std::unordered_map<uint32_t, int> otherAdvances_;     // beyond the BMP
  std::unordered_map<uint32_t, std::unique_ptr<Glyph>> glyphs_;  // the face's own glyphs
  std::unique_ptr<Glyph> filledBoxes_[2], missingBoxes_[2];       // [0] half, [1] full width
};

// True for the characters that take a half-width cell (U+0000-U+00FF, U+FF61-U+FF9F).
bool isHalfWidth(wchar_t c);

// Font handles, stock objects (never deleted, SelectObject-able into any DC):
// the DCs' default font for the current settings (9 point at settings().dpi; the fixed-metrics
// font when settings().fixedFont, else the system font),
HFONT defaultFont();
// the fixed-metrics font at 9 point, whatever the settings,
HFONT fixedFont();
// and the default kind of font at another size, in points (dialog templates).
HFONT fontOfPoints(int points);
// The font behind a handle; the default font for null.
Font& fontOf(HFONT font);
// The system font of the text size made ahead of the first text, in two steps: findTextFont
// reads the environment and the font cache (fontconfig when the cache cannot answer), so it
// runs where nothing else does; openTextFont then opens the file, and may run on a thread of
// its own while nothing else uses the fonts.
void findTextFont();
void openTextFont();

}  // namespace plat
