// A deck package's history appended to the review log, as the answers of the device
// "anki-import": each answer once, however often its package is imported.
#pragma once

#include "cli/anki_import.h"
#include "drill/review_log.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr const char* kAnkiImportDevice = "anki-import";

// The review log lines of answers: the device "anki-import", the history row's id as both the
// time and the sequence (ids are the answers' times in ms, unique in a collection, so a second
// import of the same package repeats each sequence and adds nothing), the book's file name,
// the word, the grade. Answers whose id is not positive have no line.
std::vector<ReviewRecord> AnkiHistoryRecords(const AnkiImport& imported,
                                             const std::vector<bool>& bookWritten);

// Appends to reviews/anki-import.tsv of folder (made, mode 0700, when missing) the records
// whose sequence no line of the device in reviews/ holds yet, in time order, synced. Neither the
// folder nor the file is taken through a symbolic link, and the file must be a regular one of
// this user's. *added and *already count them. False
// with the reason in error when the log cannot be read or written; then nothing was added.
bool AppendAnkiHistory(const std::string& folder, std::vector<ReviewRecord> records, size_t* added,
                       size_t* already, std::string& error);
