// A flash-card export of 10,000 lines imported with tavelko import and drilled to its end
// headless, through the real program.
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

#include <string>

namespace {

constexpr int kNotes = 9996;  // and four header lines: 10,000 lines

std::string Export() {
  std::string out = "#separator:tab\n#html:true\n#notetype column:1\n#tags column:5\n";
  for (int i = 0; i < kNotes; ++i) {
    const std::string n = std::to_string(i);
    out += "Basic\tword" + n + "\t<b>答え" + n + "</b><br>こたえ\t<div>例文 &amp; 説明 " + n +
           "</div>\tvocab::unit" + std::to_string(i / 100) + "\n";
  }
  return out;
}

class ImportedExportDrill : public ProgramFixture {};

TEST_F(ImportedExportDrill, TenThousandLinesImportAndDrillToTheEnd) {
  const std::string lists = folder + "/lists", books = folder + "/books";
  mkdir(lists.c_str(), 0755);
  mkdir(books.c_str(), 0755);
  write("lists/vocab.txt", Export());
  const ProgramRun imported = runCommand({"import", "--dir", books, lists + "/vocab.txt"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "vocab.txt: 9996 words\n");
  EXPECT_EQ(imported.err, "");

  // Select the book, load it, then answer every page: known, except every 1000th missed. One
  // key a line: the drill takes a key only once the page before it was shown.
  std::string script = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n";
  for (int i = 0; i < kNotes; ++i) script += i % 1000 == 999 ? "F1\nRIGHT\n" : "F1\nLEFT\n";
  script += "wait\nclose\n";
  const ProgramRun drill = runProgram(books, script, {"--ticks", "1000"}, 120);
  ASSERT_EQ(drill.status, 0) << drill.err;
  const ShownFrame* first = drill.lastWith("PAGE 1/9996 MISS:0");
  ASSERT_TRUE(first) << drill.last().joined();
  EXPECT_TRUE(first->has("word0")) << first->joined();
  EXPECT_TRUE(drill.last().has("PAGE 9996/9996 MISS:9")) << drill.last().joined();
  EXPECT_TRUE(drill.last().has("おつかれさまでした")) << drill.last().joined();

  // The first answer as plain text: the export's HTML and its tags column are gone.
  const ShownFrame* answer = drill.lastWith("PAGE 1/9996 MISS:0 【正解");
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->has("答え0 こたえ")) << answer->joined();
  EXPECT_TRUE(answer->has("例文 & 説明 0")) << answer->joined();
  EXPECT_FALSE(answer->has("vocab::")) << answer->joined();
}

}  // namespace
