// Collection to books: decks to book names, cards to words, the history kept as Anki's memory
// states take it.
#include "cli/anki_import.h"

#include "books/book_encoding.h"
#include "cli/book_writer.h"
#include "platform/host/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace {

// Bytes a book's name may take: file systems take 255, and ".txt" and a temporary name's tail go
// on it.
constexpr size_t kMaxNameBytes = 200;

// A deck's name as a book's: the components joined by " - ", with nothing that a file name
// cannot hold or that would hide it ('/', control characters, bytes that are not UTF-8,
// leading dots).
std::string bookNameOf(const std::vector<std::string>& path) {
  std::string name;
  for (const std::string& part : path) {
    std::string clean;
    for (size_t at = 0; at < part.size();) {
      const size_t start = at;
      uint32_t cp = 0;
      if (!plat::decodeUtf8(part, at, cp)) {  // a byte of no character
        clean += '_';
        ++at;
      } else if (cp == '/' || cp == '\\' || cp < 0x20 || cp == 0x7F) {
        clean += '_';
      } else {
        clean.append(part, start, at - start);
      }
    }
    while (!clean.empty() && (clean.front() == ' ' || clean.front() == '.')) clean.erase(0, 1);
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    if (clean.empty()) continue;
    if (!name.empty()) name += " - ";
    name += clean;
  }
  if (name.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "Default" : name;
}

std::string cardLabel(const AnkiCard& card) {
  return "card " + std::to_string(card.id) + " (note " + std::to_string(card.note) + ")";
}

// The rows of one card's history (sorted by time) that its memory state is computed from.
void keepHistory(const AnkiReview* begin, const AnkiReview* end, size_t book, const std::string& q,
                 const std::string& a, AnkiImport& out) {
  const AnkiReview* from = begin;
  for (const AnkiReview* r = begin; r != end; ++r)
    if (r->type == 4 && r->factor == 0) from = r + 1;  // a reset: the card was made new
  out.historySkipped += size_t(from - begin);
  for (const AnkiReview* r = from; r != end; ++r) {
    if (r->ease < 1 || r->ease > 4 || r->type < 0 || r->type > 3) {
      ++out.historySkipped;
      continue;
    }
    out.history.push_back({r->id, r->ease, book, q, a});
  }
}

}  // namespace

bool IsAnkiPackageName(std::string_view path) {
  std::string lower(path.substr(path.size() > 7 ? path.size() - 7 : 0));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
  return lower.ends_with(".apkg") || lower.ends_with(".colpkg");
}

