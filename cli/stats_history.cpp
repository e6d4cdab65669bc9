// The replayed log's answers and the listed books' words matched to its words.
#include "cli/stats_history.h"

#include "drill/review_book.h"
#include "drill/review_files.h"
#include "drill/side_file_io.h"
#include "platform/host/utf8.h"

#include <unordered_set>

// Words are known by their position in log.words: states is filled in that order, and each book's
// answered list holds the same positions. Reordering or filtering one without the others would tie
// answers to the wrong word.
stats::History StatsHistoryOf(const ReviewHistory& log, const std::vector<NamedBook>& books,
                              unsigned codePage) {
  stats::History history;
  history.states.reserve(log.words.size());
  for (const WordHistory& w : log.words) history.states.push_back(w.state);
  history.skipped = log.counts.skipped();
  history.later = log.later;
  history.answers.reserve(log.replayed.size());
  for (const ReplayedAnswer& a : log.replayed) history.answers.push_back({a.timeMs, a.word, a.grade});
  for (const NamedBook& named : books) {
    stats::Book book;
    book.name = named.name;
    // Made anew for each book, so a word shared by two books is answered in both. Within one book
    // a repeated line counts again in words but not in answered: an answered word listed twice
    // gives words 2 and one entry in answered.
    std::unordered_set<uint32_t> seen;
    ForEachWordOfBook(named.bytes, codePage,
                      [&](std::string_view, UINT, const std::string& question,
                          const std::string& answer) {
                        ++book.words;
                        const WordHistory* found = log.find(question, answer);
                        // The distance from the start of log.words is the word's position. The 0
                        // for a word not found is also a real position, so found is tested first
                        // below.
                        const uint32_t word = found ? uint32_t(found - log.words.data()) : 0;
                        if (found && seen.insert(word).second) book.answered.push_back(word);
                      });
    history.books.push_back(std::move(book));
  }
  return history;
}

void ReadStatsHistory(int64_t nowMs, const schedule::Settings& settings, unsigned codePage,
                      stats::History& history, std::vector<std::string>& problems) {
  ReviewHistory log;
  uint32_t files = 0;
  ReadReviewHistory(nowMs, settings, log, files, true);
  std::vector<NamedBook> books;
  for (const std::string& name : ListedBookNames()) {
    NamedBook book{name, {}};
    std::wstring wide;
    if (plat::utf8ToWide("\\" + name, wide) && ReadSideFile(wide.c_str(), kLargestBook, book.bytes))
      books.push_back(std::move(book));
    else
      problems.push_back(name + ": cannot be read; left out");
  }
  // Replaces whatever history held, while problems is only added to.
  history = StatsHistoryOf(log, books, codePage);
}
