// tavelko import of a deck package: read it, write its books, say what it gave.
//
// Problems go to standard error ("deck.apkg: card N (note M): what"), what was made to standard
// output: a line per book ("NAME.txt: N words[, M cards left out][, UTF-8]"), then what was left
// out of the package as a whole (sounds, images, image-occlusion notes), then the history added.
#include "cli/anki_history.h"
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "cli/command_line.h"
#include "cli/folder_limits.h"

#include <cstdio>

namespace {

// The noun follows n: 1 gives "1 word", while 0 and 2 give "0 words" and "2 words".
std::string plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// One book's failure does not stop the others. It only clears all, so false can be returned with
// some books already in the folder, and their history is still added.
bool ImportAnkiPackage(const std::string& file, const std::string& shown, const std::string& name,
                       const CommandArgs& args, const Limits& limits, const ImportOptions& options,
                       BookEncoder& encoder) {
  const char* f = shown.c_str();
  const std::string& folder = args.programFolder;
  AnkiCollection collection;
  std::string error;
  if (!ReadAnkiPackageFile(file, collection, error)) {
    std::fprintf(stderr, "%s: %s; no book written\n", f, error.c_str());
    return false;
  }
  const AnkiImport result = ConvertAnkiCollection(collection, name, options, encoder);
  // The result holds its own strings, so the collection's memory can go before the books are
  // written.
  collection = AnkiCollection();
  // Checked before the first write, so a refused package leaves the folder as it was. Exactly
  // kAnkiMaxBooks books still pass.
  if (result.books.size() > kAnkiMaxBooks) {
    std::fprintf(stderr,
                 "%s: cards in %zu decks, more books than the %zu a package may give; no "
                 "book written\n",
                 f, result.books.size(), kAnkiMaxBooks);
    return false;
  }
  for (const std::string& p : result.problems) std::fprintf(stderr, "%s: %s\n", f, p.c_str());

  bool all = true;
  size_t written = 0;
  std::vector<bool> bookWritten(result.books.size(), false);
  for (const AnkiBook& book : result.books) {
    const std::string fileName = book.name + ".txt";
    // A deck whose cards were all left out is reported but leaves all true, as it is no failure
    // while another book gets written.
    if (book.words == 0) {
      std::fprintf(stderr, "%s: %s: no words in it; no book written\n", f, fileName.c_str());
      continue;
    }
    if (!args.force && !BookIsFree(folder, fileName, error)) {
      std::fprintf(stderr, "%s: %s\n", f, error.c_str());
      all = false;
      continue;
    }
    // Collected before the write but printed only after it succeeds, so a book that could not be
    // written gives just its own error.
    const std::vector<std::string> listing = ListingProblems(folder, fileName, limits);
    if (!WriteBook(folder + "/" + fileName, book.bytes, error, args.force)) {
      std::fprintf(stderr, "%s: %s\n", f, error.c_str());
      all = false;
      continue;
    }
    for (const std::string& line : listing) std::fprintf(stderr, "%s\n", line.c_str());
    std::string summary = fileName + ": " + plural(book.words, "word", "words");
    if (book.leftOut > 0) summary += ", " + plural(book.leftOut, "card", "cards") + " left out";
    if (book.utf8) summary += ", UTF-8";
    std::printf("%s\n", summary.c_str());
    // The index comes from the element's address, so book must stay a reference into result.books
    // and not a copy.
    bookWritten[size_t(&book - result.books.data())] = true;
    ++written;
  }
  if (result.media.sounds || result.media.images)
    std::printf("%s: %s and %s left out\n", f,
                plural(result.media.sounds, "sound", "sounds").c_str(),
                plural(result.media.images, "image", "images").c_str());
  if (result.imageOcclusion)
    std::printf(
        "%s: %s skipped\n", f,
        plural(result.imageOcclusion, "image-occlusion note", "image-occlusion notes").c_str());
  // Skipped rows alone are enough to enter here: with no answer to add, the line about rows not
  // taken is still printed.
  if (!args.flag("--no-history") && written > 0 &&
      (!result.history.empty() || result.historySkipped > 0)) {
    size_t added = 0, already = 0;
    if (AppendAnkiHistory(folder, AnkiHistoryRecords(result, bookWritten), &added, &already,
                          error)) {
      std::printf(
          "%s: %s added to the review log (reviews/%s.tsv), %zu already there; "
          "%s not taken (manual, rescheduled, without a grade, or before a reset)\n",
          f, plural(added, "answer", "answers").c_str(), kAnkiImportDevice, already,
          plural(result.historySkipped, "history row", "history rows").c_str());
    } else {
      std::fprintf(stderr, "%s: %s; no history added\n", f, error.c_str());
      all = false;
    }
  }
  // Standard output is flushed first, so that its lines come before the last message on standard
  // error.
  std::fflush(stdout);
  // With all still true no book failed, so each one was without words. When a book did fail, its
  // reason is already printed and all gives the false.
  if (written == 0 && all) {
    std::fprintf(stderr, "%s: no words in it; no book written\n", f);
    return false;
  }
  return all;
}
