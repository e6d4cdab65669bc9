// Word list bytes to UTF-8: the marks, strict UTF-8, CP932 with kana, the detector, all through
// the platform's iconv wrapper.
#include "cli/text_decoding.h"

#include "platform/files/codepage.h"
#include "platform/host/utf8.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string_view>

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Converts in (in the encoding from) to UTF-8 in out. False when a sequence cannot be read (or
// iconv has no converter); out then holds the text before it.
bool toUtf8(const std::string& from, std::string_view in, std::string& out) {
  out.clear();
  const bool converted = plat::Iconv("UTF-8", from.c_str()).append(in, out);
  // glibc's UTF-8 takes sequences beyond U+10FFFF (when the detector says UTF-8 of text that is
  // not): only strict UTF-8 is text.
  const size_t valid = plat::validUtf8Prefix(out);
  if (valid == out.size()) return converted;
  out.resize(valid);
  return false;
}

// Reads text (bytes in from) as UTF-8 into text; on failure the line where it stopped.
bool convertInPlace(std::string& text, const std::string& from, DecodeFailure& failure) {
  std::string out;
  const bool ok = toUtf8(from, text, out);
  if (!ok) {
    failure.line = 1 + CountLineBreaks(out);
    failure.encoding = from;
    text = std::string();
    return false;
  }
  text = std::string();  // gives back the bytes before keeping the text
  text.swap(out);
  return true;
}

// UTF-8 text with a fault: characters beyond ASCII, and bytes that are no UTF-8 only in its
// last four bytes (a list cut off, or one bad byte at its end) or no more than one for every
// eight characters. Text in the other encodings makes far more faults when read as UTF-8.
bool damagedUtf8(std::string_view text) {
  size_t beyondAscii = 0, faults = 0, lastFault = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t from = at;
    uint32_t cp = 0;
    if (plat::decodeUtf8(text, at, cp)) {
      beyondAscii += cp >= 0x80;
    } else {
      ++faults;
      lastFault = from;
      at = from + 1;
    }
  }
  if (beyondAscii == 0 || faults == 0) return false;
  const bool faultsAtEnd = faults <= 4 && lastFault + 4 >= text.size() &&
                           ValidUtf8Prefix(text) + 4 >= text.size();
  return faultsAtEnd || faults * 8 <= beyondAscii;
}

// Hiragana or katakana (U+3041 to U+30FF, E3 81 81 to E3 83 BF in UTF-8) in utf8.
bool holdsKana(std::string_view utf8) {
  for (size_t i = utf8.find('\xE3'); i != std::string_view::npos && i + 2 < utf8.size();
       i = utf8.find('\xE3', i + 1)) {
    const unsigned char b = static_cast<unsigned char>(utf8[i + 1]);
    if (b >= 0x81 && b <= 0x83) return true;
  }
  return false;
}

}  // namespace

size_t ValidUtf8Prefix(std::string_view bytes) { return plat::validUtf8Prefix(bytes); }

bool IsValidUtf8(std::string_view bytes) { return plat::isValidUtf8(bytes); }

size_t CountLineBreaks(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++n;
    } else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      ++n;
    }
  }
  return n;
}

std::string DetectEncoding(std::string_view bytes) {
  uchardet_t detector = uchardet_new();
  if (!detector) return {};
  std::string found;
  // A megabyte says as much as the whole of a larger list.
  const size_t sample = std::min(bytes.size(), size_t(1) << 20);
  if (uchardet_handle_data(detector, bytes.data(), sample) == 0) {
    uchardet_data_end(detector);
    if (const char* name = uchardet_get_charset(detector)) found = name;
  }
  uchardet_delete(detector);
  struct Superset {
    const char* detected;
    const char* read;
  };
  constexpr Superset kSupersets[] = {
      {"SHIFT_JIS", "CP932"},       {"ISO-8859-1", "WINDOWS-1252"}, {"EUC-KR", "CP949"},
      {"UHC", "CP949"},             {"GB2312", "GB18030"},          {"ASCII", ""},
  };
  for (const Superset& s : kSupersets)
    if (strcasecmp(found.c_str(), s.detected) == 0) return s.read;
  return CanDecodeFrom(found) ? found : std::string();
}

bool CanDecodeFrom(const std::string& name) { return plat::canConvert("UTF-8", name.c_str()); }

bool DecodeWordList(std::string& text, const std::string& from, std::string* encoding,
                    DecodeFailure& failure) {
  auto readAs = [&](const std::string& name, size_t mark) {
    *encoding = name;
    text.erase(0, mark);
    if (name == "UTF-8") {
      // A list named UTF-8 may still carry its mark.
      if (mark == 0 && std::string_view(text).starts_with(kUtf8Mark))
        text.erase(0, kUtf8Mark.size());
      const size_t valid = ValidUtf8Prefix(text);
      if (valid == text.size()) return true;
      failure.line = 1 + CountLineBreaks(std::string_view(text).substr(0, valid));
      failure.encoding = name;
      text = std::string();
      return false;
    }
    if (!convertInPlace(text, name, failure)) return false;
    // A named encoding may still carry its mark.
    if (std::string_view(text).starts_with(kUtf8Mark)) text.erase(0, kUtf8Mark.size());
    return true;
  };

  if (!from.empty()) return readAs(from, 0);
  if (std::string_view(text).starts_with(kUtf8Mark)) return readAs("UTF-8", kUtf8Mark.size());
  if (std::string_view(text).starts_with("\xFF\xFE")) return readAs("UTF-16LE", 2);
  if (std::string_view(text).starts_with("\xFE\xFF")) return readAs("UTF-16BE", 2);
  if (IsValidUtf8(text) || damagedUtf8(text)) return readAs("UTF-8", 0);

  // Japanese text in CP932, the program's own, first: it holds kana, which text in any other
  // encoding read as CP932 practically never does (Latin letters and Hangul become half-width
  // katakana and kanji), while the detector can take a short list of it for a Western one.
  {
    std::string out;
    if (toUtf8("CP932", text, out) && holdsKana(out)) {
      *encoding = "CP932";
      text = std::string();
      text.swap(out);
      return true;
    }
  }
  const std::string detected = DetectEncoding(text);
  if (!detected.empty() && detected != "CP932") {
    std::string out;
    if (toUtf8(detected, text, out)) {
      *encoding = detected;
      text = std::string();
      text.swap(out);
      return true;
    }
    // The detector's guess does not read it all; CP932 is the last try, and the failure
    // names the guess.
    DecodeFailure first{1 + CountLineBreaks(out), detected};
    out = std::string();
    if (toUtf8("CP932", text, out)) {
      *encoding = "CP932";
      text = std::string();
      text.swap(out);
      return true;
    }
    failure = first;
    text = std::string();
    return false;
  }
  return readAs("CP932", 0);
}
