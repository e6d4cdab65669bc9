// The review log's line format: writing a line, reading one back, and the replay order.
//
// Sections: dates (civil days and back), fields (escapes, UTF-8, numbers), the line's parts
// (CRC-32, times, grades, device ids), the line written and read, the replay order and the
// log's file names.
#include "drill/review_log.h"

#include "platform/win32.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int64_t(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

void AppendEscaped(std::string& out, std::string_view field) {
  for (char c : field) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

}  // namespace

// The platform's one UTF-8 decoder decides, through MultiByteToWideChar.
bool IsUtf8Text(std::string_view bytes) {
  if (bytes.empty()) return true;
  return bytes.size() <= size_t(INT_MAX) &&
         MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0) > 0;
}

namespace {

// Undoes AppendEscaped into out; false for a backslash before anything but t, n, r, \, for a
// raw carriage return (a writer escapes it, so a line reads back to its own bytes) or for text
// that is not UTF-8.
bool Unescape(std::string_view field, std::string& out) {
  out.clear();
  if (field.find('\r') != std::string_view::npos) return false;
  const size_t first = field.find('\\');
  if (first == std::string_view::npos) {
    out.assign(field);
  } else {
    out.assign(field.substr(0, first));
    for (size_t i = first; i < field.size(); ++i) {
      const char c = field[i];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i == field.size()) return false;
      switch (field[i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return false;
      }
    }
  }
  return IsUtf8Text(out);
}

bool ParseSequence(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 20 || text[0] == '0') return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool ParseHex32(std::string_view text, uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else {
      return false;
    }
    value = value << 4 | digit;
  }
  return true;
}

}  // namespace

std::string EscapeLogField(std::string_view field) {
  std::string out;
  AppendEscaped(out, field);
  return out;
}

namespace {

// zlib's CRC-32 (reflected polynomial 0xEDB88320, all ones in and out), eight bytes a step: a
// log line is short, and zlib's own call costs more in setting up than in its bytes there.
struct CrcTables {
  uint32_t t[8][256];
  constexpr CrcTables() : t{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};
constexpr CrcTables kCrc;

}  // namespace

uint32_t ReviewCrc32(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  uint32_t c = 0xFFFFFFFFu;
  while (n >= 8) {
    const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24);
    c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
        kCrc.t[4][lo >> 24] ^ kCrc.t[3][p[4]] ^ kCrc.t[2][p[5]] ^ kCrc.t[1][p[6]] ^
        kCrc.t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string FormatLogTime(int64_t timeMs) {
  const int64_t days = timeMs >= 0 ? timeMs / kMsPerDay : (timeMs - kMsPerDay + 1) / kMsPerDay;
  const int64_t inDay = timeMs - days * kMsPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", (long long)y, m, d,
                unsigned(inDay / 3'600'000), unsigned(inDay / 60'000 % 60),
                unsigned(inDay / 1000 % 60), unsigned(inDay % 1000));
  return text;
}

bool ParseLogTime(std::string_view t, int64_t& timeMs) {
  // 2026-12-25T09:30:00.123Z
  if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != '.' || t[23] != 'Z')
    return false;
  // Every digit's place checked at once, then the numbers read without checks.
  static constexpr size_t kDigitAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22};
  unsigned bad = 0;
  for (size_t i : kDigitAt) bad |= unsigned(uint8_t(t[i] - '0')) > 9;
  if (bad) return false;
  const auto n = [&](size_t at, size_t count) {
    unsigned v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + unsigned(t[i] - '0');
    return v;
  };
  const unsigned y = n(0, 4), mo = n(5, 2), d = n(8, 2), h = n(11, 2), mi = n(14, 2), s = n(17, 2),
                 ms = n(20, 3);
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
    return false;
  timeMs = DaysFromCivil(y, mo, d) * kMsPerDay + int64_t(h) * 3'600'000 + int64_t(mi) * 60'000 +
           int64_t(s) * 1000 + ms;
  return true;
}

std::string_view GradeName(ReviewGrade grade) {
  switch (grade) {
    case ReviewGrade::Again: return "again";
    case ReviewGrade::Hard: return "hard";
    case ReviewGrade::Good: return "good";
    case ReviewGrade::Easy: return "easy";
  }
  return "good";
}

bool ParseGradeName(std::string_view name, ReviewGrade& grade) {
  for (ReviewGrade g : {ReviewGrade::Again, ReviewGrade::Hard, ReviewGrade::Good,
                        ReviewGrade::Easy}) {
    if (name == GradeName(g)) {
      grade = g;
      return true;
    }
  }
  return false;
}

