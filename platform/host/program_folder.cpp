// The default program folder (program_folder.h): beside the executable, or the user's data
// folder for an installed program, made and seeded on its first start.
#include "platform/host/program_folder.h"

#include "platform/host/user_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// Where the install step puts the sample books and the marker, relative to the executable's
// folder (from the build's install directories).
#ifndef TAVELKO_DATA_FROM_BIN
#define TAVELKO_DATA_FROM_BIN "../share/tavelko"
#endif

namespace fs = std::filesystem;

namespace plat {
namespace {

bool isDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the regular files of samples (when that folder exists) into the fresh folder dir.
bool copySamples(const std::string& samples, const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!isDirectory(samples)) return true;
  for (const fs::directory_entry& e : fs::directory_iterator(samples, ec)) {
    if (!e.is_regular_file(ec)) continue;
    fs::copy_file(e.path(), fs::path(dir) / e.path().filename(), ec);
    if (ec) break;
  }
  if (ec) error = "cannot copy the sample books from " + samples + ": " + ec.message();
  return !ec;
}

// The folder a seeding fills before it renames it into place: ".tavelko-new-" and mkdtemp's six
// characters. The seeding holds a lock on it (flock on the folder itself) until the rename, so
// a folder of that name that no process holds is what a killed seeding left.
constexpr char kSeedingPrefix[] = ".tavelko-new-";

bool isSeedingName(const char* name) {
  const size_t prefix = sizeof kSeedingPrefix - 1;
  if (std::strncmp(name, kSeedingPrefix, prefix) != 0 || std::strlen(name) != prefix + 6)
    return false;
  for (const char* c = name + prefix; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
  return true;
}

// True when fd is still the folder that name stands for in dirFd.
bool stillNamed(int dirFd, const char* name, int fd) {
  struct stat held{}, named{};
  return fstat(fd, &held) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the folder name in dirFd, not through a link, and locks it; -1 when it cannot be had
// (another process holds it, it has gone, or it is another folder now). On a file system without
// locks it is opened unlocked when orUnlocked is set: a seeding goes on without the lock, and a
// clean-up, which passes false, leaves such a folder alone.
int lockSeeding(int dirFd, const char* name, bool orUnlocked) {
  const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  int locked;
  while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  const bool held = locked != 0 && (errno == EWOULDBLOCK || !orUnlocked);
  if (held || !stillNamed(dirFd, name, fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Removes from parent the seeding folders of this user's that no process holds any more.
void removeDeadSeedings(const std::string& parent) {
  const int dirFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dup(dirFd));
  while (const dirent* e = dir ? readdir(dir) : nullptr) {
    struct stat st{};
    if (!isSeedingName(e->d_name) ||
        fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    const int fd = lockSeeding(dirFd, e->d_name, false);
    if (fd < 0) continue;  // a seeding under way
    std::error_code ec;
    fs::remove_all(parent + "/" + e->d_name, ec);  // held while it goes: no seeding can take it
    close(fd);
  }
  if (dir) closedir(dir);
  close(dirFd);
}

// Makes a seeding folder in parent, locked (fd set); false with error set when it cannot.
bool makeSeeding(const std::string& parent, std::string& tmpl, int& fd, std::string& error) {
  const int dirFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int tries = 0; dirFd >= 0 && tries < 100; ++tries) {
    tmpl = parent + "/" + kSeedingPrefix + "XXXXXX";
    if (!mkdtemp(tmpl.data())) break;  // mode 0700
    // Another start's clean-up may take a folder in the moment before it is locked.
    fd = lockSeeding(dirFd, tmpl.c_str() + parent.size() + 1, true);
    if (fd >= 0) {
      close(dirFd);
      return true;
    }
    rmdir(tmpl.c_str());
  }
  error = "cannot make a folder in " + parent + ": " + std::strerror(errno);
  if (dirFd >= 0) close(dirFd);
  return false;
}

// Makes folder with the samples in it, whole: filled under a temporary name beside it, then
// renamed. A start that loses a race to another start uses the folder that one made.
bool makeSeeded(const std::string& folder, const std::string& samples, std::string& error) {
  const std::string parent = fs::path(folder).parent_path();
  if (!makeFolders(parent, error)) return false;
  std::string tmpl;
  int lock = -1;
  if (!makeSeeding(parent, tmpl, lock, error)) return false;
  std::error_code ec;
  bool made = copySamples(samples, tmpl, error);
  if (made && rename(tmpl.c_str(), folder.c_str()) != 0) {
    const int why = errno;
    made = isDirectory(folder);
    if (!made) error = "cannot make " + folder + ": " + std::strerror(why);
  } else if (made) {
    tmpl.clear();
  }
  if (!tmpl.empty()) fs::remove_all(tmpl, ec);
  close(lock);
  return made;
}

// Empty when the existing data folder is the user's own: a folder (or a link to one) that this
// user owns and nobody else may write in; else why it is refused.
std::string notOwnFolder(const std::string& folder) {
  struct stat st{};
  if (isOwnFolder(folder)) return {};
  if (stat(folder.c_str(), &st) != 0) return "cannot use " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != geteuid())
    return folder + " belongs to another user; move it away or give --dir";
  if (st.st_mode & 022) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return "others may write in " + folder + " (mode " + mode +
           "); make it yours alone (chmod go-w) or give --dir";
  }
  return {};
}

// True once the program has started in folder, or when it holds a book already.
bool hasStarted(const std::string& folder) {
  std::error_code ec;
  if (fs::exists(folder + "/tavelko.ini", ec)) return true;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".txt") return true;
  return false;
}

// The folder as an absolute path without a trailing slash; empty when it is not a directory.
std::string absoluteFolder(const std::string& dir) {
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  free(real);
  struct stat st{};
  if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return out;
}

}  // namespace

std::string executableDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  std::string path = buf;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string userDataFolder() {
  const std::string data = baseFolder("XDG_DATA_HOME", "/.local/share");
  return data.empty() ? std::string() : data + "/tavelko";
}

bool defaultProgramFolder(const std::string& exeDir, std::string& folder, std::string& error) {
  if (exeDir.empty()) {
    error = "cannot find the executable's folder; give --dir";
    return false;
  }
  const std::string data = exeDir + "/" TAVELKO_DATA_FROM_BIN;
  const bool installed = access((data + "/installed").c_str(), F_OK) == 0;
  if (!installed && access(exeDir.c_str(), W_OK) == 0) {
    folder = exeDir;
    return true;
  }
  folder = userDataFolder();
  if (folder.empty()) {
    error = "no home folder for the word books (HOME is not set); give --dir";
    return false;
  }
  removeDeadSeedings(fs::path(folder).parent_path());
  struct stat st{}, installedData{};
  if (lstat(folder.c_str(), &st) == 0) {
    // The progress and the books are the learner's: a folder others can change is not used.
    if (std::string why = notOwnFolder(folder); !why.empty()) {
      error = std::move(why);
      return false;
    }
    // Installed with the prefix ~/.local, the samples' own folder is the data folder: it is
    // seeded there on its first start, before the program has written its limits file.
    if (stat(data.c_str(), &installedData) == 0 && installedData.st_dev == st.st_dev &&
        installedData.st_ino == st.st_ino && !hasStarted(folder)) {
      chmod(folder.c_str(), 0700);  // the learner's alone, as a folder made here would be
      return copySamples(data + "/books", folder, error);
    }
    return true;  // the learner's now
  }
  if (errno != ENOENT) {
    error = "cannot use " + folder + ": " + std::strerror(errno);
    return false;
  }
  return makeSeeded(folder, data + "/books", error);
}

bool defaultProgramFolder(std::string& folder, std::string& error) {
  return defaultProgramFolder(executableDir(), folder, error);
}

std::string resolveProgramFolder(const std::string& dir, std::string& error) {
  std::string named = dir;
  if (named.empty() && !defaultProgramFolder(named, error)) return {};
  std::string folder = absoluteFolder(named);
  if (folder.empty()) {
    struct stat st{};
    if (stat(named.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
      error = "program folder " + named + " is not a folder";
    else
      error = "program folder " + named + " does not exist";
  }
  return folder;
}

}  // namespace plat
