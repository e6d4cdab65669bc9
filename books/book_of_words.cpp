// One encoding for a book of words from books of several encodings (see book_of_words.h).
#include "books/book_of_words.h"

#include "books/book_encoding.h"

#include <climits>
#include <string>

namespace {

// line (in codePage) appended to out as UTF-8; false, out unchanged, when it is not text there.
bool AppendAsUtf8(std::string& out, std::string_view line, UINT codePage) {
  // The conversion calls return 0 for empty input, which counts as failure below, so an empty line
  // succeeds here with nothing appended.
  if (line.empty()) return true;
  if (line.size() > size_t(INT_MAX)) return false;
  const int n = MultiByteToWideChar(codePage, 0, line.data(), int(line.size()), nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(size_t(n), L'\0');
  if (MultiByteToWideChar(codePage, 0, line.data(), int(line.size()), wide.data(), n) != n)
    return false;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  const size_t before = out.size();
  out.resize(before + size_t(bytes));
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data() + before, bytes, nullptr,
                          nullptr) != bytes) {
    // Cuts out back to its length on entry, so the caller can skip the line without partial bytes
    // staying in the book.
    out.resize(before);
    return false;
  }
  return true;
}

}  // namespace

BookOfWords MakeBookOfWords(std::span<const WordOfBook> words, UINT programCodePage) {
  // With programCodePage 932, words marked CP_ACP and words marked 932 count as one encoding, and
  // a book of just these is not converted.
  auto resolved = [programCodePage](UINT cp) { return cp == CP_ACP ? programCodePage : cp; };
  BookOfWords book;
  bool oneEncoding = true;
  for (const WordOfBook& w : words)
    oneEncoding = oneEncoding && resolved(w.codePage) == resolved(words.front().codePage);
  // front() needs at least one word; an empty list takes programCodePage instead, and yields a
  // lone mark when that is CP_UTF8.
  const UINT shared = words.empty() ? programCodePage : resolved(words.front().codePage);
  book.utf8 = !oneEncoding || shared == CP_UTF8;
  if (book.utf8) book.bytes.assign(kUtf8Mark, kUtf8MarkLength);
  for (const WordOfBook& w : words) {
    if (oneEncoding) {
      book.bytes += w.line;
    } else if (!AppendAsUtf8(book.bytes, w.line, resolved(w.codePage))) {
      // The continue skips the line feed too, so a line left out leaves no blank line behind.
      ++book.leftOut;
      continue;
    }
    book.bytes += '\n';
  }
  return book;
}
