// Deck packages of every version read into books and history; the words their cards ask; and
// hostile packages refused with one reason.
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "tests/support/anki_package_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds deck packages in memory, writes them to a temporary folder and checks what the reader and
// the converter make of them. Most tests start from Sample, change one thing and pass it through
// write and convert, which chain ReadAnkiPackageFile and ConvertAnkiCollection. The word tests
// call AnkiCardWord directly, without a package. The last test feeds damaged or oversized packages
// to the reader under small limits and looks for the reason it gives.
constexpr int64_t kT = 1700000000000;  // a time in ms
constexpr int64_t kDay = 86400000;

// Two decks under one, a reversed note with a comma, a cloze note of two numbers with a hint
// and an image, a sound; one card lent to a filtered deck; a history with every kind of row.
FakePackage Sample(int version) {
  FakePackage p;
  p.version = version;
  p.noteTypes = {BasicNoteType(10), ReversedNoteType(11), ClozeNoteType(12)};
  // The true marks the filtered deck. It should give no book of its own: the card lent to it
  // belongs to deck 101.
  p.decks = {{100, "Japanese::Verbs"}, {101, "Japanese::Nouns"}, {102, "Filtered Deck 1", true}};
  p.notes = {{1000, 10, {"<b>taberu</b>", "食べる[sound:taberu.mp3]"}},
             {1001, 11, {"inu", "犬, いぬ"}},
             {1002, 12, {"{{c1::東京}}は{{c2::日本::国}}の首都<img src=\"x.png\">", "Extra"}}};
  // A card is number, note, deck and ord, then the home deck when it is lent out. Card 2002 lies
  // in deck 102 but has 101 as its home, so its word goes into the Nouns book.
  p.cards = {{2000, 1000, 100, 0},
             {2001, 1001, 101, 0},
             {2002, 1001, 102, 1, 101},
             {2003, 1002, 100, 0},
             {2004, 1002, 100, 1}};
  // Of the 9 rows 4 are kept. The first answer and the reset after it go, as do the rescheduled,
  // the ungraded filtered and the manual row. The manual row at kT + 6 days has factor 2500 and
  // not 0, so the answers before it stay.
  p.reviews = {
      {kT, 2000, 3, 0},                   // learning, then the card is reset:
      {kT + 1, 2000, 0, 4, 0, 0},         // a manual row that forgot it
      {kT + 2 * kDay, 2000, 1, 0},        // kept: Again
      {kT + 3 * kDay, 2000, 0, 5},        // rescheduled
      {kT + 4 * kDay, 2000, 0, 3},        // filtered, no grade
      {kT + 5 * kDay, 2000, 4, 3},        // kept: filtered with a grade, Easy
      {kT + 6 * kDay, 2000, 0, 4, 2500},  // manual, not a reset
      {kT + 7 * kDay, 2000, 2, 1},        // kept: Hard
      {kT + kDay, 2002, 3, 0},            // kept: the reversed card, Good
  };
  return p;
}

class AnkiPackages : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTempFolder("anki"); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string write(const FakePackage& p, const std::string& name = "deck.apkg") {
    const std::string path = folder + "/" + name;
    WriteFakePackage(p, path);
    return path;
  }
  // The path is the same on each call, so a package has to be read before the next one is made.
  std::string zip(const std::vector<std::pair<std::string, std::string>>& members) {
    const std::string path = folder + "/hostile.apkg";
    WriteZip(members, path);
    return path;
  }
  // The reader's reason for refusing the package at path ("" when it reads it).
  static std::string refusal(const std::string& path, const AnkiCaps& caps = {}) {
    AnkiCollection c;
    std::string error;
    return ReadAnkiPackageFile(path, c, error, caps) ? "" : error;
  }
  static AnkiImport convert(const std::string& path, const std::string& name = "deck") {
    AnkiCollection c;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one. After a failed read the conversion still runs on whatever c holds.
    EXPECT_TRUE(ReadAnkiPackageFile(path, c, error)) << error;
    // With UTF-8 both here and in the options no character falls outside the code page, so tests
    // that use convert see no problems of that kind.
    BookEncoder utf8(65001);
    ImportOptions options;
    options.codePage = 65001;
    return ConvertAnkiCollection(c, name, options, utf8);
  }

  std::string folder;
};

// One package format to try: its version, whether a meta member is written, and the member the
// collection must be read from.
struct Version {
  int version;
  bool meta;
  const char* member;
};

