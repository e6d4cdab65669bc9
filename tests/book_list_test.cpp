// Book discovery: which entries land in which slot, and what is left alone.
#include "books/book_list.h"
#include "tests/support/app_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs ListBooks on real files in the fixture's folder and compares the slots it fills. Names lie
// in one flat table of bnlen characters per slot, sizes and selection flags in tables with the
// same index. Tests create files, call List(), then read back Listed() for the filled slots or
// Slot() for one beyond them.
class BookListTest : public AppFixture {
 protected:
  std::wstring Slot(int32_t i) const {
    // Reads up to the terminator, so an unused slot must begin with a zero to come back as an
    // empty string.
    return std::wstring(appContext.bookNames + size_t(i) * size_t(appContext.bnlen));
  }
  std::vector<std::wstring> Listed() const {
    std::vector<std::wstring> names;
    for (int32_t i = 0; i < appContext.bookFound; ++i) names.push_back(Slot(i));
    return names;
  }
  // The count goes straight into appContext.bookFound, which Listed() uses as its bound. The
  // result is 1 on success and 0 on a fatal failure.
  int32_t List() { return ListBooks(&appContext.bookFound); }
};

using Names = std::vector<std::wstring>;

TEST_F(BookListTest, ListsTxtFilesWithTheirSizes) {
  writeFile("b.txt", "1234567");
  writeFile("a.txt", "");
  writeFile("notes.md", "x");
  writeFile("c.TXT", "12");
  std::filesystem::create_directory(path("dir.txt"));
  EXPECT_EQ(List(), 1);
  // Sorted by the platform; the directory is listed as the search returns it, with size 0.
  EXPECT_EQ(Listed(), (Names{L"a.txt", L"b.txt", L"c.TXT", L"dir.txt"}));
  EXPECT_EQ(bookFileSizes[0], 0);
  EXPECT_EQ(bookFileSizes[1], 7);
  EXPECT_EQ(bookFileSizes[2], 2);
  EXPECT_EQ(bookFileSizes[3], 0);
  EXPECT_EQ(Slot(4), L"");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(BookListTest, LooksAtNoMoreThanBcountEntries) {
  setLimits(3, 64, 10240, 10240, 9999, 10240);
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) writeFile(n, "x");
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"a.txt", L"b.txt", L"c.txt"}));
}

TEST_F(BookListTest, BcountZeroOpensAndClosesTheSearch) {
  setLimits(0, 64, 10240, 10240, 9999, 10240);
  writeFile("a.txt", "x");
  // A stale count, to show that the listing sets it to 0 itself. Having no slots counts as
  // success, unlike finding no file.
  appContext.bookFound = 5;
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(appContext.bookFound, 0);
  EXPECT_EQ(appContext.bookNames[0], L'\0');
}

TEST_F(BookListTest, EntryOf4GiBIsSkippedButCounted) {
  writeFile("a.txt", "x");
  writeFile("b.txt", "");
  // The size is 2^32, whose low 32 bits are all zero; judged by those alone, the book would look
  // empty.
  std::filesystem::resize_file(path("b.txt"), uintmax_t(1) << 32);  // sparse
  writeFile("c.txt", "xyz");
  // All three entries are looked at and b.txt is dropped, so c.txt moves up to slot 1 with its
  // size of 3.
  setLimits(3, 64, 10240, 10240, 9999, 10240);
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"a.txt", L"c.txt"}));
  EXPECT_EQ(bookFileSizes[1], 3);
  setLimits(2, 64, 10240, 10240, 9999, 10240);
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"a.txt"})) << "b.txt was the second entry looked at";
}

TEST_F(BookListTest, NameLongerThanItsSlotIsNotListedButCounted) {
  // Two entries are looked at, so the first listing stops at abcdef.txt and does not reach b.txt.
  // Once abcde.txt is removed, b.txt becomes the second entry and takes slot 0.
  setLimits(2, 10, 10240, 10240, 9999, 10240);
  writeFile("abcde.txt", "1");   // 9 characters: fits a slot of 10 with its terminator
  writeFile("abcdef.txt", "2");  // 10: does not
  writeFile("b.txt", "3");
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"abcde.txt"}));
  EXPECT_EQ(Slot(1), L"");
  std::filesystem::remove(path("abcde.txt"));
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"b.txt"}));
  EXPECT_EQ(bookFileSizes[0], 1);
}

TEST_F(BookListTest, SecondListingWithFewerFilesEmptiesTheSlotsAndTheFlagsFollowTheirBooks) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) writeFile(n, "x");
  EXPECT_EQ(List(), 1);
  ASSERT_EQ(appContext.bookFound, 3);
  // The flags are now 0, 1, 1 for a, b and c. When only c.txt is left, they must become 1, 0, 0.
  drillProgress.bookSelected[1] = 1;
  drillProgress.bookSelected[2] = 1;
  std::filesystem::remove(path("a.txt"));
  std::filesystem::remove(path("b.txt"));
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(Listed(), (Names{L"c.txt"}));
  EXPECT_EQ(Slot(1), L"");
  EXPECT_EQ(Slot(2), L"");
  EXPECT_EQ(drillProgress.bookSelected[0], 1);  // c.txt, now in slot 0
  EXPECT_EQ(drillProgress.bookSelected[1], 0);  // b.txt is gone
  EXPECT_EQ(drillProgress.bookSelected[2], 0);
}

TEST_F(BookListTest, NothingFoundIsFatalAndChangesNothing) {
  writeFile("a.txt", "x");
  EXPECT_EQ(List(), 1);
  std::filesystem::remove(path("a.txt"));
  writeFile("words.csv", "x");
  EXPECT_EQ(List(), 0);
  // The count and the names are those of the earlier listing, although a.txt no longer exists: a
  // failed search must not leave the tables half changed.
  EXPECT_EQ(appContext.bookFound, 1);
  EXPECT_EQ(Slot(0), L"a.txt");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0],
            L"エラー|ファイル一覧の作成に失敗しました。\nファイルが存在しないか、内部エラーの可能性があります"
            L"\nfc=7\nec=6\npa=0");
}

}  // namespace
