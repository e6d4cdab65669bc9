// The limits file: key search, values, ranges, the default file and the failure paths.
#include "books/limits.h"
#include "state/state_files.h"
#include "platform/host/faults.h"
#include "platform/host/settings.h"
#include "tests/support/app_fixture.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;
using Limits = std::array<int32_t, 6>;  // bcount, bnlen, qlen, alen, mcount, llen
// The order bcount, bnlen, qlen, alen, mcount, llen is shared by this array, Current() and the key
// list in RangesMatchTheDefaults. Change it in one place and values are compared with the wrong
// limit.
constexpr Limits kDefaults = {9, 64, 10240, 10240, 9999, 10240};

// Compared byte for byte, so key order, bare line feeds and the final line feed all count.
const std::string kDefaultFile =
    "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n";

const std::wstring kMemoryBox =
    L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります";

class LimitsFileTest : public AppFixture {
 protected:
  // Garbage first, so that a path that forgets the defaults shows.
  void Scramble() {
    // No case expects -7 for any limit, so a field the load never sets cannot pass for a default
    // or a parsed value.
    appContext.bcount = appContext.bnlen = appContext.qlen = -7;
    appContext.alen = appContext.mcount = appContext.llen = -7;
  }
  Limits Current() const {
    const AppContext& c = appContext;
    return {c.bcount, c.bnlen, c.qlen, c.alen, c.mcount, c.llen};
  }
};

struct TextCase {
  const char* name;
  // A std::string and not a char pointer, because one case holds a zero byte and its length must
  // survive until the file is written.
  std::string text;
  Limits expected;
};

// Limits are judged one by one: a value out of range puts back that key's default and leaves the
// others as read. "mcount=77words" gives 77, since the number ends at the first character that is
// no digit.
const TextCase kTextCases[] = {
    {"empty file", "", kDefaults},
    {"no key", "hello=1\nworld=2\n", kDefaults},
    {"all six, another order, CR LF",
     "llen=4000\r\nmcount=500\r\nalen=300\r\nqlen=301\r\nbnlen=100\r\nbcount=20\r\n",
     {20, 100, 301, 300, 500, 4000}},
    {"blanks around the equals sign", "bcount \t=  \t 12\nqlen   =\n\n 999\n",
     {12, 64, 999, 10240, 9999, 10240}},
    {"plus sign", "bcount=+5\n", {5, 64, 10240, 10240, 9999, 10240}},
    {"minus sign is out of range", "bcount=-5\nbnlen=-1\n", kDefaults},
    {"letter after the equals sign gives 0, out of range", "bcount=x9\nmcount=\n", kDefaults},
    {"word after the number", "mcount=77words\nllen=300;comment\n",
     {9, 64, 10240, 10240, 77, 300}},
    {"first occurrence of a key counts", "bcount=3\nbcount=5\n", {3, 64, 10240, 10240, 9999, 10240}},
    {"key inside a longer word", "# mybcount=4 is what I want\n", {4, 64, 10240, 10240, 9999, 10240}},
    {"key without equals takes the next number", "bcount\nbnlen=70\n",
     {70, 70, 10240, 10240, 9999, 10240}},
    {"zero byte hides the rest", "bcount=3\n\0bnlen=70\nqlen=500\n"s,
     {3, 64, 10240, 10240, 9999, 10240}},
    {"range edges accepted", "bcount=1\nbnlen=260\nqlen=256\nalen=1048576\nmcount=1000000\nllen=2097152\n",
     {1, 260, 256, 1048576, 1000000, 2097152}},
    {"one past each edge falls back",
     "bcount=1001\nbnlen=5\nqlen=255\nalen=1048577\nmcount=0\nllen=2097153\n", kDefaults},
    {"number beyond 64 bits falls back", "qlen=99999999999999999999999999\n", kDefaults},
    {"number that wraps 32 bits falls back", "bcount=4294967305\n", kDefaults},
};

TEST_F(LimitsFileTest, ReadsEachKeyByTextSearch) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    writeFile("tavelko.ini", c.text);
    Scramble();
    EXPECT_EQ(StateFiles.LoadLimits(), 0);
    EXPECT_EQ(Current(), c.expected);
    EXPECT_EQ(readFile("tavelko.ini"), c.text) << "an existing file is never rewritten";
  }
  // Checked once after all cases, as nothing clears the boxes in between: a bad value falls back
  // silently.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LimitsFileTest, RangesMatchTheDefaults) {
  // Every default lies in its range, and the largest name table cannot overflow.
  const char* keys[] = {"bcount", "bnlen", "qlen", "alen", "mcount", "llen"};
  // The index serves both keys and kDefaults, so the two must stay in the same order.
  for (size_t i = 0; i < 6; ++i) {
    const LimitRange r = LimitRangeOf(keys[i]);
    EXPECT_LE(r.min, kDefaults[i]) << keys[i];
    EXPECT_GE(r.max, kDefaults[i]) << keys[i];
  }
  // With the largest values of 1000 slots and 260 characters the sum is 260001, far below 2^31.
  EXPECT_LT(LimitRangeOf("bcount").max * LimitRangeOf("bnlen").max + 1, int64_t(1) << 31);
  // A book-list row ("◎ " and a whole name slot) fits the smallest row buffer.
  EXPECT_GE(LimitRangeOf("qlen").min + LimitRangeOf("alen").min + 1,
            LimitRangeOf("bnlen").max + 2);
}

