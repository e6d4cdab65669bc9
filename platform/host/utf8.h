// UTF-8 encoding of wide characters, shared by the paths, the text log and the instance socket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// True for a Unicode scalar value (no surrogate, nothing above U+10FFFF).
inline bool isScalarValue(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Appends cp as UTF-8; a value that is not a scalar value becomes U+FFFD.
void appendUtf8(std::string& out, uint32_t cp);

// The text as UTF-8, every value that is not a scalar value replaced by U+FFFD.
std::string toUtf8Lossy(std::wstring_view text);

}  // namespace plat
