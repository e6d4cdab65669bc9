// The deck package reader: libzip for the zip, libzstd for the latest collections, SQLite opened
// on the bytes in memory, nlohmann-json for schema 11's JSON columns.
//
// Sections:
//   The zip          members checked, read with a cap
//   Protobuf         the few varint and string fields read from meta and configs
//   The collection   SQLite on the bytes, hostile schemas refused
//   Schema 11        note types and decks from col's JSON
//   Schema 15+       note types, fields, templates and decks from their tables
//   Notes, cards, history  their rows, and the collection read whole
//   The package      meta, the collection member, the entry points
#include "cli/anki_package.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include "platform/host/regular_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// ---------------------------------------------------------------------------------------------
// The zip

struct ZipCloser {
  // Discarding closes the archive without writing anything back, and frees the source it was
  // opened from, which in turn closes the file under it.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// error as one line: what a hostile package named in it (a deck, a trigger) may hold line breaks.
bool oneLine(bool ok, std::string& error) {
  // The bytes are compared as unsigned: as signed chars, those of a UTF-8 letter would be
  // negative, count as below 0x20 and be blanked. Text is touched only on failure, and ok is
  // passed through so that callers can return the call itself.
  if (!ok)
    for (char& c : error)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return ok;
}

// Whole MiB are rounded down: 4096 gives "4096 bytes", 1572864 (1.5 MiB) gives "1 MiB".
std::string sizeText(size_t n) {
  return n >= (size_t(1) << 20) ? std::to_string(n >> 20) + " MiB" : std::to_string(n) + " bytes";
}

// A member name that would leave the zip's own folder if it were unpacked.
bool unsafeMemberName(std::string_view name) {
  // Backslashes count as separators too, here and in the loop, since some systems read them so.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;  // a drive letter
  size_t start = 0;
  // Walks the components between separators. "a/../b" gives "a", then "..", and is refused; "a..b"
  // is a single component and passes. Setting end to the size for the last component puts start
  // past the size, which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Reads member name (at most cap bytes) into out. nullopt-like: false with error set; a member
// that is not there is *missing = true and no error.
bool readMember(zip_t* zip, const char* name, size_t cap, std::string& out, bool* missing,
                std::string& error) {
  const zip_int64_t index = zip_name_locate(zip, name, 0);
  if (index < 0) {
    // A caller that passes missing can treat absence as normal, and error stays as it was. With a
    // null missing, absence is an error like the others.
    if (missing)
      *missing = true;
    else
      error = std::string("no ") + name + " in it";
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  // A stated size over the cap is refused before any unpacking. A size that is unknown or within
  // the cap proves nothing, so the loop below counts again.
  if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
      st.size > cap) {
    error = std::string(name) + " unpacks to more than " + sizeText(cap);
    return false;
  }
  zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
  if (!file) {
    error = std::string("cannot unpack ") + name + ": " + zip_strerror(zip);
    return false;
  }
  out.clear();
  // The stated size may lie: read in steps and stop past the cap.
  constexpr size_t kStep = size_t(1) << 20;
  while (true) {
    const size_t at = out.size();
    // The string grows by a full step to give zip_fread room, then is cut back to what was read.
    // At most one step beyond the cap is ever held.
    out.resize(at + kStep);
    const zip_int64_t n = zip_fread(file, out.data() + at, kStep);
    if (n < 0) {
      error = std::string("cannot unpack ") + name + ": " + zip_file_strerror(file);
      zip_fclose(file);
      return false;
    }
    out.resize(at + size_t(n));
    if (out.size() > cap) {
      zip_fclose(file);
      error = std::string(name) + " unpacks to more than " + sizeText(cap);
      return false;
    }
    // Zero bytes mean the end of the member. A member of exactly cap bytes reaches this after one
    // more read and is accepted.
    if (n == 0) break;
  }
  zip_fclose(file);
  return true;
}

// zstd frames, decompressed as a stream (their headers need not give the size), at most cap bytes.
bool unzstd(std::string_view in, size_t cap, std::string& out, std::string& error) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  // The comma form sets error first and then returns false. The functions below use it too.
  if (!stream) return error = "out of memory", false;
  ZSTD_initDStream(stream);
  out.clear();
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  // ZSTD_decompressStream returns 0 once a frame is complete and flushed, and otherwise a hint
  // above 0 or an error code. Starting at 1 makes empty input count as unfinished, so it ends as
  // "cut short".
  size_t last = 1;
  const size_t step = ZSTD_DStreamOutSize();
  // Several frames in a row are decoded into the same output, because the next call after a
  // finished frame starts a new one. The cap is checked after each step, so a small input cannot
  // grow far beyond it.
  while (input.pos < input.size) {
    const size_t at = out.size();
    out.resize(at + step);
    ZSTD_outBuffer output{out.data() + at, step, 0};
    last = ZSTD_decompressStream(stream, &output, &input);
    out.resize(at + output.pos);
    if (ZSTD_isError(last)) {
      error = std::string("the collection is not zstd data: ") + ZSTD_getErrorName(last);
      ZSTD_freeDStream(stream);
      return false;
    }
    if (out.size() > cap) {
      ZSTD_freeDStream(stream);
      error = "the collection decompresses to more than " + sizeText(cap);
      return false;
    }
    if (output.pos == 0 && input.pos == input.size) break;
  }
  // Output still held inside the stream once all input is taken.
  while (last != 0) {
    const size_t at = out.size();
    out.resize(at + step);
    ZSTD_outBuffer output{out.data() + at, step, 0};
    last = ZSTD_decompressStream(stream, &output, &input);
    out.resize(at + output.pos);
    // A call that gives no output with all input taken shows that the frame lacks data. Leaving
    // with last not 0 leads to the "cut short" error below, and keeps the loop from running
    // forever.
    if (ZSTD_isError(last) || output.pos == 0) break;
    if (out.size() > cap) {
      ZSTD_freeDStream(stream);
      error = "the collection decompresses to more than " + sizeText(cap);
      return false;
    }
  }
  ZSTD_freeDStream(stream);
  if (last != 0) return error = "the collection's zstd data is cut short", false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Protobuf

bool readVarint(std::string_view s, size_t& at, uint64_t& value) {
  // Seven bits a byte, the lowest group first, the high bit telling that more follow. AC 02 gives
  // 0x2C + (2 << 7) = 44 + 256 = 300.
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[at++]);
    value |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  // Ten bytes (shifts 0 to 63) are the most a 64-bit value takes. One that still goes on after the
  // tenth is malformed.
  return false;
}

// The fields of a protobuf message, top level only: number -> varint value or bytes.
struct ProtoField {
  uint64_t varint = 0;
  // A view into the message given to protoField, so it must not outlive those bytes. It stays
  // empty for fields that are not length-delimited.
  std::string_view bytes;
  // Tells a field that was absent from one that was given as 0.
  bool present = false;
};

// Field number of message (the last one given wins, as protobuf reads them). False when the
// message is malformed.
bool protoField(std::string_view message, uint32_t number, ProtoField& out) {
  // Cleared first, so a message without the field, an empty one included, gives true with present
  // false.
  out = ProtoField();
  size_t at = 0;
  while (at < message.size()) {
    uint64_t key = 0;
    if (!readVarint(message, at, key)) return false;
    // The key holds the field number above its low three bits, which are the wire type: 0x0A is
    // field 1 of type 2 (length and bytes), 0x08 is field 1 of type 0 (varint).
    const uint64_t field = key >> 3;
    ProtoField f;
    f.present = true;
    // Fields nobody asked for are parsed too, since only their length tells where the next key
    // starts.
    switch (key & 7) {
      case 0:
        if (!readVarint(message, at, f.varint)) return false;
        break;
      case 1:
        if (message.size() - at < 8) return false;
        at += 8;
        break;
      case 5:
        if (message.size() - at < 4) return false;
        at += 4;
        break;
      case 2: {
        uint64_t length = 0;
        // The length is compared with what is left rather than added to at, as a huge length could
        // wrap the sum round and pass.
        if (!readVarint(message, at, length) || length > message.size() - at) return false;
        f.bytes = message.substr(at, size_t(length));
        at += size_t(length);
        break;
      }
      // The other wire types, the old groups among them, have no length to step over here, so the
      // message counts as malformed.
      default: return false;
    }
    if (field == number) out = f;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The collection

struct DbCloser {
  // sqlite3_close refuses while a statement is still open, so each Stmt must be gone before its
  // Db.
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

// The collation the collection names sort with: Unicode case-insensitive; ASCII folding is
// enough here, as nothing is sorted by it, but the queries need it to exist.
int unicase(void*, int an, const void* a, int bn, const void* b) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  // Only the common length is compared, with A to Z folded. "ab" and "ABC" agree over two bytes,
  // so the shorter one sorts first. Bytes outside ASCII are compared as they are.
  const int n = std::min(an, bn);
  for (int i = 0; i < n; ++i) {
    const int cx = (x[i] >= 'A' && x[i] <= 'Z') ? x[i] + 32 : x[i];
    const int cy = (y[i] >= 'A' && y[i] <= 'Z') ? y[i] + 32 : y[i];
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return an == bn ? 0 : an < bn ? -1 : 1;
}

std::string_view columnText(sqlite3_stmt* s, int i) {
  // The text is asked for before its length, because the call may convert the value and the length
  // must be that of the converted text. The view holds only until the statement steps on or is
  // finalized, so callers copy what they keep.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string_view(p, size_t(sqlite3_column_bytes(s, i))) : std::string_view();
}

std::string_view columnBlob(sqlite3_stmt* s, int i) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
  return p ? std::string_view(p, size_t(sqlite3_column_bytes(s, i))) : std::string_view();
}

class Collection {
 public:
  // Opens bytes (kept alive by the caller, and changed: the header's WAL marks) as a database.
  bool open(std::string& bytes, size_t valueCap, std::string& error) {
    valueCap_ = valueCap;
    // The header takes 100 bytes, so this also guards the writes to bytes 18 and 19 below. The
    // length 16 is given because the magic string ends in a zero byte that counts.
    if (bytes.size() < 100 || bytes.compare(0, 16, std::string_view("SQLite format 3\0", 16)) != 0)
      return error = "the collection is not an SQLite database", false;
    // A collection saved in WAL mode reads as empty from memory unless marked as a plain one.
    bytes[18] = 1;
    bytes[19] = 1;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      // SQLite may hand back a handle even when opening fails, and it has to be closed all the
      // same.
      sqlite3_close(raw);
      return error = "cannot open an SQLite database in memory", false;
    }
    db_.reset(raw);
    // The restrictions, the length limit and the collation are set before the bytes are attached,
    // so they already hold when the schema is first read.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, int(valueCap_));
    sqlite3_create_collation_v2(raw, "unicase", SQLITE_UTF8, nullptr, unicase, nullptr);
    // The bytes are used in place, not copied, and without the flag that would let SQLite free
    // them. The string must therefore stay alive and unchanged as long as this object. Both sizes
    // are equal, as a read-only database needs no room to grow.
    if (sqlite3_deserialize(raw, "main", reinterpret_cast<unsigned char*>(bytes.data()),
                            sqlite3_int64(bytes.size()), sqlite3_int64(bytes.size()),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
      return fail(error, "the collection");
    // What reading could set off or be led through: nothing of the sort is in a collection.
    Stmt s = prepare(
        "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') OR "
        "sql LIKE 'CREATE VIRTUAL%' LIMIT 1");
    // Attaching does not check the content. This first query makes SQLite read the schema, so
    // damage behind a good header shows up here.
    if (!s) return fail(error, "the collection");
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
      error = "the collection holds a " + std::string(columnText(s.get(), 0)) + " (" +
              std::string(columnText(s.get(), 1)) + "), which no collection has";
      return false;
    }
    if (rc != SQLITE_DONE) return fail(error, "the collection");
    return true;
  }

  Stmt prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    // A failed prepare gives a null Stmt and leaves the reason on the connection, where fail picks
    // it up.
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      return nullptr;
    }
    return Stmt(s);
  }

  // Runs sql, calling row(statement) for each row (false from row stops with error as set).
  template <typename Row>
  bool each(const char* sql, std::string& error, Row row) {
    // The statement lives until each returns, and fail runs before it is finalized, so the error
    // code read there is still that of the failed step.
    Stmt s = prepare(sql);
    if (!s) return fail(error, "the collection");
    while (true) {
      const int rc = sqlite3_step(s.get());
      if (rc == SQLITE_DONE) return true;
      if (rc != SQLITE_ROW) return fail(error, "the collection");
      // The row callback has set error itself; fail would overwrite it with SQLite's own state.
      if (!row(s.get())) return false;
    }
  }

  bool fail(std::string& error, const char* what) {
    // SQLITE_TOOBIG comes from the length limit set in open, so the message can name that cap. It
    // must be called right after the failing call, as the connection keeps only the latest code.
    const int code = sqlite3_errcode(db_.get());
    if (code == SQLITE_TOOBIG)
      error = std::string(what) + " holds a value of more than " + sizeText(valueCap_);
    else if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
      error = std::string(what) + " is not a readable SQLite database (" +
              sqlite3_errmsg(db_.get()) + ")";
    else
      error = std::string(what) + " is not a collection this program reads (" +
              sqlite3_errmsg(db_.get()) + ")";
    return false;
  }

 private:
  Db db_;
  size_t valueCap_ = 0;
};

// A deck's name in its components, without empty ones.
std::vector<std::string> deckPath(std::string_view name, std::string_view separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // "A::::B" gives "A" and "B", the empty part between being dropped. An empty name gives no
  // components at all.
  while (start <= name.size()) {
    size_t end = name.find(separator, start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) parts.emplace_back(name.substr(start, end - start));
    start = end + separator.size();
  }
  return parts;
}

// ---------------------------------------------------------------------------------------------
// Schema 11

int64_t jsonId(const nlohmann::json& j, const std::string& key) {
  if (j.is_object() && j.contains("id") && j["id"].is_number_integer())
    return j["id"].get<int64_t>();
  // Without an integer "id" the object's key is read as the number; a key that does not start with
  // one gives 0.
  return std::strtoll(key.c_str(), nullptr, 10);
}

std::string jsonString(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return {};
  const auto it = j.find(key);
  // A missing key or a value of another type gives an empty string, since get would throw on the
  // wrong type.
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Booleans count as 0 or 1; a missing key or any other type, fractions included, gives 0.
int64_t jsonInt(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return 0;
  const auto it = j.find(key);
  if (it == j.end()) return 0;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return 0;
}

// Entries of a JSON array sorted by their "ord" (their place when it is missing).
std::vector<std::pair<int, const nlohmann::json*>> byOrd(const nlohmann::json& list) {
  // The pointers lead into list, so the parsed document must outlive the result. Entries with ords
  // 1 and 0 come back as 0 and 1, and those with equal ords keep their order in the array.
  std::vector<std::pair<int, const nlohmann::json*>> out;
  if (!list.is_array()) return out;
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    const int ord = e.is_object() && e.contains("ord") && e["ord"].is_number_integer()
                        ? int(e["ord"].get<int64_t>())
                        : int(i);
    out.emplace_back(ord, &e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

bool readSchema11(Collection& db, AnkiCollection& out, std::string& error) {
  std::string models, decks;
  bool any = false;
  if (!db.each("SELECT models, decks FROM col LIMIT 1", error, [&](sqlite3_stmt* s) {
        // Copied into strings, as the column views end when the statement moves on.
        models = columnText(s, 0);
        decks = columnText(s, 1);
        any = true;
        return true;
      }))
    return false;
  if (!any) return error = "the collection has no col row", false;
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
  // fails the test below.
  const nlohmann::json m = nlohmann::json::parse(models, nullptr, false);
  const nlohmann::json d = nlohmann::json::parse(decks, nullptr, false);
  if (!m.is_object() || !d.is_object())
    return error = "the collection's note types or decks are not JSON objects", false;
  for (const auto& [key, model] : m.items()) {
    AnkiNoteType type;
    type.name = jsonString(model, "name");
    type.cloze = jsonInt(model, "type") == 1;
    if (model.is_object() && model.contains("flds"))
      for (const auto& [ord, field] : byOrd(model["flds"]))
        type.fields.push_back(jsonString(*field, "name"));
    if (model.is_object() && model.contains("tmpls"))
      for (const auto& [ord, t] : byOrd(model["tmpls"]))
        type.templates[ord] = {jsonString(*t, "qfmt"), jsonString(*t, "afmt")};
    out.noteTypes[jsonId(model, key)] = std::move(type);
  }
  for (const auto& [key, deck] : d.items())
    out.decks[jsonId(deck, key)] = deckPath(jsonString(deck, "name"), "::");
  return true;
}

// ---------------------------------------------------------------------------------------------
// Schema 15+

bool readSchema18(Collection& db, AnkiCollection& out, std::string& error) {
  // The note types must be read before fields and templates, which are only added to types found
  // here.
  if (!db.each("SELECT id, name, config FROM notetypes", error, [&](sqlite3_stmt* s) {
        AnkiNoteType& type = out.noteTypes[sqlite3_column_int64(s, 0)];
        type.name = columnText(s, 1);
        ProtoField kind;
        if (!protoField(columnBlob(s, 2), 1, kind))
          return error = "note type " + type.name + " has a malformed config", false;
        // Field 1 of the config is the kind. When it is absent the note type is an ordinary one,
        // not cloze.
        type.cloze = kind.present && kind.varint == 1;
        return true;
      }))
    return false;
  auto known = [&](sqlite3_stmt* s) -> AnkiNoteType* {
    // Looked up with find, because [] would create a nameless note type for a row whose ntid is
    // unknown. Such rows are skipped.
    const auto it = out.noteTypes.find(sqlite3_column_int64(s, 0));
    return it == out.noteTypes.end() ? nullptr : &it->second;
  };
  if (!db.each("SELECT ntid, ord, name FROM fields ORDER BY ntid, ord", error,
               [&](sqlite3_stmt* s) {
                 if (AnkiNoteType* t = known(s)) t->fields.emplace_back(columnText(s, 2));
                 return true;
               }))
    return false;
  if (!db.each("SELECT ntid, ord, config FROM templates ORDER BY ntid, ord", error,
               [&](sqlite3_stmt* s) {
                 AnkiNoteType* t = known(s);
                 if (!t) return true;
                 ProtoField front, back;
                 const std::string_view config = columnBlob(s, 2);
                 // Both views point into the one config blob and are copied into strings before
                 // the statement steps on.
                 if (!protoField(config, 1, front) || !protoField(config, 2, back))
                   return error = "a template of " + t->name + " has a malformed config", false;
                 t->templates[sqlite3_column_int(s, 1)] = {std::string(front.bytes),
                                                           std::string(back.bytes)};
                 return true;
               }))
    return false;
  return db.each("SELECT id, name FROM decks", error, [&](sqlite3_stmt* s) {
    // These schemas part a deck's name with the byte 0x1F where schema 11 has "::". The path comes
    // out the same.
    out.decks[sqlite3_column_int64(s, 0)] = deckPath(columnText(s, 1), "\x1f");
    return true;
  });
}

// ---------------------------------------------------------------------------------------------
// Notes, cards, history

bool readRows(Collection& db, const AnkiCaps& caps, AnkiCollection& out, std::string& error) {
  // The order by id is what FindAnkiNote's binary search relies on.
  if (!db.each("SELECT id, mid, flds FROM notes ORDER BY id", error, [&](sqlite3_stmt* s) {
        // Tested before adding, so exactly caps.cards notes pass and one more fails the whole
        // read. Notes and cards share this cap but are counted apart.
        if (out.notes.size() >= caps.cards)
          return error = "more than " + std::to_string(caps.cards) + " notes", false;
        AnkiNote note;
        note.id = sqlite3_column_int64(s, 0);
        note.type = sqlite3_column_int64(s, 1);
        const std::string_view flds = columnText(s, 2);
        size_t start = 0;
        // Empty fields are kept, since a field is known by its place: "a", 0x1F, 0x1F, "b" gives
        // "a", "" and "b". Empty text gives one empty field.
        while (true) {
          const size_t end = flds.find('\x1f', start);
          note.fields.emplace_back(
              flds.substr(start, end == std::string_view::npos ? end : end - start));
          if (end == std::string_view::npos) break;
          start = end + 1;
        }
        out.notes.push_back(std::move(note));
        return true;
      }))
    return false;
  // A card with a nonzero odid goes to that deck instead of did: did 7 with odid 3 lands in deck
  // 3. The order keeps a note's cards together, which ConvertAnkiCollection needs to spot the
  // first card of each note.
  if (!db.each("SELECT id, nid, CASE WHEN odid != 0 THEN odid ELSE did END, ord FROM cards "
               "ORDER BY nid, ord, id",
               error, [&](sqlite3_stmt* s) {
                 if (out.cards.size() >= caps.cards)
                   return error = "more than " + std::to_string(caps.cards) + " cards", false;
                 out.cards.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                                      sqlite3_column_int64(s, 2), sqlite3_column_int(s, 3)});
                 return true;
               }))
    return false;
  // Sorted by card and then id, so that each card's answers form one run in time order.
  // ConvertAnkiCollection finds them as such runs and looks for the last reset in them.
  return db.each("SELECT id, cid, ease, type, factor FROM revlog ORDER BY cid, id", error,
                 [&](sqlite3_stmt* s) {
                   if (out.reviews.size() >= caps.reviews)
                     return error = "more than " + std::to_string(caps.reviews) +
                                    " answers in its history",
                            false;
                   out.reviews.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                                          sqlite3_column_int(s, 2), sqlite3_column_int(s, 3),
                                          sqlite3_column_int64(s, 4)});
                   return true;
                 });
}

