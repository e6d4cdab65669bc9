// The default program folder (program_folder.h): beside the executable, or the user's data
// folder for an installed program, made and seeded on its first start.
#include "platform/host/program_folder.h"

#include "platform/host/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Makes path and its missing parents with mode 0700, as the data folders' convention asks.
bool makeParents(const std::string& path, std::string& error) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  if (!isDirectory(path)) {
    error = path + " is not a folder";
    return false;
  }
  return true;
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

// Makes folder with the samples in it, whole: filled under a temporary name beside it, then
// renamed. A start that loses a race to another start uses the folder that one made.
bool makeSeeded(const std::string& folder, const std::string& samples, std::string& error) {
  const std::string parent = fs::path(folder).parent_path();
  if (!makeParents(parent, error)) return false;
  std::string tmpl = parent + "/.tavelko-new-XXXXXX";
  if (!mkdtemp(tmpl.data())) {  // mode 0700
    error = "cannot make a folder in " + parent + ": " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  if (!copySamples(samples, tmpl, error)) {
    fs::remove_all(tmpl, ec);
    return false;
  }
  if (rename(tmpl.c_str(), folder.c_str()) != 0) {
    const int why = errno;
    fs::remove_all(tmpl, ec);
    if (isDirectory(folder)) return true;
    error = "cannot make " + folder + ": " + std::strerror(why);
    return false;
  }
  return true;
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
  struct stat st{}, installedData{};
  if (lstat(folder.c_str(), &st) == 0) {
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
