// MultiByteToWideChar: Shift_JIS (CP932) and UTF-8, capacities, invalid bytes.
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testing::reset();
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
    std::vector<wchar_t> buf(size_t(c.capacity) + 1, L'#');
    const int r = MultiByteToWideChar(c.codePage, 0, c.bytes.data(), c.count,
                                      c.capacity ? buf.data() : nullptr, c.capacity);
    EXPECT_EQ(r, c.result);
    if (r > 0 && c.capacity > 0) {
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
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, 3, buf, 4), 0);
  plat::settings().codePage = CP_UTF8;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, 3, buf, 4), 1);
  EXPECT_EQ(buf[0], L'単');
  plat::settings().codePage = 1252;
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80", 1, buf, 4), 1);
  EXPECT_EQ(buf[0], L'€');
}

TEST_F(CodePageTest, AFailedCallLeavesNoStateForTheNext) {
  wchar_t buf[4];
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", 1, buf, 4), 0);  // stops inside a character
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, buf, 4), 1);
  EXPECT_EQ(buf[0], L'a');
}

TEST_F(CodePageTest, LongLineCountsThroughTheScratchBuffer) {
  std::string line;
  for (int i = 0; i < 3000; ++i) line += "\x92\x50";
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), nullptr, 0), 3000);
  std::vector<wchar_t> buf(3000);
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), buf.data(), 2999), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, line.data(), int(line.size()), buf.data(), 3000), 3000);
  EXPECT_EQ(buf[2999], L'単');
}

}  // namespace