bool readCollection(std::string& bytes, AnkiCollection& out, std::string& error,
                    const AnkiCaps& caps) {
  Collection db;
  if (!db.open(bytes, caps.valueBytes, error)) return false;
  // The schema number is read first, as it decides which tables hold the note types and decks.
  // Schemas 12 to 14 are refused. Notes, cards and history are read by the same queries for all
  // accepted schemas.
  if (!db.each("SELECT ver FROM col LIMIT 1", error, [&](sqlite3_stmt* s) {
        out.schema = sqlite3_column_int(s, 0);
        return true;
      }))
    return false;
  if (out.schema == 11) {
    if (!readSchema11(db, out, error)) return false;
  } else if (out.schema >= 15 && out.schema <= 18) {
    if (!readSchema18(db, out, error)) return false;
  } else {
    return error = "a collection of schema " + std::to_string(out.schema) +
                   ", which this program does not read",
           false;
  }
  return readRows(db, caps, out, error);
}

// ---------------------------------------------------------------------------------------------
// The package

bool readPackage(zip_t* zip, const AnkiCaps& caps, AnkiCollection& out, std::string& error) {
  const zip_int64_t members = zip_get_num_entries(zip, 0);
  // All names are checked before the first member is unpacked, so one bad name refuses the package
  // even if that member would never be read.
  for (zip_int64_t i = 0; i < members; ++i) {
    const char* name = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!name || unsafeMemberName(name))
      return error = std::string("a member named \"") + (name ? name : "") +
                     "\", outside the package's own folder",
             false;
  }
  std::string meta;
  bool noMeta = false;
  // Three outcomes: read, absent (noMeta set, error untouched) and unreadable, which fails below
  // with the error readMember gave.
  if (readMember(zip, "meta", 4096, meta, &noMeta, error)) {
    ProtoField version;
    if (!protoField(meta, 1, version) || !version.present)
      return error = "its meta member is malformed", false;
    // This range also keeps the index into kMembers within its three entries: version 1 takes the
    // first, version 3 the last.
    if (version.varint < 1 || version.varint > 3)
      return error = "a package of version " + std::to_string(version.varint) +
                     ", newer than this program reads",
             false;
    out.version = int(version.varint);
  } else if (!noMeta) {
    return false;
  } else {
    // Without meta, the presence of collection.anki21 alone tells version 2 from version 1.
    out.version = zip_name_locate(zip, "collection.anki21", 0) >= 0 ? 2 : 1;
  }
  static const char* const kMembers[] = {"collection.anki2", "collection.anki21",
                                         "collection.anki21b"};
  out.member = kMembers[out.version - 1];
  std::string bytes;
  if (!readMember(zip, out.member.c_str(), caps.collectionBytes, bytes, nullptr, error))
    return false;
  // Only version 3 is compressed inside the zip. The cap holds twice, for the compressed member
  // and for what it decompresses to.
  if (out.version == 3) {
    std::string plain;
    if (!unzstd(bytes, caps.collectionBytes, plain, error)) return false;
    bytes = std::move(plain);
  }
  return readCollection(bytes, out, error, caps);
}

