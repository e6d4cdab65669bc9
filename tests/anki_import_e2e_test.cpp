// tavelko import of deck packages through the real program: the books it writes, what it says,
// and a hostile package that leaves the folder as it was.
#include "drill/review_log.h"
#include "tests/support/anki_package_writer.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// Runs the program's import and words commands on deck packages and compares its exit status, its
// two output streams and the files it leaves in the books folder. Most packages are built by the
// test from a FakePackage; two stored ones come from the source tree. SetUp makes an empty books
// folder under the fixture's folder, and each test passes it with --dir. An import into a folder
// that already holds the same books needs --force, so the tests that import twice pass it.
class AnkiImport : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    books = folder + "/books";
    mkdir(books.c_str(), 0755);
  }
  // Lists whatever lies in the folder, a reviews folder too, so comparing the list also shows that
  // nothing extra was written. Directory order is unspecified, hence the sort.
  std::vector<std::string> booksThere() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(books))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string books;
};

// The reversed note type gives each note up to two cards: ord 0 asks the first field, ord 1 the
// second. Note 1 has both (cards 11 and 12), note 2 only the forward one (card 21), so the books
// hold 2 words and 1 word. The tests below hang their review rows on these card numbers.
FakePackage TwoDecks() {
  FakePackage p;
  p.version = 3;
  p.noteTypes = {ReversedNoteType(10)};
  p.decks = {{100, "Words::Animals"}, {101, "Words::Food"}};
  p.notes = {{1, 10, {"dog", "犬<img src=\"dog.jpg\">"}},
             {2, 10, {"rice", "ご飯[sound:gohan.mp3]"}}};
  p.cards = {{11, 1, 100, 0}, {12, 1, 100, 1}, {21, 2, 101, 0}};
  return p;
}

