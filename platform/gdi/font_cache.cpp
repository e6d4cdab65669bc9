// The system font's file, remembered between runs. See font_cache.h.
#include "platform/gdi/font_cache.h"

#include "platform/host/regular_file.h"
#include "platform/files/replace.h"
#include "platform/host/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace plat::fontcache {
namespace {

// Keeps a font file's path and face index as a short text record and hands it back only while the
// record still holds. store fills an Entry with the file's identity and the current configStamp,
// format turns it into text, and replace::writeWhole puts it in place. lookup goes the other way:
// it reads the text, parse checks its form, then identity and stamp are taken afresh and compared.
// Both refuse a folder that fails isOwnFolder. Nothing is kept in memory between calls, so format
// and parse must agree on the lines and their order.
constexpr char kHeader[] = "tavelko font cache 2";  // 2: with the change time
constexpr size_t kMaxBytes = 8192;  // a cache file is a few hundred bytes

// Whole decimal numbers of at most 19 digits, nothing else.
bool parseNumber(const std::string& s, uint64_t& out) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum below
  // cannot overflow.
  if (s.empty() || s.size() > 19) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + uint64_t(c - '0');
  }
  return true;
}

// "key value": value is the rest of the line after one space.
bool field(const std::string& line, const char* key, std::string& value) {
  // The space belongs to the comparison: without it, key "mtime" would also accept a "mtime-ns 5"
  // line. The value may come back empty, so callers check it.
  const std::string k = std::string(key) + ' ';
  if (line.compare(0, k.size(), k) != 0) return false;
  value = line.substr(k.size());
  return true;
}

bool numberField(const std::string& line, const char* key, uint64_t& out) {
  std::string v;
  return field(line, key, v) && parseNumber(v, out);
}

std::string folderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  // "/font" gives "/" here, since the part before its slash is empty.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Takes the running hash h, so that several strings chain into one value; the product wraps modulo
// 2^64.
uint64_t fnv1a(const std::string& s, uint64_t h) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

std::string cachePath() {
  const std::string base = baseFolder("XDG_CACHE_HOME", "/.cache");
  return base.empty() ? std::string() : base + "/tavelko/font";
}

std::string configStamp() {
  std::string h;
  const bool haveHome = homeFolder(h);
  const std::string config = baseFolder("XDG_CONFIG_HOME", "/.config");
  const std::string cache = baseFolder("XDG_CACHE_HOME", "/.cache");
  // Installing a font runs fc-cache, which renames its cache files into these folders; a change
  // of configuration changes the files or folders it reads.
  const std::vector<std::string> watched = {
      "/etc/fonts/fonts.conf", "/etc/fonts/conf.d", "/var/cache/fontconfig",
      config.empty() ? "" : config + "/fontconfig", cache.empty() ? "" : cache + "/fontconfig",
      haveHome ? h + "/.fonts.conf" : "", haveHome ? h + "/.local/share/fonts" : "",
      haveHome ? h + "/.fonts" : ""};
  std::string stamp;
  uint64_t names = 14695981039346656037ull;
  for (const std::string& path : watched) {
    // Missing paths all give "0.0", so the times alone would not show that the home or XDG folders
    // moved. Hashing the names does. The factor 31 marks where each string ends: "ab", "c" and
    // "a", "bc" hash differently.
    names = fnv1a(path, names) * 31;
    struct stat st{};
    char buf[48];
    if (path.empty() || stat(path.c_str(), &st) != 0)
      std::snprintf(buf, sizeof buf, "0.0 ");
    else
      std::snprintf(buf, sizeof buf, "%lld.%ld ", (long long)st.st_mtim.tv_sec,
                    (long)st.st_mtim.tv_nsec);
    stamp += buf;
  }
  for (const char* var : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
    const char* v = std::getenv(var);
    // "-" stands for an unset variable, which keeps it apart from one set to an empty string.
    names = fnv1a(v ? v : "-", names) * 31;
  }
  return stamp + std::to_string(names);
}

