// The deck-package writer of the tests.
//
// What it writes, and why (each from reading the flash-card program's source for its
// collection schemas and package export):
// - Schema 11 (legacy 1 "collection.anki2", legacy 2 "collection.anki21"): the tables col, notes,
//   cards, revlog and graves with their indexes; col's one row holds the note types (models) and
//   decks as JSON objects keyed by id, with the keys that program writes for each (flds with
//   name/ord/sticky/rtl/font/size, tmpls with name/ord/qfmt/afmt/bqfmt/bafmt/did, a deck's
//   dyn flag). Notes' fields are joined by 0x1F; sfld and csum are filled as it fills them
//   (the first field, a checksum of it) though the reader needs neither.
// - Schema 18 (latest "collection.anki21b"): col with empty JSON columns, and the tables
//   notetypes, fields, templates, decks, deck_config, config and tags, names declared with
//   COLLATE unicase and unique indexes on them, configs as protobuf (a note type's kind in
//   field 1, 1 = cloze; a template's question and answer formats in fields 1 and 2; a deck's kind
//   field 1 normal or 2 filtered). Deck names separate their components by 0x1F there.
// - The latest collection is saved in WAL mode (header bytes 18 and 19 are 2) and compressed
//   as one zstd frame written by the streaming compressor, which records no content size.
// - Members: "meta" (protobuf field 1, the version) unless told not to, the collection, the
//   stand-in collection.anki2 of newer packages (one note asking to update), and "media" (JSON
//   "{}" in the legacy versions, an empty zstd-compressed protobuf list in the latest).
#include "tests/support/anki_package_writer.h"

#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void die(const std::string& what) {
  // Every failure in this writer ends here. std::exit ends the whole test process with status 3
  // and runs no destructors of locals; being noreturn, callers can go on as if the call before had
  // succeeded.
  std::fprintf(stderr, "anki package writer: %s\n", what.c_str());
  std::exit(3);
}

// Base-128, lowest seven bits first, with the top bit set on each byte that has another after it.
// 300 gives 0xAC (44 with the top bit), then 300 >> 7 = 2 as the last byte. Zero skips the loop
// and still writes one byte.
void varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += char(0x80 | (v & 0x7F));
    v >>= 7;
  }
  out += char(v);
}

// The tag is the field number shifted by three, with wire type 0 in the low bits: field 1 holding
// 3 becomes 08 03.
void protoVarint(std::string& out, uint32_t field, uint64_t v) {
  varint(out, uint64_t(field) << 3);
  varint(out, v);
}

// Wire type 2 puts a byte count between tag and content, so field 3 holding ".card {}" starts 1A
// 08. Empty content still writes the tag and a zero count, which the deck kinds rely on.
void protoBytes(std::string& out, uint32_t field, const std::string& bytes) {
  varint(out, (uint64_t(field) << 3) | 2);
  varint(out, bytes.size());
  out += bytes;
}

