// Deck packages written as the flash-card program itself writes them, for the tests, the fuzz
// corpus and the benchmark: every version (legacy 1 and 2 in schema 11, the latest in schema 18).
//
// The layouts follow that program's own source, read and written here anew; the choices
// (what each table holds, which members a package carries) are in anki_package_writer.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeNoteType {
  int64_t id = 0;
  std::string name;
  bool cloze = false;
  std::vector<std::string> fields;
  struct Template {
    std::string front, back;
  };
  std::vector<Template> templates;
};

struct FakeDeck {
  int64_t id = 0;
  std::string name;  // "A::B" for B under A
  bool filtered = false;
};

struct FakeNote {
  int64_t id = 0;
  int64_t type = 0;
  std::vector<std::string> fields;
};

struct FakeCard {
  int64_t id = 0, note = 0, deck = 0;
  int ord = 0;
  int64_t originalDeck = 0;  // odid: the home deck of a card lent to a filtered deck
};

struct FakeReview {
  int64_t id = 0, card = 0;  // id: the time in ms
  int ease = 3, type = 1;
  int64_t factor = 2500;
  int interval = 1;
};

struct FakePackage {
  int version = 2;      // 1 collection.anki2, 2 collection.anki21, 3 collection.anki21b
  bool meta = true;     // a "meta" member naming the version (packages of older writers have none)
  bool standIn = true;  // versions 2 and 3: the stand-in collection.anki2 beside the real one
  std::vector<FakeNoteType> noteTypes;
  std::vector<FakeDeck> decks;  // "Default" (id 1) is added when no deck has id 1
  std::vector<FakeNote> notes;
  std::vector<FakeCard> cards;
  std::vector<FakeReview> reviews;
};

// The note types the program ships with: Basic (Front, Back) with one card, "Basic (and
// reversed card)" with two, and Cloze (Text, Back Extra).
FakeNoteType BasicNoteType(int64_t id);
FakeNoteType ReversedNoteType(int64_t id);
FakeNoteType ClozeNoteType(int64_t id);

// The collection's SQLite bytes for pkg (schema 11 for versions 1 and 2, 18 for 3), not compressed.
std::string FakeCollectionBytes(const FakePackage& pkg);

// Writes pkg as a zip at path. Ends the process with a message when it cannot.
void WriteFakePackage(const FakePackage& pkg, const std::string& path);

// A zip at path of the given members (name, bytes), stored as they are; for hostile packages.
void WriteZip(const std::vector<std::pair<std::string, std::string>>& members,
              const std::string& path);
