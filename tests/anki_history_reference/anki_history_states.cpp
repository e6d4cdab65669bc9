// Imports a deck package with a long, mixed history into a folder and prints what the comparison
// with the reference peer needs: the package's history rows, its cards' words, and the state each
// answer of the review log leaves when the log is read back and replayed.
//
// Output, one record a line, tab-separated:
//   row    cardId  timeMs  ease  type  factor        every history row of the package
//   card   cardId  question  answer                  every card imported
//   state  question  answer  timeMs  stability  difficulty  intervalDays  dueMs  reps  lapses
// The days are UTC calendar days (dayOffsetMs 0), as the reference counts them. Exits 1 when the
// import fails.
#include "cli/anki_history.h"
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "cli/file_bytes.h"
#include "tests/support/anki_package_writer.h"
#include "tests/support/temp_folder.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>

int main() {
  const std::string folder = makeTempFolderRemovedAtExit("anki-history");
  FakePackage p;
  p.version = 3;
  p.noteTypes = {ReversedNoteType(10)};
  p.decks = {{100, "Words"}};
  std::mt19937_64 random(20261225);
  auto below = [&](uint64_t n) { return int64_t(random() % n); };
  constexpr int64_t kDay = 86400000, kHour = 3600000;
  for (int i = 0; i < 100; ++i) {
    const int64_t note = 1500000000000 + i;
    p.notes.push_back({note, 10, {"word" + std::to_string(i), "答え" + std::to_string(i)}});
    for (int ord = 0; ord < 2; ++ord) {
      const int64_t card = note * 2 + ord;
      p.cards.push_back({card, note, 100, ord});
      int64_t t = 1600000000000 + below(3 * 365) * kDay + below(kDay);
      const int rows = 1 + int(below(25));
      for (int k = 0; k < rows; ++k) {
        FakeReview r{t, card, 1 + int(below(4)), int(below(3))};
        switch (below(20)) {
          case 0: r = {t, card, 0, 4, 0, 0}; break;      // reset
          case 1: r = {t, card, 0, 4, 2500, 10}; break;  // manual, set due
          case 2: r = {t, card, 0, 5, 2500, 10}; break;  // rescheduled
          case 3: r = {t, card, 0, 3, 2500, 1}; break;   // filtered, no grade
          case 4: r.type = 3; break;                     // filtered, graded
          default: break;
        }
        p.reviews.push_back(r);
        const int64_t gap = below(10);
        t += gap < 3   ? 1 + below(6 * kHour)
             : gap < 5 ? below(2 * kDay)
                       : below(300) * kDay + below(kDay);
      }
    }
  }
  const std::string package = folder + "/words.apkg";
  WriteFakePackage(p, package);
  for (const FakeReview& r : p.reviews)
    std::printf("row\t%" PRId64 "\t%" PRId64 "\t%d\t%d\t%" PRId64 "\n", r.card, r.id, r.ease,
                r.type, r.factor);

  AnkiCollection collection;
  std::string error;
  if (!ReadAnkiPackageFile(package, collection, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  BookEncoder utf8(65001);
  ImportOptions options;
  options.codePage = 65001;
  const AnkiImport imported = ConvertAnkiCollection(collection, "words", options, utf8);
  for (const AnkiCard& c : collection.cards) {
    AnkiWord w;
    AnkiCardWord(collection.noteTypes.at(10), *FindAnkiNote(collection, c.note), c.ord, w);
    std::printf("card\t%" PRId64 "\t%s\t%s\n", c.id, w.question.c_str(), w.answer.c_str());
  }
  size_t added = 0, already = 0;
  if (!AppendAnkiHistory(folder, AnkiHistoryRecords(imported, {true}), &added, &already, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  // The log read back as any reader reads it, and each word's answers replayed in that order.
  std::string log;
  if (!ReadFileBytes(folder + "/reviews/anki-import.tsv", log, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<ReviewRecord> records;
  ReviewLogCounts counts;
  ScanReviewLog(log, counts, [&](const ReviewRecord& r) { records.push_back(r); });
  uint64_t duplicates = 0;
  OrderForReplay(records, duplicates);
  schedule::Settings settings;
  settings.dayOffsetMs = 0;
  std::map<std::pair<std::string, std::string>, schedule::CardState> states;
  for (const ReviewRecord& r : records) {
    schedule::CardState& s = states[{r.question, r.answer}];
    s = schedule::Review(s, r.grade, r.timeMs, settings);
    std::printf("state\t%s\t%s\t%" PRId64 "\t%.17g\t%.17g\t%d\t%" PRId64 "\t%d\t%d\n",
                r.question.c_str(), r.answer.c_str(), r.timeMs, s.stability, s.difficulty,
                s.intervalDays, s.dueMs, s.reps, s.lapses);
  }
  return 0;
}
