// tavelko import: real-looking word lists into books, checked byte for byte, and the command's
// reports, statuses and refusals.
#include "cli/book_writer.h"
#include "cli/folder_limits.h"
#include "cli/word_list_import.h"
#include "tests/support/temp_folder.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the import from raw list bytes to finished book at two levels. The table-driven and
// direct tests call ImportWordList with a BookEncoder and compare book bytes, problem reports and
// counts. The listing test calls ListingProblems on a small folder to see which names the book
// list would drop. The command tests run the program on lists written to a temporary folder, then
// compare exit status, both output streams and the books left on disk. In those, status 0 goes
// with warnings alone, 1 with a list that gave no book, and 2 with wrong usage.
struct ListCase {
  const char* name;
  const char* fileName;
  std::string input;
  // Question and answer end at a comma in a book line, so a comma inside them becomes a full-width
  // one, while the explanation keeps its own: "a, b" turns into "a， b", but "x, y" followed by a
  // further column "z" turns into "x, y z".
  std::string book;                     // the expected bytes
  std::vector<std::string> problems;    // "LINE: what"
  // Counts empty lines and rows without a question. A row of column names is reported but not
  // counted here, and a row without an answer stays in the book.
  size_t leftOut = 0;
  unsigned codePage = 932;
  // Cases that name no encoding rely on the bytes: a UTF-16 or UTF-8 mark, valid UTF-8, or CP932.
  // A mark is dropped even when the encoding is named, or it would stick to the first word.
  const char* from = "";
  // With Guess, only the first row can be taken for column names, and one known name is not
  // enough: "Word" alone in its row is imported as a word. Yes drops the first row whatever it
  // says, and No imports it even if it reads "word, meaning".
  ImportOptions::Header header = ImportOptions::Header::Guess;
  // When false, tags and entities stay as typed, but [sound:...] references are still removed and
  // counted.
  bool html = true;
  size_t sounds = 0;
};

// The UTF-8 byte order mark. It opens each expected book that is written in UTF-8, and some inputs
// as well.
const std::string kMark = "\xEF\xBB\xBF";
using Header = ImportOptions::Header;

