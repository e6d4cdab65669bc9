// Internal: the system font's file, remembered between runs so that a start need not load
// fontconfig's configuration (some milliseconds) to find the same file again.
//
// The cache file ($XDG_CACHE_HOME/tavelko/font, else ~/.cache/tavelko/font) holds the font's path
// and face index with the identity of that file (device, inode, size, modification and change
// times) and a
// stamp of fontconfig's own configuration and caches (their modification times), so that it is
// believed only while the font file is the same one and no font was installed or configured
// since. It is a text of "key value" lines; anything else in it makes it unusable, never wrong.
// The folder it lives in must be the user's own (owned, not writable by group or others, also
// when it is a link): in any other the cache is neither read nor written. The program uses an
// entry only when its file opens as the face it names and that face holds kana (fonts.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace plat::fontcache {

struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0;
  int64_t ctimeSec = 0, ctimeNsec = 0;  // changed by a rewrite even with its old mtime put back
  bool operator==(const FileIdentity&) const = default;
};

struct Entry {
  std::string path;   // absolute path of the font file
  int index = 0;      // face index within it
  FileIdentity file;  // the file's identity when the entry was made
  std::string stamp;  // configStamp() when the entry was made
};

// The cache file's path; empty when neither XDG_CACHE_HOME nor the home folder gives one.
std::string cachePath();

// The modification times of fontconfig's configuration and cache folders, as one line.
std::string configStamp();

// The identity of the file at path; false when it cannot be read (or is not a regular file).
bool identityOf(const std::string& path, FileIdentity& out);

// Parses a cache file's bytes; false, with out unspecified, unless they are one well-formed
// entry with an absolute path.
bool parse(const std::string& bytes, Entry& out);
std::string format(const Entry& entry);

// The font recorded at cacheFile when its file and fontconfig's stamp are what the entry says;
// false otherwise (no file, unreadable, malformed, stale, or a folder not the user's own).
bool lookup(const std::string& cacheFile, Entry& out);
// Records path and index with the identity of that file and the current stamp, written beside
// cacheFile and renamed into place (its folder made for this user alone when missing). False
// when it could not be, or the folder is not the user's own.
bool store(const std::string& cacheFile, const std::string& path, int index);

}  // namespace plat::fontcache
