// Word lists of learners of many languages, in the encodings their programs save, through the
// real tavelko import: each gives its book byte for byte (in the code page when it can hold the
// words, else in UTF-8 with a byte-order mark) and is drilled headless to its first page; then
// Shift_JIS and UTF-8 books of one folder are drilled together, every page read right.
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kMark = "\xEF\xBB\xBF";

struct LanguageCase {
  const char* name;
  const char* file;      // the list's file name
  const char* encoding;  // what the list is saved in (iconv's name; "UTF-8" as written)
  std::string prefix;    // a byte-order mark before it, if any
  std::string list;      // its text, in UTF-8 here
  std::string book;      // the book's text in UTF-8
  bool utf8Book;         // the book is UTF-8 (else CP932)
  const char* summary;
  const char* firstQuestion;
};

const LanguageCase kCases[] = {
    {"German, UTF-8 without a mark, semicolons", "german.csv", "UTF-8", "",
     "Wort;Bedeutung;Beispiel\nStraße;street;Die Straße ist lang.\nÄrger;trouble;Ärger mit dem "
     "Nachbarn\nCafé;café;\"Ein Café, am Markt\"\nMädchen;girl;Das Mädchen läuft schnell\n",
     "Straße,street,Die Straße ist lang.\nÄrger,trouble,Ärger mit dem Nachbarn\nCafé,café,Ein "
     "Café, am Markt\nMädchen,girl,Das Mädchen läuft schnell\n",
     true, "german.txt: 4 words, UTF-8", "Straße"},
    {"Italian, UTF-8 with its mark", "italiano.txt", "UTF-8", kMark,
     "parola\tsignificato\tesempio\ncittà\tcity\tLa città è grande.\nperché\twhy\tPerché no?\n"
     "caffè\tcoffee\tUn caffè, per favore.\n",
     "città,city,La città è grande.\nperché,why,Perché no?\ncaffè,coffee,Un caffè, per favore.\n",
     true, "italiano.txt: 3 words, UTF-8", "città"},
    {"Spanish, Windows-1252 CSV", "spanish.csv", "WINDOWS-1252", "",
     "palabra,significado,ejemplo\nniño,child,\"El niño juega, y ríe\"\nmañana,tomorrow,Hasta "
     "mañana\nespañol,Spanish,Hablo español\nacción,action,Una acción rápida\n",
     "niño,child,El niño juega, y ríe\nmañana,tomorrow,Hasta mañana\nespañol,Spanish,Hablo "
     "español\nacción,action,Una acción rápida\n",
     true, "spanish.txt: 4 words, UTF-8", "niño"},
    {"French, ISO-8859-15 with the euro", "francais.csv", "ISO-8859-15", "",
     "mot;sens;exemple\nœuvre;work;une œuvre d'art\nprix;price;5 € le kilo\nété;summer;l'été "
     "dernier\n",
     "œuvre,work,une œuvre d'art\nprix,price,5 € le kilo\nété,summer,l'été dernier\n", true,
     "francais.txt: 3 words, UTF-8", "œuvre"},
    {"Korean, EUC-KR tab-separated", "korean.txt", "EUC-KR", "",
     "단어\t뜻\t예문\n사과\tapple\t사과를 먹어요\n학교\tschool\t학교에 가요\n친구\tfriend\t친구를 "
     "만나요\n",
     "사과,apple,사과를 먹어요\n학교,school,학교에 가요\n친구,friend,친구를 만나요\n", true,
     "korean.txt: 3 words, UTF-8", "사과"},
    {"Chinese, GB18030 tab-separated", "chinese.txt", "GB18030", "",
     "词语\t意思\t例句\n苹果\tapple\t我喜欢吃苹果\n学校\tschool\t我去学校\n朋友\tfriend\t他是我的"
     "朋友\n",
     "苹果,apple,我喜欢吃苹果\n学校,school,我去学校\n朋友,friend,他是我的朋友\n", true,
     "chinese.txt: 3 words, UTF-8", "苹果"},
    {"Japanese, Shift_JIS CSV", "tango.csv", "CP932", "",
     "単語,意味,例文\n犬,いぬ,犬が走る\n猫,ねこ,猫が寝ている\n学校,がっこう,学校へ行く\n",
     "犬,いぬ,犬が走る\n猫,ねこ,猫が寝ている\n学校,がっこう,学校へ行く\n", false,
     "tango.txt: 3 words", "犬"},
    {"Japanese, EUC-JP tab-separated", "eucjp.txt", "EUC-JP", "",
     "表\t裏\n山\tやま\n川\tかわ\n森\tもり\n",
     "山,やま,\n川,かわ,\n森,もり,\n", false, "eucjp.txt: 3 words", "山"},
    {"Japanese, UTF-16 with its mark", "utf16.txt", "UTF-16LE", "\xFF\xFE",
     "question\tanswer\n空\tそら\n海\tうみ\n",
     "空,そら,\n海,うみ,\n", false, "utf16.txt: 2 words", "空"},
};

class LanguageListTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    mkdir((folder + "/lists").c_str(), 0755);
    mkdir((folder + "/books").c_str(), 0755);
  }
  std::string bookBytes(const LanguageCase& c) {
    return c.utf8Book ? kMark + c.book : toShiftJis(c.book);
  }
  // Imports the case's list into books/; the book's name.
  std::string importList(const LanguageCase& c) {
    const std::string bytes =
        c.prefix + (std::string(c.encoding) == "UTF-8" ? c.list : encodeText(c.encoding, c.list));
    write(std::string("lists/") + c.file, bytes);
    const ProgramRun r =
        runCommand({"import", "--dir", folder + "/books", folder + "/lists/" + c.file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.summary) + "\n") << r.err;
    const std::string book = std::string(c.summary).substr(0, std::string(c.summary).find(':'));
    EXPECT_EQ(read("books/" + book), bookBytes(c));
    return book;
  }
};

TEST_F(LanguageListTest, EachListGivesItsBookByteForByteAndDrillsToItsFirstPage) {
  for (const LanguageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string book = importList(c);
    // Alone in a folder of its own, drilled to its first page.
    const std::string alone = folder + "/alone-" + book;
    std::filesystem::create_directory(alone);
    std::filesystem::copy_file(folder + "/books/" + book, alone + "/" + book);
    const ProgramRun drill = runProgram(alone, kSelectAndLoad, {"--ticks", "1000"});
    ASSERT_EQ(drill.status, 0) << drill.err;
    const size_t words = size_t(std::count(c.book.begin(), c.book.end(), '\n'));
    const ShownFrame* first = drill.lastWith("PAGE 1/" + std::to_string(words) + " MISS:0");
    ASSERT_TRUE(first) << drill.last().joined();
    EXPECT_TRUE(first->has(c.firstQuestion)) << first->joined();
    EXPECT_FALSE(first->has("ERROR")) << first->joined();
  }
}

// One folder: the Shift_JIS sample, a German and a Korean book in UTF-8, selected together and
// drilled to the end: every page in its own book's encoding.
TEST_F(LanguageListTest, ShiftJisAndUtf8BooksAreDrilledTogether) {
  importList(kCases[0]);
  importList(kCases[4]);
  std::filesystem::copy_file(std::string(TAVELKO_SOURCE_DIR) + "/examples/books/kanji_basic.txt",
                             folder + "/books/kanji_basic.txt");
  // The list: german.txt, kanji_basic.txt, korean.txt; all three selected.
  std::string script = std::string("wait\n") + kOpenBookList +
                       "RETURN\nDOWN\nRETURN\nDOWN\nRETURN\nF1\nF1\nwait\n";
  constexpr int kWords = 4 + 59 + 3;
  for (int i = 0; i < kWords; ++i) script += kKnown;
  script += "wait\n";
  const ProgramRun drill = runProgram(folder + "/books", script, {"--ticks", "1000"});
  ASSERT_EQ(drill.status, 0) << drill.err;
  const std::string pages = "/" + std::to_string(kWords) + " MISS:0";
  ASSERT_TRUE(drill.lastWith("PAGE 1" + pages)) << drill.last().joined();
  EXPECT_TRUE(drill.lastWith("PAGE 1" + pages)->has("Straße"));
  EXPECT_TRUE(drill.lastWith("PAGE 5" + pages)->has("山"));
  EXPECT_TRUE(drill.lastWith("PAGE 64" + pages)->has("사과"));
  for (const ShownFrame& f : drill.frames) {
    EXPECT_FALSE(f.has("ERROR")) << f.joined();
    EXPECT_FALSE(f.has("\xEF\xBB\xBF")) << f.joined();
  }
  EXPECT_TRUE(drill.last().has("おつかれさまでした")) << drill.last().joined();
}

}  // namespace
