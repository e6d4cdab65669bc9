// tavelko.review's text (review_settings.h).
#include "drill/review_settings.h"

#include "drill/review_log.h"

#include <strings.h>

#include <charconv>

namespace {

// Turns review choices into key=value lines and back, working on bytes in memory only. Decoding
// starts from the defaults, and a line changes its setting only once ReadReviewNumber or
// IsBookFileName accepts the value, so a bad line costs nothing but itself. Problems are gathered
// as texts and never stop the read.
constexpr size_t kMostProblems = 3;

}  // namespace

bool ReadReviewNumber(std::string_view text, uint32_t most, uint32_t& value) {
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first non-digit, so "20x" parses as 20 and fails only on the end
  // check; a number too big for 32 bits fails through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v > most)
    return false;
  value = v;
  return true;
}

bool IsBookFileName(std::string_view name) {
  // The length test comes first: it refuses a bare ".txt" and keeps size() - 4 from wrapping.
  if (name.size() <= 4 || name.size() > 255 || strncasecmp(name.data() + name.size() - 4, ".txt", 4) != 0)
    return false;
  // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative and so refused as
  // below 0x20.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return name[0] != '.' && IsUtf8Text(name);
}

std::string EncodeReviewChoices(const ReviewChoices& c) {
  std::string out = "# tavelko review: the choices the day's review book is made with\n";
  out += "max=" + std::to_string(c.max) + "\n";
  out += "new=" + std::to_string(c.fresh) + "\n";
  out += "day-start=" + std::to_string(c.dayStartHour) + "\n";
  for (const std::string& b : c.books) out += "book=" + b + "\n";
  return out;
}

std::vector<std::string> DecodeReviewChoices(std::string_view bytes, ReviewChoices& choices) {
  choices = ReviewChoices{};
  std::vector<std::string> problems;
  size_t bad = 0, number = 0;
  const auto problem = [&](const std::string& what) {
    if (++bad <= kMostProblems) problems.push_back("line " + std::to_string(number) + ": " + what);
  };
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    // Done before the blank test, so an empty CRLF line is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    // Without '=' the key is empty and ends at "not a setting"; only the first '=' splits, so
    // book=a=b.txt names a=b.txt.
    const std::string_view key = line.substr(0, eq == std::string_view::npos ? 0 : eq);
    const std::string_view value = eq == std::string_view::npos ? "" : line.substr(eq + 1);
    uint32_t n = 0;
    if (key == "max") {
      if (ReadReviewNumber(value, kMostReviewWords, n)) choices.max = n;
      else problem("max must be a number from 0 to " + std::to_string(kMostReviewWords));
    } else if (key == "new") {
      if (ReadReviewNumber(value, kMostReviewWords, n)) choices.fresh = n;
      else problem("new must be a number from 0 to " + std::to_string(kMostReviewWords));
    } else if (key == "day-start") {
      if (ReadReviewNumber(value, 23, n)) choices.dayStartHour = int(n);
      else problem("day-start must be an hour from 0 to 23");
    } else if (key == "book") {
      if (IsBookFileName(value)) choices.books.emplace_back(value);
      else problem("book= needs the file name of a book (NAME.txt)");
    } else {
      problem("not a setting");
    }
  }
  // With 5 bad lines, three get texts and this adds "2 more lines like these".
  if (bad > kMostProblems)
    problems.push_back(std::to_string(bad - kMostProblems) + " more lines like these");
  return problems;
}