// The values after problems are positional: leftOut, codePage, from, header, html, sounds. A case
// that needs a late one must spell out those before it, as in 0, 932, "", Header::Guess, true, 1.
// A literal that ends in a hex escape is split before a following letter such as "a", which the
// escape would otherwise swallow as another digit.
std::vector<ListCase> Cases() {
  return {
      {"flash-card export with its header",
       "export.txt",
       "#separator:tab\n#html:true\n#notetype column:1\n#tags column:5\n"
       "Basic\thouse\t<b>家</b>&nbsp;(いえ)<br>home\t<div>a</div><div>b &amp; c</div>\tnoun\n"
       "Basic\t\"dog, cat\"\t犬<br/>猫\t\tanimal\n",
       toShiftJis("house,家 (いえ) home,a b & c\ndog， cat,犬 猫,\n"),
       {}},
      {"quoted CSV with commas, line breaks and doubled quotes",
       "sheet.csv",
       "Question,Answer,Notes\r\n\"a, b\",\"say \"\"hi\"\"\",\"line one\r\nline two\"\r\n"
       "plain,text,\"x, y\",z\r\n",
       toShiftJis("a， b,say \"hi\",line one line two\nplain,text,x, y z\n"),
       {"1: column names, not imported"}},
      {"a spreadsheet's CSV separated by semicolons",
       "sheet.csv",
       "Word;Meaning;Example\napple;\"りんご, 林檎\";\"one; two\"\n",
       toShiftJis("apple,りんご， 林檎,one; two\n"),
       {"1: column names, not imported"}},
      {"a CSV of commas whose quoted fields hold semicolons",
       "sheet.csv",
       "\"a; b\",c\n",
       toShiftJis("a; b,c,\n"),
       {}},
      {"a CSV whose first row is a word",
       "words.csv",
       "apple,りんご\nbanana,バナナ\n",
       toShiftJis("apple,りんご,\nbanana,バナナ,\n"),
       {}},
      {"UTF-16 LE with its mark",
       "list.txt",
       "\xFF\xFE" + encodeText("UTF-16LE", "猫\tねこ\n鳥\tとり\n"),
       toShiftJis("猫,ねこ,\n鳥,とり,\n"),
       {}},
      {"UTF-16 BE with its mark",
       "list.txt",
       "\xFE\xFF" + encodeText("UTF-16BE", "猫\tねこ\n"),
       toShiftJis("猫,ねこ,\n"),
       {}},
      {"CP932 tab-separated",
       "sjis.txt",
       "\x8C\xA2\t\x82\xA2\x82\xCA\n",  // 犬 いぬ
       "\x8C\xA2,\x82\xA2\x82\xCA,\n",
       {}},
      {"two-column book lines, one column, empty lines",
       "two.txt",
       "犬,いぬ\n\nひとつ\n,答えだけ\n",
       "\x8C\xA2,\x82\xA2\x82\xCA,\n" + toShiftJis("ひとつ,,\n"),
       {"2: an empty line, left out", "3: no answer", "4: no question, left out"},
       2},
      {"UTF-8 book with a mark keeps the commas of its explanation",
       "book.txt",
       "\xEF\xBB\xBF" "apple,りんご,赤い, 丸い\r\n",
       toShiftJis("apple,りんご,赤い, 丸い\n"),
       {}},
      {"a character outside CP932 makes the book UTF-8, every line kept",
       "emoji.txt",
       "笑顔\t😀\nok\tはい\nwave\t〜\nsnow\t☃\n",
       kMark + "笑顔,😀,\nok,はい,\nwave,〜,\nsnow,☃,\n",
       {"1: \"😀\" (U+1F600) is not in code page 932: the book is written in UTF-8"}},
      {"a code point below U+1000 is shown with four digits",
       "cafe.txt",
       "ok\tはい\ncafé\tコーヒー\n",
       kMark + "ok,はい,\ncafé,コーヒー,\n",
       {"2: \"é\" (U+00E9) is not in code page 932: the book is written in UTF-8"}},
      {"a book in code page 65001 is UTF-8 with its mark",
       "emoji.txt",
       "笑顔\t😀\n",
       kMark + "笑顔,😀,\n",
       {},
       0,
       65001},
      {"an encoding named with --from",
       "euc.txt",
       encodeText("EUC-JP", "本\tほん\n"),
       toShiftJis("本,ほん,\n"),
       {},
       0,
       932,
       "EUC-JP"},
      {"lines after a line break inside quotes are numbered right",
       "sheet.csv",
       "q,a\n\"line\r\none\",x\n\n,no question\n",
       toShiftJis("q,a,\nline one,x,\n"),
       {"4: an empty line, left out", "5: no question, left out"},
       2},
      {"a first row with one column name is a word",
       "words.csv",
       "Word\napple,りんご\n",
       toShiftJis("Word,,\napple,りんご,\n"),
       {"1: no answer"}},
      {"a list with a mark read --from its encoding keeps its first line",
       "marked.txt",
       kMark + "apple\tりんご\nbook\t本\n",
       toShiftJis("apple,りんご,\nbook,本,\n"),
       {},
       0,
       932,
       "UTF-8"},
      {"a UTF-16 list with a mark read --from UTF-16LE keeps its first line",
       "marked.txt",
       "\xFF\xFE" + encodeText("UTF-16LE", "apple\tりんご\n"),
       toShiftJis("apple,りんご,\n"),
       {},
       0,
       932,
       "UTF-16LE"},
      {"empty columns add no space to the explanation",
       "cols.txt",
       "a\tb\tc\t\t\td\t\n",
       "a,b,c d\n",
       {}},
      {"HTML without a header: tags, entities, ruby and sounds",
       "mnemosyne.txt",
       "house\t<b>家</b><br>いえ\t<i>a building</i> &amp; more\n"
       "kanji\t<ruby>漢字<rt>かんじ</rt></ruby>\t&#x3042;&#12354;[sound:kanji.mp3]\n"
       "ruby\t<ruby>字<rp>(</rp><rt>じ</rt><rp>)</rp></ruby>\t\n"
       "plain\tx < y & z\t<not a tag>\n",
       toShiftJis("house,家 いえ,a building & more\nkanji,漢字(かんじ),ああ\nruby,字(じ),\n"
                  "plain,x < y & z,<not a tag>\n"),
       {},
       0, 932, "", Header::Guess, true, 1},
      {"--no-html keeps the tags, still without the sounds",
       "mnemosyne.txt",
       "house\t<b>家</b><br>\t[sound:a.mp3]&nbsp;\n",
       toShiftJis("house,<b>家</b><br>,&nbsp;\n"),
       {},
       0, 932, "", Header::Guess, false, 1},
      {"column names in the languages of the learners",
       "names.tsv",
       "Wort\tBedeutung\tBeispiel\tÜbersetzung\n"
       "Mot\tTraduction\tExemple\n"
       "palabra\tsignificado\n",
       toShiftJis("Mot,Traduction,Exemple\npalabra,significado,\n"),
       {"1: column names, not imported"}},
      {"--header takes any first row for names",
       "list.tsv",
       "Vocabulary\tList\ncat\t猫\n",
       toShiftJis("cat,猫,\n"),
       {"1: column names, not imported"},
       0, 932, "", Header::Yes},
      {"--no-header imports a row of names",
       "list.tsv",
       "word\tmeaning\ncat\t猫\n",
       toShiftJis("word,meaning,\ncat,猫,\n"),
       {},
       0, 932, "", Header::No},
      {"lines that look empty are empty lines",
       "blank.csv",
       "a,b\n   \n,,\n \t \nc,d\n",
       toShiftJis("a,b,\nc,d,\n"),
       {"2: an empty line, left out", "3: an empty line, left out",
        "4: an empty line, left out"},
       3},
      {"a tab-separated line of blanks is an empty line",
       "blank.tsv",
       "a\tb\n \t \n",
       "a,b,\n",
       {"2: an empty line, left out"},
       1},
      {"CR alone ends a line, in quotes too",
       "mac.csv",
       "Front,Back\rcat,\"猫\rねこ\"\r\rdog,犬\r",
       toShiftJis("cat,猫 ねこ,\ndog,犬,\n"),
       {"1: column names, not imported", "4: an empty line, left out"},
       1},
      {"a book with CR line ends becomes one word a line",
       "mac.txt",
       "a,b,c\rd,e,f\r",
       "a,b,c\nd,e,f\n",
       {}},
      {"a quote never closed is read as it stands",
       "open.csv",
       "a,b\n\"c,d\ne,f\n",
       toShiftJis("a,b,\n\"c,d,\ne,f,\n"),
       {"2: a quote that is never closed; read from here without quotes"}},
  };
}