bool identityOf(const std::string& path, FileIdentity& out) {
  struct stat st{};
  // stat follows links, so the identity is that of the file a link leads to, and pointing the link
  // elsewhere changes it.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.device = uint64_t(st.st_dev);
  out.inode = uint64_t(st.st_ino);
  out.size = uint64_t(st.st_size);
  out.mtimeSec = int64_t(st.st_mtim.tv_sec);
  out.mtimeNsec = int64_t(st.st_mtim.tv_nsec);
  out.ctimeSec = int64_t(st.st_ctim.tv_sec);
  out.ctimeNsec = int64_t(st.st_ctim.tv_nsec);
  return true;
}

std::string format(const Entry& e) {
  std::ostringstream out;
  out << kHeader << '\n'
      << "index " << e.index << '\n'
      << "device " << e.file.device << '\n'
      << "inode " << e.file.inode << '\n'
      << "size " << e.file.size << '\n'
      << "mtime " << e.file.mtimeSec << '\n'
      << "mtime-ns " << e.file.mtimeNsec << '\n'
      << "ctime " << e.file.ctimeSec << '\n'
      << "ctime-ns " << e.file.ctimeNsec << '\n'
      << "stamp " << e.stamp << '\n'
      << "path " << e.path << '\n';
  return out.str();
}

bool parse(const std::string& bytes, Entry& out) {
  // format ends each line with a newline, so text cut off inside a line is refused here.
  if (bytes.size() > kMaxBytes || bytes.empty() || bytes.back() != '\n') return false;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = bytes.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(bytes.substr(start, nl - start));
  if (lines.size() != 11 || lines[0] != kHeader) return false;
  uint64_t index = 0, mtime = 0, mtimeNs = 0, ctime = 0, ctimeNs = 0;
  // The bounds make the casts below exact: 19 digits can exceed INT64_MAX. A failure part-way
  // leaves out partly filled.
  if (!numberField(lines[1], "index", index) || index > 0xFFFF ||
      !numberField(lines[2], "device", out.file.device) ||
      !numberField(lines[3], "inode", out.file.inode) ||
      !numberField(lines[4], "size", out.file.size) || !numberField(lines[5], "mtime", mtime) ||
      mtime > uint64_t(INT64_MAX) || !numberField(lines[6], "mtime-ns", mtimeNs) ||
      mtimeNs >= 1000000000 || !numberField(lines[7], "ctime", ctime) ||
      ctime > uint64_t(INT64_MAX) || !numberField(lines[8], "ctime-ns", ctimeNs) ||
      ctimeNs >= 1000000000 || !field(lines[9], "stamp", out.stamp) ||
      !field(lines[10], "path", out.path))
    return false;
  // A zero byte would end the path early in c_str(), so a different file would be checked than the
  // one recorded.
  if (out.path.size() < 2 || out.path[0] != '/' || out.path.find('\0') != std::string::npos ||
      out.path.find('\r') != std::string::npos || out.stamp.empty())
    return false;
  out.index = int(index);
  out.file.mtimeSec = int64_t(mtime);
  out.file.mtimeNsec = int64_t(mtimeNs);
  out.file.ctimeSec = int64_t(ctime);
  out.file.ctimeNsec = int64_t(ctimeNs);
  return true;
}

bool lookup(const std::string& cacheFile, Entry& out) {
  if (cacheFile.empty() || !isOwnFolder(folderOf(cacheFile))) return false;
  std::string bytes;
  if (!readRegularFile(cacheFile, bytes, kMaxBytes)) return false;
  FileIdentity now;
  // configStamp comes last because it calls stat on up to eight paths; a stale file skips that
  // work.
  return parse(bytes, out) && identityOf(out.path, now) && now == out.file &&
         out.stamp == configStamp();
}

bool store(const std::string& cacheFile, const std::string& path, int index) {
  Entry e;
  e.path = path;
  e.index = index;
  e.stamp = configStamp();
  // A newline in the path would add a twelfth line, which parse refuses.
  if (cacheFile.empty() || path.empty() || path[0] != '/' ||
      path.find_first_of("\n\r") != std::string::npos || !identityOf(path, e.file))
    return false;
  const std::string folder = folderOf(cacheFile);
  std::string error;
  return makeFolders(folder, error) && isOwnFolder(folder) &&
         replace::writeWhole(cacheFile, format(e));
}

}  // namespace plat::fontcache
