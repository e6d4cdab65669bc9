// The encoding of a word list, and its text as UTF-8.
//
// A byte-order mark decides (UTF-8, UTF-16 LE or BE); otherwise the bytes are UTF-8 when they
// are valid UTF-8 and CP932 when they are not. A named encoding (any name iconv knows) decides
// instead of all that. The mark is never part of the text.
#pragma once

#include <string>
#include <string_view>

// The length of the longest start of bytes that is strict UTF-8: no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut off.
size_t ValidUtf8Prefix(std::string_view bytes);
// True when all of bytes is strict UTF-8.
bool IsValidUtf8(std::string_view bytes);

struct DecodedText {
  std::string utf8;      // the text, without a byte-order mark
  std::string encoding;  // what it was read as: "UTF-8", "UTF-16LE", "CP932" or the given name
};

// Decodes bytes as described above; from, when not empty, names the encoding. False, with the
// line where reading stopped in *errorLine and error saying why ("not valid CP932"), when the
// bytes are not in that encoding.
bool DecodeWordList(std::string_view bytes, const std::string& from, DecodedText& out,
                    size_t* errorLine, std::string& error);

// True when iconv can read text in the encoding called name.
bool CanDecodeFrom(const std::string& name);
