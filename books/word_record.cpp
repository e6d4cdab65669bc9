// The word record format: question, comma, answer, comma, explanation, line feed. The two
// operations convert one indexed line of wordData to wide characters and build the text blocks
// of the drill pages from it.
//
// Only the first two ASCII commas separate; the explanation keeps any further commas and the
// carriage return of a CR LF line. The work buffer holds qlen characters and a terminator that
// is never overwritten, so the searches stay inside the one line. Every block is cut to the
// caller's capacity. A line is converted in the encoding of the book it starts in: UTF-8 or the
// program's code page (book_encoding.h).
#include "state/context.h"
#include "state/fatal.h"
#include "books/book_encoding.h"
#include "books/word_record.h"

#include <cwchar>

namespace {

constexpr WCHAR kQuestionHeader[] = L"【問題】\n";
constexpr WCHAR kAnswerHeader[] = L"【回答】\n";
constexpr WCHAR kExplanationHeader[] = L"\n【説明】\n";

// Appends to a zero-terminated block of at most capacity characters, terminator included.
class Block {
 public:
  Block(WCHAR* dst, uint32_t capacity) : dst_(dst), capacity_(capacity) {
    if (capacity_ > 0) dst_[0] = L'\0';
  }
  void append(const WCHAR* text, size_t count) {
    if (capacity_ == 0) return;
    const size_t room = capacity_ - 1 - length_;
    if (count > room) count = room;
    wmemcpy(dst_ + length_, text, count);
    length_ += count;
    dst_[length_] = L'\0';
  }
  void append(const WCHAR* text) { append(text, wcslen(text)); }
  void append(const WCHAR* from, const WCHAR* to) { append(from, size_t(to - from)); }

 private:
  WCHAR* dst_;
  uint32_t capacity_;
  size_t length_ = 0;
};

// The line of word index converted into a fresh work buffer of qlen + 1 characters, or null when
// it cannot be allocated. converted is false when the conversion failed.
WCHAR* ConvertLine(uint32_t index, bool& converted) {
  const AppContext& c = appContext;
  const size_t qlen = c.qlen > 0 ? size_t(c.qlen) : 0;
  WCHAR* work = static_cast<WCHAR*>(LocalAlloc(LPTR, sizeof(WCHAR) * (qlen + 1)));
  converted = false;
  if (!work) return nullptr;

  const uint32_t offset = c.lineOffsets[index];
  if (!c.wordData || offset > c.wordDataLen) return work;
  // The text ends at its zero byte, and wordData[wordDataLen] is always zero.
  const char* line = reinterpret_cast<const char*>(c.wordData) + offset;
  const size_t avail = size_t(c.wordDataLen) - offset;
  size_t count = 0;
  while (count < avail && line[count] != '\0' && line[count] != '\n') ++count;
  if (count < avail && line[count] == '\n') ++count;
  if (count == 0 || qlen == 0 || count > size_t(INT32_MAX)) return work;
  converted = MultiByteToWideChar(CodePageAt(offset), 0, line, int(count), work, int(qlen)) != 0;
  if (!converted) work[0] = L'\0';
  return work;
}

}  // namespace

int32_t GetQuestionText(uint32_t index, WCHAR* dst, uint32_t capacity) {
  Block block(dst, capacity);
  if (index >= appContext.wordCount) {
    block.append(L"ERROR\r\nインデックスが不正です。");
    return 1;
  }
  block.append(kQuestionHeader);
  bool converted = false;
  WCHAR* work = ConvertLine(index, converted);
  if (!work) {
    ReportFatal(8, 0, 0);
    return 0;
  }
  if (!converted) {
    block.append(L"ERROR\n単語データが読み込めませんでした。");
  } else if (const WCHAR* c1 = wcschr(work, L',')) {
    block.append(work, c1);
  } else {
    block.append(L"ERROR\n区切り文字（カンマ）の指定を確認してください。");
  }
  LocalFree(work);
  return 1;
}

int32_t GetAnswerText(uint32_t index, WCHAR* dst, uint32_t capacity) {
  Block block(dst, capacity);
  block.append(kAnswerHeader);
  if (index >= appContext.wordCount) {
    block.append(L"ERROR\nインデックスが不正です。");
    return 1;
  }
  bool converted = false;
  WCHAR* work = ConvertLine(index, converted);
  if (!work) {
    ReportFatal(9, 0, 0);
    return 0;
  }
  const WCHAR* c1 = converted ? wcschr(work, L',') : nullptr;
  if (!converted) {
    block.append(L"ERROR\nデータの変換に失敗しました。");
  } else if (!c1) {
    block.append(L"回答データ見つかりませんでした。");
  } else if (const WCHAR* c2 = wcschr(c1 + 1, L',')) {
    block.append(c1 + 1, c2);
    if (const WCHAR* lf = wcschr(c2 + 1, L'\n')) {
      block.append(kExplanationHeader);
      block.append(c2 + 1, lf);
    } else {
      block.append(L"ERROR\nデータの終端が見つかりませんでした。\n内部データが破損している可能性があります");
    }
  } else if (!wcschr(c1 + 1, L'\n')) {
    block.append(
        L"ERROR\n回答データの終端が無く、更にデータの終端も見つかりませんでした。\n"
        L"内部データが破損している可能性があります");
  }
  LocalFree(work);
  return 1;
}