bool readFrom(zip_source_t* source, zip_error_t& zerr, const AnkiCaps& caps, AnkiCollection& out,
              std::string& error) {
  if (!source) return error = std::string("not a zip: ") + zip_error_strerror(&zerr), false;
  zip_t* raw = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
  if (!raw) {
    // A failed open leaves the source with the caller, so it is freed here. After a successful one
    // the archive owns it, and freeing it again would be a double free.
    zip_source_free(source);
    error = std::string("not a zip: ") + zip_error_strerror(&zerr);
    return false;
  }
  Zip zip(raw);
  // Earlier content of out is dropped only once the zip is open; after a later failure out may be
  // partly filled.
  out = AnkiCollection();
  return readPackage(zip.get(), caps, out, error);
}

}  // namespace

// The string is changed in place, as the header's version bytes are rewritten, and is read
// directly while the call runs.
bool ReadAnkiCollectionBytes(std::string& bytes, AnkiCollection& out, std::string& error,
                             const AnkiCaps& caps) {
  return oneLine(readCollection(bytes, out, error, caps), error);
}

bool ReadAnkiPackageFile(const std::string& path, AnkiCollection& out, std::string& error,
                         const AnkiCaps& caps) {
  // Opened as the other files a command reads are, so that a FIFO or a device never holds it.
  std::string why;
  const int fd = plat::openRegularFile(path, &why);
  if (fd < 0) return error = "cannot read it: " + why, false;
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    // fdopen takes over the descriptor only when it succeeds, so here it still has to be closed.
    close(fd);
    return error = std::string("cannot read it: ") + std::strerror(errno), false;
  }
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &zerr);  // closes file when freed
  // Without a source nothing else owns the file. With one, it is closed when the archive is
  // discarded or the source freed inside readFrom, so closing it here as well would do so twice.
  if (!source) std::fclose(file);
  const bool ok = oneLine(readFrom(source, zerr, caps, out, error), error);
  zip_error_fini(&zerr);
  return ok;
}

bool ReadAnkiPackageBytes(std::string_view bytes, AnkiCollection& out, std::string& error,
                          const AnkiCaps& caps) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 tells libzip not to free the buffer. It is read in place, and the archive is closed
  // before readFrom returns, so bytes need only last for this call.
  const bool ok = oneLine(readFrom(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr),
                                   zerr, caps, out, error),
                          error);
  zip_error_fini(&zerr);
  return ok;
}

const AnkiNote* FindAnkiNote(const AnkiCollection& collection, int64_t id) {
  // Finds the first note whose id is not below the one asked for, which may be a greater one,
  // hence the test for equality. The pointer leads into collection.notes and holds until that
  // vector changes.
  const auto it = std::lower_bound(collection.notes.begin(), collection.notes.end(), id,
                                   [](const AnkiNote& n, int64_t v) { return n.id < v; });
  return it != collection.notes.end() && it->id == id ? &*it : nullptr;
}
