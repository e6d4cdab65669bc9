// The drill's limits in a program folder, and what they mean for a book a command adds there.
#pragma once

#include "books/limits.h"

#include <string>
#include <vector>

// The limits the drill takes in folder: its tavelko.ini read as the drill's start reads it,
// the defaults without one. The file is never written here.
Limits ReadFolderLimits(const std::string& folder);

// Why the book list of folder will not show book (a file name "NAME.txt", UTF-8) once it is
// there, or which book it will push off the list; one line each ("NAME.txt: what"), none when
// it is listed and pushes none off. The drill's own rule decides (books/listing.h), asked of the
// folder without the book and with it.
std::vector<std::string> ListingProblems(const std::string& folder, const std::string& book,
                                         const Limits& limits);