TEST_F(AnkiPackages, EveryVersionGivesTheSameBooksAndHistory) {
  for (const Version v :
       {Version{1, false, "collection.anki2"}, Version{1, true, "collection.anki2"},
        Version{2, false, "collection.anki21"}, Version{2, true, "collection.anki21"},
        Version{3, true, "collection.anki21b"}}) {
    SCOPED_TRACE(v.member + std::string(v.meta ? " with meta" : " without meta"));
    FakePackage p = Sample(v.version);
    p.meta = v.meta;
    // The file is read twice: here for the member name, then inside convert for the books and
    // history.
    const std::string path = write(p);
    AnkiCollection c;
    std::string error;
    ASSERT_TRUE(ReadAnkiPackageFile(path, c, error)) << error;
    EXPECT_EQ(c.member, v.member);  // never the stand-in beside it
    const AnkiImport r = convert(path);
    ASSERT_EQ(r.books.size(), 2u);
    // Books come sorted by name and not in deck order: Verbs is the first deck of the sample but
    // the second book.
    EXPECT_EQ(r.books[0].name, "Japanese - Nouns");
    // Both directions of the note are here, one from deck 101 and one from the card lent to the
    // filtered deck. The comma in the field has become a full-width one.
    EXPECT_EQ(r.books[0].bytes, "\xEF\xBB\xBFinu,犬， いぬ,\n犬， いぬ,inu,\n");  // UTF-8, marked
    EXPECT_EQ(r.books[1].name, "Japanese - Verbs");
    // The third column is the explanation: the whole cloze text with its answers filled in, then
    // the Extra field. The hint of the second cloze, 国, stands in its brackets in place of the
    // dots.
    EXPECT_EQ(r.books[1].bytes,
              "\xEF\xBB\xBF"
              "taberu,食べる,\n"
              "[...]は日本の首都,東京,東京は日本の首都 Extra\n"
              "東京は[国]の首都,日本,東京は日本の首都 Extra\n");
    EXPECT_EQ(r.media.sounds, 1u);
    EXPECT_EQ(r.media.images, 1u);
    // The message is evaluated only when the check fails, so problems[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(r.problems.empty()) << r.problems[0];
    ASSERT_EQ(r.history.size(), 4u);
    struct Kept {
      int64_t id;
      int grade;
      const char* question;
      const char* answer;
    };
    // The answers of card 2000 come first and that of card 2002 last, although its time, kT + 1
    // day, is the earliest of the four.
    const Kept kept[] = {{kT + 2 * kDay, 1, "taberu", "食べる"},
                         {kT + 5 * kDay, 4, "taberu", "食べる"},
                         {kT + 7 * kDay, 2, "taberu", "食べる"},
                         {kT + kDay, 3, "犬， いぬ", "inu"}};
    for (size_t i = 0; i < 4; ++i) {
      const AnkiAnswer& a = r.history[i];
      EXPECT_EQ(a.id, kept[i].id);
      EXPECT_EQ(a.grade, kept[i].grade);
      EXPECT_EQ(a.question, kept[i].question);
      EXPECT_EQ(a.answer, kept[i].answer);
      // An answer names its book by index into books. The last one must point to Nouns, the home
      // deck, and not to the filtered deck.
      EXPECT_EQ(r.books[a.book].name, i == 3 ? "Japanese - Nouns" : "Japanese - Verbs");
    }
    EXPECT_EQ(r.historySkipped, 5u);
  }
}

TEST_F(AnkiPackages, OneDeckGivesOneBookNamedAfterThePackage) {
  FakePackage p = Sample(3);
  // Clearing originalDeck matters for card 2002, which would otherwise still count for deck 101
  // and give a second book. The other decks stay in the package without cards.
  for (FakeCard& c : p.cards) c.deck = 100, c.originalDeck = 0;
  const AnkiImport r = convert(write(p), "my deck");
  ASSERT_EQ(r.books.size(), 1u);
  EXPECT_EQ(r.books[0].name, "my deck");
  EXPECT_EQ(r.books[0].words, 5u);
}

TEST_F(AnkiPackages, DeckNamesBecomeNamesOfFilesInTheFolder) {
  FakePackage p = Sample(3);  // its deck names are not JSON, which must be UTF-8
  // Dots at the start go and a slash becomes _, so ../../etc turns into _.._etc. Empty parts
  // between the :: marks vanish, and the control character and the stray byte become _. Of the
  // last name nothing is left, so its book is called Default.
  p.decks = {{100, "../../etc::passwd"}, {101, "a/b::::\x01 c \xff"}, {102, "..::.."}};
  // Gives deck 102 a card of its own; card 2002 counts for its home deck, so without this the
  // third name would give no book.
  p.cards[4].deck = 102;
  const AnkiImport r = convert(write(p));
  std::vector<std::string> names;
  for (const AnkiBook& b : r.books) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Default", "_.._etc - passwd", "a_b - _ c _"}));
}

