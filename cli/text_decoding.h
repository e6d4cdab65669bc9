// The encoding of a word list, and its text as UTF-8.
//
// A byte-order mark decides (UTF-8, UTF-16 LE or BE); otherwise the bytes are UTF-8 when they
// are strict UTF-8. Bytes that are UTF-8 with characters beyond ASCII and only a few faults (a
// bad byte at the end) are taken for damaged UTF-8 and are not read. Bytes that are CP932 text
// holding kana are CP932 (the program's own Japanese text, which a detector can take for
// another when the list is short). Any others are read in the encoding the detector finds
// (uchardet), else in CP932. A named encoding (any name iconv knows) decides instead of all
// that. A mark is never part of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the longest start of bytes that is strict UTF-8: no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut off.
size_t ValidUtf8Prefix(std::string_view bytes);
// True when all of bytes is strict UTF-8.
bool IsValidUtf8(std::string_view bytes);

// The lines that text's line breaks end: LF, CR LF and CR alone each end one.
size_t CountLineBreaks(std::string_view text);

// The encoding that the detector finds for bytes that are not UTF-8, as a name iconv reads;
// empty when it finds none (or none iconv reads). Names are mapped to the supersets that the exporting programs really
// write (Shift_JIS to CP932, ISO-8859-1 to WINDOWS-1252, EUC-KR to CP949).
std::string DetectEncoding(std::string_view bytes);

struct DecodeFailure {
  size_t line = 0;       // the line where the text stops being readable, from 1
  std::string encoding;  // the encoding it was read as
};

// Turns text, the bytes of a word list, into its UTF-8 text in place, as described above; from,
// when not empty, names the encoding. *encoding is what it was read as ("UTF-8", "UTF-16LE",
// "CP932", the detected or the given name). False, with text emptied, when the bytes are not in
// that encoding.
bool DecodeWordList(std::string& text, const std::string& from, std::string* encoding,
                    DecodeFailure& failure);

// True when iconv can read text in the encoding called name.
bool CanDecodeFrom(const std::string& name);
