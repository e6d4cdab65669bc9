// Win32 paths, shared by files.cpp, find.cpp and module_path.cpp.
//
// A Win32 path here is a wide string with backslashes; its POSIX form has '/' for '\' and is
// UTF-8. "\a\b" is absolute ("/a/b"); a relative path is taken from the program folder. A path
// that is empty, holds a character that is not a Unicode scalar value, or holds a zero, has no
// POSIX form, so no call can be turned towards a file it did not name.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The POSIX path of a Win32 path; false when it has none (see above).
bool toPosixPath(std::wstring_view path, std::string& out);

// find.cpp: ends every open search (part of resetFiles).
void resetSearches();

}  // namespace plat
