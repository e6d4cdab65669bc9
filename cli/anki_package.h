// A flash-card program's deck package (.apkg, .colpkg) read into memory: its note types, notes,
// cards, decks and review history, whichever collection version it holds.
//
// The package is a zip. Its "meta" member (a protobuf whose field 1 is the version) names the
// collection: 1 "collection.anki2", 2 "collection.anki21", 3 "collection.anki21b"
// (zstd-compressed); without "meta" the newest of the first two that is there. The stand-in
// "collection.anki2" of a newer package is never read. The collection is SQLite, opened in memory,
// read only: schema 11 keeps note types and decks as JSON in `col`, schema 15 and later in tables
// of their own.
//
// Nothing is written anywhere. Every size is capped (AnkiCaps), and a package that breaks a
// cap, names a member outside the zip's own folder, or holds a collection that is not SQLite, has
// triggers or views, or lacks the tables is refused with a one-line reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The caps: bytes of the collection once unzipped and decompressed, of one value in it, and rows.
struct AnkiCaps {
  size_t collectionBytes = size_t(1) << 29;  // 512 MiB
  size_t valueBytes = size_t(1) << 24;       // 16 MiB
  size_t cards = 1000000;                    // and notes
  size_t reviews = 10000000;
};

struct AnkiNoteType {
  std::string name;
  bool cloze = false;
  std::vector<std::string> fields;  // names, in the order of the notes' fields
  struct Template {
    std::string front, back;  // the question and answer templates
  };
  std::map<int, Template> templates;  // by ordinal
};

struct AnkiNote {
  int64_t id = 0;
  int64_t type = 0;                 // the note type's id
  std::vector<std::string> fields;  // as stored (HTML)
};

struct AnkiCard {
  int64_t id = 0;
  int64_t note = 0;
  int64_t deck = 0;  // its home deck: the original one of a card lent to a filtered deck
  int ord = 0;       // the template's ordinal, or the cloze number - 1
};

struct AnkiReview {
  int64_t id = 0;  // the answer's time, in ms since 1970 (UTC)
  int64_t card = 0;
  int ease = 0;        // 1 Again, 2 Hard, 3 Good, 4 Easy; 0 none
  int type = 0;        // 0 learning, 1 review, 2 relearning, 3 filtered, 4 manual, 5 rescheduled
  int64_t factor = 0;  // the ease factor it left; 0 on a manual row means the card was reset
};

struct AnkiCollection {
  int version = 0;     // 1, 2 or 3
  std::string member;  // the zip member read
  int schema = 0;      // col.ver
  std::map<int64_t, AnkiNoteType> noteTypes;
  std::map<int64_t, std::vector<std::string>> decks;  // id -> name's components ("A::B": A, B)
  std::vector<AnkiNote> notes;                        // by id
  std::vector<AnkiCard> cards;                        // by note, then ordinal
  std::vector<AnkiReview> reviews;                    // by card, then time
};

// Reads the package in the zip file at path. False with a one-line reason in error.
bool ReadAnkiPackageFile(const std::string& path, AnkiCollection& out, std::string& error,
                         const AnkiCaps& caps = {});
// The same for a package in memory (bytes must outlive the call only).
bool ReadAnkiPackageBytes(std::string_view bytes, AnkiCollection& out, std::string& error,
                          const AnkiCaps& caps = {});

// Reads a collection's SQLite bytes (as unpacked and decompressed) into out's tables; bytes is
// changed (the header's journal marks). For the reader's own use, and the fuzz target's.
bool ReadAnkiCollectionBytes(std::string& bytes, AnkiCollection& out, std::string& error,
                             const AnkiCaps& caps = {});

// The note of id in collection.notes; null when there is none.
const AnkiNote* FindAnkiNote(const AnkiCollection& collection, int64_t id);