std::string jsonQuote(const std::string& s) {
  std::string out = "\"";
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative as signed char and be escaped as
  // control characters instead of copied.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The lengths are passed in because SQLite's strings need not end in a NUL, so only the shorter
// length is compared. On a tie the shorter one sorts first: "Card 1" against "card 10" gives 6 - 7
// = -1.
int unicase(void*, int an, const void* a, int bn, const void* b) {
  const int c = strncasecmp(static_cast<const char*>(a), static_cast<const char*>(b),
                            size_t(an < bn ? an : bn));
  return c != 0 ? c : an - bn;
}

class Db {
 public:
  Db() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) die("sqlite open");
    // A collation belongs to the connection, not to the file. It has to be registered before
    // kSchema18Tables runs, since creating an index on a unicase column fails while the name is
    // unknown; a reader of the bytes must register its own.
    sqlite3_create_collation(db_, "unicase", SQLITE_UTF8, nullptr, unicase);
  }
  ~Db() { sqlite3_close(db_); }
  // Takes several statements separated by semicolons, which is how a whole schema goes through one
  // call; the first that fails ends the process.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
      die(std::string("sql: ") + (err ? err : "?") + " in " + sql.substr(0, 80));
  }
  // Runs sql once with its ? bound to values (int64 or text), in order.
  struct Value {
    bool text;
    int64_t i;
    std::string s;
    Value(int64_t v) : text(false), i(v) {}                      // NOLINT
    Value(int v) : text(false), i(v) {}                          // NOLINT
    Value(std::string v) : text(true), i(0), s(std::move(v)) {}  // NOLINT
    Value(const char* v) : text(true), i(0), s(v) {}             // NOLINT
  };
  // The first call prepares sql into cached; later calls ignore sql, so a slot must stay with one
  // statement. Pass a value for every placeholder: a reset keeps old bindings, and one left out
  // would silently repeat the previous row's value.
  void insert(sqlite3_stmt*& cached, const char* sql, const std::vector<Value>& values) {
    if (!cached && sqlite3_prepare_v2(db_, sql, -1, &cached, nullptr) != SQLITE_OK)
      die(std::string("prepare: ") + sqlite3_errmsg(db_));
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(cached);
    for (size_t k = 0; k < values.size(); ++k) {
      // Placeholders count from 1. An empty string has a non-null data pointer, so it binds as an
      // empty value rather than NULL and passes the NOT NULL columns. SQLITE_TRANSIENT makes
      // SQLite copy the bytes, as the binding outlives values in the cached statement.
      if (values[k].text)
        sqlite3_bind_blob(cached, int(k + 1), values[k].s.data(), int(values[k].s.size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_int64(cached, int(k + 1), values[k].i);
    }
    // An INSERT returns no rows, so success is SQLITE_DONE at once. A repeated primary key or a
    // broken unique index ends the process here.
    if (sqlite3_step(cached) != SQLITE_DONE) die(std::string("insert: ") + sqlite3_errmsg(db_));
  }
  // Text bound as text (the blob binding above keeps NULs, which schema 11's text keeps too).
  std::string bytes() {
    sqlite3_int64 size = 0;
    // Gives the same bytes a database file on disk would hold, in a buffer from SQLite's allocator
    // that the caller must free.
    unsigned char* p = sqlite3_serialize(db_, "main", &size, 0);
    if (!p) die("serialize");
    std::string out(reinterpret_cast<char*>(p), size_t(size));
    sqlite3_free(p);
    return out;
  }
  sqlite3* db_ = nullptr;
};

// Holds one cached insert per table. It must be declared after the Db so that it is destroyed
// first: sqlite3_close refuses to close a connection with statements still open. Slots never used
// are null, which sqlite3_finalize accepts.
struct Statements {
  sqlite3_stmt* s[8] = {};
  ~Statements() {
    for (sqlite3_stmt* x : s) sqlite3_finalize(x);
  }
};

// The inserts in FakeCollectionBytes name no columns, so the order and number of columns here must
// match their value lists.
const char* kSchema11 =
    "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, "
    "scm integer not null, ver integer not null, dty integer not null, usn integer not null, "
    "ls integer not null, conf text not null, models text not null, decks text not null, "
    "dconf text not null, tags text not null);"
    "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, "
    "mod integer not null, usn integer not null, tags text not null, flds text not null, "
    "sfld integer not null, csum integer not null, flags integer not null, data text not null);"
    "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, "
    "ord integer not null, mod integer not null, usn integer not null, type integer not null, "
    "queue integer not null, due integer not null, ivl integer not null, factor integer not null, "
    "reps integer not null, lapses integer not null, left integer not null, odue integer not null, "
    "odid integer not null, flags integer not null, data text not null);"
    "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, "
    "ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not "
    "null, "
    "time integer not null, type integer not null);"
    "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);"
    "CREATE INDEX ix_notes_usn on notes (usn);"
    "CREATE INDEX ix_cards_usn on cards (usn);"
    "CREATE INDEX ix_revlog_usn on revlog (usn);"
    "CREATE INDEX ix_cards_nid on cards (nid);"
    "CREATE INDEX ix_cards_sched on cards (did, queue, due);"
    "CREATE INDEX ix_revlog_cid on revlog (cid);"
    "CREATE INDEX ix_notes_csum on notes (csum);";

// Run after kSchema11, not in place of it: notes, cards and revlog keep their tables. The index on
// (name, ntid) lets two note types each have a field "Front", but not one note type twice.
const char* kSchema18Tables =
    "CREATE TABLE deck_config (id integer primary key not null, name text not null collate "
    "unicase, "
    "mtime_secs integer not null, usn integer not null, config blob not null);"
    "CREATE TABLE config (KEY text not null primary key, usn integer not null, "
    "mtime_secs integer not null, val blob not null) without rowid;"
    "CREATE TABLE fields (ntid integer not null, ord integer not null, "
    "name text not null collate unicase, config blob not null, primary key (ntid, ord)) without "
    "rowid;"
    "CREATE UNIQUE INDEX idx_fields_name_ntid on fields (name, ntid);"
    "CREATE TABLE templates (ntid integer not null, ord integer not null, "
    "name text not null collate unicase, mtime_secs integer not null, usn integer not null, "
    "config blob not null, primary key (ntid, ord)) without rowid;"
    "CREATE UNIQUE INDEX idx_templates_name_ntid on templates (name, ntid);"
    "CREATE INDEX idx_templates_usn on templates (usn);"
    "CREATE TABLE notetypes (id integer not null primary key, name text not null collate unicase, "
    "mtime_secs integer not null, usn integer not null, config blob not null);"
    "CREATE UNIQUE INDEX idx_notetypes_name on notetypes (name);"
    "CREATE INDEX idx_notetypes_usn on notetypes (usn);"
    "CREATE TABLE decks (id integer primary key not null, name text not null collate unicase, "
    "mtime_secs integer not null, usn integer not null, common blob not null, kind blob not null);"
    "CREATE UNIQUE INDEX idx_decks_name on decks (name);"
    "CREATE TABLE tags (tag text not null primary key collate unicase, usn integer not null, "
    "collapsed boolean not null, config blob null) without rowid;";

std::string modelsJson(const FakePackage& pkg) {
  std::string j = "{";
  for (const FakeNoteType& t : pkg.noteTypes) {
    // The opening brace makes the size 1, so anything longer means an entry is already there and
    // needs a comma before the next.
    if (j.size() > 1) j += ',';
    const std::string id = std::to_string(t.id);
    j += "\"" + id + "\":{\"id\":" + id + ",\"name\":" + jsonQuote(t.name) +
         ",\"type\":" + (t.cloze ? "1" : "0") +
         ",\"mod\":1700000000,\"usn\":-1,\"sortf\":0,\"did\":1,\"flds\":[";
    // An ord is the position in the vector. The std::string in the middle is needed because two
    // plain literals cannot be added.
    for (size_t i = 0; i < t.fields.size(); ++i)
      j += (i ? "," : "") + std::string("{\"name\":") + jsonQuote(t.fields[i]) +
           ",\"ord\":" + std::to_string(i) +
           ",\"sticky\":false,\"rtl\":false,\"font\":\"Arial\",\"size\":20}";
    j += "],\"tmpls\":[";
    // Names count from 1 while ord counts from 0, so ord 0 is "Card 1"; the templates table of
    // version 3 gets the same names.
    for (size_t i = 0; i < t.templates.size(); ++i)
      j += (i ? "," : "") + std::string("{\"name\":\"Card ") + std::to_string(i + 1) +
           "\",\"ord\":" + std::to_string(i) + ",\"qfmt\":" + jsonQuote(t.templates[i].front) +
           ",\"afmt\":" + jsonQuote(t.templates[i].back) +
           ",\"bqfmt\":\"\",\"bafmt\":\"\",\"did\":null}";
    j += "],\"css\":\".card {}\",\"latexPre\":\"\",\"latexPost\":\"\",\"tags\":[],\"vers\":[]}";
  }
  return j + "}";
}

// Works on a copy, leaving pkg as the test made it. Both the JSON and the table form take their
// decks from here. Deck 1 must exist because modelsJson points each note type at it. In version 3,
// a deck named "Default" under another id collides with the added one in the unique index.
std::vector<FakeDeck> decksOf(const FakePackage& pkg) {
  std::vector<FakeDeck> decks = pkg.decks;
  bool hasDefault = false;
  for (const FakeDeck& d : decks) hasDefault = hasDefault || d.id == 1;
  if (!hasDefault) decks.insert(decks.begin(), {1, "Default", false});
  return decks;
}

std::string decksJson(const FakePackage& pkg) {
  std::string j = "{";
  for (const FakeDeck& d : decksOf(pkg)) {
    if (j.size() > 1) j += ',';
    const std::string id = std::to_string(d.id);
    // The name keeps its "::" separators here; only the decks table of version 3 gets 0x1F.
    j += "\"" + id + "\":{\"id\":" + id + ",\"name\":" + jsonQuote(d.name) +
         ",\"dyn\":" + (d.filtered ? "1" : "0") +
         ",\"mod\":1700000000,\"usn\":-1,\"desc\":\"\",\"collapsed\":false,\"conf\":1}";
  }
  return j + "}";
}

// Empty fields keep their place: "a", "", "c" has two separators in a row. No fields and one empty
// field both give an empty string.
std::string joinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '\x1f';
    out += fields[i];
  }
  return out;
}

