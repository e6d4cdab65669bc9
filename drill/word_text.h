// A word as the review log knows it: the question and the answer of a book's line, as UTF-8 text.
//
// The line is split at its first two commas, as the drill's pages split it, and its question and
// answer converted from the book's code page; the explanation is not part of the word, so editing it keeps the word's
// history. A line without a comma (a blank line, an error page) is no word.
#pragma once

#include "platform/win32.h"

#include <string>
#include <string_view>

// Sets question and answer from line (its bytes without the line feed; a CR before it is left
// out) in codePage. False when the line is no word: no comma, or bytes that do not convert.
bool WordOfLine(std::string_view line, UINT codePage, std::string& question, std::string& answer);

// Wide text as UTF-8 (false for a character that has none).
bool WideToUtf8Text(const WCHAR* text, size_t count, std::string& out);