TEST_F(AnkiPackages, ImageOcclusionNotesAreSkippedAndCounted) {
  FakePackage p = Sample(3);
  p.notes[2].fields[0] = "{{c1::image-occlusion:rect:left=.1:top=.2:width=.3:height=.4}}";
  const AnkiImport r = convert(write(p));
  // Counts notes, not cards: note 1002 has two cards but adds 1.
  EXPECT_EQ(r.imageOcclusion, 1u);
  EXPECT_EQ(r.books[1].bytes, "\xEF\xBB\xBFtaberu,食べる,\n");
  EXPECT_EQ(r.media.images, 0u);  // the skipped note's are not counted
}

TEST_F(AnkiPackages, CardsWithoutAQuestionAreLeftOutAndABookKeepsEveryOtherWord) {
  FakePackage p = Sample(2);
  // The question of card 2000 is now only a picture, which leaves no text to ask.
  p.notes[0].fields[0] = "<img src=\"only.png\">";
  p.notes.push_back({1003, 10, {"😀", "x"}});
  p.cards.push_back({2005, 1003, 100, 0});
  p.cards.push_back({2006, 1999, 100, 0});  // its note is not there
  p.notes.push_back({1004, 10, {"ok", "\xff\xfe"}});
  p.cards.push_back({2007, 1004, 100, 0});
  AnkiCollection c;
  std::string error;
  ASSERT_TRUE(ReadAnkiPackageFile(write(p), c, error)) << error;
  BookEncoder sjis(932);
  const AnkiImport r = ConvertAnkiCollection(c, "deck", {"", 932, 0}, sjis);
  // The problems do not follow card numbers: card 2006, whose note is missing, comes after card
  // 2007.
  EXPECT_EQ(r.problems,
            (std::vector<std::string>{
                "card 2000 (note 1000): no question (an image or a sound only), left out",
                "card 2005 (note 1003): \"😀\" (U+1F600) is not in code page 932: the book is "
                "written in UTF-8",
                "card 2007 (note 1004): its note's text is not UTF-8, left out",
                "card 2006 (note 1999): its note is not in the package, left out"}));
  // Left out are cards 2000, 2006 and 2007; the words that stay are cards 2003, 2004 and 2005.
  EXPECT_EQ(r.books[1].leftOut, 3u);
  EXPECT_EQ(r.books[1].words, 3u);
  // The book keeps every word, in UTF-8 with a byte-order mark; the other is in the code page.
  EXPECT_TRUE(r.books[1].utf8);
  EXPECT_EQ(r.books[1].bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(r.books[1].bytes.find("😀,x,\n"), std::string::npos);
  // The encoding is chosen for each book on its own: the emoji in Verbs must not change Nouns,
  // which stays in code page 932.
  EXPECT_FALSE(r.books[0].utf8);
  EXPECT_EQ(r.books[0].bytes,
            "inu,\x8C\xA2\x81\x43 \x82\xA2\x82\xCA,\n\x8C\xA2\x81\x43 \x82\xA2\x82\xCA,inu,\n");
  for (const AnkiAnswer& a : r.history) EXPECT_NE(a.question, "");  // none of the card left out
}

// One note and the card ord picks from it, with the expected question, answer and list of
// explanation texts.
struct WordCase {
  const char* what;
  FakeNoteType type;
  std::vector<std::string> fields;
  int ord;
  AnkiWord word;
};

TEST(AnkiCardWords, AsTheLearnerStudiedThem) {
  // The section {{#Kanji}} only tests its field, so the first field the front shows is Reading,
  // behind its filter, and that is the question. The answer is Meaning, behind type:. Kanji and
  // Notes are left for the explanation.
  const FakeNoteType vocab{1,
                           "Vocab",
                           false,
                           {"Kanji", "Reading", "Meaning", "Notes"},
                           {{"{{#Kanji}}{{furigana:Reading}}{{/Kanji}} {{Kanji}}",
                             "{{FrontSide}}<hr>{{type:Meaning}}"}}};
  // For a cloze note, ord 0 hides the c1 parts and ord 1 the c2 parts. When a number occurs twice,
  // both places are hidden and the answers are joined with " / ", as in a / c. An empty field adds
  // nothing to the explanation.
  const WordCase cases[] = {
      {"basic", BasicNoteType(1), {"a&amp;b", "<div>x</div><div>y</div>"}, 0, {"a&b", "x y", {}}},
      {"reversed", ReversedNoteType(1), {"front", "back"}, 1, {"back", "front", {}}},
      {"the first field a template shows, with filters and sections",
       vocab,
       {"漢字", "かんじ", "Chinese characters", "<i>note</i>"},
       0,
       {"かんじ", "Chinese characters", {"漢字", "note"}}},
      {"a back without another field: the first other that is not empty",
       {1, "T", false, {"A", "B", "C"}, {{"{{A}}", "{{FrontSide}}"}}},
       {"a", "", "c"},
       0,
       {"a", "c", {}}},
      {"cloze: that number hidden, the same number twice, others shown",
       ClozeNoteType(1),
       {"{{c1::a}} {{c2::b::hint}} {{c1::c}}", ""},
       0,
       {"[...] b [...]", "a / c", {"a b c"}}},
      {"cloze: nested",
       ClozeNoteType(1),
       {"{{c1::x {{c2::y}} z}}", "extra"},
       1,
       {"x [...] z", "y", {"x y z", "extra"}}},
      {"cloze: an unclosed cloze stays text",
       ClozeNoteType(1),
       {"{{c1::a}} {{c2::b", ""},
       0,
       {"[...] {{c2::b", "a", {"a {{c2::b"}}},
      {"a sound left out", BasicNoteType(1), {"[sound:a.mp3]word", "w"}, 0, {"word", "w", {}}},
      {"a field the templates only test is no explanation",
       {1,
        "Basic (optional reversed card)",
        false,
        {"Front", "Back", "Add Reverse", "Note"},
        {{"{{Front}}", "{{FrontSide}}<hr>{{Back}}"},
         {"{{#Add Reverse}}{{Back}}{{/Add Reverse}}", "{{FrontSide}}<hr>{{Front}}"}}},
       {"f", "b", "y", "n"},
       1,
       {"b", "f", {"n"}}},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnkiNoteType type;
    type.cloze = c.type.cloze;
    type.fields = c.type.fields;
    // The reader's type keys its templates by number, the same number a card's ord refers to, so
    // the position in the list becomes the key.
    for (size_t i = 0; i < c.type.templates.size(); ++i)
      type.templates[int(i)] = {c.type.templates[i].front, c.type.templates[i].back};
    AnkiNote note{1, 1, c.fields};
    AnkiWord w;
    ASSERT_TRUE(AnkiCardWord(type, note, c.ord, w));
    EXPECT_EQ(w.question, c.word.question);
    EXPECT_EQ(w.answer, c.word.answer);
    EXPECT_EQ(w.explanation, c.word.explanation);
  }
}

TEST(AnkiCardWords, MediaIsCounted) {
  AnkiMedia m;
  CountAnkiMedia("[sound:a.mp3] <IMG src=x> <img/> <audio src=y></audio> <video src=z>", m);
  // The sound tag and the audio element count as sounds, the two img tags and the video as images.
  // Upper case makes no difference, and the closing audio tag is not counted again.
  EXPECT_EQ(m.sounds, 2u);
  EXPECT_EQ(m.images, 3u);
}

// SQLite bytes with sql run on them.
std::string withSql(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  sqlite3_open(":memory:", &h);
  // The buffer must come from SQLite's own allocator, because the flags below let SQLite enlarge
  // it when the sql adds pages and free it on close.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(db.size()));
  std::memcpy(copy, db.data(), db.size());
  sqlite3_deserialize(h, "main", copy, sqlite3_int64(db.size()), sqlite3_int64(db.size()),
                      SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(h);
  sqlite3_int64 size = 0;
  // With flags 0 this returns a fresh copy that the caller owns, so it is copied into out and
  // freed before the handle is closed.
  unsigned char* p = sqlite3_serialize(h, "main", &size, 0);
  std::string out(reinterpret_cast<char*>(p), size_t(size));
  sqlite3_free(p);
  sqlite3_close(h);
  return out;
}

// zstd frames of n zero bytes, made a megabyte at a time.
std::string zstdZeros(size_t n) {
  ZSTD_CStream* cs = ZSTD_createCStream();
  ZSTD_initCStream(cs, 1);
  const std::string zeros(1 << 20, '\0');
  std::string out, chunk(ZSTD_CStreamOutSize(), '\0');
  for (size_t done = 0; done < n; done += zeros.size()) {
    // The last piece may be shorter than a megabyte, so exactly n bytes are fed in.
    ZSTD_inBuffer in{zeros.data(), std::min(zeros.size(), n - done), 0};
    // One call may stop when the output chunk is full, so it repeats until the whole input is
    // taken.
    while (in.pos < in.size) {
      ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
      ZSTD_compressStream(cs, &o, &in);
      out.append(chunk.data(), o.pos);
    }
  }
  // ZSTD_endStream returns how many bytes it still has to flush. Starting left at 1 makes it run
  // at least once, and 0 means that the frame is complete.
  for (size_t left = 1; left;) {
    ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
    left = ZSTD_endStream(cs, &o);
    out.append(chunk.data(), o.pos);
  }
  ZSTD_freeCStream(cs);
  return out;
}

TEST_F(AnkiPackages, HostilePackagesAreRefusedWithOneReason) {
  const std::string legacy = FakeCollectionBytes(Sample(2));
  // A sound collection but for one field of 5000 bytes, over the 4096 set below and within the
  // default limit.
  std::string huge = FakeCollectionBytes([] {
    FakePackage p = Sample(2);
    p.notes[0].fields[1] = std::string(5000, 'x');
    return p;
  }());
  // Limits low enough that small inputs break them: the zip bomb unpacks to 2 MiB and the zstd one
  // to 3 MiB, against 1 MiB allowed.
  AnkiCaps small;
  small.collectionBytes = 1 << 20;
  small.valueBytes = 4096;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
    const char* reason;
  };
  // Each reason is a part of the expected message, not all of it. Cases with a trigger, a view, a
  // dropped table or another schema start from the same readable collection, so only the change
  // made by the sql can cause the refusal.
  const Case cases[] = {
      {"a member up and out",
       {{"collection.anki21", legacy}, {"../evil", "x"}},
       "outside the package's own folder"},
      {"an absolute member",
       {{"collection.anki21", legacy}, {"/tmp/evil", "x"}},
       "outside the package's own folder"},
      {"a member up and out inside", {{"a/../../evil", "x"}}, "outside the package's own folder"},
      {"not SQLite", {{"collection.anki2", "hello, world"}}, "not an SQLite database"},
      {"SQLite cut short", {{"collection.anki21", legacy.substr(0, 8192)}}, "collection"},
      {"a trigger",
       {{"collection.anki21",
         withSql(legacy, "CREATE TRIGGER t AFTER INSERT ON notes BEGIN DELETE FROM cards; END")}},
       "holds a trigger (t)"},
      {"a view",
       {{"collection.anki21", withSql(legacy, "CREATE VIEW v AS SELECT * FROM notes")}},
       "holds a view (v)"},
      {"no cards table",
       {{"collection.anki21", withSql(legacy, "DROP TABLE cards")}},
       "not a collection this program reads (no such table: cards)"},
      {"another schema",
       {{"collection.anki21", withSql(legacy, "UPDATE col SET ver = 99")}},
       "schema 99"},
      {"a huge field", {{"collection.anki21", huge}}, "holds a value of more than 4096 bytes"},
      {"a zip bomb",
       {{"collection.anki21", std::string(2 << 20, '\0')}},
       "unpacks to more than 1 MiB"},
      {"a zstd bomb",
       {{"meta", "\x08\x03"}, {"collection.anki21b", zstdZeros(3 << 20)}},
       "decompresses to more than 1 MiB"},
      {"not zstd", {{"meta", "\x08\x03"}, {"collection.anki21b", "not zstd"}}, "not zstd data"},
      {"a newer version", {{"meta", "\x08\x04"}, {"collection.anki21b", ""}}, "version 4, newer"},
      {"a malformed meta", {{"meta", "\x08"}}, "meta member is malformed"},
      {"no collection", {{"media", "{}"}}, "no collection.anki2 in it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second call runs only when the check fails; it writes and reads the package again to
    // show the full message.
    EXPECT_NE(refusal(zip(c.members), small).find(c.reason), std::string::npos)
        << refusal(zip(c.members), small);
  }
  // The unnamed stream is destroyed at the end of this statement, which closes the file before it
  // is read below.
  std::ofstream(folder + "/text.apkg") << "word,answer,\n";
  EXPECT_NE(refusal(folder + "/text.apkg").find("not a zip"), std::string::npos);
  // The same collections read with the default caps.
  EXPECT_EQ(refusal(zip({{"collection.anki21", huge}})), "");
}

}  // namespace
