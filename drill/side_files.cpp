// The side files together: each one's load, save and release, and the answers they record.
#include "drill/side_files.h"

#include "drill/book_names_file.h"
#include "drill/missed_words.h"
#include "drill/review_writer.h"

void LoadSideFiles() {
  LoadMissedWords();  // before the listing, while the record is as it was read
  LoadBookNames();    // the names the flags were saved with, which the listing follows
}

void SaveSideFiles() {
  CloseReviewLog();  // the answers first: they are the learner's history
  SaveMissedWords();
  SaveBookNames();
}

void ReleaseSideFiles() {
  ReleaseMissedWords();
  ReleaseReviewLog();
}

void RecordAnswer(bool known) {
  AppendReview(known);
  if (!known) RecordMissedWord();
}