std::string zstd(const std::string& in) {
  ZSTD_CStream* cs = ZSTD_createCStream();
  ZSTD_initCStream(cs, 3);
  std::string out;
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  std::string chunk(ZSTD_CStreamOutSize(), '\0');
  // One call may take only part of the input or fill the chunk, so it repeats until all input is
  // taken. Empty input skips this loop.
  while (input.pos < input.size) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    ZSTD_compressStream(cs, &output, &input);
    out.append(chunk.data(), output.pos);
  }
  // Starts at 1 so that the frame is ended at least once, which makes empty input a valid frame
  // too, as the media member needs. ZSTD_endStream returns how much is still to be flushed, and 0
  // once the frame is complete.
  size_t left = 1;
  while (left) {
    ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
    left = ZSTD_endStream(cs, &output);
    out.append(chunk.data(), output.pos);
  }
  ZSTD_freeCStream(cs);
  return out;
}

}  // namespace

// The names inside the braces of a template must match the field names; FrontSide is the program's
// own name for the rendered question.
FakeNoteType BasicNoteType(int64_t id) {
  return {id,
          "Basic",
          false,
          {"Front", "Back"},
          {{"{{Front}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}"}}};
}

// The second template swaps the two fields, so a note needs cards with ord 0 and ord 1 to use
// both.
FakeNoteType ReversedNoteType(int64_t id) {
  return {id,
          "Basic (and reversed card)",
          false,
          {"Front", "Back"},
          {{"{{Front}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}"},
           {"{{Back}}", "{{FrontSide}}\n\n<hr id=answer>\n\n{{Front}}"}}};
}

