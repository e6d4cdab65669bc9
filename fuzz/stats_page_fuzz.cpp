// Any bytes as a review log, and the same bytes as a book whose name is their first line: the
// figures never count more than was answered, and the page keeps the book's name as text: it
// holds as many '<' and '>' as the page of the same book called "x".
#include "cli/stats_history.h"
#include "stats/figures.h"
#include "stats/page.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int64_t now = 1798189200000;  // 2026-12-25T09:00:00Z
  ReviewReplay replay;
  replay.keepAnswers();
  replay.add(bytes);
  ReviewHistory log;
  replay.finish(now, schedule::Settings{}, log);
  const std::string name(bytes.substr(0, std::min<size_t>(bytes.find('\n'), 64)));
  const stats::History history = StatsHistoryOf(log, {{name, std::string(bytes)}}, 932);
  const stats::Figures f = stats::ComputeFigures(history, now, schedule::Settings{});
  if (f.answers != log.replayed.size() || f.words > log.words.size()) abort();
  if (f.todayCount.total() > f.answers || f.retention30.passed > f.retention30.counted) abort();
  const stats::BookFigures& b = f.books.at(0);
  if (b.answered > b.words || b.mature + b.learning != b.answered) abort();
  stats::Figures plain = f;
  plain.books[0].name = "x";
  const std::string page = stats::StatsPage(f), plainPage = stats::StatsPage(plain);
  for (const char c : {'<', '>'})
    if (std::count(page.begin(), page.end(), c) != std::count(plainPage.begin(), plainPage.end(), c))
      abort();
  return 0;
}
