// The drill's answers appended to the review log, reviews/<device>.tsv of the program folder.
//
// Each answer is written at once, as one line (drill/review_log.h): known is good, missed is
// again. The file is opened at the first answer and stays open; what was written reaches the
// disk (fdatasync) every kSyncEvery answers and at the close. A failed append never stops or
// changes the drill: one line on standard error, and the answer waits to be written with the
// next one. A file that does not end in a line feed (a kill tore its last line) gets one first,
// so a line is never written into a torn one. The sequence goes on from the highest this device
// wrote, in its file and in the conflict copies of it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kSyncEvery = 20;
// Answers kept for the next try while appends fail; older ones beyond it are dropped, with a line.
inline constexpr size_t kMostWaiting = 10000;

// Appends the answer to the word of the current page (DrillProgress::wordIndex). A line that is
// no word (blank, an error page) is not logged.
void AppendReview(bool known);

// Syncs and closes the log (the close's save), trying once more what waits. The next answer
// opens it again.
void CloseReviewLog();

// Closes the log without a sync and forgets the device, its sequence and what waits (the
// teardown; a test's fresh start).
void ReleaseReviewLog();
