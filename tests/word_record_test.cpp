// The question and answer blocks built from one indexed word line.
#include "books/word_record.h"
#include "platform/host/faults.h"
#include "tests/support/app_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Shift_JIS bytes used below.
const std::string kRingo = "\x82\xe8\x82\xf1\x82\xb2";  // りんご
// Neither byte of this character or the next is 0x2C, the ASCII comma, so neither may split a line
// into fields.
const std::string kFullComma = "\x81\x43";              // ，
const std::string kIdeoComma = "\x81\x41";              // 、

// These texts follow the block's header in place of its content. The question uses kNoSeparator
// and kReadFailed; for the same lines the answer uses kNoAnswer and kConvertFailed.
const std::wstring kNoSeparator = L"ERROR\n区切り文字（カンマ）の指定を確認してください。";
const std::wstring kNoAnswer = L"回答データ見つかりませんでした。";
const std::wstring kReadFailed = L"ERROR\n単語データが読み込めませんでした。";
const std::wstring kConvertFailed = L"ERROR\nデータの変換に失敗しました。";

class WordRecordTest : public AppFixture {
 protected:
  // Puts text into wordData and indexes every line that ends with a line feed, as the loader
  // does. With indexTail, bytes after the last line feed become one more (damaged) line.
  void SetText(const std::string& text, bool indexTail = false) {
    // Tests call SetText several times and count lines from 0 again, so MakeWordData also has to
    // set wordCount back.
    ASSERT_TRUE(MakeWordData(text.size()));
    std::copy(text.begin(), text.end(), appContext.wordData);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        // Only the start of a line is stored; its end is the line feed in the data. "a\nb,c\n"
        // gives the offsets 0 and 2.
        appContext.lineOffsets[appContext.wordCount++] = uint32_t(start);
        start = i + 1;
      }
    }
    if (indexTail && start < text.size()) appContext.lineOffsets[appContext.wordCount++] = uint32_t(start);
  }

  // The buffer is filled with '#', so the string ends only where the function put its terminator.
  // The result 1 is expected for error texts too: they count as a finished block.
  std::wstring Question(uint32_t index, uint32_t capacity = 20000) {
    std::vector<WCHAR> buf(capacity + 1, L'#');
    EXPECT_EQ(GetQuestionText(index, buf.data(), capacity), 1);
    return buf.data();
  }
  std::wstring Answer(uint32_t index, uint32_t capacity = 20000) {
    std::vector<WCHAR> buf(capacity + 1, L'#');
    EXPECT_EQ(GetAnswerText(index, buf.data(), capacity), 1);
    return buf.data();
  }
};

struct LineCase {
  const char* name;
  std::string line;
  std::wstring question;  // after "【問題】\n"
  std::wstring answer;    // after "【回答】\n"
};

// The first comma ends the question and the second ends the answer; later commas belong to the
// explanation, as in "c,d, e". With one comma the question stands but the answer stays empty, and
// its text is not shown. A CR before the line feed stays in the explanation.
const LineCase kLineCases[] = {
    {"three fields, CR LF", "apple," + kRingo + ",fruit\r\n", L"apple",
     L"りんご\n【説明】\nfruit\r"},
    {"commas in the explanation", "a,b,c,d, e\n", L"a", L"b\n【説明】\nc,d, e"},
    {"empty line", "\n", kNoSeparator, kNoAnswer},
    {"one comma", "a,b\n", L"a", L""},
    {"one comma, CR LF", "a,b\r\n", L"a", L""},
    {"leading comma", ",b,c\n", L"", L"b\n【説明】\nc"},
    {"two leading commas", ",,c\n", L"", L"\n【説明】\nc"},
    {"only commas", ",,,\n", L"", L"\n【説明】\n,"},
    {"full-width comma is text", "a" + kFullComma + "b\n", kNoSeparator, kNoAnswer},
    {"ideographic comma is text", "a" + kIdeoComma + "b,c,d\n", L"a、b", L"c\n【説明】\nd"},
    {"invalid Shift_JIS", "\x82\n", kReadFailed, kConvertFailed},
};

TEST_F(WordRecordTest, BuildsBlocksFromEachKindOfLine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    SetText(c.line);
    ASSERT_EQ(appContext.wordCount, 1u);
    EXPECT_EQ(Question(0), L"【問題】\n" + c.question);
    EXPECT_EQ(Answer(0), L"【回答】\n" + c.answer);
  }
  // A malformed line is reported inside the block only, never in a message box.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(WordRecordTest, LineNeverTakesTextFromTheNextLine) {
  SetText("a\nb,c\nd,e,f\n");
  EXPECT_EQ(Question(0), L"【問題】\n" + kNoSeparator);
  EXPECT_EQ(Answer(0), L"【回答】\n" + kNoAnswer);
  EXPECT_EQ(Question(1), L"【問題】\nb");
  EXPECT_EQ(Answer(1), L"【回答】\n");
  EXPECT_EQ(Question(2), L"【問題】\nd");
  EXPECT_EQ(Answer(2), L"【回答】\ne\n【説明】\nf");
}