FakeNoteType ClozeNoteType(int64_t id) {
  return {id,
          "Cloze",
          true,
          {"Text", "Back Extra"},
          {{"{{cloze:Text}}", "{{cloze:Text}}<br>\n{{Back Extra}}"}}};
}

// Builds the collection in memory, so no temporary file is left. The schema has no foreign keys,
// so a card naming a missing note, or a note naming a missing type, is written as given; tests can
// make such collections on purpose.
std::string FakeCollectionBytes(const FakePackage& pkg) {
  Db db;
  Statements st;
  const bool latest = pkg.version == 3;
  db.exec(kSchema11);
  if (latest) db.exec(kSchema18Tables);
  db.exec("BEGIN");
  // In version 3 the JSON columns are empty because note types, decks and settings go into their
  // own tables below.
  db.insert(st.s[0],
            "INSERT INTO col VALUES (1, 1700000000, 1700000000000, 1700000000000, ?, 0, 0, 0, ?, "
            "?, ?, ?, '{}')",
            {latest ? 18 : 11, latest ? "" : "{\"rollover\":4}", latest ? "" : modelsJson(pkg),
             latest ? "" : decksJson(pkg), latest ? "" : "{}"});
  if (latest) {
    for (const FakeNoteType& t : pkg.noteTypes) {
      std::string config;
      // Protobuf leaves out default values, so a normal note type has no field 1 and reads as 0.
      if (t.cloze) protoVarint(config, 1, 1);
      protoBytes(config, 3, ".card {}");
      db.insert(st.s[1], "INSERT INTO notetypes VALUES (?, ?, 1700000000, -1, ?)",
                {t.id, t.name, config});
      // The config is what protoBytes would write for field 3 holding "Arial": tag, length 5, five
      // letters, seven bytes in all. The literal is split because "A" is a hex digit and would
      // otherwise be read as part of the \x05 escape.
      for (size_t i = 0; i < t.fields.size(); ++i)
        db.insert(st.s[2], "INSERT INTO fields VALUES (?, ?, ?, ?)",
                  {t.id, int(i), t.fields[i],
                   std::string("\x1a\x05"
                               "Arial",
                               7)});
      for (size_t i = 0; i < t.templates.size(); ++i) {
        std::string config2;
        protoBytes(config2, 1, t.templates[i].front);
        protoBytes(config2, 2, t.templates[i].back);
        db.insert(st.s[3], "INSERT INTO templates VALUES (?, ?, ?, 1700000000, -1, ?)",
                  {t.id, int(i), "Card " + std::to_string(i + 1), config2});
      }
    }
    for (const FakeDeck& d : decksOf(pkg)) {
      std::string name = d.name;
      // The search goes on from the replaced spot, which now holds a single 0x1F and cannot match
      // again. "A:::B" becomes A, 0x1F, ":B".
      for (size_t at = 0; (at = name.find("::", at)) != std::string::npos;)
        name.replace(at, 2, "\x1f");
      std::string kind;
      // The presence of the field tells the kind, so an empty message is written: 0A 00 for a
      // normal deck, 12 00 for a filtered one.
      protoBytes(kind, d.filtered ? 2 : 1, "");
      db.insert(st.s[4], "INSERT INTO decks VALUES (?, ?, 1700000000, -1, '', ?)",
                {d.id, name, kind});
    }
    db.exec("INSERT INTO deck_config VALUES (1, 'Default', 1700000000, -1, x'')");
    // The same rollover of 4 that the legacy versions carry in the conf JSON of col.
    db.exec("INSERT INTO config VALUES ('rollover', -1, 1700000000, '4')");
  }
  // From here on, all versions share the same tables. The guid is made from the id, so it is
  // unique whenever the ids are.
  for (const FakeNote& n : pkg.notes)
    db.insert(st.s[5], "INSERT INTO notes VALUES (?, ?, ?, 1700000000, -1, '', ?, ?, 0, 0, '')",
              {n.id, "g" + std::to_string(n.id), n.type, joinFields(n.fields),
               n.fields.empty() ? "" : n.fields[0]});
  // Each card is written as already reviewed, with an interval of 1 and a factor of 2500. A card
  // lent from deck 2 to filtered deck 7 has deck 7 and originalDeck 2; 0 means not lent.
  for (const FakeCard& c : pkg.cards)
    db.insert(st.s[6],
              "INSERT INTO cards VALUES (?, ?, ?, ?, 1700000000, -1, 2, 2, 0, 1, 2500, 1, 0, 0, 0, "
              "?, 0, '{}')",
              {c.id, c.note, c.deck, c.ord, c.originalDeck});
  for (const FakeReview& r : pkg.reviews)
    db.insert(st.s[7], "INSERT INTO revlog VALUES (?, ?, -1, ?, ?, 0, ?, 5000, ?)",
              {r.id, r.card, r.ease, r.interval, r.factor, r.type});
  db.exec("COMMIT");
  std::string bytes = db.bytes();
  // Patched into the finished bytes because an in-memory database cannot be switched to WAL
  // itself.
  if (latest) bytes[18] = bytes[19] = 2;  // saved in WAL mode
  return bytes;
}

