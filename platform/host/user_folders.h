// Internal: the user's home and base folders (data, cache, configuration), found the one way
// every part of the platform that keeps a file of the user's finds them.
#pragma once

#include <string>

namespace plat {

// The home folder: HOME when it is an absolute path, else the password database's entry.
// Trailing slashes are dropped, so that "/" becomes the empty prefix. False when neither gives
// an absolute path.
bool homeFolder(std::string& out);

// A base folder of the user's: the environment variable when it holds an absolute path (taken
// as it stands), else underHome inside the home folder ("/.cache" for XDG_CACHE_HOME). Empty
// when neither can be had.
std::string baseFolder(const char* variable, const char* underHome);

}  // namespace plat