TEST_F(AnkiImport, APackageOfTwoDecksGivesTwoBooksInTheCodePage) {
  WriteFakePackage(TwoDecks(), folder + "/words.apkg");
  const ProgramRun r = runCommand({"import", "--dir", books, folder + "/words.apkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Words are counted by card, media by note: the image of note 1 counts once although both its
  // cards use that note.
  EXPECT_EQ(r.out,
            "Words - Animals.txt: 2 words\n"
            "Words - Food.txt: 1 word\n" +
                folder + "/words.apkg: 1 sound and 1 image left out\n");
  // The media tags leave no trace in the text, and the books come out in code page 932 without any
  // option asking for it.
  EXPECT_EQ(read("books/Words - Animals.txt"), toShiftJis("dog,犬,\n犬,dog,\n"));
  EXPECT_EQ(read("books/Words - Food.txt"), toShiftJis("rice,ご飯,\n"));

  // Again: the books are kept unless --force.
  const ProgramRun again = runCommand({"import", "--dir", books, folder + "/words.apkg"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Words - Animals.txt is already a book in"), std::string::npos)
      << again.err;
  EXPECT_EQ(runCommand({"import", "--force", "--dir", books, folder + "/words.apkg"}).status, 0);
}

TEST_F(AnkiImport, TheHistoryGoesIntoTheReviewLogOnce) {
  FakePackage p = TwoDecks();
  constexpr int64_t t = 1766000000000, day = 86400000;
  // A row is time, card, ease, type and, where given, factor. The reset at t + 2 days (type 4,
  // factor 0) also drops the two answers of card 11 before it. With the rescheduled row and the
  // ungraded filtered one that makes 2 + 1 + 1 + 1 = 5 rows not taken, and 8 - 5 = 3 answers
  // added.
  p.reviews = {{t, 11, 3, 0},           {t + day, 11, 1, 1},     {t + 2 * day, 11, 0, 4, 0},
               {t + 3 * day, 11, 2, 0}, {t + 4 * day, 11, 0, 5}, {t + 5 * day, 12, 4, 1},
               {t + 6 * day, 21, 0, 3}, {t + 7 * day, 21, 3, 3}};
  WriteFakePackage(p, folder + "/words.apkg");
  const std::string pkg = folder + "/words.apkg";
  const ProgramRun r = runCommand({"import", "--dir", books, pkg});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(pkg + ": 3 answers added to the review log (reviews/anki-import.tsv), 0 "
                             "already there; 5 history rows not taken"),
            std::string::npos)
      << r.out;
  const std::string log = read("books/reviews/anki-import.tsv");
  std::vector<ReviewRecord> lines;
  ReviewLogCounts counts;
  ScanReviewLog(log, counts, [&](const ReviewRecord& rec) { lines.push_back(rec); });
  EXPECT_EQ(counts.skipped(), 0u);
  using G = ReviewGrade;
  // The row's time serves both as the record's time and as its number. Ease 2, 3 and 4 become
  // Hard, Good and Easy, and card 12, the reversed one, asks 犬 and expects dog.
  const std::vector<ReviewRecord> expected = {
      {t + 3 * day, "anki-import", uint64_t(t + 3 * day), "Words - Animals.txt", "dog", "犬",
       G::Hard},
      {t + 5 * day, "anki-import", uint64_t(t + 5 * day), "Words - Animals.txt", "犬", "dog",
       G::Easy},
      {t + 7 * day, "anki-import", uint64_t(t + 7 * day), "Words - Food.txt", "rice", "ご飯",
       G::Good},
  };
  EXPECT_EQ(lines, expected);

  // The same package again adds nothing; --no-history adds nothing either.
  const ProgramRun again = runCommand({"import", "--force", "--dir", books, pkg});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(
                "0 answers added to the review log (reviews/anki-import.tsv), 3 already there"),
            std::string::npos)
      << again.out;
  // The log must stay the same byte for byte, so a repeated import may not even rewrite it in
  // another order.
  EXPECT_EQ(read("books/reviews/anki-import.tsv"), log);
  // The earlier log goes first, so that a reviews folder found after the next run could only come
  // from that run.
  std::filesystem::remove_all(books + "/reviews");
  const ProgramRun none = runCommand({"import", "--force", "--no-history", "--dir", books, pkg});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out.find("review log"), std::string::npos) << none.out;
  EXPECT_FALSE(std::filesystem::exists(books + "/reviews"));

  // A log file of another user's is not appended to: the books are written, the history is not.
  if (geteuid() == 0) {  // only root can give a file to another user
    // The folder was removed above and --no-history did not bring it back, so the test makes it by
    // hand before planting the file.
    mkdir((books + "/reviews").c_str(), 0700);
    const std::string theirs = books + "/reviews/anki-import.tsv";
    write("books/reviews/anki-import.tsv", "theirs\n");
    // Mode bits alone do not stop root from writing, so the refusal expected below has to turn on
    // who owns the file.
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    const ProgramRun refused = runCommand({"import", "--force", "--dir", books, pkg});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot write " + theirs + ": Permission denied; no history added"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(read("books/reviews/anki-import.tsv"), "theirs\n");
  }
}

// tavelko words after an import: each word's answers are those its card's memory is worked out
// from, and its state the scheduler's first step from them (S and D of a first Again or Good).
TEST_F(AnkiImport, WordsShowTheStatesOfTheImportedHistory) {
  FakePackage p = TwoDecks();
  constexpr int64_t t = 1766000000000, day = 86400000;
  // Card 11 keeps only the Again after its reset, card 12 only its Good, and card 21 has no graded
  // answer, so rice gets no row in the output.
  p.reviews = {{t, 11, 3, 1},
               {t + day, 11, 3, 1},  // reset after these two:
               {t + 2 * day, 11, 0, 4, 0},
               {t + 3 * day, 11, 1, 0},  // then Again
               {t + 4 * day, 12, 0, 5},
               {t + 5 * day, 12, 3, 0},   // rescheduled, then Good
               {t + 6 * day, 21, 0, 3}};  // filtered, no grade
  WriteFakePackage(p, folder + "/words.apkg");
  // The second import must not double the history: the answers column below still has to read 1
  // for both words.
  for (int twice = 0; twice < 2; ++twice)
    ASSERT_EQ(runCommand({"import", "--force", "--dir", books, folder + "/words.apkg"}).status, 0);
  // A fixed time, later than the last history row, keeps the output independent of the clock.
  const ProgramRun words = runCommand({"words", "--dir", books, "--now", "2026-01-01T00:00:00Z"});
  ASSERT_EQ(words.status, 0) << words.err;
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; at < words.out.size();) {
    const size_t end = words.out.find('\n', at);
    std::vector<std::string> f;
    // Using <= rather than < keeps an empty last field: when a line ends in a tab, s equals end
    // and one more empty string is pushed.
    for (size_t s = at; s <= end;) {
      // The search for a tab can run on into later lines; min stops it at this line's end. For
      // "a\tb\n" the fields are cut at 1 and at 3, giving a and b.
      const size_t tab = std::min(words.out.find('\t', s), end);
      f.push_back(words.out.substr(s, tab - s));
      s = tab + 1;
    }
    rows.push_back(f);
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 3u) << words.out;  // the header and the two words answered
  // books, question, answer, answers, misses, last, stability, difficulty
  auto row = [&](const std::string& question) {
    // Only the first eight columns are compared, so further columns do not matter here, but a
    // matching row must have at least eight.
    for (const auto& r : rows)
      if (r[1] == question) return std::vector<std::string>(r.begin(), r.begin() + 8);
    // An unknown question gives an empty list, which fails the comparison instead of reading out
    // of bounds.
    return std::vector<std::string>{};
  };
  // The last answer is the one at t + 3 days. Had the two Good answers before the reset counted,
  // this would show 3 answers.
  EXPECT_EQ(row("dog"), (std::vector<std::string>{"Words - Animals.txt", "dog", "犬", "1", "1",
                                                  "2025-12-20T19:33:20.000Z", "0.212", "6.4133"}));
  EXPECT_EQ(row("犬"),
            (std::vector<std::string>{"Words - Animals.txt", "犬", "dog", "1", "0",
                                      "2025-12-22T19:33:20.000Z", "2.3065", "2.11810397"}));
}

