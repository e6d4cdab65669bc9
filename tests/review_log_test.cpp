// The review log's lines: the exact bytes written, the round trip through escapes, every kind of
// damage skipped and counted, the replay order, and which files of reviews/ are read.
#include "drill/review_log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Book and answer are fixed, so a record varies only by the arguments; tests that need another
// book or answer set the field afterwards. Two calls with the same arguments give equal records,
// which the comparisons of whole records rely on.
ReviewRecord Answer(std::string device, uint64_t seq, int64_t timeMs, std::string question,
                    ReviewGrade grade = ReviewGrade::Good) {
  ReviewRecord r;
  r.timeMs = timeMs;
  r.device = std::move(device);
  r.sequence = seq;
  r.book = "english_basic.txt";
  r.question = std::move(question);
  r.answer = "a";
  r.grade = grade;
  return r;
}

// A line of any prefix (everything before the last tab), closed with the CRC of that prefix.
std::string Sealed(const std::string& prefix) {
  // Room for a tab, eight digits, the line feed and the closing null: 11 bytes of the 16. %08x
  // keeps leading zeros and small letters, since a CRC in capitals is refused. The prefix is not
  // checked, so a line with bad fields still gets a matching CRC and the parser's answer comes
  // from the fields, not from BadCrc.
  char crc[16];
  std::snprintf(crc, sizeof crc, "\t%08x\n", unsigned(ReviewCrc32(prefix)));
  return prefix + crc;
}

constexpr int64_t kChristmas = 1798191000123;  // 2026-12-25T09:30:00.123Z

TEST(ReviewLogTest, WritesTheDocumentedLine) {
  // The expected line is spelled out rather than built by a helper, so a change of format fails
  // here even if writer and parser change together and still agree. Its nine fields are version,
  // time, device, sequence, book, question, answer, grade and CRC.
  ReviewRecord r = Answer("ab12cd34", 7, kChristmas, "apple");
  r.answer = "りんご";
  // The CRC as zlib's crc32 gives it for the bytes before the last tab.
  EXPECT_EQ(FormatReviewLine(r),
            "1\t2026-12-25T09:30:00.123Z\tab12cd34\t7\tenglish_basic.txt\tapple\tりんご\tgood"
            "\t1de2fef0\n");
}

TEST(ReviewLogTest, TheCrcIsZlibs) {
  std::string bytes;
  uint32_t seed = 12345;
  for (size_t n = 0; n < 300; ++n) {
    // The comparison comes before the byte is added, so lengths 0 to 299 are covered, the empty
    // input first.
    const uLong zlib = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    EXPECT_EQ(ReviewCrc32(bytes), uint32_t(zlib)) << n << " bytes";
    // The multiplication wraps at 32 bits, which is defined for unsigned numbers, and the fixed
    // seed gives the same bytes in each run. The top byte is taken because the low bits of such a
    // generator repeat after a few steps.
    seed = seed * 1103515245u + 12345u;
    bytes += char(seed >> 24);
  }
}

TEST(ReviewLogTest, EscapedFieldsComeBackAsWritten) {
  // The sequence is the largest a uint64_t holds, and time 0 is the epoch. The question ends in a
  // real backslash followed by the letter t: if the backslash were not escaped itself, the two
  // would come back as a tab.
  ReviewRecord r = Answer("dev", 18446744073709551615u, 0, "a\tb\nc\rd\\e\\t");
  r.book = "my book\\x.txt";
  r.answer = "\\";
  r.grade = ReviewGrade::Hard;
  const std::string line = FormatReviewLine(r);
  // Eight tabs part nine fields, so the tab inside the question must have been written as an
  // escape. In the same way the only line feed is the one that ends the line.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  ReviewRecord back;
  ASSERT_EQ(ParseReviewLine(line, back), ReviewLineStatus::Ok);
  EXPECT_EQ(back, r);
}

