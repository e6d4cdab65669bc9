// The plain text of a field of an export that holds HTML.
#pragma once

#include <string>
#include <string_view>

// The text of html (UTF-8): <br> and the block tags (div, p, li, tr, td, h1 ...) become a space,
// other tags and comments go, the entities &amp; &lt; &gt; &quot; &apos; and numeric ones become
// their characters and &nbsp; a space; then every run of white space is one space, and none is
// left at either end. A '<' or '&' that starts no tag or known entity stays as it is.
std::string HtmlToText(std::string_view html);
