// The progress file: its bytes, a round trip, missing, short, long and foreign files, and
// saves that fail without losing the previous file.
#include "state/context.h"
#include "state/state_files.h"
#include "platform/host/faults.h"
#include "tests/support/app_fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using plat::faults::Call;

// Little-endian 32-bit words, as the file holds them.
std::string Words(std::initializer_list<uint32_t> words) {
  // The shifts put the low byte first whatever the host's byte order: 0x01020304 becomes the bytes
  // 04 03 02 01.
  std::string out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
  }
  return out;
}

// Each constant is the whole text of one message box as boxes() returns it. For reads and writes,
// pa tells the two failures apart: 0 when the call itself failed, 1 when it moved fewer bytes than
// asked.
const std::wstring kSaveOpenFailed = L"エラー|セーブファイルのオープンに失敗しました\nfc=c\nec=7\npa=0";
const std::wstring kSaveWriteFailed = L"エラー|セーブファイルの書き込みに失敗しました\nfc=c\nec=8\npa=0";
const std::wstring kSaveWriteShort = L"エラー|セーブファイルの書き込みに失敗しました\nfc=c\nec=8\npa=1";
const std::wstring kLoadReadFailed = L"エラー|ロードファイルの読み込みに失敗しました\nfc=d\nec=b\npa=0";
const std::wstring kLoadReadShort = L"エラー|ロードファイルの読み込みに失敗しました\nfc=d\nec=b\npa=1";

// A file as written with nine slots: flags 1, 0, 2, 0, 0, 0, 0, 0, 1; total 12, page 3,
// wordIndex 0x01020304, misses 0xFFFFFFFF, randomOrder 1.
const std::string kNineSlots =
    Words({9, 1, 0, 2, 0, 0, 0, 0, 0, 1, 12, 3, 0x01020304, 0xFFFFFFFF, 1});

class ProgressFileTest : public AppFixture {
 protected:
  // Sets the same values that kNineSlots holds, so the two must change together. The slot count is
  // not set here because it comes from the limits. The word 0x01020304 would show a wrong byte
  // order, and 0xFFFFFFFF a lost high bit.
  void fillRecord() {
    const int32_t flags[] = {1, 0, 2, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) drillProgress.bookSelected[i] = flags[i];
    drillProgress.total = 12;
    drillProgress.page = 3;
    drillProgress.wordIndex = 0x01020304;
    drillProgress.misses = 0xFFFFFFFF;
    drillProgress.randomOrder = 1;
  }

  // Copies the first n entries. n may be one more than the slots in use, to look at the spare
  // entry behind them.
  std::vector<int32_t> flags(int32_t n) const {
    return {drillProgress.bookSelected, drillProgress.bookSelected + n};
  }

  // total, page, wordIndex, misses, randomOrder
  std::vector<uint32_t> fields() const {
    return {drillProgress.total, drillProgress.page, drillProgress.wordIndex, drillProgress.misses,
            uint32_t(drillProgress.randomOrder)};
  }
};

TEST_F(ProgressFileTest, SaveWritesTheFieldsInOrder) {
  fillRecord();
  EXPECT_EQ(StateFiles.SaveProgress(), 0);
  EXPECT_EQ(readFile("tavelko.sav"), kNineSlots);
  // 15 words of 4 bytes: the count, nine flags and five fields.
  EXPECT_EQ(readFile("tavelko.sav").size(), 60u);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgressFileTest, SaveReplacesAnOlderLongerFile) {
  // The 200 old bytes are more than the 60 of a save, so a save that wrote over them without
  // cutting the file would leave a tail of x.
  writeFile("tavelko.sav", std::string(200, 'x'));
  fillRecord();
  EXPECT_EQ(StateFiles.SaveProgress(), 0);
  EXPECT_EQ(readFile("tavelko.sav"), kNineSlots);
}

