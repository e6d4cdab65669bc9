// The names file tavelko.names beside the progress file: which book each saved selection flag
// stood for, so that the selection stays on its books when books are added, removed or renamed.
//
// The file holds the name table in slot order, bcount lines of UTF-8, each ended by a line
// feed; an empty slot is an empty line. It is written whenever the progress file is saved and
// read after the progress file was read; tavelko.sav itself is unchanged. The name table always
// holds the names the flags stand for: those of the last listing, or, before the first listing of
// a run, those of the names file. Each listing then moves the flags to where the same names now
// stand (FollowSelection, books/book_list.h).
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <string>
#include <string_view>

// Fills the name table from tavelko.names, after the progress file was read and before the
// books are listed. A missing file, or one that cannot be read, leaves the table as it is.
void LoadBookNames();

// Writes tavelko.names from the name table, after the progress file was saved. When it cannot
// be written, the old file is removed, so that it never speaks for another selection.
void SaveBookNames();

// The file's bytes for a name table of slots slots of slotLen characters. A name that cannot
// stand on a line of its own (it holds a line break, or is not text) is written as an empty line.
std::string EncodeBookNames(const WCHAR* names, int32_t slots, size_t slotLen);

// Reads the file's bytes into a name table of slots slots of slotLen characters: slot i gets
// line i when that line is UTF-8 that fits the slot with its terminator and holds no zero and
// no CR (one before its line feed is dropped); every other slot is left empty. Lines beyond the slots are not read.
void DecodeBookNames(std::string_view bytes, WCHAR* names, int32_t slots, size_t slotLen);
