// GetComputerNameW: the device id of the review log, so that two computers sharing a program
// folder through a file-sync program never write the same file of it.
//
// The id is 16 random hexadecimal digits, made once and kept in $XDG_STATE_HOME/tavelko/device
// (~/.local/state/tavelko/device), outside the program folder that is shared. The file is read
// only when it is a regular file of the user's (never through a link) holding an id, in a folder
// that is the user's own (owned, not writable by others); a new one is written so that of two
// starts at once one id wins and both use it. When the file cannot be had (a folder or a link
// there, garbage in it, no state folder, a state folder others can write), one line on standard
// error says so and an id worked out from the machine's id stands in: stable on this computer,
// so answers keep going to one file, and never one of another computer.
#include "platform/files/replace.h"
#include "platform/host/state_reset.h"
#include "platform/host/user_folders.h"
#include "platform/win32.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {
namespace {

struct DeviceId {
  bool known = false;
  std::string id;
};

DeviceId& deviceId() {
  static DeviceId d;
  return d;
}

// An id is 1 to 64 of A-Z a-z 0-9 '-' '_', not starting with '-': a plain file name.
bool isId(const std::string& id) {
  if (id.empty() || id.size() > 64 || id[0] == '-') return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_'))
      return false;
  }
  return true;
}

std::string hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)v);
  return text;
}

// Reads the id file: true with id set; false with why set ("" when there is no file).
bool readId(const std::string& path, std::string& id, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = errno == ENOENT ? "" : errno == ELOOP ? "is a link" : std::strerror(errno);
    return false;
  }
  struct stat st;
  char buf[80];
  ssize_t n = -1;
  if (fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a file";
  } else if (st.st_uid != geteuid()) {
    why = "belongs to another user";
  } else {
    n = read(fd, buf, sizeof buf);
    if (n < 0) why = std::strerror(errno);
  }
  close(fd);
  if (n < 0) return false;
  id.assign(buf, size_t(n));
  if (!id.empty() && id.back() == '\n') id.pop_back();
  if (!isId(id)) {
    why = "holds no device id";
    return false;
  }
  return true;
}

// A new id made once: false with why set when it cannot be written.
bool makeId(const std::string& folder, const std::string& path, std::string& id,
            std::string& why) {
  if (!makeFolders(folder, why)) return false;
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) {
    why = std::string("no random bytes: ") + std::strerror(errno);
    return false;
  }
  id = hex(random);
  if (replace::writeWhole(path, id + "\n", replace::WriteMode::NoReplace)) return true;
  if (errno == EEXIST) return readId(path, id, why);  // another start made it first
  why = std::strerror(errno);
  return false;
}

// The stand-in: FNV-1a of the machine's id (or its host name) and the user.
std::string fallbackId() {
  std::string seed;
  if (FILE* f = std::fopen("/etc/machine-id", "re")) {
    char buf[64];
    seed.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  if (seed.empty()) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    seed = host;
  }
  seed += ":" + std::to_string(getuid());
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : seed) h = (h ^ c) * 1099511628211ull;
  return "m" + hex(h).substr(1);
}

const std::string& currentId() {
  DeviceId& d = deviceId();
  if (d.known) return d.id;
  d.known = true;
  const std::string state = baseFolder("XDG_STATE_HOME", "/.local/state");
  std::string why = "cannot be kept: there is no home folder";
  if (!state.empty()) {
    const std::string folder = state + "/tavelko";
    const std::string path = folder + "/device";
    // An id that others can write would send this computer's answers to a file of their choice.
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0 && !isOwnFolder(folder)) {
      why = folder + " is not yours alone (another user owns it, or others may write in it)";
    } else {
      if (readId(path, d.id, why)) return d.id;
      if (why.empty() && makeId(folder, path, d.id, why)) return d.id;
      why = path + " " + why;
    }
  } else {
    why = "the device id " + why;
  }
  d.id = fallbackId();
  std::fprintf(stderr, "tavelko: %s; this computer's answers go to reviews/%s.tsv\n", why.c_str(),
               d.id.c_str());
  return d.id;
}

}  // namespace

void resetDeviceId() { deviceId() = DeviceId{}; }

}  // namespace plat

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return FALSE;
  const std::string& id = plat::currentId();  // ASCII: one character a byte
  if (!buffer || *size < id.size() + 1) {
    *size = DWORD(id.size() + 1);
    return FALSE;
  }
  for (size_t i = 0; i < id.size(); ++i) buffer[i] = WCHAR(id[i]);
  buffer[id.size()] = L'\0';
  *size = DWORD(id.size());
  return TRUE;
}