TEST(ReviewLogTest, FieldsAreFoundWhereverTheirBytesFallInALine) {
  // The reader looks at a line eight bytes at a time: every tab, escape, carriage return and
  // byte above ASCII is tried at each place in those eight, by a book name that grows a byte at
  // a time in front of them.
  for (size_t pad = 0; pad < 16; ++pad) {
    const std::string book = std::string(pad, 'b') + ".txt";
    ReviewRecord r = Answer("dev", 9, kChristmas, "\\a\tb");
    r.book = book;
    r.answer = "りんご\n";
    const std::string line = FormatReviewLine(r);
    ReviewRecord back;
    ASSERT_EQ(ParseReviewLine(line, back), ReviewLineStatus::Ok) << pad;
    EXPECT_EQ(back, r) << pad;

    // The same record without escapes or bytes above ASCII. It is read into the record that still
    // holds the escaped fields, so the comparison also shows that the old question and answer are
    // replaced.
    r.question = "plain";
    r.answer = "plain";
    EXPECT_EQ(ParseReviewLine(FormatReviewLine(r), back), ReviewLineStatus::Ok) << pad;
    EXPECT_EQ(back, r) << pad;

    // The head stops after the book, the fifth field. A row adds what follows up to the grade, and
    // Sealed adds the CRC.
    const std::string head = "1\t2026-12-25T09:30:00.123Z\tdev\t3\t" + book + "\t";
    const struct {
      std::string fields;
      ReviewLineStatus status;
    } cases[] = {
        {"q\ra\tgood", ReviewLineStatus::Malformed},           // raw CR in the question
        {"q\ta\xff\tgood", ReviewLineStatus::Malformed},       // not UTF-8 in the answer
        {"q\ta\tgood\tx", ReviewLineStatus::Malformed},        // a tenth field
        {"q\ta\\r\tgood", ReviewLineStatus::Ok},             // an escape at the answer's end
    };
    for (const auto& c : cases)
      EXPECT_EQ(ParseReviewLine(Sealed(head + c.fields), back), c.status) << pad << " " << c.fields;
  }
}

