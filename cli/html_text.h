// The fields of word lists as plain text: HTML turned into text, sound references left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when field holds the tags of text markup (<br>, <b>, <i>, <u>, <div>, <span>, <p>,
// <ruby>, ... opening or closing, in any case) or an entity (&nbsp;, &amp;, &#233;, &#xE9;, ...):
// a field of an export that did not say it holds HTML.
bool LooksLikeHtml(std::string_view field);

// Appends field to out as plain text. With html: <br> and block tags such as <div> become a
// space, other tags and comments go, entities become their characters (&nbsp; a space), ruby
// becomes its base and its reading in parentheses (<ruby>漢字<rt>かんじ</rt></ruby> is
// 漢字(かんじ), <rp> is left out), and each run of white space one space, none at the ends.
// Always: [sound:...] references are left out, each counted in *sounds. Linear in the field's
// length, whatever it holds.
void AppendFieldText(std::string_view field, bool html, std::string& out, size_t* sounds);

// The plain text of html, as AppendFieldText makes it (its sound references left out too).
std::string HtmlToText(std::string_view html);
