// Internal: which code pages MultiByteToWideChar can convert here, and their iconv names.
#pragma once

#include <string>

namespace plat {

// The iconv name of a code page: "CP932" for 932, "UTF-8" for 65001, else "CP<n>".
std::string codePageName(unsigned codePage);

// True when the code page has a converter on this system (932, 65001, and what iconv knows as
// "CP<n>").
bool codePageSupported(unsigned codePage);

}  // namespace plat
