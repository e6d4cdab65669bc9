// The files kept beside tavelko.sav (tavelko.missed, tavelko.names, and any added later), and the
// answers they record.
//
// Read after the progress file and before the listing, written around the progress file at the
// close (staged before it, committed after it: see side_file_io.h), released at the teardown. None of them ever stops the drill or changes what it shows. A
// new side file is a line in each of these functions (drill/side_files.cpp), never a line of the
// window procedure.
#pragma once

// Reads every side file of the progress file as it stands, after it was read and before the
// books are listed (none without one). A side file's name that holds a folder, a FIFO or a link
// is said in one line on standard error: that file is neither read nor written until the next
// start, and the drill goes on.
void LoadSideFiles();

// Writes every side file for the progress record about to be saved, as a staged copy beside
// it, before the progress file is saved (the close's one commit point). What must be on disk
// before that commit is made so here: the review log is synced first.
void SaveSideFiles();

// After the progress file's save: when it was saved, each staged copy takes its side file's
// place; when it was not, the staged copies are removed and the side files stay as they were.
void FinishSideFiles(bool progressSaved);

// Gives back what the side files' records hold (the window's teardown).
void ReleaseSideFiles();

// Records the answer given to the current page's word (DrillProgress::wordIndex) in the side
// records: a missed word goes to the missed list. Called before the page moves on, so that the
// files of a close in the middle of a drill include it.
void RecordAnswer(bool known);
