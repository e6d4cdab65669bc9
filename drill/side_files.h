// The files kept beside tavelko.sav (tavelko.missed, tavelko.names, and any added later), and the
// answers they record.
//
// Read after the progress file and before the listing, written with the progress file at the
// close, released at the teardown. None of them ever stops the drill or changes what it shows. A
// new side file is a line in each of these functions (drill/side_files.cpp), never a line of the
// window procedure.
#pragma once

// Reads every side file, after the progress file was read and before the books are listed.
void LoadSideFiles();

// Writes every side file for the progress file just saved.
void SaveSideFiles();

// Gives back what the side files' records hold (the window's teardown).
void ReleaseSideFiles();

// Records the answer given to the current page's word (DrillProgress::wordIndex) in the side
// records: a missed word goes to the missed list. Called before the page moves on, so that the
// files of a close in the middle of a drill include it.
void RecordAnswer(bool known);
