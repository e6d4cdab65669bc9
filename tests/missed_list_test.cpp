// The missed-word list (once per word, in the order first missed) and the bytes of its side
// file: the round trip, and every kind of damage read as no list.
#include "drill/missed_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MissedList ListOf(const std::vector<MissedWord>& words) {
  MissedList list;
  for (const MissedWord& w : words) list.add(w.wordIndex, w.line, w.codePage);
  return list;
}

// A little-endian 32-bit word.
std::string U32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// A side file with any body, closed with the checksum that makes it pass that check.
std::string Sealed(const std::string& body) {
  std::string out = body;
  const uint64_t sum = Fnv1a64(body);
  for (int i = 0; i < 8; ++i) out += char((sum >> (8 * i)) & 0xFF);
  return out;
}

constexpr uint32_t CP_ACP = 0, CP_UTF8 = 65001;  // as the platform names them

const std::string kSjisLine = "apple,\x82\xe8\x82\xf1\x82\xb2,fruit";  // "りんご" in Shift_JIS

TEST(MissedListTest, KeepsEachWordOnceInTheOrderFirstMissed) {
  MissedList list;
  EXPECT_TRUE(list.add(7, "g,h,i"));
  EXPECT_TRUE(list.add(2, "b,c,d"));
  EXPECT_FALSE(list.add(7, "g,h,i"));  // drawn again in random order
  EXPECT_TRUE(list.add(7, "g,H,i"));   // the books changed under the index: another word
  EXPECT_TRUE(list.add(9, "b,c,d"));   // the same line elsewhere in the books: another word
  EXPECT_EQ(list.words(), (std::vector<MissedWord>{
                              {7, "g,h,i"}, {2, "b,c,d"}, {7, "g,H,i"}, {9, "b,c,d"}}));
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.add(7, "g,h,i"));  // nothing of the old list is remembered
}

TEST(MissedListTest, SideFileRoundTripKeepsBytesOrderAndStamp) {
  const MissedList list =
      ListOf({{3, kSjisLine, CP_ACP},
              {0, "cat,\x94\x4c,x\r"},
              {5, "Stra\xC3\x9F" "e,street,", CP_UTF8},
              {4000000000u, std::string(70000, 'q')}});
  const std::string bytes = EncodeMissedFile(list, 0x0123456789abcdefULL);
  MissedList back;
  uint64_t stamp = 0;
  ASSERT_TRUE(DecodeMissedFile(bytes, back, stamp));
  EXPECT_EQ(back, list);
  EXPECT_EQ(stamp, 0x0123456789abcdefULL);

  // The empty list too.
  ASSERT_TRUE(DecodeMissedFile(EncodeMissedFile(MissedList{}, 5), back, stamp));
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(stamp, 5u);
}

TEST(MissedListTest, EveryCutAndEveryChangedByteIsDamage) {
  const std::string bytes = EncodeMissedFile(ListOf({{1, kSjisLine}, {2, "dog,x,y"}}), 42);
  MissedList back;
  uint64_t stamp = 0;
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(DecodeMissedFile(bytes.substr(0, n), back, stamp)) << "cut at " << n;
    EXPECT_TRUE(back.empty());
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] = char(changed[i] ^ 0x10);
    EXPECT_FALSE(DecodeMissedFile(changed, back, stamp)) << "byte " << i;
  }
  EXPECT_FALSE(DecodeMissedFile(bytes + "x", back, stamp));
}

TEST(MissedListTest, WellSealedFilesThatTheWriterNeverMakesAreDamage) {
  const std::string head = "TAVMISS2" + U32(9) + U32(0);
  const std::string cp = U32(CP_UTF8);  // a word's code page
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"another magic", "TAVMISS3" + U32(9) + U32(0) + U32(0)},
      {"a line feed in a line", head + U32(1) + U32(1) + cp + U32(3) + "a\nb"},
      {"a zero byte in a line", head + U32(1) + U32(1) + cp + U32(3) + std::string("a\0b", 3)},
      {"one word twice", head + U32(2) + U32(1) + cp + U32(1) + "a" + U32(1) + cp + U32(1) + "a"},
      {"more words than bytes", head + U32(0xFFFFFFFF) + U32(1) + cp + U32(1) + "a"},
      {"a length past the end", head + U32(1) + U32(1) + cp + U32(0xFFFFFFF0) + "a"},
      {"bytes after the words", head + U32(1) + U32(1) + cp + U32(1) + "a" + "z"},
  };
  for (const Case& c : cases) {
    MissedList back;
    uint64_t stamp = 0;
    EXPECT_FALSE(DecodeMissedFile(Sealed(c.body), back, stamp)) << c.what;
    EXPECT_TRUE(back.empty()) << c.what;
  }
  // The same frame with a sound word is read, so the cases above fail for their own reason.
  MissedList back;
  uint64_t stamp = 0;
  EXPECT_TRUE(DecodeMissedFile(Sealed(head + U32(1) + U32(1) + cp + U32(1) + "a"), back, stamp));
  EXPECT_EQ(back.words(), (std::vector<MissedWord>{{1, "a", CP_UTF8}}));
  // A file of the first version, without code pages: its words are in the program's code page.
  const std::string first = "TAVMISS1" + U32(9) + U32(0) + U32(1) + U32(1) + U32(1) + "a";
  EXPECT_TRUE(DecodeMissedFile(Sealed(first), back, stamp));
  EXPECT_EQ(back.words(), (std::vector<MissedWord>{{1, "a", CP_ACP}}));
}

TEST(MissedListTest, ProgressStampCoversTheRecordItsCountStates) {
  // bcount 2: the count, two flags and five fields.
  const std::string record = U32(2) + U32(1) + U32(0) + U32(5) + U32(2) + U32(3) + U32(1) + U32(0);
  uint64_t stamp = 0, other = 0;
  ASSERT_TRUE(ProgressStamp(record, stamp));
  EXPECT_EQ(stamp, Fnv1a64(record));
  ASSERT_TRUE(ProgressStamp(record + "tail", other));  // bytes after the record are not read
  EXPECT_EQ(other, stamp);
  std::string paged = record;
  paged[16] = 3;  // another page
  ASSERT_TRUE(ProgressStamp(paged, other));
  EXPECT_NE(other, stamp);
  EXPECT_FALSE(ProgressStamp(record.substr(0, record.size() - 1), other));
  EXPECT_FALSE(ProgressStamp(U32(0x80000000) + record, other));
  EXPECT_FALSE(ProgressStamp("", other));
}

}  // namespace
