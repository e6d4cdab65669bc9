// A command's book made the drill's only selection (tavelko missed --select), so that the next
// start loads it at once.
#pragma once

#include <string>

enum class SelectResult {
  Selected,       // the next start has book alone selected
  DrillUnderWay,  // tavelko.sav holds a drill that is not finished: nothing changed
  DrillOpen,      // the drill runs in the folder now and saves its own selection: nothing changed
  NotListed,      // the book list does not show book: nothing changed
  Failed,         // the state files could not be read or written: nothing changed
};

// Makes book (a file name "NAME.txt" of folder) the only selected book of the drill saved in
// folder, unless the list does not show it, or a drill is under way there or open now. The progress file
// keeps its random order and its number of slots (the limits' bcount without one); the names
// file names book in the selected slot, so the next start's listing moves the selection to
// wherever the book is listed; the missed words saved with the old progress file are saved
// again with the new one, so they still count. The folder's lock is taken as a start takes it,
// and held until the process ends, so no drill starts meanwhile. why says in a few words what
// stopped it (for all but Selected).
SelectResult SelectOnlyBook(const std::string& folder, const std::string& book, std::string& why);