AnkiImport ConvertAnkiCollection(const AnkiCollection& collection, const std::string& packageName,
                                 const ImportOptions& options, BookEncoder& encoder) {
  AnkiImport out;
  // The book of each deck that has cards; a deck the package does not hold is "Default".
  std::map<int64_t, std::string> deckBook;
  for (const AnkiCard& card : collection.cards) {
    if (deckBook.count(card.deck)) continue;
    const auto it = collection.decks.find(card.deck);
    deckBook[card.deck] =
        bookNameOf(it == collection.decks.end() ? std::vector<std::string>{} : it->second);
  }
  std::map<std::string, size_t> bookIndex;
  for (auto& [deck, name] : deckBook) {
    if (deckBook.size() == 1) name = packageName;
    bookIndex.emplace(name, 0);
  }
  for (auto& [name, index] : bookIndex) {
    index = out.books.size();
    out.books.push_back({name, {}, 0, 0});
  }

  std::unordered_map<int64_t, std::pair<size_t, size_t>> historyOf;  // card -> rows [from, to)
  for (size_t i = 0; i < collection.reviews.size();) {
    size_t j = i;
    while (j < collection.reviews.size() &&
           collection.reviews[j].card == collection.reviews[i].card)
      ++j;
    historyOf[collection.reviews[i].card] = {i, j};
    i = j;
  }

  // The books are made in UTF-8, then put in the code page when it holds all their words.
  BookEncoder utf8(CP_UTF8);
  ImportOptions utf8Options = options;
  utf8Options.codePage = CP_UTF8;
  const AnkiNote* lastNote = nullptr;
  bool lastNoteSkipped = false, lastNoteText = true;
  AnkiWord word;
  std::vector<std::string> fields;
  for (const AnkiCard& card : collection.cards) {
    const AnkiNote* note = FindAnkiNote(collection, card.note);
    const auto type = note ? collection.noteTypes.find(note->type) : collection.noteTypes.end();
    AnkiBook& book = out.books[bookIndex[deckBook[card.deck]]];
    auto leaveOut = [&](const std::string& what) {
      out.problems.push_back(cardLabel(card) + ": " + what);
      ++book.leftOut;
    };
    if (!note || type == collection.noteTypes.end()) {
      leaveOut(note ? "its note type is not in the package, left out"
                    : "its note is not in the package, left out");
      continue;
    }
    const bool firstCardOfNote = note != lastNote;
    lastNote = note;
    if (firstCardOfNote) {
      lastNoteText = std::all_of(note->fields.begin(), note->fields.end(),
                                 [](const std::string& f) { return plat::isValidUtf8(f); });
      lastNoteSkipped = lastNoteText && IsImageOcclusion(type->second, *note);
      if (lastNoteSkipped) {
        ++out.imageOcclusion;
      } else {
        for (const std::string& f : note->fields) CountAnkiMedia(f, out.media);
      }
    }
    if (lastNoteSkipped) continue;
    if (!lastNoteText) {
      leaveOut("its note's text is not UTF-8, left out");
      continue;
    }
    if (!AnkiCardWord(type->second, *note, card.ord, word)) {
      leaveOut("its template " + std::to_string(card.ord) + " is not in " + type->second.name +
               ", left out");
      continue;
    }
    if (word.question.empty()) {
      leaveOut("no question (an image or a sound only), left out");
      continue;
    }
    fields.clear();
    fields.push_back(word.question);
    fields.push_back(word.answer);
    for (std::string& e : word.explanation) fields.push_back(std::move(e));
    std::string what;
    const size_t lineStart = book.bytes.size();
    if (!AppendBookWord(fields, utf8Options, utf8, book.bytes, what)) {
      leaveOut(what);
      continue;
    }
    uint32_t missing = 0;
    size_t measured = 0;
    encoder.startLine();
    if (!book.utf8 && options.codePage != CP_UTF8 &&
        !encoder.add(std::string_view(book.bytes).substr(lineStart), nullptr, &measured,
                     &missing)) {
      book.utf8 = true;
      std::string shown;
      plat::appendUtf8(shown, missing);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(missing));
      out.problems.push_back(cardLabel(card) + ": \"" + shown + "\" (" + code +
                             ") is not in code page " + std::to_string(options.codePage) +
                             ": the book is written in UTF-8");
    }
    if (!what.empty()) out.problems.push_back(cardLabel(card) + ": " + what);
    ++book.words;
    if (const auto h = historyOf.find(card.id); h != historyOf.end()) {
      std::string q, a;
      AppendWithoutCommas(q, word.question);
      AppendWithoutCommas(a, word.answer);
      keepHistory(collection.reviews.data() + h->second.first,
                  collection.reviews.data() + h->second.second, size_t(&book - out.books.data()), q,
                  a, out);
    }
  }
  for (AnkiBook& book : out.books) {
    // A UTF-8 book carries the mark, as the lists' books do, so that the drill reads it as UTF-8
    // whatever --codepage it is started with.
    if (book.utf8 || (options.codePage == CP_UTF8 && book.words > 0)) {
      book.bytes.insert(0, kUtf8Mark, kUtf8MarkLength);
    } else if (options.codePage != CP_UTF8) {
      std::string encoded;
      encoded.reserve(book.bytes.size());
      encoder.startLine();
      encoder.add(book.bytes, &encoded, nullptr, nullptr);  // every line was found to fit
      book.bytes = std::move(encoded);
    }
  }
  return out;
}
