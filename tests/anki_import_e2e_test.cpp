// tavelko import of deck packages through the real program: the books it writes, what it says,
// and a hostile package that leaves the folder as it was.
#include "tests/support/anki_package_writer.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

class AnkiImport : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    books = folder + "/books";
    mkdir(books.c_str(), 0755);
  }
  std::vector<std::string> booksThere() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(books))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string books;
};

FakePackage TwoDecks() {
  FakePackage p;
  p.version = 3;
  p.noteTypes = {ReversedNoteType(10)};
  p.decks = {{100, "Words::Animals"}, {101, "Words::Food"}};
  p.notes = {{1, 10, {"dog", "犬<img src=\"dog.jpg\">"}}, {2, 10, {"rice", "ご飯[sound:gohan.mp3]"}}};
  p.cards = {{11, 1, 100, 0}, {12, 1, 100, 1}, {21, 2, 101, 0}};
  return p;
}

TEST_F(AnkiImport, APackageOfTwoDecksGivesTwoBooksInTheCodePage) {
  WriteFakePackage(TwoDecks(), folder + "/words.apkg");
  const ProgramRun r = runCommand({"import", "--dir", books, folder + "/words.apkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Words - Animals.txt: 2 words, 0 cards left out\n"
                   "Words - Food.txt: 1 word, 0 cards left out\n" +
                       folder + "/words.apkg: 1 sound and 1 image left out\n");
  EXPECT_EQ(read("books/Words - Animals.txt"), toShiftJis("dog,犬,\n犬,dog,\n"));
  EXPECT_EQ(read("books/Words - Food.txt"), toShiftJis("rice,ご飯,\n"));

  // Again: the books are kept unless --force.
  const ProgramRun again = runCommand({"import", "--dir", books, folder + "/words.apkg"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Words - Animals.txt is already a book in"), std::string::npos) << again.err;
  EXPECT_EQ(runCommand({"import", "--force", "--dir", books, folder + "/words.apkg"}).status, 0);
}

TEST_F(AnkiImport, AHostilePackageIsOneLineAndWritesNothing) {
  WriteZip({{"collection.anki21", "not a database"}, {"../../escaped.txt", "x"}},
           folder + "/evil.colpkg");
  const ProgramRun r = runCommand({"import", "--dir", books, folder + "/evil.colpkg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, folder + "/evil.colpkg: a member named \"../../escaped.txt\", outside the "
                            "package's own folder; no book written\n");
  EXPECT_TRUE(booksThere().empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "/escaped.txt"));
}

}  // namespace
