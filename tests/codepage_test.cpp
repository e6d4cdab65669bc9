// MultiByteToWideChar: Shift_JIS (CP932) and UTF-8, capacities, invalid bytes; the iconv
// wrapper and the UTF-8 decoder beneath the rest of the program.
#include "platform/files/codepage.h"
#include "platform/host/settings.h"
#include "platform/host/utf8.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds byte strings to the code page and UTF-8 converters and checks the count, the characters
// and the place where a conversion stops. Most cases are rows of a table, run in a loop that names
// the row when it fails. Bad input must be refused as a whole by MultiByteToWideChar, while the
// iconv wrapper keeps what it converted before the bad sequence. The fixture restores the default
// settings before each of its tests, as one of them changes the code page; the iconv and UTF-8
// tests do without it.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
    // CP_ACP takes its meaning from these settings, so a code page chosen by an earlier test must
    // not remain.
    plat::settings() = plat::Settings{};
  }
};

struct Case {
  const char* what;
  UINT codePage;
  std::string bytes;
  int count;           // -1: up to and including the terminator
  int capacity;
  int result;
  std::wstring text;   // the characters written (when result > 0 and capacity > 0)
};

// A result of 0 stands for failure, and a capacity of 0 asks only for the length needed. The 4
// bytes of tango make 2 characters, so capacity 2 just fits and 1 fails. The astral row expects 1,
// as wchar_t holds a whole code point here.
TEST_F(CodePageTest, ConvertsWithinCapacityAndRefusesInvalidBytes) {
  const std::string tango = "\x92\x50\x8C\xEA";  // 単語 in Shift_JIS
  const std::vector<Case> cases = {
      {"kanji", 932, tango, 4, 10, 2, L"単語"},
      {"exact capacity", 932, tango, 4, 2, 2, L"単語"},
      {"one short", 932, tango, 4, 1, 0, L""},
      {"length needed", 932, tango, 4, 0, 2, L""},
      {"ascii, yen sign byte and tilde stay", 932, "a\\~", 3, 8, 3, L"a\\~"},
      {"half-width katakana", 932, "\xB1\xDD", 2, 8, 2, L"\uFF71\uFF9D"},
      {"Microsoft's wave dash", 932, "\x81\x60", 2, 8, 1, L"\uFF5E"},
      {"lone lead byte", 932, "\x82", 1, 8, 0, L""},
      {"lead byte at the end", 932, "ab\x82", 3, 8, 0, L""},
      {"lone lead byte, length asked", 932, "\x82", 1, 0, 0, L""},
      {"bad trail byte", 932, "\x82\x20", 2, 8, 0, L""},
      {"zero inside the count", 932, std::string("a\0b", 3), 3, 8, 3, std::wstring(L"a\0b", 3)},
      {"count -1 takes the terminator", 932, "ab", -1, 8, 3, std::wstring(L"ab\0", 3)},
      {"count -1 stops at the first zero", 932, std::string("a\0b", 3), -1, 8, 2,
       std::wstring(L"a\0", 2)},
      {"utf-8", CP_UTF8, "\xe5\x8d\x98\xe8\xaa\x9e", 6, 8, 2, L"単語"},
      {"utf-8 astral", CP_UTF8, "\xf0\x9f\x98\x80", 4, 8, 1, L"\U0001F600"},
      {"utf-8 overlong", CP_UTF8, "\xc0\x80", 2, 8, 0, L""},
      {"utf-8 surrogate", CP_UTF8, "\xed\xa0\x80", 3, 8, 0, L""},
      {"utf-8 beyond U+10FFFF", CP_UTF8, "\xf6\xad\x93\x8d", 4, 8, 0, L""},
      {"utf-8 beyond U+10FFFF, length asked", CP_UTF8, "\xf4\x90\x80\x80", 4, 0, 0, L""},
      {"utf-8 cut", CP_UTF8, "\xe5\x8d", 2, 8, 0, L""},
      {"count 0", 932, "a", 0, 8, 0, L""},
      {"count below -1", 932, "a", -2, 8, 0, L""},
      {"unknown code page", 4242424, "a", 1, 8, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The spare element past the capacity keeps the marker check below within the buffer even when
    // the result fills it.
    std::vector<wchar_t> buf(size_t(c.capacity) + 1, L'#');
    const int r = MultiByteToWideChar(c.codePage, 0, c.bytes.data(), c.count,
                                      c.capacity ? buf.data() : nullptr, c.capacity);
    EXPECT_EQ(r, c.result);
    if (r > 0 && c.capacity > 0) {
      // The length is given because some rows contain zeros, at which a plain string comparison
      // would stop.
      EXPECT_EQ(std::wstring(buf.data(), size_t(r)), c.text);
      EXPECT_EQ(buf[size_t(r)], L'#');  // no terminator added after the count
    }
  }
}

TEST_F(CodePageTest, AnsiCodePageFollowsTheSetting) {
  const char utf8[] = "\xe5\x8d\x98";  // 単 in UTF-8; invalid as Shift_JIS at its end
  wchar_t buf[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x92\x50", 2, buf, 4), 1);
  EXPECT_EQ(buf[0], L'単');
  // Shift_JIS takes the first two bytes as a pair and is left with a lead byte that has no trail
  // byte, so the whole call fails.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, 3, buf, 4), 0);
  plat::settings().codePage = CP_UTF8;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, 3, buf, 4), 1);
  EXPECT_EQ(buf[0], L'単');
  plat::settings().codePage = 1252;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80", 1, buf, 4), 1);
  EXPECT_EQ(buf[0], L'€');
}

