// A deck package turned into books, one per deck, and its review history into answers.
#pragma once

#include "books/limits.h"
#include "cli/anki_cards.h"
#include "cli/anki_package.h"
#include "cli/word_list_import.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AnkiBook {
  std::string name;   // the file's name without ".txt": "Deck - Sub", or the package's name
  std::string bytes;  // one word a line: in the code page, or UTF-8 after a byte-order mark
  size_t words = 0;
  size_t leftOut = 0;  // cards left out
  bool utf8 = false;   // the code page could not hold every word: the book is UTF-8
};

// An answer of the history, for the review log: the word as its book holds it (UTF-8, commas
// as the book writes them).
struct AnkiAnswer {
  int64_t id = 0;   // the history row's id: the answer's time in ms (UTC)
  int grade = 0;    // 1 Again, 2 Hard, 3 Good, 4 Easy
  size_t book = 0;  // index into AnkiImport::books
  std::string question, answer;
};

struct AnkiImport {
  std::vector<AnkiBook> books;        // by name
  std::vector<std::string> problems;  // "card N (note M): what", in the cards' order
  AnkiMedia media;                    // of the notes imported
  size_t imageOcclusion = 0;          // notes of that kind, skipped
  std::vector<AnkiAnswer> history;    // by card, then time
  size_t historySkipped = 0;  // rows not taken (manual, rescheduled, no grade, before a reset)
};

// The books of a collection: one per deck its cards are in ("A::B" is the book "A - B"), or one
// named packageName when all are in one deck. Each card is a word (AnkiCardWord) in the order of
// its note and ordinal; a card without a question is left out and reported. A book whose words
// the code page cannot all hold is written in UTF-8 with a byte-order mark instead (and the first
// card that did not fit is reported), as the text imports keep every word. The history of each card
// imported follows it, from its last reset, without manual and rescheduled rows or rows without a
// grade.
AnkiImport ConvertAnkiCollection(const AnkiCollection& collection, const std::string& packageName,
                                 const ImportOptions& options, BookEncoder& encoder);

// The most books one package may give: as many as the book list can show at its largest
// (bcount). A package of more decks with cards is refused, so that none floods the folder.
inline constexpr size_t kAnkiMaxBooks = 1000;

// A file name that is a deck package's (.apkg, .colpkg, in any case).
bool IsAnkiPackageName(std::string_view path);

// tavelko import of the package at file (shown: its name as the reports show it) into
// args.programFolder, its books named after its decks (or name): writes each book (an existing
// one only with --force), then, unless --no-history, appends the history of the books written to
// the review log; prints what it made and what it left out. False when the package could not be
// read, a book or the log could not be written, or it held no word.
struct CommandArgs;
bool ImportAnkiPackage(const std::string& file, const std::string& shown, const std::string& name,
                       const CommandArgs& args, const Limits& limits, const ImportOptions& options,
                       BookEncoder& encoder);