TEST_F(WordRecordTest, DamagedLineWithoutLineFeedShowsTheEndTexts) {
  // The second line starts at offset 2 and runs to the end of the data. Its answer has neither a
  // second comma nor a line feed to stop at.
  SetText("x\na,b", true);
  EXPECT_EQ(Answer(1), L"【回答】\nERROR\n回答データの終端が無く、更にデータの終端も見つかりませんでした。\n"
                       L"内部データが破損している可能性があります");
  SetText("x\na,b,c", true);
  EXPECT_EQ(Question(1), L"【問題】\na");
  // Here the second comma ends the answer b, and only the end of the explanation is missing, so
  // the error text follows b directly.
  EXPECT_EQ(Answer(1), L"【回答】\nbERROR\nデータの終端が見つかりませんでした。\n"
                       L"内部データが破損している可能性があります");
}

TEST_F(WordRecordTest, InvalidIndexReadsNoLine) {
  SetText("a,b,c\n");
  // The count restarts after SetText, so that it covers only the calls below. With one line, index
  // 1 is the first invalid one.
  plat::faults::reset();
  for (uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Question(index), L"ERROR\r\nインデックスが不正です。");
    EXPECT_EQ(Answer(index), L"【回答】\nERROR\nインデックスが不正です。");
  }
  EXPECT_EQ(plat::faults::count(plat::faults::Call::LocalAlloc), 0u) << "no work buffer";
}

TEST_F(WordRecordTest, LineOfExactlyQlenCharactersConverts) {
  // qlen counts the line feed. The answer's work buffer is sized by qlen as well.
  setLimits(9, 64, 8, 10240, 9999, 10240);
  SetText("ab,cd,e\n" "ab,cd,ef\n" + kRingo + ",x,\n" + kRingo + ",xy,\n");
  EXPECT_EQ(Question(0), L"【問題】\nab");
  EXPECT_EQ(Answer(0), L"【回答】\ncd\n【説明】\ne");
  // The third limit is qlen, here 8. "ab,cd,e" with its line feed is 8 characters and fits;
  // "ab,cd,ef" makes 9 and fails as a whole instead of being cut.
  EXPECT_EQ(Question(1), L"【問題】\n" + kReadFailed);
  EXPECT_EQ(Answer(1), L"【回答】\n" + kConvertFailed);
  // Characters count, not bytes: 7 characters in 10 bytes.
  EXPECT_EQ(Question(2), L"【問題】\nりんご");
  EXPECT_EQ(Answer(2), L"【回答】\nx\n【説明】\n");
  EXPECT_EQ(Question(3), L"【問題】\nりんご");
  setLimits(9, 64, 7, 10240, 9999, 10240);
  SetText(kRingo + ",xy,\n");
  // The line is 3 + 1 + 2 + 1 characters and a line feed, 8 in all, one more than the new limit of
  // 7.
  EXPECT_EQ(Answer(0), L"【回答】\n" + kConvertFailed);
}

TEST_F(WordRecordTest, BlocksAreCutToTheCallersCapacity) {
  SetText("question,answer,explanation\n\n");
  // The uncut texts to compare with: a normal line, an empty line and an invalid index, since
  // error texts must be cut in the same way.
  const std::wstring fullQ[] = {Question(0), Question(1), Question(5)};
  const std::wstring fullA[] = {Answer(0), Answer(1), Answer(5)};
  const uint32_t indexes[] = {0, 1, 5};
  for (size_t k = 0; k < 3; ++k) {
    for (uint32_t cap = 0; cap <= 80; ++cap) {
      SCOPED_TRACE(testing::Message() << "index " << indexes[k] << " capacity " << cap);
      for (int answer = 0; answer < 2; ++answer) {
        std::vector<WCHAR> buf(cap + 8, L'#');
        const int32_t r = answer ? GetAnswerText(indexes[k], buf.data(), cap)
                                 : GetQuestionText(indexes[k], buf.data(), cap);
        EXPECT_EQ(r, 1);
        // The 8 characters after the capacity must keep their fill. With capacity 0 not even a
        // terminator may be written.
        for (uint32_t i = cap; i < cap + 8; ++i) ASSERT_EQ(buf[i], L'#') << "written past";
        if (cap == 0) continue;
        const std::wstring& full = answer ? fullA[k] : fullQ[k];
        // The capacity includes the terminator, so 10 leaves nine characters: the header's five
        // and "ques". Past the full length substr returns the whole text.
        EXPECT_EQ(std::wstring(buf.data()), full.substr(0, cap - 1));
      }
    }
  }
}

TEST_F(WordRecordTest, WorkBufferAllocationFailureReportsAndKeepsTheHeader) {
  SetText("a,b,c\n");
  const std::wstring memory =
      L"エラー|メモリの確保に失敗しました。\n空きメモリが不足している可能性があります\n";
  WCHAR buf[64];
  plat::faults::arm(plat::faults::Call::LocalAlloc, 1);
  EXPECT_EQ(GetQuestionText(0, buf, 64), 0);
  // The header is written before the work buffer is requested, so it is still there, terminated,
  // when the function returns 0.
  EXPECT_EQ(std::wstring(buf), L"【問題】\n");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], memory + L"fc=8\nec=0\npa=0");

  // Cleared so that the second failure starts from the same state as the first. Its box differs
  // only in the fc value.
  errorShown = 0;
  plat::faults::arm(plat::faults::Call::LocalAlloc, 1);
  EXPECT_EQ(GetAnswerText(0, buf, 64), 0);
  EXPECT_EQ(std::wstring(buf), L"【回答】\n");
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1], memory + L"fc=9\nec=0\npa=0");
}

}  // namespace
