// Fonts: the system Japanese font (fontconfig finds it, FreeType renders it) and the
// fixed-metrics font of the tests. See fonts.h for what each promises.
//
// Sections: [faces] finding and opening the font file, [font] metrics, advances and glyphs,
// [handles] the stock HFONTs.
#include "platform/gdi/fonts.h"

#include "platform/gdi/font_cache.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/host/settings.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace plat {

// ---------------------------------------------------------------------------------------------
// [faces]

namespace {

// The FreeType library, opened on first use. It and the fonts live until the process ends
// (never torn down, so no exit-time destructor can run after the library is gone).
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

struct FontFile {
  std::string path;
  int index = 0;
};

// The calls of fontconfig used here: the member's name, and the library's.
#define TAVELKO_FONTCONFIG_CALLS(X)         \
  X(patternCreate, FcPatternCreate)         \
  X(patternAddString, FcPatternAddString)   \
  X(configSubstitute, FcConfigSubstitute)   \
  X(defaultSubstitute, FcDefaultSubstitute) \
  X(fontMatch, FcFontMatch)                 \
  X(fontSort, FcFontSort)                   \
  X(fontRenderPrepare, FcFontRenderPrepare) \
  X(fontSetDestroy, FcFontSetDestroy)       \
  X(patternDestroy, FcPatternDestroy)       \
  X(patternGetCharSet, FcPatternGetCharSet) \
  X(charSetHasChar, FcCharSetHasChar)       \
  X(patternGetString, FcPatternGetString)   \
  X(patternGetInteger, FcPatternGetInteger) \
  X(charSetCreate, FcCharSetCreate)         \
  X(charSetAddChar, FcCharSetAddChar)       \
  X(charSetDestroy, FcCharSetDestroy)       \
  X(patternAddCharSet, FcPatternAddCharSet)

// fontconfig, loaded only when the font cache has no answer: a start that finds the font in
// the cache loads neither the library nor its configuration. Null when it cannot be loaded.
struct Fontconfig {
#define TAVELKO_FONTCONFIG_MEMBER(member, call) decltype(&call) member;
  TAVELKO_FONTCONFIG_CALLS(TAVELKO_FONTCONFIG_MEMBER)
#undef TAVELKO_FONTCONFIG_MEMBER
};

const Fontconfig* fontconfig() {
  static const Fontconfig* fc = []() -> const Fontconfig* {
    void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static Fontconfig f;
    bool all = true;
#define TAVELKO_FONTCONFIG_LOAD(member, call)                      \
  f.member = reinterpret_cast<decltype(&call)>(dlsym(lib, #call)); \
  all = all && f.member;
    TAVELKO_FONTCONFIG_CALLS(TAVELKO_FONTCONFIG_LOAD)
#undef TAVELKO_FONTCONFIG_LOAD
    return all ? &f : nullptr;
  }();
  return fc;
}

bool coversJapanese(const Fontconfig& fc, FcPattern* p) {
  FcCharSet* cs = nullptr;
  if (fc.patternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  return fc.charSetHasChar(cs, 0x5358) && fc.charSetHasChar(cs, 0x3042);  // 単, あ
}

bool fileOf(const Fontconfig& fc, FcPattern* p, FontFile& out) {
  FcChar8* file = nullptr;
  if (fc.patternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0;
  fc.patternGetInteger(p, FC_INDEX, 0, &index);
  out.path = reinterpret_cast<const char*>(file);
  out.index = index;
  return true;
}

// Asks fontconfig for sans-serif in Japanese; when the best match cannot show kana and kanji,
// the first font of the sorted list that can. Empty path when there is none.
FontFile findJapaneseFont() {
  FontFile found;
  const Fontconfig* loaded = fontconfig();
  if (!loaded) return found;
  const Fontconfig& fc = *loaded;
  FcPattern* pat = fc.patternCreate();
  if (!pat) return found;
  fc.patternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  fc.patternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  fc.configSubstitute(nullptr, pat, FcMatchPattern);
  fc.defaultSubstitute(pat);
  FcResult result;
  if (FcPattern* match = fc.fontMatch(nullptr, pat, &result)) {
    if (coversJapanese(fc, match)) fileOf(fc, match, found);
    fc.patternDestroy(match);
  }
  if (found.path.empty()) {
    if (FcFontSet* set = fc.fontSort(nullptr, pat, FcTrue, nullptr, &result)) {
      for (int i = 0; i < set->nfont && found.path.empty(); ++i) {
        FcPattern* p = fc.fontRenderPrepare(nullptr, pat, set->fonts[i]);
        if (!p) continue;
        if (coversJapanese(fc, p)) fileOf(fc, p, found);
        fc.patternDestroy(p);
      }
      fc.fontSetDestroy(set);
    }
  }
  fc.patternDestroy(pat);
  return found;
}

// A sans-serif font that has u (the Hangul of a Korean book, which a Japanese font lacks), for
// the characters the Japanese font cannot draw. Empty path when there is none.
FontFile findFontWith(uint32_t u) {
  FontFile found;
  const Fontconfig* loaded = fontconfig();
  if (!loaded) return found;
  const Fontconfig& fc = *loaded;
  FcPattern* pat = fc.patternCreate();
  FcCharSet* chars = fc.charSetCreate();
  if (pat && chars && fc.charSetAddChar(chars, FcChar32(u)) &&
      fc.patternAddCharSet(pat, FC_CHARSET, chars)) {
    fc.patternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    fc.configSubstitute(nullptr, pat, FcMatchPattern);
    fc.defaultSubstitute(pat);
    FcResult result;
    if (FcPattern* match = fc.fontMatch(nullptr, pat, &result)) {
      FcCharSet* has = nullptr;
      if (fc.patternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has &&
          fc.charSetHasChar(has, FcChar32(u)))
        fileOf(fc, match, found);
      fc.patternDestroy(match);
    }
  }
  if (chars) fc.charSetDestroy(chars);
  if (pat) fc.patternDestroy(pat);
  return found;
}

// Whether the file opens as the face it names and that face has kana and kanji: what a cache
// entry must show before it is believed, whatever file it names.
bool opensWithKana(const FontFile& f) {
  FT_Library lib = library();
  FT_Face face = nullptr;
  if (!lib || FT_New_Face(lib, f.path.c_str(), f.index, &face) != 0) return false;
  const bool kana = FT_Get_Char_Index(face, 0x3042) != 0 && FT_Get_Char_Index(face, 0x5358) != 0;
  FT_Done_Face(face);
  return kana;
}

// The answer of an earlier run while its file and fontconfig's configuration are unchanged and
// the file is still a Japanese face; else fontconfig's, remembered for the next run.
const FontFile& japaneseFont() {
  static const FontFile f = [] {
    const std::string cache = fontcache::cachePath();
    fontcache::Entry e;
    if (fontcache::lookup(cache, e) && opensWithKana(FontFile{e.path, e.index}))
      return FontFile{e.path, e.index};
    FontFile found = findJapaneseFont();
    if (!found.path.empty()) fontcache::store(cache, found.path, found.index);
    return found;
  }();
  return f;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;

int ceil26_6(FT_Pos v) { return int((v + 63) >> 6); }
int round26_6(FT_Pos v) { return int((v + 32) >> 6); }

}  // namespace

struct Font::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// ---------------------------------------------------------------------------------------------
// [font]

bool isHalfWidth(wchar_t c) {
  uint32_t u = uint32_t(c);
  return u <= 0xFF || (u >= 0xFF61 && u <= 0xFF9F);
}

static bool isBlank(uint32_t u) { return u == 0x20 || u == 0xA0 || u == 0x3000; }
static bool isControl(uint32_t u) { return u < 0x20 || u == 0x7F; }

Font::Font(bool fixed, int pixelSize)
    : fixed_(fixed), pixelSize_(std::max(1, pixelSize)), bmpAdvances_(new int16_t[0x10000]) {
  std::fill(bmpAdvances_.get(), bmpAdvances_.get() + 0x10000, int16_t(-1));
  if (!fixed_) {
    const FontFile& f = japaneseFont();
    FT_Library lib = library();
    auto face = std::make_unique<Face>();
    bool ok = lib && !f.path.empty() &&
              FT_New_Face(lib, f.path.c_str(), f.index, &face->face) == 0 &&
              FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(pixelSize_)) == 0;
    if (ok && FT_IS_SCALABLE(face->face)) {
      const FT_Size_Metrics& m = face->face->size->metrics;
      ascent_ = ceil26_6(m.ascender);
      descent_ = ceil26_6(-m.descender);
      maxAdvance_ = std::max(pixelSize_, ceil26_6(m.max_advance));
      face_ = std::move(face);
      file_ = f.path;
    } else {
      static bool told = false;
      if (!told) {
        std::fprintf(stderr, "tavelko: no Japanese font found; using the fixed-metrics font\n");
        told = true;
      }
      fixed_ = true;
    }
  }
  if (fixed_) {
    ascent_ = pixelSize_ - pixelSize_ / 5;
    descent_ = pixelSize_ - ascent_;
    maxAdvance_ = pixelSize_;
  }
  if (ascent_ + descent_ <= 0) ascent_ = 1;
}

Font::~Font() = default;

int Font::pixelSizeForPoints(int points) {
  int dpi = settings().dpi > 0 ? settings().dpi : 96;
  return std::max(1, int(std::lround(points * double(dpi) / 72.0)));
}

static std::map<std::pair<bool, int>, std::unique_ptr<Font>>& fontCache() {
  static auto* cache = new std::map<std::pair<bool, int>, std::unique_ptr<Font>>();
  return *cache;
}

Font& Font::system(int pixelSize) {
  pixelSize = std::max(1, pixelSize);
  auto& slot = fontCache()[{false, pixelSize}];
  if (!slot) slot.reset(new Font(false, pixelSize));
  return *slot;
}

Font& Font::fixed(int pixelSize) {
  pixelSize = std::max(1, pixelSize);
  auto& slot = fontCache()[{true, pixelSize}];
  if (!slot) slot.reset(new Font(true, pixelSize));
  return *slot;
}

bool Font::hasGlyph(wchar_t c) {
  if (fixed_) return true;
  return faceFor(uint32_t(c)) != nullptr;
}

void* Font::faceFor(uint32_t u) {
  if (fixed_) return nullptr;
  if (FT_Get_Char_Index(face_->face, FT_ULong(u)) != 0) return face_->face;
  for (const auto& f : fallbacks_)
    if (FT_Get_Char_Index(f->face, FT_ULong(u)) != 0) return f->face;
  // A few fallback faces at most (one per script a book brings), each asked for once.
  constexpr size_t kMostFallbacks = 4;
  if (u > 0x10FFFF || isControl(u) || fallbacks_.size() >= kMostFallbacks || noFace_.count(u))
    return nullptr;
  const FontFile file = findFontWith(u);
  auto face = std::make_unique<Face>();
  if (!file.path.empty() && file.path != file_ &&
      FT_New_Face(library(), file.path.c_str(), file.index, &face->face) == 0 &&
      FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(pixelSize_)) == 0 &&
      FT_Get_Char_Index(face->face, FT_ULong(u)) != 0) {
    fallbacks_.push_back(std::move(face));
    return fallbacks_.back()->face;
  }
  noFace_.insert(u);
  return nullptr;
}

int Font::computeAdvance(uint32_t u) {
  int half = std::max(1, pixelSize_ / 2);
  if (fixed_) return isHalfWidth(wchar_t(u)) ? half : pixelSize_;
  FT_Face face = static_cast<FT_Face>(faceFor(u));
  FT_UInt index = face ? FT_Get_Char_Index(face, FT_ULong(u)) : 0;
  if (index == 0 || FT_Load_Glyph(face, index, kLoadFlags) != 0)
    return isHalfWidth(wchar_t(u)) ? half : pixelSize_;  // the width of the missing box
  return std::clamp(round26_6(face->glyph->advance.x), 0, 0x7FFF);
}

int Font::slowAdvance(uint32_t u) {
  if (u > 0x10FFFF) return computeAdvance(u);  // not a character: never cached
  if (u < 0x10000) {
    int a = computeAdvance(u);
    bmpAdvances_[u] = int16_t(a);
    return a;
  }
  auto it = otherAdvances_.find(u);
  if (it != otherAdvances_.end()) return it->second;
  int a = computeAdvance(u);
  otherAdvances_.emplace(u, a);
  return a;
}

// A box across an advance of w: filled and inset by 1 (the fixed font), or an outline (a
// character the font lacks).
Glyph Font::box(int w, bool filled) const {
  Glyph g;
  int h = height();
  int inset = filled ? 1 : std::max(1, h / 12);
  g.left = 1;
  g.top = inset;
  g.width = std::max(0, w - 2);
  g.height = std::max(0, h - 2 * inset);
  g.coverage.assign(size_t(g.width) * size_t(g.height), filled ? 255 : 0);
  if (!filled) {
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1)
          g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = 255;
  }
  return g;
}

// The boxes depend only on the width class, so they are made once each, however many
// different characters need them.
const Glyph& Font::sharedBox(uint32_t u, bool filled) {
  const bool half = isHalfWidth(wchar_t(u));
  std::unique_ptr<Glyph>& slot = (filled ? filledBoxes_ : missingBoxes_)[half ? 0 : 1];
  if (!slot) slot = std::make_unique<Glyph>(box(half ? std::max(1, pixelSize_ / 2) : pixelSize_,
                                                filled));
  return *slot;
}

Glyph Font::render(uint32_t u) {
  FT_Face face = static_cast<FT_Face>(faceFor(u));
  if (!face) return box(advance(wchar_t(u)), false);
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(u));
  if (FT_Load_Glyph(face, index, kLoadFlags) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0)
    return box(advance(wchar_t(u)), false);
  const FT_Bitmap& bm = face->glyph->bitmap;
  Glyph g;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g.left = face->glyph->bitmap_left;
  g.top = ascent_ - face->glyph->bitmap_top;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.coverage.resize(size_t(g.width) * size_t(g.height));
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
    std::copy(row, row + g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
  }
  return g;
}

const Glyph& Font::glyph(wchar_t c) {
  static const Glyph empty;
  const uint32_t u = uint32_t(c);
  if (isControl(u) || isBlank(u)) return empty;
  if (fixed_) return sharedBox(u, true);
  if (auto it = glyphs_.find(u); it != glyphs_.end()) return *it->second;
  if (!hasGlyph(c)) return sharedBox(u, false);
  // Only characters of the faces are cached, so the cache is bounded by their glyph count.
  return *glyphs_.emplace(u, std::make_unique<Glyph>(render(u))).first->second;
}

void Font::metrics(TEXTMETRICW& tm) const {
  tm = TEXTMETRICW{};
  tm.tmHeight = height();
  tm.tmAscent = ascent_;
  tm.tmDescent = descent_;
  tm.tmInternalLeading = std::max(0, height() - pixelSize_);
  tm.tmExternalLeading = externalLeading();
  tm.tmAveCharWidth = std::max(1, pixelSize_ / 2);
  tm.tmMaxCharWidth = maxAdvance_;
  tm.tmWeight = 400;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = settings().dpi;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFF;
  tm.tmDefaultChar = 0x30FB;  // ・
  tm.tmBreakChar = 0x20;
  tm.tmCharSet = 128;         // Shift_JIS
}

// ---------------------------------------------------------------------------------------------
// [handles]

static HFONT handleFor(Font& f) {
  static auto* handles = new std::map<Font*, std::unique_ptr<HFONT__>>();
  auto& slot = (*handles)[&f];
  if (!slot) {
    slot = std::make_unique<HFONT__>();
    slot->stock = true;
    slot->font = &f;
    gdi::registerStock(slot.get());
  }
  return slot.get();
}

HFONT fontOfPoints(int points) {
  int px = Font::pixelSizeForPoints(points);
  return handleFor(settings().fixedFont ? Font::fixed(px) : Font::system(px));
}

HFONT defaultFont() { return fontOfPoints(9); }

void findTextFont() {
  library();
  japaneseFont();
}

void openTextFont() { Font::system(Font::pixelSizeForPoints(9)); }

HFONT fixedFont() { return handleFor(Font::fixed(Font::pixelSizeForPoints(9))); }

Font& fontOf(HFONT font) {
  if (font && font->font) return *font->font;
  return *defaultFont()->font;
}

}  // namespace plat

// Fontconfig loses a few hundred bytes while it parses its configuration files, whatever the
// caller does; the leak checker of the sanitizer builds is told to pass over that library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// What was passed over is not news on standard error, where a run's one line of error stands.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