// GoogleTest finds this overload through the namespace of ListCase. Without it a failing case
// would be printed as a dump of the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ImportListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ImportListTest, WritesTheExpectedBook) {
  const ListCase& c = GetParam();
  ImportOptions options;
  options.codePage = c.codePage;
  options.from = c.from;
  options.header = c.header;
  options.html = c.html;
  // The encoder is made for the same code page as options.codePage. The two are passed separately,
  // so a case has to set both from one value.
  BookEncoder encoder(c.codePage);
  ASSERT_TRUE(encoder.ok());
  const ImportResult r = ImportWordList(c.input, c.fileName, options, encoder);
  // Stops here on a failed read, since the remaining checks would only compare an empty book, and
  // prints the encoding and line that were refused.
  ASSERT_TRUE(r.read) << r.failure.encoding << " " << r.failure.line;
  EXPECT_EQ(r.book, c.book);
  // The flag means that the book had to leave the requested code page. A book asked for in code
  // page 65001 starts with the mark too, yet there the flag stays false.
  EXPECT_EQ(r.utf8Book, c.book.starts_with(kMark) && c.codePage != 65001);
  std::vector<std::string> problems;
  // Flattens each report to "LINE: what", so one vector comparison covers the number of reports,
  // their order and their wording.
  for (const WordListProblem& p : r.problems.listed())
    problems.push_back(std::to_string(p.line) + ": " + p.what);
  EXPECT_EQ(problems, c.problems);
  EXPECT_EQ(r.leftOut, c.leftOut);
  EXPECT_EQ(r.sounds, c.sounds);
  // Each word is one book line with one line feed, because line breaks inside a field have become
  // spaces. A feed that slipped through into a field would make this count too high.
  EXPECT_EQ(r.words, size_t(std::count(r.book.begin(), r.book.end(), '\n')));
}