namespace {

struct DeviceIdBytes {
  bool ok[256];
  constexpr DeviceIdBytes() : ok{} {
    for (int c = 0; c < 256; ++c)
      ok[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
  }
};
constexpr DeviceIdBytes kDeviceIdBytes;

}  // namespace

bool IsDeviceId(std::string_view id) {
  if (id.empty() || id.size() > 64 || id[0] == '-') return false;
  for (char c : id)
    if (!kDeviceIdBytes.ok[static_cast<unsigned char>(c)]) return false;
  return true;
}

std::string FormatReviewLine(const ReviewRecord& r) {
  std::string line;
  line.reserve(64 + r.device.size() + r.book.size() + r.question.size() + r.answer.size());
  line += '1';
  line += '\t';
  line += FormatLogTime(r.timeMs);
  line += '\t';
  line += r.device;
  line += '\t';
  line += std::to_string(r.sequence);
  line += '\t';
  AppendEscaped(line, r.book);
  line += '\t';
  AppendEscaped(line, r.question);
  line += '\t';
  AppendEscaped(line, r.answer);
  line += '\t';
  line += GradeName(r.grade);
  char crc[16];
  std::snprintf(crc, sizeof crc, "\t%08x\n", unsigned(ReviewCrc32(line)));
  line += crc;
  return line;
}

namespace {

// Eight bytes at a time (SWAR): the high bit of each byte of v that is c, exactly (no carry
// passes from one byte to the next).
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;
uint64_t BytesEqual(uint64_t v, uint8_t c) {
  const uint64_t x = v ^ (0x0101010101010101ull * c);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// n (at most 8) bytes at p, the first in the lowest bits whatever the machine's byte order.
uint64_t LoadBytes(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// A text field as a view: the bytes themselves when they hold no escape (ASCII is UTF-8; other
// text is checked), else unescaped into scratch.
bool TextField(std::string_view field, bool special, std::string& scratch, std::string_view& out) {
  if (!special) {
    out = field;
    return true;
  }
  if (field.find('\\') == std::string_view::npos) {
    if (field.find('\r') != std::string_view::npos || !IsUtf8Text(field)) return false;
    out = field;
    return true;
  }
  if (!Unescape(field, scratch)) return false;
  out = scratch;
  return true;
}

}  // namespace

ReviewLineStatus ReadReviewLine(std::string_view line, ReviewLineFields& f) {
  if (line.empty() || line.back() != '\n') return ReviewLineStatus::Torn;
  line.remove_suffix(1);

  // One pass: where the tabs are (nine fields, so eight; a ninth means too many) and which
  // fields need more than a view.
  size_t tab[9];
  unsigned tabs = 0, special = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  for (size_t at = 0; at < line.size() && tabs < 9; at += 8) {
    const uint64_t v = at + 8 <= line.size() ? LoadBytes(p + at, 8)
                                             : LoadBytes(p + at, line.size() - at);  // zeros past the end
    const uint64_t isTab = BytesEqual(v, '\t');
    uint64_t marks = isTab | (v & kHigh) | BytesEqual(v, '\\') | BytesEqual(v, '\r');
    while (marks != 0) {
      const int bit = std::countr_zero(marks);
      marks &= marks - 1;
      if (isTab >> bit & 1) {
        tab[tabs] = at + size_t(bit) / 8;
        if (++tabs == 9) break;
      } else {
        special |= 1u << tabs;
      }
    }
  }
  const auto field = [&](unsigned i) {
    const size_t from = i == 0 ? 0 : tab[i - 1] + 1;
    return line.substr(from, (i < tabs ? tab[i] : line.size()) - from);
  };

  // The version decides how the rest is read, so it comes first.
  uint64_t v;
  if (!ParseSequence(field(0), v)) return ReviewLineStatus::Malformed;
  if (v > uint64_t(kReviewLogVersion)) return ReviewLineStatus::NewerVersion;
  if (tabs != 8) return ReviewLineStatus::Malformed;

  uint32_t crc;
  if (!ParseHex32(field(8), crc)) return ReviewLineStatus::Malformed;
  if (ReviewCrc32(line.substr(0, line.size() - 9)) != crc) return ReviewLineStatus::BadCrc;

  f.device = field(2);
  if (!ParseLogTime(field(1), f.timeMs) || !IsDeviceId(f.device) ||
      !ParseSequence(field(3), f.sequence) ||
      !TextField(field(4), special & 1u << 4, f.scratch[0], f.book) ||
      !TextField(field(5), special & 1u << 5, f.scratch[1], f.question) ||
      !TextField(field(6), special & 1u << 6, f.scratch[2], f.answer) ||
      !ParseGradeName(field(7), f.grade))
    return ReviewLineStatus::Malformed;
  return ReviewLineStatus::Ok;
}

ReviewLineStatus ParseReviewLine(std::string_view line, ReviewRecord& r) {
  ReviewLineFields f;
  const ReviewLineStatus status = ReadReviewLine(line, f);
  if (status != ReviewLineStatus::Ok) return status;
  AssignReviewRecord(f, r);
  return ReviewLineStatus::Ok;
}

void OrderForReplay(std::vector<ReviewRecord>& records, uint64_t& duplicates) {
  // Stable, so that of two copies of one answer the first read stays.
  std::stable_sort(records.begin(), records.end(), [](const ReviewRecord& a, const ReviewRecord& b) {
    return std::tie(a.device, a.sequence) < std::tie(b.device, b.sequence);
  });
  const auto end = std::unique(records.begin(), records.end(),
                               [](const ReviewRecord& a, const ReviewRecord& b) {
                                 return a.device == b.device && a.sequence == b.sequence;
                               });
  duplicates += uint64_t(records.end() - end);
  records.erase(end, records.end());
  std::stable_sort(records.begin(), records.end(), [](const ReviewRecord& a, const ReviewRecord& b) {
    return std::tie(a.timeMs, a.device, a.sequence) < std::tie(b.timeMs, b.device, b.sequence);
  });
}

bool IsReviewLogFileName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  if (name.size() > 4 && name.substr(name.size() - 4) == ".tsv") return true;
  if (name.find(".sync-conflict-") != std::string_view::npos) return true;
  const size_t copy = name.find(" (conflicted copy ");
  return copy != std::string_view::npos && name.find(')', copy) != std::string_view::npos;
}
