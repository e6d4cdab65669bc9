// The names file tavelko.names beside the progress file: which book each saved selection flag
// stood for, so that the selection stays on its books when books are added, removed or renamed.
//
// The file holds the name table in slot order, bcount lines of UTF-8, each ended by a line
// feed; an empty slot is an empty line; a last line stamps it with the progress file it belongs
// to. It is written whenever the progress file is saved and read after the progress file was
// read; tavelko.sav itself is unchanged. The name table always
// holds the names the flags stand for: those of the last listing, or, before the first listing of
// a run, those of the names file. Each listing then moves the flags to where the same names now
// stand (FollowSelection, books/book_list.h).
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The side file, as a suffix of the program folder (see BuildPath).
inline constexpr wchar_t kNamesFile[] = L"\\tavelko.names";
// Four bytes a character at most, a line feed each: more than any name table can need.
inline constexpr size_t kLargestNamesFile = size_t(16) << 20;

// Fills the name table from tavelko.names (or its staged copy, see side_file_io.h), after the
// progress file of stamp save was read and before the books are listed. A missing file, one
// that cannot be read, or one stamped for another progress file leaves the table as it is.
void LoadBookNames(uint64_t save);

// Writes the staged copy of tavelko.names from the name table, for the progress record about to
// be saved (its stamp save).
void StageBookNames(uint64_t save);

// The file's bytes with the line that stamps them for the progress file of stamp save,
// "/tavelko.sav " and 16 hex digits, after the names: a slot never takes it, and older readers
// never read past the slots.
std::string StampBookNames(std::string names, uint64_t save);
// The stamp of the file's bytes; false when they hold none (an older file).
bool BookNamesStamp(std::string_view bytes, uint64_t& stamp);

// The file's bytes for a name table of slots slots of slotLen characters. A name that cannot
// stand on a line of its own (it holds a line break, or is not text) is written as an empty line.
std::string EncodeBookNames(const WCHAR* names, int32_t slots, size_t slotLen);

// Reads the file's bytes into a name table of slots slots of slotLen characters: slot i gets
// line i when that line is UTF-8 that fits the slot with its terminator and holds no zero and
// no CR (one before its line feed is dropped); every other slot is left empty. Lines beyond the slots are not read.
void DecodeBookNames(std::string_view bytes, WCHAR* names, int32_t slots, size_t slotLen);