INSTANTIATE_TEST_SUITE_P(Lists, ImportListTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so other
                           // characters become "_". Two case names that differ only in punctuation
                           // would therefore clash, and GoogleTest needs them unique. The cast
                           // matters because isalnum is undefined for a negative char.
                           for (char ch : std::string(info.param.name))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(ImportListDecodingTest, BytesInNoEncodingAreNotReadWithTheLine) {
  BookEncoder encoder(932);
  // A list that is not valid in the encoding settled on gives no book at all, rather than one with
  // replaced characters.
  struct Case {
    const char* what;
    std::string bytes;
    // A stray bad byte does not turn a UTF-8 list into a CP932 one: the second case holds a
    // well-formed "ß" before its last byte, and the failure still names UTF-8.
    const char* encoding;  // the one named in the failure
    size_t line;
  } cases[] = {
      // Not UTF-8, and 0x81 0x20 is no CP932 character either.
      {"no encoding at all", "a\tb\nc\t\x81 \n", "CP932", 2},
      {"UTF-8 with one bad byte at its end", "Stra\xC3\x9F" "e\tstreet\nx\ty\r\n\xFF", "UTF-8", 3},
      {"UTF-8 with a mark and a bad byte", kMark + "a\tb\n\xC3", "UTF-8", 2},
  };
  for (const Case& c : cases) {
    // Default options, so the encoding has to be worked out from the bytes and is not forced by
    // the test.
    const ImportResult r = ImportWordList(c.bytes, "bad.txt", {}, encoder);
    EXPECT_FALSE(r.read) << c.what;
    EXPECT_EQ(r.failure.encoding, c.encoding) << c.what;
    EXPECT_EQ(r.failure.line, c.line) << c.what;
    EXPECT_TRUE(r.book.empty());
  }
}

// Reports of one kind past the first thousand are counted, not kept.
TEST(ImportListProblemsTest, ReportsPastAThousandOfAKindAreCounted) {
  BookEncoder encoder(932);
  std::string list = "a\tb\n";
  for (int i = 0; i < 1500; ++i) list += "\n";
  for (int i = 0; i < 3; ++i) list += "one\n";
  const ImportResult r = ImportWordList(list, "many.txt", {}, encoder);
  ASSERT_TRUE(r.read);
  // The limit holds for each kind separately: 1000 reports of empty lines plus all 3 of "no
  // answer" make 1003. A shared limit would have hidden the later kind behind the flood of the
  // first.
  EXPECT_EQ(r.problems.listed().size(), 1003u);
  EXPECT_EQ(r.problems.listed()[999].line, 1001u);
  EXPECT_EQ(r.problems.listed()[1000].what, "no answer");
  EXPECT_EQ(r.problems.unlisted(WordListProblems::kEmptyLine), 500u);
  // Counts are not capped with the reports: 1000 listed and 500 unlisted lines give 1500 left out,
  // and the words are the first line plus the three without an answer.
  EXPECT_EQ(r.leftOut, 1500u);
  EXPECT_EQ(r.words, 4u);
}

// The warning that a book will not be listed, at the edges of bcount.
TEST(ImportListingTest, SaysWhichBookTheListStopsShowing) {
  // Only a.txt and c.txt are put in the folder. The name of the imported book is passed in and
  // takes its place by name order, so b.txt pushes c.txt off a list of two, while d.txt finds two
  // names before it.
  const std::string dir = makeTempFolder("listing");
  std::ofstream(dir + "/a.txt") << "a,b,\n";
  std::ofstream(dir + "/c.txt") << "c,d,\n";
  // Starts from zeroed limits, so the name length has to be set below as well, or it would be 0.
  Limits two{}, three{};
  two.bcount = 2;
  two.bnlen = three.bnlen = 64;
  three.bcount = 3;
  const struct {
    const char* book;
    // A reference to two or three above, which outlive the array.
    const Limits& limits;
    std::vector<std::string> problems;
  } cases[] = {
      {"b.txt", two,
       {"b.txt: c.txt is no longer listed: the book list shows the first 2 books by name "
        "(bcount=2 in tavelko.ini)"}},
      {"c.txt", two, {}},  // replaced: the list stays
      {"d.txt", two,
       {"d.txt: not listed: the book list shows the first 2 books by name (bcount=2 in "
        "tavelko.ini), and 2 come before it"}},
      {"d.txt", three, {}},
      {"b.txt", three, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListingProblems(dir, c.book, c.limits), c.problems) << c.book << c.limits.bcount;
  // Reached after a failed comparison too, since the loop uses EXPECT and not ASSERT.
  std::filesystem::remove_all(dir);
}

// The command, run as the program.
class ImportCommandTest : public ProgramFixture {
 protected:
  // Takes the arguments as typed after "tavelko import" and puts the command's name in front.
  ProgramRun import(std::vector<std::string> args) {
    args.insert(args.begin(), "import");
    return runCommand(args);
  }
  std::string lists = folder + "/lists";
  std::string books = folder + "/books";
  // The paths are built again after ProgramFixture::SetUp(), because the member initialisers ran
  // at construction and hold only what folder was then.
  void SetUp() override {
    ProgramFixture::SetUp();
    lists = folder + "/lists";
    books = folder + "/books";
    mkdir(lists.c_str(), 0755);
    mkdir(books.c_str(), 0755);
  }
};

// A list may stand before the options, and --dir applies to it as well as to the lists after it.
// The book takes the list's name with .txt in place of its extension.
TEST_F(ImportCommandTest, ReportsEachProblemThenOneSummaryPerFile) {
  write("lists/a.csv", "Front,Back\n犬,いぬ\n\n猫\n");
  write("lists/b.tsv", "x\ty\n");
  const ProgramRun r = import({lists + "/a.csv", "--dir", books, lists + "/b.tsv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, lists + "/a.csv:1: column names, not imported\n" + lists +
                       "/a.csv:3: an empty line, left out\n" + lists + "/a.csv:4: no answer\n");
  // The row of column names is reported on stderr but is missing from "1 line left out", which
  // counts the empty line only. The row without an answer is one of the two words.
  EXPECT_EQ(r.out, "a.txt: 2 words, 1 line left out\nb.txt: 1 word\n");
  EXPECT_EQ(read("books/a.txt"), toShiftJis("犬,いぬ,\n猫,,\n"));
  EXPECT_EQ(read("books/b.txt"), "x,y,\n");
}

// A list the code page cannot hold becomes a UTF-8 book, and the summary says so; what is not a
// list, and a file name with a line break, say what they are.
TEST_F(ImportCommandTest, KeepsEveryWordAndSaysWhatItCouldNotRead) {
  write("lists/german.csv", "Wort;Bedeutung;Beispiel\nStraße;street;\"Die Straße, lang\"\n"
                            "Ärger;trouble;\nCafé;café;[sound:cafe.mp3]\nMädchen;girl;\n");
  write("lists/two\nlines.txt", "a,b,c\n");
  // A folder named like a list, so the refusal has to come from what the path is and not from its
  // extension.
  mkdir((lists + "/folder.txt").c_str(), 0755);
  const ProgramRun r = import({"--dir", books, lists + "/german.csv", "/dev/null",
                               lists + "/folder.txt", lists + "/two\nlines.txt"});
  // Two of the arguments cannot be read, which sets the status to 1, yet the lists before and
  // after them still become books.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "german.txt: 4 words, UTF-8\ntwo lines.txt: 1 word\n");
  EXPECT_EQ(r.err, lists + "/german.csv:1: column names, not imported\n" + lists +
                       "/german.csv:2: \"ß\" (U+00DF) is not in code page 932: the book is "
                       "written in UTF-8\n" +
                       lists + "/german.csv: 1 sound reference ([sound:...]) left out\n"
                       "/dev/null: cannot read it: it is a device, not a file\n" +
                       lists + "/folder.txt: cannot read it: it is a folder, not a file\n");
  EXPECT_EQ(read("books/german.txt"), "\xEF\xBB\xBF" "Straße,street,Die Straße, lang\n"
                                      "Ärger,trouble,\nCafé,café,\nMädchen,girl,\n");
  // The line break in the list's name becomes a space in the book's name and in the summary, which
  // keeps the summary to one line per file.
  EXPECT_EQ(read("books/two lines.txt"), "a,b,c\n");
}

TEST_F(ImportCommandTest, ReportsPastAThousandOfAKindAreOneLine) {
  write("lists/gaps.txt", "a,b,c\n" + std::string(1200, '\n'));
  const ProgramRun r = import({"--dir", books, lists + "/gaps.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // 1000 reports with their line numbers, then one line for the other 200. The summary on stdout
  // still gives the full 1200.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1001);
  EXPECT_NE(r.err.find(lists + "/gaps.txt: 200 more empty lines, left out\n"), std::string::npos);
  EXPECT_EQ(r.out, "gaps.txt: 1 word, 1200 lines left out\n");
}

// An existing book is refused with status 1 and keeps its bytes. With --force the same command
// replaces it.
TEST_F(ImportCommandTest, NeverReplacesABookWithoutForce) {
  write("books/a.txt", "old,book,\n");
  write("lists/a.csv", "new,book\n");
  ProgramRun r = import({"--dir", books, lists + "/a.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a.txt is already a book"), std::string::npos) << r.err;
  EXPECT_EQ(read("books/a.txt"), "old,book,\n");
  r = import({"--dir", books, "--force", lists + "/a.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("books/a.txt"), "new,book,\n");
  // A book that another import put there after the check is kept too: the write itself refuses.
  std::string error;
  // Calls the writer directly with its last argument false, as no earlier check by the command
  // stands in the way here.
  EXPECT_FALSE(WriteBook(books + "/a.txt", "racer,book,\n", error, false));
  EXPECT_EQ(error, "a.txt is already a book in " + books + " (--force replaces it)");
  EXPECT_EQ(read("books/a.txt"), "new,book,\n");
}

// Three ways to fail: a list that is not there, one whose bytes fit no encoding, and one that can
// be read but holds only empty lines. Each is reported by itself, and the good list at the end
// must still be imported.
TEST_F(ImportCommandTest, AFileThatCannotBeReadFailsAloneAndLeavesNothing) {
  write("lists/good.txt", "a,b,c\n");
  write("lists/bad.txt", "a\t\x81 \n");
  write("lists/empty.txt", "\n\n");
  const ProgramRun r = import({"--dir", books, lists + "/missing.txt", lists + "/bad.txt",
                               lists + "/empty.txt", lists + "/good.txt"});
  EXPECT_EQ(r.status, 1);
  // Compares only the start of the message, leaving the text after it open.
  EXPECT_NE(r.err.find(lists + "/missing.txt: cannot read it"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(lists + "/bad.txt:1: not valid CP932; no book written (--from ENC reads "
                                "it in another encoding)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(lists + "/empty.txt: no words in it; no book written"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "good.txt: 1 word\n");
  EXPECT_EQ(read("books/good.txt"), "a,b,c\n");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(books)) left.push_back(e.path().filename());
  // Compares the whole content of the folder, so a partly written book or a leftover from a failed
  // list would show up as an extra name.
  EXPECT_EQ(left, std::vector<std::string>{"good.txt"});  // no temporary file either
}

TEST_F(ImportCommandTest, ReportsWhatTheFoldersLimitsKeepTheDrillFromShowing) {
  // The line length is that of the finished book line, with the comma added for the empty
  // explanation: 252 + ",y," is 255 characters, 256 with the line feed, which just fits qlen=256.
  // With 253 it is 256 before the feed, one over the 255 the drill reads.
  write("books/tavelko.ini", "bcount=2\nbnlen=10\nqlen=256\n");
  write("books/a.txt", "a,b,\n");
  write("books/c.txt", "c,d,\n");
  // 256 characters with the line feed are read whole; one more and the page shows ERROR.
  write("lists/b.csv", std::string(252, 'x') + ",y\n" + std::string(253, 'x') + ",y\n");
  write("lists/d.txt", "d,e,\n");
  // Ten characters with the extension, one more than bnlen=10 lets the list show.
  write("lists/abcdef.txt", "f,g,\n");
  const ProgramRun r = import({"--dir", books, lists + "/b.csv", lists + "/d.txt",
                               lists + "/abcdef.txt"});
  // The books are written in spite of the warnings, so the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  // Each list is checked before the next is imported. When d.txt comes, a.txt, b.txt and c.txt
  // stand before it, hence 3. If abcdef.txt had been written already, the count would be 4.
  EXPECT_EQ(r.err, lists + "/b.csv:2: a word of 256 characters; its page shows ERROR, as the "
                           "drill reads up to 255 (qlen=256 in tavelko.ini)\n"
                           "b.txt: c.txt is no longer listed: the book list shows the first 2 "
                           "books by name (bcount=2 in tavelko.ini)\n"
                           "d.txt: not listed: the book list shows the first 2 books by name "
                           "(bcount=2 in tavelko.ini), and 3 come before it\n"
                           "abcdef.txt: not listed: its name has 10 characters, and the book "
                           "list shows up to 9 (bnlen=10 in tavelko.ini)\n");
  EXPECT_EQ(r.out, "b.txt: 2 words\nd.txt: 1 word\nabcdef.txt: 1 word\n");
  // The import reads the limits but leaves their file as it was.
  EXPECT_EQ(read("books/tavelko.ini"), "bcount=2\nbnlen=10\nqlen=256\n");
}

// The warnings follow the drill's own listing rule: a name too long for a slot is passed over but
// still takes its place among the first bcount entries, so it is never "pushed off".
TEST_F(ImportCommandTest, ListingWarningsFollowTheBookListsRule) {
  // 75 characters, so it can't be listed. It sorts after aa.txt and before c.txt, as the cases
  // below need.
  const std::string longName = "b" + std::string(70, 'x') + ".txt";  // over bnlen=64
  struct Case {
    const char* name;
    int bcount;
    std::vector<std::string> books;
    std::string list;  // imported as NAME.txt
    std::string warnings;
  };
  // Names sort with "." before letters, so a.txt comes before aa.txt. In the third case the order
  // becomes a.txt, aa.txt, the long name, c.txt: with bcount=3 the long name uses up the third
  // place and c.txt falls off.
  const std::vector<Case> cases = {
      {"a long name listed never is not pushed off", 2, {"a.txt", longName}, "aa.csv", ""},
      {"a long name before the book still takes its place", 2, {"a.txt", longName}, "c.csv",
       "c.txt: not listed: the book list shows the first 2 books by name (bcount=2 in "
       "tavelko.ini), and 2 come before it\n"},
      {"the last listed book is pushed off, past a long name", 3, {"a.txt", longName, "c.txt"},
       "aa.csv",
       "aa.txt: c.txt is no longer listed: the book list shows the first 3 books by name "
       "(bcount=3 in tavelko.ini)\n"},
      {"a book replaced in its place pushes none off", 2, {"a.txt", "b.txt"}, "b.csv", ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A folder for each case, as books left by one case would take places in the next.
    const std::string dir = "case" + std::to_string(i);
    mkdir((folder + "/" + dir).c_str(), 0755);
    // Sets bcount alone, so bnlen keeps its default.
    write(dir + "/tavelko.ini", "bcount=" + std::to_string(c.bcount) + "\n");
    for (const std::string& b : c.books) write(dir + "/" + b, "x,y,z\n");
    write("lists/" + c.list, "apple,りんご,\n");
    // Only the last case replaces a book and needs --force. The others pass it without effect.
    const ProgramRun r = import({"--dir", folder + "/" + dir, "--force", lists + "/" + c.list});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.warnings);
  }
}

TEST_F(ImportCommandTest, AFolderWithoutLimitsFileKeepsNone) {
  write("lists/a.txt", "a,b,\n");
  const ProgramRun r = import({"--dir", books, lists + "/a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  struct stat st{};
  // Uses lstat, so even a dangling symbolic link with that name would count as a file the import
  // had made.
  EXPECT_NE(lstat((books + "/tavelko.ini").c_str(), &st), 0);
}

TEST_F(ImportCommandTest, UsageErrorsAreOneLineWithStatusTwo) {
  // A good list, so that the option before it is what the command objects to.
  write("lists/a.txt", "a,b\n");
  // In order: no list, an option without its value, a missing folder, two code pages that are
  // refused, an unknown encoding, an unknown option, two options that contradict each other, and a
  // value given to a plain switch.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--dir"},
      {"--dir", folder + "/nowhere", lists + "/a.txt"},
      {"--codepage", "0", lists + "/a.txt"},
      {"--codepage", "54321", lists + "/a.txt"},
      {"--from", "NO-SUCH-ENCODING", lists + "/a.txt"},
      {"--frobnicate", lists + "/a.txt"},
      {"--header", "--no-header", lists + "/a.txt"},
      {"--no-html=yes", lists + "/a.txt"},
  };
  for (const auto& args : cases) {
    const ProgramRun r = import(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(r.err.rfind("tavelko import: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(ImportCommandTest, HelpListsTheCommand) {
  ProgramRun r = runCommand({"--help"});
  EXPECT_EQ(r.status, 0);
  // The program's general help must still describe its other options beside the import command.
  EXPECT_NE(r.out.find("--headless"), std::string::npos);
  EXPECT_NE(r.out.find("tavelko import [--dir DIR]"), std::string::npos) << r.out;
  r = import({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: tavelko import", 0), 0u) << r.out;
  // The line break and the two spaces before each option tie the match to the start of a help
  // line. Without them "--header" could be satisfied by other text that mentions it.
  for (const char* option :
       {"\n  --dir DIR ", "\n  --codepage N ", "\n  --from ENC ", "\n  --force ", "\n  --header ",
        "\n  --no-header ", "\n  --no-html "})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << r.out;
}

}  // namespace
