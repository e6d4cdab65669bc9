// A word book's bytes: its lines in the program's code page, and the file written whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Encodes UTF-8 lines in a code page (932 unless told otherwise; 65001 keeps UTF-8).
class BookEncoder {
 public:
  explicit BookEncoder(unsigned codePage);
  ~BookEncoder();
  BookEncoder(const BookEncoder&) = delete;
  BookEncoder& operator=(const BookEncoder&) = delete;

  // False when this system has no converter for the code page.
  bool ok() const { return ok_; }
  // Appends utf8 (valid UTF-8) in the code page to out. False, with out as it was and the first
  // character that the code page cannot hold in *missing, when it cannot hold them all.
  bool append(std::string_view utf8, std::string& out, uint32_t* missing);

 private:
  void* cd_;  // iconv_t; null for UTF-8
  bool ok_;
};

// Writes bytes as the file at path (an absolute POSIX path) through the platform's atomic
// replace: the file takes its place only when every byte was written, so a failure leaves
// what was there before (or nothing). False with the reason in error.
bool WriteBook(const std::string& path, std::string_view bytes, std::string& error);

// Without --force a book already in the folder is kept: false when folder holds an entry called
// book, with the line that says so in error ("NAME.txt is already a book in FOLDER (--force
// replaces it)").
bool BookIsFree(const std::string& folder, const std::string& book, std::string& error);
