// The word a card of a deck package asks, as the learner studied it: its templates' fields, or
// its cloze number, turned into plain text.
#pragma once

#include "cli/anki_package.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The names of the fields a template shows, in the order it shows them: each {{Name}} and
// {{filter:Name}} (the part after the last colon), not the sections ({{#..}}, {{^..}}, {{/..}}),
// comments ({{!..}}) or the special names (FrontSide, Tags, Deck, ...).
std::vector<std::string> TemplateFields(std::string_view tmpl);

// What a note's fields held that a word cannot: sounds and images.
struct AnkiMedia {
  size_t sounds = 0;  // [sound:...], <audio>
  size_t images = 0;  // <img>, <video>
};

// Counts the sounds and images of a field into media.
void CountAnkiMedia(std::string_view html, AnkiMedia& media);

// A field's plain text: sounds left out, then the HTML (images with it) turned into text as the
// text exports' is.
std::string AnkiFieldText(std::string_view html);

// The word of card: question, answer and the explanation's parts (all plain text; empty ones
// left out of the explanation).
struct AnkiWord {
  std::string question, answer;
  std::vector<std::string> explanation;
};

// A note of the image-occlusion kind (a cloze note whose cloze is a shape on an image).
bool IsImageOcclusion(const AnkiNoteType& type, const AnkiNote& note);

// Of a normal note type: the question is the field the card's front template shows first, the
// answer the first other field its back template shows (else the first other field that is not
// empty), the explanation the other fields (but one the templates only test, as {{#Name}}). Of a
// cloze note type: the question is the cloze field with the clozes of number ord + 1 shown as [...]
// (or [hint]) and the others filled in, the answer their text joined by " / ", the explanation the
// cloze field filled in whole, then the other fields. False when the card names a template the note
// type does not have.
bool AnkiCardWord(const AnkiNoteType& type, const AnkiNote& note, int ord, AnkiWord& out);
