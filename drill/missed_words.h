// The missed words of the drill, kept beside the progress file in the side file
// tavelko.missed, for the command that makes a book of them.
//
// The list lives from a miss to the start of the next new drill: the finished screen and
// "やりなおし" keep it (the words can still be made into a book), and the load that starts the
// next drill at page 1 empties it. Nothing here reports a failure: the side file never stops the
// drill or changes what it shows.
#pragma once

#include "drill/missed_list.h"

// The list of the drill under way, or of the last drill until a new one starts.
extern MissedList missedWords;

// Remembers the word of the current page (DrillProgress::wordIndex) as missed, with its line as
// it stands in the loaded books. A blank line is no word and is not listed.
void RecordMissedWord();

// Starts the list of a new drill: empty.
void StartMissedWords();

// Reads tavelko.missed after the progress file was read. The list is taken only when the file
// is whole and its stamp names tavelko.sav as it stands in the folder; otherwise (missing,
// damaged, larger than any list, or saved with another progress file) the list is empty.
void LoadMissedWords();

// Writes tavelko.missed for the progress record just saved, with the same replace as the
// progress file: the old file stays until the new one is written whole. A failed write keeps the
// old file, which then names another progress and is not taken at the next start.
void SaveMissedWords();

// Empties the list and gives its memory back (the window's teardown).
void ReleaseMissedWords();
