// Any byte sequence as a deck package, and as the SQLite collection inside one. Whatever is read,
// the reader either refuses it with a reason or gives tables whose books are whole lines of three
// fields, one per word, and whose history names books that exist.
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "cli/text_decoding.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void check(bool read, const AnkiCollection& c, const std::string& error) {
  if (!read) {
    if (error.empty() || error.find('\n') != std::string::npos) abort();
    return;
  }
  static BookEncoder utf8(65001);
  ImportOptions options;
  options.codePage = 65001;
  const AnkiImport r = ConvertAnkiCollection(c, "deck", options, utf8);
  size_t words = 0;
  for (const AnkiBook& b : r.books) {
    if (b.name.empty() || b.name.find('/') != std::string::npos || b.name.front() == '.') abort();
    if (!b.bytes.empty() && b.bytes.back() != '\n') abort();
    if (size_t(std::count(b.bytes.begin(), b.bytes.end(), '\n')) != b.words) abort();
    if (!IsValidUtf8(b.bytes)) abort();
    words += b.words;
  }
  for (const AnkiAnswer& a : r.history)
    if (a.book >= r.books.size() || a.grade < 1 || a.grade > 4) abort();
  if (words > c.cards.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnkiCaps caps;
  caps.collectionBytes = 8 << 20;
  caps.valueBytes = 1 << 20;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  AnkiCollection c;
  std::string error;
  check(ReadAnkiPackageBytes(bytes, c, error, caps), c, error);
  error.clear();
  check(ReadAnkiCollectionBytes(bytes, c, error, caps), c, error);
  return 0;
}