TEST_F(LimitsFileTest, MissingFileIsWrittenWithTheDefaults) {
  Scramble();
  EXPECT_EQ(StateFiles.LoadLimits(), 0);
  EXPECT_EQ(Current(), kDefaults);
  EXPECT_EQ(readFile("tavelko.ini"), kDefaultFile);
  EXPECT_EQ(kDefaultFile.size(), 63u);
  // The next start reads it back.
  Scramble();
  // Closes the circle between writer and reader: the file written by the first load must parse to
  // the same six values.
  EXPECT_EQ(StateFiles.LoadLimits(), 0);
  EXPECT_EQ(Current(), kDefaults);
}

TEST_F(LimitsFileTest, WriteDefaultLimitsReplacesAFile) {
  writeFile("tavelko.ini", "bcount=3\n");
  // Unlike LoadLimits, which leaves an existing file alone, this call overwrites whatever is
  // there.
  EXPECT_EQ(StateFiles.WriteDefaultLimits(), 0);
  EXPECT_EQ(readFile("tavelko.ini"), kDefaultFile);
}

struct FaultCase {
  const char* name;
  plat::faults::Call call;
  // Counted from the moment of arming. Creating the file is the second CreateFileW, because the
  // first is the attempt to open it.
  unsigned nth;
  bool shortTransfer;
  bool fileExists;
  bool memoryBox;  // fc and ec shown with the memory message
  // Null exactly where memoryBox is false, and then never read.
  const wchar_t* codes;
};

// The same first LocalAlloc is a different buffer depending on fileExists: the file buffer reports
// fc=b, the line buffer fc=a.
const FaultCase kFaultCases[] = {
    {"size unknown", plat::faults::Call::GetFileSize, 1, false, true, false, nullptr},
    {"file buffer", plat::faults::Call::LocalAlloc, 1, false, true, true, L"fc=b\nec=0\npa=0"},
    {"read fails", plat::faults::Call::ReadFile, 1, false, true, false, nullptr},
    {"read short", plat::faults::Call::ReadFile, 1, true, true, false, nullptr},
    {"create fails", plat::faults::Call::CreateFileW, 2, false, false, false, nullptr},
    {"line buffer", plat::faults::Call::LocalAlloc, 1, false, false, true, L"fc=a\nec=0\npa=0"},
    {"write fails", plat::faults::Call::WriteFile, 3, false, false, false, nullptr},
    {"write short", plat::faults::Call::WriteFile, 1, true, false, false, nullptr},
};

TEST_F(LimitsFileTest, FailuresKeepTheDefaults) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    // The reset gives each case fresh boxes and call counts, but also drops the settings, so the
    // two lines below must set them again.
    plat::testing::reset();
    plat::testing::setAutoAnswerBoxes(true);
    plat::settings().programFolder = folder;
    errorShown = 0;
    // A case before may have left the file behind, and those with fileExists false need it gone.
    std::remove(path("tavelko.ini").c_str());
    if (c.fileExists) writeFile("tavelko.ini", "bcount=3\nbnlen=70\n");
    // Armed last, so that nth counts only the calls of the load.
    plat::faults::arm(c.call, c.nth, c.shortTransfer);
    Scramble();
    // The return value 1 reports the failure, yet the six limits are usable all the same.
    EXPECT_EQ(StateFiles.LoadLimits(), 1);
    EXPECT_EQ(Current(), kDefaults);
    if (c.memoryBox) {
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_EQ(boxes()[0], kMemoryBox + L"\n" + c.codes);
    } else {
      EXPECT_TRUE(boxes().empty()) << "codes 13 to 16 show nothing";
    }
    // Without memory for the line buffer the file is not even created: no empty limits file.
    const bool lineBufferLost = c.memoryBox && !c.fileExists;
    // An existing file is opened once. A missing one takes a failed open and then a create, unless
    // the line buffer is lost between the two.
    EXPECT_EQ(plat::faults::count(plat::faults::Call::CreateFileW),
              c.fileExists || lineBufferLost ? 1u : 2u);
    if (lineBufferLost) {
      EXPECT_FALSE(exists("tavelko.ini"));
    }
  }
}

}  // namespace