void WriteZip(const std::vector<std::pair<std::string, std::string>>& members,
              const std::string& path) {
  int err = 0;
  // ZIP_TRUNCATE drops whatever an existing file at path held, so no old members survive.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!zip) die("cannot make " + path);
  // libzip reads the members' bytes at zip_close, from members itself.
  for (const auto& [name, bytes] : members) {
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    // With ZIP_FL_OVERWRITE a repeated name replaces the earlier member, so the last one given
    // wins.
    if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
      die("cannot add " + name + ": " + zip_strerror(zip));
  }
  if (zip_close(zip) != 0) die("cannot write " + path + ": " + zip_strerror(zip));
}

// The version must be 1, 2 or 3, since it indexes kNames less one.
void WriteFakePackage(const FakePackage& pkg, const std::string& path) {
  std::vector<std::pair<std::string, std::string>> members;
  if (pkg.meta) {
    std::string meta;
    protoVarint(meta, 1, uint64_t(pkg.version));
    members.emplace_back("meta", meta);
  }
  static const char* const kNames[] = {"collection.anki2", "collection.anki21",
                                       "collection.anki21b"};
  const std::string collection = FakeCollectionBytes(pkg);
  members.emplace_back(kNames[pkg.version - 1], pkg.version == 3 ? zstd(collection) : collection);
  if (pkg.version > 1 && pkg.standIn) {
    // Its decks stay empty, so decksOf supplies the deck 1 that the card below refers to.
    FakePackage old;
    old.version = 1;
    old.noteTypes = {BasicNoteType(1)};
    old.notes = {{1,
                  1,
                  {"Please update to the latest Anki version, then import the "
                   ".colpkg/.apkg file again.",
                   ""}}};
    old.cards = {{1, 1, 1, 0, 0}};
    members.emplace_back("collection.anki2", FakeCollectionBytes(old));
  }
  members.emplace_back("media", pkg.version == 3 ? zstd("") : "{}");
  WriteZip(members, path);
}
