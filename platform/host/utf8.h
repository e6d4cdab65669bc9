// UTF-8 and wide characters: the one conversion of the whole program (paths, the text log, the
// instance socket, the commands' names and lists). The commands may include this header.
//
// Strict UTF-8 throughout: no overlong form, no surrogate, nothing above U+10FFFF, no sequence
// cut off. wchar_t is UTF-32 here, so one wide character is one code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// True for a Unicode scalar value (no surrogate, nothing above U+10FFFF).
inline bool isScalarValue(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Decodes the strict UTF-8 sequence at text[at]: sets cp and moves at past it. False, with at
// and cp as they were, when no valid sequence starts there (or at is at the end).
bool decodeUtf8(std::string_view text, size_t& at, uint32_t& cp);

// The length of the longest start of text that is strict UTF-8.
size_t validUtf8Prefix(std::string_view text);
// True when all of text is strict UTF-8.
inline bool isValidUtf8(std::string_view text) { return validUtf8Prefix(text) == text.size(); }

// Appends cp as UTF-8; a value that is not a scalar value becomes U+FFFD.
void appendUtf8(std::string& out, uint32_t cp);

// Decodes strict UTF-8; false for anything else, with out unspecified.
bool utf8ToWide(std::string_view in, std::wstring& out);
// Encodes wide characters as UTF-8; false for a value that is not a Unicode scalar value.
bool wideToUtf8(std::wstring_view in, std::string& out);

// The text as UTF-8, every value that is not a scalar value replaced by U+FFFD.
std::string toUtf8Lossy(std::wstring_view text);

}  // namespace plat
