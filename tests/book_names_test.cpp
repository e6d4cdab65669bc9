// The selection follows its books: tavelko.names beside the progress file, read back at the
// next start, and the flags moved with the names at each listing.
#include "state/context.h"
#include "books/book_list.h"
#include "drill/book_names_file.h"
#include "drill/missed_list.h"
#include "tests/support/app_fixture.h"
#include "tests/support/program_fixture.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A progress file of nine slots with these flags (the rest 0) and no drill under way.
std::string Sav(std::initializer_list<uint32_t> flags) {
  std::vector<uint32_t> words = {9};
  words.insert(words.end(), flags.begin(), flags.end());
  words.resize(1 + 9 + 5, 0);
  std::string out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
  return out;
}

// The names file saved with the progress file sav: the names, then the line that stamps them.
std::string Stamped(const std::string& names, const std::string& sav) {
  uint64_t stamp = 0;
  EXPECT_TRUE(ProgressStamp(sav, stamp));
  return StampBookNames(names, stamp);
}

// The rows of the book list in the last frame that shows it: "◎ a.txt", "○ b.txt", ...
std::vector<std::string> Rows(const ProgramRun& r) {
  std::vector<std::string> rows;
  const ShownFrame* f = r.lastWith(".txt");
  if (!f) return rows;
  for (const ShownText& t : f->texts)
    if (t.text.rfind("◎ ", 0) == 0 || t.text.rfind("○ ", 0) == 0) rows.push_back(t.text);
  return rows;
}

const char* kListAndClose = "wait\nF2\nDOWN\nRETURN\nclose\n";

class SelectionFollowsBooks : public ProgramFixture {
 protected:
  void books(std::initializer_list<const char*> names) {
    for (const char* n : names) write(n, "q,a,e\n");
  }
};

TEST_F(SelectionFollowsBooks, ABookAddedBeforeTheSelectedOne) {
  books({"b.txt", "c.txt"});
  run(std::string("wait\nF2\nDOWN\nRETURN\nDOWN\nRETURN\nclose\n"));  // select c.txt
  EXPECT_EQ(read("tavelko.sav"), Sav({0, 1}));
  EXPECT_EQ(read("tavelko.names"), Stamped("b.txt\nc.txt\n\n\n\n\n\n\n\n", read("tavelko.sav")));
  books({"a.txt"});
  const ProgramRun r = run(kListAndClose);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"○ a.txt", "○ b.txt", "◎ c.txt"}));
  EXPECT_EQ(read("tavelko.sav"), Sav({0, 0, 1}));
  EXPECT_EQ(read("tavelko.names"), Stamped("a.txt\nb.txt\nc.txt\n\n\n\n\n\n\n", read("tavelko.sav")));
}

TEST_F(SelectionFollowsBooks, ASelectedBookRemovedOrReplacedLosesItsFlag) {
  books({"a.txt", "b.txt", "c.txt"});
  write("tavelko.sav", Sav({0, 1, 0}));
  write("tavelko.names", "a.txt\nb.txt\nc.txt\n");
  fs::remove(folder + "/b.txt");
  ProgramRun r = run(kListAndClose);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"○ a.txt", "○ c.txt"}));
  EXPECT_EQ(read("tavelko.sav"), Sav({}));

  // a.txt replaced by z.txt: the new book does not come up selected. (A names file is taken
  // only with the progress file it was saved with: both are written here.)
  write("tavelko.sav", Sav({1, 0}));
  write("tavelko.names", Stamped("a.txt\nc.txt\n", Sav({1, 0})));
  fs::rename(folder + "/a.txt", folder + "/z.txt");
  r = run(kListAndClose);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"○ c.txt", "○ z.txt"}));
  EXPECT_EQ(read("tavelko.sav"), Sav({}));
}

TEST_F(SelectionFollowsBooks, TwoBooksSwappedByRenamingKeepTheSelectionOnTheName) {
  write("a.txt", "first,1,\n");
  write("b.txt", "second,2,\n");
  write("tavelko.sav", Sav({1, 0}));
  write("tavelko.names", "a.txt\nb.txt\n");
  fs::rename(folder + "/a.txt", folder + "/t");
  fs::rename(folder + "/b.txt", folder + "/a.txt");
  fs::rename(folder + "/t", folder + "/b.txt");
  const ProgramRun r = run("wait\nF1\nwait\nclose\n");
  EXPECT_TRUE(r.last().has("second")) << r.last().joined();  // a.txt, whatever it holds now
  EXPECT_EQ(read("tavelko.sav").substr(4, 8), Sav({1, 0}).substr(4, 8));
}

TEST_F(SelectionFollowsBooks, AnUnchangedFolderKeepsTheProgressFileByteForByte) {
  books({"a.txt", "b.txt"});
  // Any flag values, and a drill under way, are kept as they are.
  std::string sav = Sav({2, 1, 0, 0, 0, 0, 0, 0, 1});
  sav[4 * 10] = 3;  // total
  write("tavelko.sav", sav);
  write("tavelko.names", "a.txt\nb.txt\n\n\n\n\n\n\n\n");
  run(kListAndClose);
  EXPECT_EQ(read("tavelko.sav"), sav);
  EXPECT_EQ(read("tavelko.names"), Stamped("a.txt\nb.txt\n\n\n\n\n\n\n\n", read("tavelko.sav")));
}

