// A word book's bytes: its lines in the program's code page, and the file written whole.
#pragma once

#include "platform/files/codepage.h"

#include <cstdint>
#include <string>
#include <string_view>

// Encodes UTF-8 lines in a code page (932 unless told otherwise; 65001 keeps UTF-8).
class BookEncoder {
 public:
  explicit BookEncoder(unsigned codePage);

  // False when this system has no converter for the code page.
  bool ok() const { return utf8_ || iconv_.ok(); }
  // Starts a line: the conversion state of the last one is forgotten.
  void startLine();
  // Encodes utf8 (valid UTF-8), the next piece of the line, a piece at a time through a buffer
  // of its own: appends the result to *out, or only adds its length to *bytes when out is null.
  // False at the first character that the code page cannot hold, with its code point in
  // *missing (out then holds a part of the piece).
  bool add(std::string_view utf8, std::string* out, size_t* bytes, uint32_t* missing);

 private:
  bool utf8_;               // the code page is UTF-8: the text goes as it is
  plat::Iconv iconv_;       // UTF-8 to the code page
  bool asciiAsIs_ = false;  // the code page writes ASCII as ASCII, so that needs no converting
};

// Writes bytes as the file at path (an absolute POSIX path) whole (plat::replace::writeWhole):
// the file takes its place only when every byte was written, so a failure leaves what was there
// before (or nothing). Without replace an existing book is never replaced, not even one that
// another writer put there meanwhile ("NAME.txt is already a book in FOLDER (--force replaces
// it)"). False with the reason in error.
bool WriteBook(const std::string& path, std::string_view bytes, std::string& error,
               bool replace = true);

// Without --force a book already in the folder is kept: false when folder holds an entry called
// book, with the line that says so in error ("NAME.txt is already a book in FOLDER (--force
// replaces it)").
bool BookIsFree(const std::string& folder, const std::string& book, std::string& error);