// The first call ends after a lead byte. Were that byte remembered, the letter of the second call
// would be read as its trail byte.
TEST_F(CodePageTest, AFailedCallLeavesNoStateForTheNext) {
  wchar_t buf[4];
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", 1, buf, 4), 0);  // stops inside a character
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, buf, 4), 1);
  EXPECT_EQ(buf[0], L'a');
}

TEST_F(CodePageTest, LongLineCountsThroughTheScratchBuffer) {
  std::string line;
  // 6000 bytes that make 3000 characters: the length must be summed over the whole line, and a
  // capacity of 2999 is still refused.
  for (int i = 0; i < 3000; ++i) line += "\x92\x50";
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), nullptr, 0), 3000);
  std::vector<wchar_t> buf(3000);
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), buf.data(), 2999), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), buf.data(), 3000), 3000);
  EXPECT_EQ(buf[2999], L'単');
}

// A text converted whole, or up to the first sequence that cannot be: what came before it is
// kept after what out held, and the offset says where it is.
TEST(IconvTest, AppendsUpToTheFirstSequenceItCannotConvert) {
  struct Row {
    const char *what, *to, *from;
    std::string in;
    bool ok;
    std::string out;  // after what out held
    // A byte offset into the input, not the output: the kanji takes 3 bytes in UTF-8 but 2 in
    // CP932, and the row that fails after it expects 3. It is 0 when the whole text was converted.
    size_t stoppedAt;
  };
  const Row rows[] = {
      {"CP932 to UTF-8", "UTF-8", "CP932", "a\x92\x50\x8C\xEA", true, "a単語", 0},
      {"cut off at the end", "UTF-8", "CP932", "ab\x92", false, "ab", 2},
      {"invalid inside", "UTF-8", "UTF-8", "ab\xFFz", false, "ab", 2},
      {"no form in the code page", "CP932", "UTF-8", "\xE5\x8D\x98\xF0\x9F\x98\x80!", false,
       "\x92\x50", 3},
      {"grows past the first guess", "UTF-16LE", "UTF-8", std::string(100, 'x'), true,
       [] {
         std::string s;
         // The length of 2 is needed, since a string built from the literal alone would end before
         // the zero byte.
         for (int i = 0; i < 100; ++i) s += std::string("x\0", 2);
         return s;
       }(),
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    plat::Iconv cd(r.to, r.from);
    ASSERT_TRUE(cd.ok());
    std::string out = "> ";
    // No row expects 99, so a call that leaves the offset unset is noticed, even a successful one.
    size_t stoppedAt = 99;
    EXPECT_EQ(cd.append(r.in, out, &stoppedAt), r.ok);
    EXPECT_EQ(out, "> " + r.out);
    EXPECT_EQ(stoppedAt, r.stoppedAt);
    out.clear();
    EXPECT_EQ(cd.append(r.in, out), r.ok);  // a failed text leaves no state for the next
  }
  // An unknown encoding shows in ok(), and append then refuses the text instead of passing it
  // through.
  plat::Iconv none("UTF-8", "NO-SUCH-ENCODING");
  std::string out;
  EXPECT_FALSE(none.ok());
  EXPECT_FALSE(none.append("a", out));
  EXPECT_FALSE(plat::canConvert("UTF-8", "NO-SUCH-ENCODING"));
  EXPECT_TRUE(plat::canConvert("UTF-8", "CP932"));
}

TEST(Utf8Test, OnlyStrictUtf8Decodes) {
  struct Row {
    const char* what;
    std::string text;
    // The number of bytes up to the first bad sequence. The row that is cut off holds one whole
    // kana of 3 bytes and 2 bytes of the next, which gives 3.
    size_t validPrefix;
  };
  const Row rows[] = {
      {"ascii and kana", "a\xE3\x81\x82", 4},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"overlong", "a\xC0\x80", 1},
      {"overlong three bytes", "a\xE0\x80\x80", 1},
      {"surrogate", "\xED\xA0\x80", 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut off", "\xE3\x81\x82\xE3\x81", 3},
      {"continuation alone", "ab\x80", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(plat::validUtf8Prefix(r.text), r.validPrefix);
    std::wstring wide;
    // Only a text valid to its end may decode, and only then is there something to convert back
    // and compare.
    const bool whole = r.validPrefix == r.text.size();
    EXPECT_EQ(plat::utf8ToWide(r.text, wide), whole);
    std::string back;
    if (whole) {
      EXPECT_TRUE(plat::wideToUtf8(wide, back));
      EXPECT_EQ(back, r.text);
    }
  }
  // Decoding starts behind the letter a. The three bytes carry the bits 3, 1 and 2, so the value
  // is 0x3000 + 0x40 + 2 = 0x3042, and the position moves from 1 to 4. At the end the call fails
  // and leaves the position alone.
  size_t at = 1;
  uint32_t cp = 0;
  EXPECT_TRUE(plat::decodeUtf8("a\xE3\x81\x82", at, cp));
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(cp, 0x3042u);
  EXPECT_FALSE(plat::decodeUtf8("a\xE3\x81\x82", at, cp));  // at the end
  EXPECT_EQ(at, 4u);
  std::string lossy;
  EXPECT_FALSE(plat::wideToUtf8(std::wstring(1, wchar_t(0xD800)), lossy));
  // The lone surrogate becomes U+FFFD and the letter after it is kept. The literal is split
  // because the hex escape would otherwise take the a as another digit.
  EXPECT_EQ(plat::toUtf8Lossy(std::wstring(1, wchar_t(0xD800)) + L"a"), "\xEF\xBF\xBD" "a");
}

}  // namespace
