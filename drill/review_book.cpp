// The day's review book (review_book.h).
#include "drill/review_book.h"

#include "books/book_encoding.h"
#include "drill/word_text.h"

#include <strings.h>

#include <algorithm>
#include <ctime>
#include <unordered_set>

// The offset is the one in force at nowMs, so summer time is counted when it applies; if the local
// time cannot be had, the zone is taken as 0.
schedule::Settings ReviewScheduleSettings(int64_t nowMs, int dayStartHour) {
  schedule::Settings s;
  const std::time_t t = std::time_t(nowMs / 1000);
  std::tm local{};
  const long zone = localtime_r(&t, &local) ? local.tm_gmtoff : 0;
  s.dayOffsetMs = schedule::DayOffsetMs(zone, dayStartHour);
  return s;
}

bool FeedsReviewByDefault(std::string_view name) {
  if (strcasecmp(std::string(name).c_str(), "review.txt") == 0) return false;
  const std::string lower = [&] {
    std::string l(name);
    for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    return l;
  }();
  // Only the start is tested for dated or numbered lists, in any ASCII case: "Missed-2.txt" is
  // kept out, "unmissed.txt" is not.
  return !(lower == "missed.txt" || lower.rfind("missed-", 0) == 0);
}

// The line views point into the caller's bytes, while question and answer are reused for each
// line, so take must copy those two if it keeps them.
void ForEachWordOfBook(std::string_view bytes, UINT programCodePage,
                       const std::function<void(std::string_view line, UINT codePage,
                                                const std::string& question,
                                                const std::string& answer)>& take) {
  const size_t block = std::min<size_t>(bytes.size(), 1024);
  const BookEncoding e = DecideBookEncoding(reinterpret_cast<const uint8_t*>(bytes.data()), block,
                                            bytes.size() > block);
  bytes.remove_prefix(e.markLength);
  const UINT codePage = e.codePage == CP_UTF8 ? UINT(CP_UTF8) : programCodePage;
  std::string question, answer;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed still counts.
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    // The text is decoded with the program's code page, but take gets the book's own mark, CP_UTF8
    // or CP_ACP.
    if (WordOfLine(line, codePage, question, answer)) take(line, e.codePage, question, answer);
  }
}

namespace {

// Holds only a view and a pointer, so the books' bytes and the history must outlive it.
struct Candidate {
  std::string_view line;
  UINT codePage;
  const WordHistory* word;  // null: never answered
  double retrievability;
};

}  // namespace

ReviewBook MakeReviewBook(const ReviewHistory& history, std::span<const SourceBook> books,
                          const ReviewChoices& choices, int64_t nowMs,
                          const schedule::Settings& settings, UINT programCodePage) {
  // The limit is the start of the next learning day, so a word due later today is already in this
  // book.
  const int64_t dayEnd = schedule::NextDayStartMs(nowMs, settings);
  std::vector<Candidate> due, fresh;
  std::unordered_set<const WordHistory*> seenAnswered;
  std::unordered_set<uint64_t> seenNew;  // by hash: two new words alike in it are one in 2^-64
  for (const SourceBook& book : books) {
    ForEachWordOfBook(book.bytes, programCodePage,
                      [&](std::string_view line, UINT codePage, const std::string& question,
                          const std::string& answer) {
      const WordHistory* w = history.find(question, answer);
      // Each word once: an answered one by its place in the history, a new one by its text.
      if (w ? !seenAnswered.insert(w).second : !seenNew.insert(WordHash(question, answer)).second)
        return;
      // A word in the history with no repetitions counts as new. One that is due after today goes
      // into neither list.
      if (w && w->state.reps > 0) {
        if (w->state.dueMs < dayEnd)
          due.push_back({line, codePage, w, schedule::Retrievability(w->state, nowMs)});
      } else if (fresh.size() < choices.fresh) {
        // The limit on new words is separate from max: with max 100 and fresh 10 the book can hold
        // 110 words.
        fresh.push_back({line, codePage, nullptr, 0});
      }
    });
  }
  ReviewBook out;
  // Counted before the cut below: 120 due words with max 100 give dueInBooks 120 and due 100.
  out.dueInBooks = due.size();
  // Lowest retrievability first; then the one due first; then the books' order.
  std::stable_sort(due.begin(), due.end(), [](const Candidate& a, const Candidate& b) {
    // A word at 0.62 comes before one at 0.80. The order must be settled before the cut, so that
    // the words dropped are those most likely still remembered.
    if (a.retrievability != b.retrievability) return a.retrievability < b.retrievability;
    return a.word->state.dueMs < b.word->state.dueMs;
  });
  if (due.size() > choices.max) due.resize(choices.max);
  std::vector<WordOfBook> words;
  words.reserve(due.size() + fresh.size());
  for (const Candidate& c : due) words.push_back({c.line, c.codePage});
  for (const Candidate& c : fresh) words.push_back({c.line, c.codePage});
  out.book = MakeBookOfWords(words, programCodePage);
  out.due = uint32_t(due.size());
  out.fresh = uint32_t(fresh.size());
  return out;
}