// The packages of tests/data/anki/, made by the npm writers (make-packages.sh there).
TEST_F(AnkiImport, PackagesOfOtherWritersGiveTheirBooksByteForByte) {
  // Expected texts are written in UTF-8, and the books of a package must be listed in sorted
  // order, because their names are compared with booksThere().
  struct Made {
    const char* package;
    std::string err, out;
    std::vector<std::pair<std::string, std::string>> books;
  };
  const std::string data = TAVELKO_SOURCE_DIR "/tests/data/anki/";
  // A comma inside a field comes out full-width, so it cannot be taken for a column separator. The
  // one letter í that the code page lacks turns the whole capitals book into UTF-8.
  const Made made[] = {
      {"capitals.apkg",
       data + "capitals.apkg: card 1798181771259 (note 1798181771259): \"í\" (U+00ED) is not in "
              "code page 932: the book is written in UTF-8\n",
       "capitals.txt: 4 words, UTF-8\n" + data + "capitals.apkg: 1 sound and 1 image left out\n",
       {{"capitals.txt",
         "\xEF\xBB\xBF"
         "France,Paris,\nJapan,東京,\nSpain， capital,Madrid,\n"
         "Peru,Lima Rímac valley,\n"}}},
      {"words.apkg",
       "",
       "Words - Sentences.txt: 3 words\nWords - Verbs.txt: 4 words\n",
       {{"Words - Sentences.txt",
         "[...]が魚を食べる,猫,猫が魚を食べる neko\n猫が[food]を食べる,魚,猫が魚を食べる neko\n"
         "[...] and [...],Tokyo / Kyoto,Tokyo and Kyoto\n"},
        {"Words - Verbs.txt",
         "taberu,食べる,\n食べる,taberu,\nnomu,飲む (のむ),\n飲む (のむ),nomu,\n"}}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.package);
    // Each package starts with an empty folder; books left from the one before would be counted by
    // booksThere().
    std::filesystem::remove_all(books);
    mkdir(books.c_str(), 0755);
    const ProgramRun r = runCommand({"import", "--dir", books, data + m.package});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, m.err);
    EXPECT_EQ(r.out, m.out);
    std::vector<std::string> names;
    for (const auto& [name, text] : m.books) {
      names.push_back(name);
      // The byte-order mark in the expected text decides the comparison: with it the bytes are
      // compared as they stand, without it they are converted to Shift-JIS first.
      EXPECT_EQ(read("books/" + name), text.starts_with("\xEF\xBB\xBF") ? text : toShiftJis(text))
          << name;
    }
    EXPECT_EQ(booksThere(), names);
  }
}

TEST_F(AnkiImport, AHostilePackageIsOneLineAndWritesNothing) {
  // The collection member is no database either, yet the reason expected is the bad member name.
  WriteZip({{"collection.anki21", "not a database"}, {"../../escaped.txt", "x"}},
           folder + "/evil.colpkg");
  const ProgramRun r = runCommand({"import", "--dir", books, folder + "/evil.colpkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, folder +
                       "/evil.colpkg: a member named \"../../escaped.txt\", outside the "
                       "package's own folder; no book written\n");
  EXPECT_TRUE(booksThere().empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "/escaped.txt"));

  // A package of more decks than books a package may give writes none of them.
  FakePackage many;
  many.noteTypes = {BasicNoteType(10)};
  // The loop includes 1000, so it makes 1001 decks, one over the limit. Each gets a card of its
  // own, because the limit is on decks that have cards.
  for (int d = 0; d <= 1000; ++d) {
    many.decks.push_back({100 + d, "deck " + std::to_string(d)});
    many.notes.push_back({1 + d, 10, {"q" + std::to_string(d), "a"}});
    many.cards.push_back({5000 + d, 1 + d, 100 + d, 0});
  }
  WriteFakePackage(many, folder + "/many.apkg");
  const ProgramRun flood = runCommand({"import", "--dir", books, folder + "/many.apkg"});
  EXPECT_EQ(flood.status, 1);
  EXPECT_EQ(flood.err, folder +
                           "/many.apkg: cards in 1001 decks, more books than the 1000 a "
                           "package may give; no book written\n");
  EXPECT_TRUE(booksThere().empty());

  // A FIFO named as a package is refused at once, not waited on.
  mkfifo((folder + "/fifo.apkg").c_str(), 0600);
  // Nothing opens the FIFO for writing, so a plain blocking open for reading would hang here.
  const ProgramRun fifo = runCommand({"import", "--dir", books, folder + "/fifo.apkg"}, 10);
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err,
            folder + "/fifo.apkg: cannot read it: it is a FIFO, not a file; no book written\n");
}

}  // namespace
