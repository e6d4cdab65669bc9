// Internal: which code pages MultiByteToWideChar can convert here.
#pragma once

namespace plat {

// True when the code page has a converter on this system (932, 65001, and what iconv knows as
// "CP<n>").
bool codePageSupported(unsigned codePage);

}  // namespace plat