TEST(ReviewLogTest, DamagedLinesAreSkippedByKind) {
  const std::string good = "1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\ta\tagain";
  // The byte is changed after sealing, so the line keeps its nine valid fields and only the CRC no
  // longer fits.
  std::string flipped = Sealed(good);
  flipped[flipped.find("\tq\t") + 1] = 'Q';
  std::string upperCrc = Sealed(good);
  // The last nine characters are the eight digits and the line feed, which toupper leaves alone.
  // The row needs a CRC with at least one letter in it: whoever edits the good line must check
  // this, or the line stays as it was and parses as Ok.
  std::transform(upperCrc.end() - 9, upperCrc.end(), upperCrc.end() - 9, ::toupper);
  // The rows also fix which check speaks first. A missing line feed is Torn whatever the rest
  // holds, and a higher version is reported without a CRC, since a later format may close its
  // lines differently. The sequence past 64 bits has 20 digits, as many as the largest valid one,
  // so counting digits would not refuse it.
  const struct {
    const char* what;
    std::string line;
    ReviewLineStatus status;
  } cases[] = {
      {"good", Sealed(good), ReviewLineStatus::Ok},
      {"no line feed", Sealed(good).substr(0, Sealed(good).size() - 1), ReviewLineStatus::Torn},
      {"cut short", Sealed(good).substr(0, 20), ReviewLineStatus::Torn},
      {"empty", "", ReviewLineStatus::Torn},
      {"a byte changed", flipped, ReviewLineStatus::BadCrc},
      {"newer version", "2\tanything at all\n", ReviewLineStatus::NewerVersion},
      {"newer version, CRC aside", Sealed("12\t" + good.substr(2)), ReviewLineStatus::NewerVersion},
      {"empty line", "\n", ReviewLineStatus::Malformed},
      {"version 0", Sealed("0" + good.substr(1)), ReviewLineStatus::Malformed},
      {"eight fields", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\tagain"),
       ReviewLineStatus::Malformed},
      {"ten fields", Sealed(good + "\textra"), ReviewLineStatus::Malformed},
      {"CR before the line feed", Sealed(good).insert(Sealed(good).size() - 1, "\r"),
       ReviewLineStatus::Malformed},
      {"raw CR in a field", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\r\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"CRC in capitals", upperCrc, ReviewLineStatus::Malformed},
      {"30 February", Sealed("1\t2026-02-30T09:30:00.123Z\tdev\t3\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"time without milliseconds", Sealed("1\t2026-12-25T09:30:00Z\tdev\t3\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"sequence 0", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t0\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"sequence 03", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t03\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"sequence past 64 bits",
       Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t99999999999999999999\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"device with a slash", Sealed("1\t2026-12-25T09:30:00.123Z\t../x\t3\tb.txt\tq\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"unknown grade", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\ta\tGood"),
       ReviewLineStatus::Malformed},
      {"unknown escape", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\\x\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"backslash at the end", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\tq\\\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"not UTF-8", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\t\x82\xe8\ta\tgood"),
       ReviewLineStatus::Malformed},
      {"overlong UTF-8", Sealed("1\t2026-12-25T09:30:00.123Z\tdev\t3\tb.txt\t\xc0\xaf\ta\tgood"),
       ReviewLineStatus::Malformed},
  };
  for (const auto& c : cases) {
    ReviewRecord r;
    EXPECT_EQ(ParseReviewLine(c.line, r), c.status) << c.what;
  }
}

TEST(ReviewLogTest, ScanTakesTheGoodLinesAndCountsTheRest) {
  const std::string a = FormatReviewLine(Answer("dev", 1, kChristmas, "one"));
  const std::string b = FormatReviewLine(Answer("dev", 2, kChristmas + 1, "two"));
  const std::string c = FormatReviewLine(Answer("dev", 3, kChristmas + 2, "three"));
  std::string bad = b;
  // The character before the line feed is the CRC's last digit. It is swapped for another valid
  // digit, so the line stays well formed and fails by its CRC alone.
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  // Damage in the middle, a newer line, and a kill that tore the last append.
  const std::string bytes = a + bad + "2\tfuture\n" + "\n" + c + c.substr(0, 30);
  ReviewLogCounts counts;
  std::vector<std::string> taken;
  // A damaged line costs only itself: the scan goes on after the next line feed, which is why
  // "three" is still taken behind three bad lines. The six pieces give two taken and four skipped,
  // one of each kind.
  ScanReviewLog(bytes, counts, [&](const ReviewRecord& r) { taken.push_back(r.question); });
  EXPECT_EQ(taken, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(counts.taken, 2u);
  EXPECT_EQ(counts.badCrc, 1u);
  EXPECT_EQ(counts.newer, 1u);
  EXPECT_EQ(counts.malformed, 1u);
  EXPECT_EQ(counts.torn, 1u);
  EXPECT_EQ(counts.skipped(), 4u);
}

TEST(ReviewLogTest, ReplayOrderIsTheSameWhateverTheFilesAndCopies) {
  // Two devices answering in turns; a conflict copy repeats part of one device's file.
  const std::vector<ReviewRecord> laptop = {Answer("laptop", 1, 1000, "w1"),
                                            Answer("laptop", 2, 3000, "w2"),
                                            Answer("laptop", 3, 5000, "w1", ReviewGrade::Again)};
  const std::vector<ReviewRecord> desk = {Answer("desk", 1, 2000, "w1"),
                                          Answer("desk", 2, 5000, "w3")};
  std::vector<ReviewRecord> one = laptop;
  one.insert(one.end(), desk.begin(), desk.end());
  // Seven records for five answers: desk's two, laptop's second, laptop's three and desk's first
  // again. The two repeats are equal to their originals in every field.
  std::vector<ReviewRecord> copies = desk;
  copies.push_back(laptop[1]);  // the conflict copy, read first
  copies.insert(copies.end(), laptop.begin(), laptop.end());
  copies.push_back(desk[0]);

  uint64_t dupOne = 0, dupCopies = 0;
  // Sorts the vector in place and takes the repeats out, reporting how many went. Without that, an
  // answer held by two files would be replayed twice for its word.
  OrderForReplay(one, dupOne);
  OrderForReplay(copies, dupCopies);
  EXPECT_EQ(dupOne, 0u);
  EXPECT_EQ(dupCopies, 2u);
  EXPECT_EQ(one, copies);
  // The list named one starts with the laptop's records, so a sort by time that merely kept the
  // input's order would leave laptop 3 ahead of desk 2 at 5000.
  std::vector<std::pair<std::string, uint64_t>> order;
  for (const ReviewRecord& r : one) order.emplace_back(r.device, r.sequence);
  // By time; the tie at 5000 by device.
  EXPECT_EQ(order, (std::vector<std::pair<std::string, uint64_t>>{
                       {"laptop", 1}, {"desk", 1}, {"laptop", 2}, {"desk", 2}, {"laptop", 3}}));
}

TEST(ReviewLogTest, ReadsTheLogFilesAndTheConflictCopiesOnly) {
  // A sync program may put its mark before or after the extension, and both forms count. The
  // leading dot shuts out a temporary still being written, and a bare extension has no device name
  // in front of it.
  const struct {
    const char* name;
    bool read;
  } cases[] = {
      {"ab12cd34.tsv", true},
      {"ab12cd34.sync-conflict-20261225-093000-ABCDEFG.tsv", true},
      {"ab12cd34.tsv.sync-conflict-20261225-093000-ABCDEFG", true},
      {"ab12cd34 (conflicted copy 2026-12-25 093000).tsv", true},
      {"ab12cd34.tsv (conflicted copy 2026-12-25)", true},
      {".ab12cd34.tsv.1234-1.tmp", false},
      {".tsv", false},
      {"notes.txt", false},
      {"ab12cd34.tsv~", false},
      {"x (conflicted copy", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReviewLogFileName(c.name), c.read) << c.name;
}

TEST(ReviewLogTest, TimesAreWrittenAndReadInOneForm) {
  // The time of -1 needs division that rounds down: it is day -1 with 86399999 ms, thus
  // 23:59:59.999 of the day before. Rounding toward zero would give day 0 and a negative rest. The
  // other rows stand on or next to leap days, 2000 being a leap year although it ends a century.
  const struct {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"2026-12-25T09:30:00.123Z", kChristmas},
      {"2024-02-29T23:59:59.999Z", 1709251199999},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2000-03-01T00:00:00.000Z", 951868800000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLogTime(c.ms), c.text);
    // A value that no row expects, so a parser that returns true without storing a time is caught.
    int64_t ms = 7;
    EXPECT_TRUE(ParseLogTime(c.text, ms)) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
  int64_t ms;
  // Hour 24, second 60 and a leap day in a common year are refused, not carried over into the next
  // unit. An offset is refused even when it means UTC, so one moment has one spelling.
  for (const char* bad : {"2025-02-29T00:00:00.000Z", "2026-13-01T00:00:00.000Z",
                          "2026-12-25T24:00:00.000Z", "2026-12-25 09:30:00.123Z",
                          "2026-12-25T09:30:00.123+00:00", "2026-12-25T09:30:60.000Z"})
    EXPECT_FALSE(ParseLogTime(bad, ms)) << bad;
}

TEST(ReviewLogTest, DeviceIdsAreSafeFileNames) {
  // The id becomes the log's file name, so a slash or dots could lead out of the folder. A hyphen
  // is accepted inside but not in front, letters must be ASCII, and the last bad id shows that the
  // length is bounded.
  for (const char* ok : {"ab12cd34", "anki-import", "A_b-9"}) EXPECT_TRUE(IsDeviceId(ok)) << ok;
  for (const char* bad : {"", "-x", "a/b", "..", "a.b", "a b", "é",
                          "0123456789012345678901234567890123456789012345678901234567890123x"})
    EXPECT_FALSE(IsDeviceId(bad)) << bad;
}

}  // namespace
