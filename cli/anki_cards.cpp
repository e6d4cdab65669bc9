// Cards to words: the fields a card's templates show, and cloze deletions, as plain text.
#include "cli/anki_cards.h"

#include "cli/html_text.h"

#include <algorithm>
#include <cctype>

namespace {

// Turns one note and its note type's templates into a question, an answer and explanation parts.
// AnkiCardWord drives the work: fieldRefs lists the names a template shows, fieldIndex maps each
// to a position in the note type, and noteField fetches the HTML there. For a cloze type,
// renderCloze resolves the markup before AnkiFieldText makes plain text of the result. No state is
// kept between calls. The names below are skipped by fieldRefs, so they never become a word's
// text.
constexpr std::string_view kSpecialFields[] = {"FrontSide", "Tags", "Type",     "Deck",
                                               "Subdeck",   "Card", "CardFlag", "CardID"};

struct FieldRef {
  std::string name;
  bool cloze = false;  // shown through the cloze filter
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Repeated names stay in the list and an unclosed "{{" ends the scan. "{{cloze:Text}} {{#Extra}}"
// gives one entry, Text with cloze set.
std::vector<FieldRef> fieldRefs(std::string_view tmpl) {
  std::vector<FieldRef> refs;
  size_t at = 0;
  while ((at = tmpl.find("{{", at)) != std::string_view::npos) {
    const size_t end = tmpl.find("}}", at + 2);
    if (end == std::string_view::npos) break;
    std::string_view tag = trim(tmpl.substr(at + 2, end - at - 2));
    at = end + 2;
    if (tag.empty() || std::string_view("#^/!").find(tag.front()) != std::string_view::npos)
      continue;
    FieldRef ref;
    // Everything before the last colon is the filter chain: "hint:cloze:Text" has the filters
    // "hint:cloze" and the name Text. The four tests match cloze as a whole filter, so
    // "mycloze:Text" does not count.
    if (const size_t colon = tag.rfind(':'); colon != std::string_view::npos) {
      const std::string_view filters = tag.substr(0, colon);
      ref.cloze = filters == "cloze" || filters.ends_with(":cloze") ||
                  filters.starts_with("cloze:") ||
                  filters.find(":cloze:") != std::string_view::npos;
      tag = trim(tag.substr(colon + 1));
    }
    // Tested after the filters are cut off, so that "{{text:Tags}}" is skipped as "{{Tags}}" is.
    if (tag.empty() || std::find(std::begin(kSpecialFields), std::end(kSpecialFields), tag) !=
                           std::end(kSpecialFields))
      continue;
    ref.name = tag;
    refs.push_back(std::move(ref));
  }
  return refs;
}

// The names the templates of type use as a section's condition ({{#Name}}, {{^Name}}).
std::vector<std::string> sectionNames(const AnkiNoteType& type) {
  std::vector<std::string> names;
  for (const auto& [ord, t] : type.templates)
    for (const std::string_view tmpl : {std::string_view(t.front), std::string_view(t.back)})
      for (size_t at = 0; (at = tmpl.find("{{", at)) != std::string_view::npos;) {
        const size_t end = tmpl.find("}}", at + 2);
        if (end == std::string_view::npos) break;
        const std::string_view tag = trim(tmpl.substr(at + 2, end - at - 2));
        at = end + 2;
        if (!tag.empty() && (tag.front() == '#' || tag.front() == '^'))
          names.emplace_back(trim(tag.substr(1)));
      }
  return names;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The index of the field called name in type; -1 when there is none.
int fieldIndex(const AnkiNoteType& type, std::string_view name) {
  // The exact pass comes first so that fields differing only in case, such as "front" and "Front",
  // can each be reached.
  for (size_t i = 0; i < type.fields.size(); ++i)
    if (type.fields[i] == name) return int(i);
  for (size_t i = 0; i < type.fields.size(); ++i)
    if (sameNameIgnoringCase(type.fields[i], name)) return int(i);
  return -1;
}

// An index out of range, the -1 of fieldIndex included, gives an empty view, so callers need no
// check. The view points into note and must not outlive it.
std::string_view noteField(const AnkiNote& note, int i) {
  return i >= 0 && size_t(i) < note.fields.size() ? std::string_view(note.fields[size_t(i)])
                                                  : std::string_view();
}

// At s[i]: the length of a cloze's opening "{{cN::" and N in *number; 0 when none starts here.
size_t clozeOpen(std::string_view s, size_t i, int* number) {
  // "{{c12::" gives length 7 and number 12. The digit loop stops once n reaches 100000, which
  // keeps n from overflowing; a digit left over then fails the "::" test and the text counts as
  // plain. The index i must not lie past the end of s.
  if (s.compare(i, 3, "{{c") != 0) return 0;
  size_t j = i + 3;
  int n = 0;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && n < 100000)
    n = n * 10 + (s[j++] - '0');
  if (j == i + 3 || s.compare(j, 2, "::") != 0) return 0;
  if (number) *number = n;
  return j + 2 - i;
}

// Renders the cloze markup of s into out: the clozes of number (0: none) as [hint] or [...],
// their text (filled in whole) appended to answers; every other cloze as its text.
void renderCloze(std::string_view s, int number, std::string& out,
                 std::vector<std::string>* answers, int depth = 0) {
  // With number 1, "{{c1::Paris::city}} is in {{c2::France}}" adds "[city] is in France" to out
  // and "Paris" to answers.
  size_t i = 0;
  while (i < s.size()) {
    int n = 0;
    // Bounds the recursion: from depth 50 on, openings are copied as ordinary characters.
    const size_t open = depth < 50 ? clozeOpen(s, i, &n) : 0;
    if (open == 0) {
      out += s[i++];
      continue;
    }
    // Its end, past nested clozes; and its hint, after the last "::" outside them.
    size_t j = i + open, hint = std::string_view::npos;
    int nesting = 1;
    // On leaving by the break, j stands on the closing "}}" of this cloze. Jumping over a whole
    // inner opening keeps its "::" from being taken for a hint. In "{{c1::a::b::c}}" the last
    // separator wins: body "a::b", hint "c".
    while (j < s.size()) {
      if (const size_t inner = clozeOpen(s, j, nullptr)) {
        ++nesting;
        j += inner;
      } else if (s.compare(j, 2, "}}") == 0) {
        if (--nesting == 0) break;
        j += 2;
      } else if (nesting == 1 && s.compare(j, 2, "::") == 0) {
        hint = j;
        j += 2;
      } else {
        ++j;
      }
    }
    if (j >= s.size()) {  // never closed: plain text
      // Only one character is copied, so a complete cloze further inside the unclosed one is still
      // found.
      out += s[i++];
      continue;
    }
    const size_t bodyStart = i + open;
    const std::string_view body =
        s.substr(bodyStart, (hint == std::string_view::npos ? j : hint) - bodyStart);
    if (n == number) {
      const std::string_view hintText = hint == std::string_view::npos
                                            ? std::string_view()
                                            : trim(s.substr(hint + 2, j - hint - 2));
      out += '[';
      out += hintText.empty() ? std::string_view("...") : hintText;
      out += ']';
      std::string whole;
      // Rendered with number 0 and no answers list, so a nested cloze appears as text in this
      // answer and adds no answer of its own.
      renderCloze(body, 0, whole, nullptr, depth + 1);
      if (answers) answers->push_back(AnkiFieldText(whole));
    } else {
      // The number is passed on because the asked cloze may sit inside another: "{{c2::a
      // {{c1::b}}}}" with number 1 gives "a [...]".
      renderCloze(body, number, out, answers, depth + 1);
    }
    i = j + 2;
  }
}

void addExplanation(AnkiWord& out, std::string text) {
  if (!text.empty()) out.explanation.push_back(std::move(text));
}

}  // namespace

std::vector<std::string> TemplateFields(std::string_view tmpl) {
  std::vector<std::string> names;
  for (FieldRef& r : fieldRefs(tmpl)) names.push_back(std::move(r.name));
  return names;
}

void CountAnkiMedia(std::string_view html, AnkiMedia& media) {
  for (size_t at = 0; (at = html.find("[sound:", at)) != std::string_view::npos; at += 7)
    ++media.sounds;
  // Up to six letters are read, one more than the longest name sought, so a longer name such as
  // "videos" does not match. A closing tag yields an empty name, as "/" is no letter.
  for (size_t at = 0; (at = html.find('<', at)) != std::string_view::npos; ++at) {
    std::string name;
    for (size_t j = at + 1;
         j < html.size() && j < at + 7 && std::isalpha(static_cast<unsigned char>(html[j])); ++j)
      name += char(std::tolower(static_cast<unsigned char>(html[j])));
    if (name == "img" || name == "video") ++media.images;
    if (name == "audio") ++media.sounds;
  }
}

std::string AnkiFieldText(std::string_view html) {
  std::string kept;
  kept.reserve(html.size());
  size_t at = 0;
  while (true) {
    const size_t sound = html.find("[sound:", at);
    const size_t end = sound == std::string_view::npos ? sound : html.find(']', sound);
    // Reached both when no sound is left and when the last one has no "]"; the rest is then kept
    // as it stands.
    if (end == std::string_view::npos) {
      kept += html.substr(at);
      break;
    }
    kept += html.substr(at, sound - at);
    // The space keeps the words around a sound apart: "a[sound:x.mp3]b" becomes "a b".
    kept += ' ';
    at = end + 1;
  }
  return HtmlToText(kept);
}

bool IsImageOcclusion(const AnkiNoteType& type, const AnkiNote& note) {
  if (!type.cloze) return false;
  return std::any_of(note.fields.begin(), note.fields.end(), [](const std::string& f) {
    return f.find("::image-occlusion:") != std::string::npos;
  });
}

bool AnkiCardWord(const AnkiNoteType& type, const AnkiNote& note, int ord, AnkiWord& out) {
  out = AnkiWord();
  if (type.cloze) {
    // Cloze note types have one template; the card's ordinal is its cloze number - 1.
    if (type.templates.empty()) return false;
    std::vector<int> clozeFields;
    // Each cloze field is taken once, in template order, however often the template shows it.
    for (const FieldRef& r : fieldRefs(type.templates.begin()->second.front)) {
      const int i = fieldIndex(type, r.name);
      if (r.cloze && i >= 0 &&
          std::find(clozeFields.begin(), clozeFields.end(), i) == clozeFields.end())
        clozeFields.push_back(i);
    }
    // Without a usable cloze reference in the template, the first field is taken as the cloze
    // text.
    if (clozeFields.empty() && !type.fields.empty()) clozeFields.push_back(0);
    std::string question, whole;
    std::vector<std::string> answers;
    for (int i : clozeFields) {
      if (!question.empty()) question += ' ', whole += ' ';
      // Two renderings of the same field: ord 0 hides the clozes numbered 1 in question, while
      // whole has them filled in for the explanation.
      renderCloze(noteField(note, i), ord + 1, question, &answers);
      renderCloze(noteField(note, i), 0, whole, nullptr);
    }
    out.question = AnkiFieldText(question);
    // When the fields hold no cloze of this number, the answer stays empty and the call still
    // returns true.
    for (const std::string& a : answers) {
      if (a.empty()) continue;
      if (!out.answer.empty()) out.answer += " / ";
      out.answer += a;
    }
    addExplanation(out, AnkiFieldText(whole));
    for (size_t i = 0; i < type.fields.size(); ++i)
      if (std::find(clozeFields.begin(), clozeFields.end(), int(i)) == clozeFields.end())
        addExplanation(out, AnkiFieldText(noteField(note, int(i))));
    return true;
  }
  const auto it = type.templates.find(ord);
  if (it == type.templates.end()) return false;
  int question = -1, answer = -1;
  // Names the type does not have are passed over; if none matches, question ends as -1.
  for (const FieldRef& r : fieldRefs(it->second.front))
    if ((question = fieldIndex(type, r.name)) >= 0) break;
  if (question < 0 && !type.fields.empty()) question = 0;
  // The question's field is skipped because a back template may show it again.
  for (const FieldRef& r : fieldRefs(it->second.back)) {
    const int i = fieldIndex(type, r.name);
    if (i >= 0 && i != question) {
      answer = i;
      break;
    }
  }
  out.question = AnkiFieldText(noteField(note, question));
  if (answer < 0) {
    // Emptiness is judged on the plain text, so a field holding only a sound is not picked as the
    // answer.
    for (size_t i = 0; i < type.fields.size() && answer < 0; ++i)
      if (int(i) != question && !AnkiFieldText(noteField(note, int(i))).empty()) answer = int(i);
  }
  out.answer = AnkiFieldText(noteField(note, answer));
  // A field the templates only test (the "y" of an optional reversed card) is no explanation.
  std::vector<bool> shown(type.fields.size(), false), tested(type.fields.size(), false);
  // Goes through all templates of the type, not just this card's, so a field shown only by a
  // sibling card still counts as shown.
  for (const auto& [ord, t] : type.templates)
    for (const std::string* tmpl : {&t.front, &t.back})
      for (const FieldRef& r : fieldRefs(*tmpl))
        if (const int i = fieldIndex(type, r.name); i >= 0) shown[size_t(i)] = true;
  for (const std::string& name : sectionNames(type))
    if (const int i = fieldIndex(type, name); i >= 0) tested[size_t(i)] = true;
  // A field that no template mentions is kept too. With fields Front, Back, y and Note, where y
  // occurs only as {{#y}} and Note nowhere, the explanation gets Note but not y.
  for (size_t i = 0; i < type.fields.size(); ++i)
    if (int(i) != question && int(i) != answer && (shown[i] || !tested[i]))
      addExplanation(out, AnkiFieldText(noteField(note, int(i))));
  return true;
}
