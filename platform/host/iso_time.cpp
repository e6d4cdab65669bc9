// ISO 8601 times: the calendar and the local zone are the C library's (timegm, mktime).
#include "platform/host/iso_time.h"

#include <ctime>

namespace plat {
namespace {

// n digits at text[at], moving at past them; false when they are not there.
bool number(std::string_view text, size_t& at, size_t n, int& value) {
  // The callers move at only past characters that are there, so it never exceeds the size and this
  // unsigned subtraction cannot wrap.
  if (text.size() - at < n) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Moves only on success; after a failure at is unchanged, though value may hold the digits read
  // so far.
  at += n;
  return true;
}

bool literal(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

bool parseIsoTime(std::string_view text, int64_t& ms) {
  size_t at = 0;
  int year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
  if (!number(text, at, 4, year) || !literal(text, at, '-') || !number(text, at, 2, month) ||
      !literal(text, at, '-') || !number(text, at, 2, day))
    return false;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    ++at;
    if (!number(text, at, 2, hour) || !literal(text, at, ':') || !number(text, at, 2, minute))
      return false;
    if (literal(text, at, ':')) {
      if (!number(text, at, 2, second)) return false;
      if (literal(text, at, '.') || literal(text, at, ',')) {
        size_t digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
          // Digits after the third are consumed but dropped, so a long fraction cannot overflow
          // millis: ".1239" gives 123.
          if (digits < 3) millis = millis * 10 + (text[at] - '0');
        }
        if (digits == 0) return false;
        // Scales a short fraction up to milliseconds: ".5" leaves 5 after one digit, then becomes
        // 50 and 500.
        for (; digits < 3; ++digits) millis *= 10;
      }
    }
  }
  bool zoned = false;
  int offsetMinutes = 0;
  if (literal(text, at, 'Z')) {
    zoned = true;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '-' ? -1 : 1;
    int oh, om = 0;
    if (!number(text, at, 2, oh)) return false;
    if (literal(text, at, ':')) {
      if (!number(text, at, 2, om)) return false;
    } else if (at < text.size() && !number(text, at, 2, om)) {
      return false;
    }
    if (oh > 23 || om > 59) return false;
    zoned = true;
    offsetMinutes = sign * (oh * 60 + om);
  }
  if (at != text.size()) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;

  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether daylight saving time applies to a local time.
  tm.tm_isdst = -1;
  // timegm and mktime normalize tm in place, so the fields asked for are kept to compare
  // afterwards.
  const std::tm asked = tm;
  const time_t t = zoned ? timegm(&tm) : mktime(&tm);
  // A day past the month's end comes back in the next month: no such date.
  if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return false;
  // Local time runs ahead of UTC by the offset, so it is subtracted: 09:00+09:00 has 540 minutes,
  // or 32400 seconds, taken off and gives 00:00Z.
  ms = (int64_t(t) - int64_t(offsetMinutes) * 60) * 1000 + millis;
  return true;
}

}  // namespace plat
