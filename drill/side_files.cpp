// The side files together: each one's load, save and release, and the answers they record.
#include "drill/side_files.h"

#include "drill/book_names_file.h"
#include "drill/missed_words.h"

void LoadSideFiles() {
  LoadMissedWords();  // before the listing, while the record is as it was read
  LoadBookNames();    // the names the flags were saved with, which the listing follows
}

void SaveSideFiles() {
  SaveMissedWords();
  SaveBookNames();
}

void ReleaseSideFiles() { ReleaseMissedWords(); }

void RecordAnswer(bool known) {
  if (!known) RecordMissedWord();
}