TEST_F(ProgressFileTest, SaveWithoutSlotsWritesOnlyTheCountAndFields) {
  // The first limit is the number of slots. At 0 the flags take no bytes and the total follows the
  // count directly, six words in all.
  setLimits(0, 64, 10240, 10240, 9999, 10240);
  drillProgress.total = 4;
  drillProgress.randomOrder = 1;
  EXPECT_EQ(StateFiles.SaveProgress(), 0);
  EXPECT_EQ(readFile("tavelko.sav"), Words({0, 4, 0, 0, 0, 1}));
  // The flags pointer is carried over because the load stores through it. The other fields are
  // reset, so the values checked below can only come from the file.
  drillProgress = DrillProgress{drillProgress.bookSelected};
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  EXPECT_EQ(fields(), (std::vector<uint32_t>{4, 0, 0, 0, 1}));
}

TEST_F(ProgressFileTest, LoadTakesEveryValueAsStored) {
  writeFile("tavelko.sav", kNineSlots);
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  // The 2 must come back as 2: a flag is not reduced to 0 or 1.
  EXPECT_EQ(flags(9), (std::vector<int32_t>{1, 0, 2, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(fields(), (std::vector<uint32_t>{12, 3, 0x01020304, 0xFFFFFFFF, 1}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgressFileTest, RoundTripKeepsTheRecord) {
  fillRecord();
  // A value other than 0 or 1 shows that this field is kept as a number too.
  drillProgress.randomOrder = 2;
  ASSERT_EQ(StateFiles.SaveProgress(), 0);
  const std::vector<int32_t> savedFlags = flags(9);
  const std::vector<uint32_t> savedFields = fields();
  // The flags lie outside the record, behind its pointer, so resetting the record alone would
  // leave the saved ones in place and the comparison would prove nothing.
  for (int i = 0; i < 9; ++i) drillProgress.bookSelected[i] = 0;
  drillProgress = DrillProgress{drillProgress.bookSelected};
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  EXPECT_EQ(flags(9), savedFlags);
  EXPECT_EQ(fields(), savedFields);
}

TEST_F(ProgressFileTest, MissingFileIsNoErrorAndLeavesTheRecordZero) {
  // A missing file returns 1 just as a read error does; only the absence of a box tells them
  // apart.
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(flags(9), std::vector<int32_t>(9, 0));
  EXPECT_EQ(fields(), std::vector<uint32_t>(5, 0));
}

TEST_F(ProgressFileTest, LongerFileIgnoresTheExtraBytes) {
  // Two whole words and a single byte follow the 60 used, so neither kind of remainder may count
  // as an error.
  writeFile("tavelko.sav", kNineSlots + Words({77, 88}) + "z");
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  EXPECT_EQ(fields(), (std::vector<uint32_t>{12, 3, 0x01020304, 0xFFFFFFFF, 1}));
  EXPECT_EQ(drillProgress.bookSelected[9], 0);  // the spare entry is never written
}

// Files too short for the fields they must hold: each is the short-read error, and what was
// read before the short field stays.
struct ShortCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string bytes;
  // In the order of fields().
  std::vector<uint32_t> fieldsAfter;
};

class ShortFileTest : public ProgressFileTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortFileTest, IsTheShortReadError) {
  writeFile("tavelko.sav", GetParam().bytes);
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kLoadReadShort});
  EXPECT_EQ(fields(), GetParam().fieldsAfter);
}

// The count decides how many bytes must follow. In FlagsCutShort it asks for nine flags, 36 bytes,
// and only 12 are there. NoRandomOrder ends after 14 words, so four fields are filled and the
// fifth stays 0. A count of 0xFFFFFFFF or 0x7FFFFFFF must end in the same error with no field
// filled, although valid data follows it. PartOfTheCount gives its length because a zero byte
// would end a plain literal.
INSTANTIATE_TEST_SUITE_P(
    Files, ShortFileTest,
    ::testing::Values(
        ShortCase{"Empty", "", {0, 0, 0, 0, 0}},
        ShortCase{"PartOfTheCount", std::string("\x09\x00", 2), {0, 0, 0, 0, 0}},
        ShortCase{"CountOnly", Words({9}), {0, 0, 0, 0, 0}},
        ShortCase{"FlagsCutShort", Words({9, 1, 1, 1}), {0, 0, 0, 0, 0}},
        ShortCase{"NoRandomOrder", kNineSlots.substr(0, 56), {12, 3, 0x01020304, 0xFFFFFFFF, 0}},
        // Three of randomOrder's four bytes arrive straight into the field: it holds 1, and the
        // read still fails.
        ShortCase{"LastByteMissing", kNineSlots.substr(0, 59),
                  {12, 3, 0x01020304, 0xFFFFFFFF, 0x00000001}},
        ShortCase{"NegativeCount", Words({0xFFFFFFFF}) + kNineSlots, {0, 0, 0, 0, 0}},
        ShortCase{"CountBeyondTheFile", Words({0x7FFFFFFF}) + kNineSlots.substr(4),
                  {0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressFileTest, FewerStoredSlotsLeaveTheOthersUnselected) {
  // Old selections fill the array first, so the zeros expected in slots 4 to 8 must be written by
  // the load.
  for (int i = 0; i < 10; ++i) drillProgress.bookSelected[i] = 5;
  // Count 4, the flags 1, 2, 0, 1, then the five fields from 20 on.
  writeFile("tavelko.sav", Words({4, 1, 2, 0, 1, 20, 2, 7, 3, 1}));
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  EXPECT_EQ(flags(9), (std::vector<int32_t>{1, 2, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fields(), (std::vector<uint32_t>{20, 2, 7, 3, 1}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgressFileTest, MoreStoredSlotsAreSkipped) {
  // With three slots and six stored flags, the load keeps 1, 0, 1 and must step over the next
  // three words. Otherwise the total would read as 1 instead of 30.
  setLimits(3, 64, 10240, 10240, 9999, 10240);
  drillProgress.bookSelected[3] = 42;  // the spare entry
  writeFile("tavelko.sav", Words({6, 1, 0, 1, 1, 1, 1, 30, 4, 8, 2, 0}));
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  // The 42 is still there, so the surplus flags did not run into the spare entry.
  EXPECT_EQ(flags(4), (std::vector<int32_t>{1, 0, 1, 42}));
  EXPECT_EQ(fields(), (std::vector<uint32_t>{30, 4, 8, 2, 0}));
}

TEST_F(ProgressFileTest, ManySkippedSlotsStillFindTheFields) {
  // More stored flags than one skip buffer holds.
  std::string bytes = Words({1000});
  // Each flag holds its own index, so a shifted read would show. Nine are kept and 991, or 3964
  // bytes, are skipped before the total.
  for (int i = 0; i < 1000; ++i) bytes += Words({uint32_t(i)});
  bytes += Words({9, 8, 7, 6, 1});
  writeFile("tavelko.sav", bytes);
  EXPECT_EQ(StateFiles.LoadProgress(), 0);
  EXPECT_EQ(flags(9), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(fields(), (std::vector<uint32_t>{9, 8, 7, 6, 1}));
}

TEST_F(ProgressFileTest, FailedReadCallIsReported) {
  writeFile("tavelko.sav", kNineSlots);
  // Reads are counted from 1: the count, then all nine flags in one call, then each field. A load
  // that split or joined these reads would need new numbers here and in the next test.
  plat::faults::arm(Call::ReadFile, 3);  // total
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kLoadReadFailed});
  EXPECT_EQ(flags(9), (std::vector<int32_t>{1, 0, 2, 0, 0, 0, 0, 0, 1}));  // read before it
}

TEST_F(ProgressFileTest, ShortReadCallIsReported) {
  writeFile("tavelko.sav", kNineSlots);
  // A short transfer is a call that succeeds with too few bytes, so the box says pa=1 although the
  // file itself is complete.
  plat::faults::arm(Call::ReadFile, 2, /*shortTransfer=*/true);  // the flags
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kLoadReadShort});
}

TEST_F(ProgressFileTest, FileThatCannotBeOpenedReadsAsMissing) {
  writeFile("tavelko.sav", kNineSlots);
  // The file exists, but any failure to open it is taken as no saved progress: result 1, no box
  // and an untouched record.
  plat::faults::arm(Call::CreateFileW, 1);
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(fields(), std::vector<uint32_t>(5, 0));
}

TEST_F(ProgressFileTest, PathTooLongFailsLikeAnUnopenableFile) {
  writeFile("tavelko.sav", kNineSlots);
  std::wstring longDir = appContext.exeDir;
  // Leaves room for four characters and the terminator, too few for the file name's eleven. The
  // folder itself still fits, so it is the joined path that fails.
  longDir.resize(kPathCapacity - 5, L'd');
  wcsncpy(appContext.exeDir, longDir.c_str(), kPathCapacity - 1);
  EXPECT_EQ(StateFiles.LoadProgress(), 1);
  EXPECT_TRUE(boxes().empty());
  // The same path is silent on load but reported on save, because a lost save matters to the user
  // while a missing file is normal.
  EXPECT_EQ(StateFiles.SaveProgress(), 1);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kSaveOpenFailed});
}

TEST_F(ProgressFileTest, SaveThatCannotCreateKeepsTheOldFile) {
  writeFile("tavelko.sav", "old");
  // Armed after the old file is in place, so the failure meets the save's own first open.
  plat::faults::arm(Call::CreateFileW, 1);
  fillRecord();
  EXPECT_EQ(StateFiles.SaveProgress(), 1);
  EXPECT_EQ(boxes(), std::vector<std::wstring>{kSaveOpenFailed});
  EXPECT_EQ(readFile("tavelko.sav"), "old");
}

// Every one of the seven writes, failed or short, ends the save and keeps the previous file.
struct WriteFault {
  // Counted from 1: write 1 is the count, 2 the flags and 3 to 7 the five fields.
  unsigned call;
  bool shortTransfer;
};

class FailedSaveTest : public ProgressFileTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedSaveTest, KeepsThePreviousFile) {
  // Differs from fillRecord's values from the second word on, so a file replaced even in part
  // would not compare equal.
  const std::string old = Words({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 1, 0, 0});
  writeFile("tavelko.sav", old);
  fillRecord();
  plat::faults::arm(Call::WriteFile, GetParam().call, GetParam().shortTransfer);
  EXPECT_EQ(StateFiles.SaveProgress(), 1);
  EXPECT_EQ(boxes(),
            std::vector<std::wstring>{GetParam().shortTransfer ? kSaveWriteShort : kSaveWriteFailed});
  EXPECT_EQ(readFile("tavelko.sav"), old);
  // No further write after the failed one.
  EXPECT_EQ(plat::faults::count(Call::WriteFile), GetParam().call);
}

// The count, the flags and the last field are tried both ways. Write 7 matters most: nearly the
// whole record has been written by then, and the old file must still be kept.
INSTANTIATE_TEST_SUITE_P(
    EachWrite, FailedSaveTest,
    ::testing::Values(WriteFault{1, false}, WriteFault{1, true}, WriteFault{2, false},
                      WriteFault{2, true}, WriteFault{3, false}, WriteFault{5, true},
                      WriteFault{7, false}, WriteFault{7, true}),
    [](const auto& info) {
      // Gives names such as Write2Short; both parts are needed because a call number appears
      // twice.
      return "Write" + std::to_string(info.param.call) +
             (info.param.shortTransfer ? "Short" : "Failed");
    });

TEST_F(ProgressFileTest, FailedFirstSaveLeavesNoFile) {
  fillRecord();
  // The count, the flags and the total have gone out before the fourth write fails, yet no partial
  // file may remain under the final name, where the next load would report it as too short.
  plat::faults::arm(Call::WriteFile, 4);
  EXPECT_EQ(StateFiles.SaveProgress(), 1);
  EXPECT_FALSE(exists("tavelko.sav"));
}

}  // namespace
