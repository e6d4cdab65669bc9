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

// Makes the folder at the absolute path and its missing parents, each with mode 0700 as the
// base folders' convention asks; existing ones are left as they are. False with error set to
// one line when a part cannot be made or the path is not a folder in the end.
bool makeFolders(const std::string& path, std::string& error);

// Whether path (a link followed) is a folder of this user's that nobody else may write in.
bool isOwnFolder(const std::string& path);

}  // namespace plat
