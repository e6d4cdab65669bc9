// The missed words of the drill, kept beside the progress file in the side file
// tavelko.missed, for the command that makes a book of them.
//
// The list lives from a miss to the start of the next new drill: the finished screen and
// "やりなおし" keep it (the words can still be made into a book), and the load that starts the
// next drill at page 1 empties it. Nothing here reports a failure: the side file never stops the
// drill or changes what it shows.
#pragma once

#include "drill/missed_list.h"

#include <cstdint>

// The list of the drill under way, or of the last drill until a new one starts.
extern MissedList missedWords;

// Remembers the word of the current page (DrillProgress::wordIndex) as missed, with its line as
// it stands in the loaded books. A blank line is no word and is not listed.
void RecordMissedWord();

// Starts the list of a new drill: empty.
void StartMissedWords();

// The side file, as a suffix of the program folder (see BuildPath).
inline constexpr wchar_t kMissedFile[] = L"\\tavelko.missed";

// Reads tavelko.missed (or its staged copy, see side_file_io.h) after the progress file was read,
// save being that file's ProgressStamp. The list is taken only when the file is whole and its
// stamp is save; otherwise (missing, damaged, larger than any list, or saved with another
// progress file) the list is empty.
void LoadMissedWords(uint64_t save);

// Writes the staged copy of tavelko.missed for the progress record about to be saved (its
// stamp save). A failed write leaves the old file, which then names another progress and is not
// taken at the next start.
void StageMissedWords(uint64_t save);

// Empties the list and gives its memory back (the window's teardown).
void ReleaseMissedWords();