TEST_F(SelectionFollowsBooks, WithoutANamesFileTheFlagsStayOnTheirSlots) {
  books({"b.txt", "c.txt"});
  write("tavelko.sav", Sav({0, 1}));
  books({"a.txt"});
  const ProgramRun r = run(kListAndClose);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"○ a.txt", "◎ b.txt", "○ c.txt"}));
  EXPECT_EQ(read("tavelko.names"), Stamped("a.txt\nb.txt\nc.txt\n\n\n\n\n\n\n", read("tavelko.sav")));
}

TEST_F(SelectionFollowsBooks, ADamagedNamesFileNeverFailsTheStart) {
  books({"a.txt", "b.txt", "c.txt"});
  const std::vector<std::string> files = {
      std::string("\xFF\xFE\x00garbage\n\x80\x81\n", 14),
      std::string(100000, 'x'),
      "",
      "b.txt\n",                                           // fewer slots
      "z.txt\nb.txt\nc.txt\n\n\n\n\n\n\nmore.txt\nlines\n",  // more slots
  };
  for (const std::string& names : files) {
    write("tavelko.sav", Sav({1, 0, 1}));
    write("tavelko.names", names);
    const ProgramRun r = run(kListAndClose);
    EXPECT_EQ(Rows(r).size(), 3u) << r.err;
  }
}

// The rules of the move itself, on the tables.
class FollowSelectionTest : public AppFixture {
 protected:
  // Sets the name table to names (slot order), then lists: the table becomes listed.
  std::vector<int32_t> follow(const std::vector<std::wstring>& before,
                              const std::vector<std::wstring>& listed,
                              const std::vector<int32_t>& flags) {
    setLimits(4, 16, 256, 256, 100, 256);
    auto fill = [](const std::vector<std::wstring>& names) {
      std::wstring table(4 * 16 + 1, L'\0');
      for (size_t i = 0; i < names.size(); ++i) table.replace(i * 16, names[i].size(), names[i]);
      return table;
    };
    const std::wstring previous = fill(before), now = fill(listed);
    std::copy(now.begin(), now.end(), appContext.bookNames);
    std::copy(flags.begin(), flags.end(), drillProgress.bookSelected);
    FollowSelection(previous.data());
    return std::vector<int32_t>(drillProgress.bookSelected, drillProgress.bookSelected + 4);
  }
};

TEST_F(FollowSelectionTest, FlagsGoWhereTheirNamesAreListed) {
  // Shifted by an added book, raw values kept.
  EXPECT_EQ(follow({L"b", L"c"}, {L"a", L"b", L"c"}, {2, 1, 0, 0}),
            (std::vector<int32_t>{0, 2, 1, 0}));
  // Gone: cleared. A slot that held no name keeps its flag unless one moved there.
  EXPECT_EQ(follow({L"a", L"b", L"", L""}, {L"b", L"x", L"y", L""}, {1, 1, 1, 1}),
            (std::vector<int32_t>{1, 0, 1, 1}));
  EXPECT_EQ(follow({L"", L"b"}, {L"b", L"c"}, {1, 1, 0, 0}), (std::vector<int32_t>{1, 0, 0, 0}));
  // Nothing moved: every flag as it was, even on empty slots.
  EXPECT_EQ(follow({L"a", L"b"}, {L"a", L"b"}, {0, 5, 1, 7}), (std::vector<int32_t>{0, 5, 1, 7}));
}

TEST_F(FollowSelectionTest, TheNamesFileRoundTripsAndReadsWhatFits) {
  setLimits(4, 8, 256, 256, 100, 256);
  std::wstring table(4 * 8 + 1, L'\0');
  table.replace(0, 5, L"猫.txt");
  table.replace(8, 5, L"a\nb.t");  // cannot stand on one line
  table.replace(16, 7, L"abc.txt");
  const std::string bytes = EncodeBookNames(table.data(), 4, 8);
  EXPECT_EQ(bytes, "猫.txt\n\nabc.txt\n\n");
  std::wstring back(4 * 8 + 1, L'?');
  DecodeBookNames(bytes, back.data(), 4, 8);
  EXPECT_EQ(std::wstring(back.data()), L"猫.txt");
  EXPECT_EQ(back[8], L'\0');
  EXPECT_EQ(std::wstring(back.data() + 16), L"abc.txt");
  EXPECT_EQ(back[24], L'\0');

  // CR LF, a name too long for its slot, invalid UTF-8, a zero; lines past the slots.
  constexpr char kLines[] = "a.txt\r\nabcdefgh.txt\n\xC3\x28\nz\0z\ne\nf\n";
  DecodeBookNames(std::string(kLines, sizeof kLines - 1), back.data(), 4, 8);
  EXPECT_EQ(std::wstring(back.data()), L"a.txt");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(back[size_t(i) * 8], L'\0') << i;
}

}  // namespace
