// The package's answers as review log lines, appended once each.
#include "cli/anki_history.h"

#include "cli/file_bytes.h"
#include "platform/files/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace {

// Turns imported answers into review records and appends to the log those it does not hold yet.
// AnkiHistoryRecords makes the records, using an answer's id as both time and sequence.
// AppendAnkiHistory then gathers the import device's sequences from the log files, drops records
// already there and writes the rest to that device's own file. Because the sequence comes from the
// id, repeating an import does not add its answers again.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The sequences of the import device's lines in every file of the log.
bool sequencesThere(const std::string& logFolder, std::unordered_set<uint64_t>& out,
                    std::string& error) {
  DIR* dir = opendir(logFolder.c_str());
  // A missing folder counts as an empty log; it is made later, once there are lines to write.
  if (!dir)
    return errno == ENOENT ? true : (error = systemError("cannot read " + logFolder), false);
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir))
    if (IsReviewLogFileName(e->d_name)) names.emplace_back(e->d_name);
  closedir(dir);
  ReviewLogCounts counts;
  std::string bytes;
  for (const std::string& name : names) {
    if (!ReadFileBytes(logFolder + "/" + name, bytes, error)) {
      error = "cannot read " + logFolder + "/" + name + ": " + error;
      return false;
    }
    ScanReviewLog(bytes, counts, [&](const ReviewRecord& r) {
      // An equal sequence from another device is no duplicate.
      if (r.device == kAnkiImportDevice) out.insert(r.sequence);
    });
  }
  return true;
}

}  // namespace

std::vector<ReviewRecord> AnkiHistoryRecords(const AnkiImport& imported,
                                             const std::vector<bool>& bookWritten) {
  std::vector<ReviewRecord> records;
  records.reserve(imported.history.size());
  for (const AnkiAnswer& a : imported.history) {
    // A negative id would wrap to a huge unsigned sequence below. bookWritten needs an entry for
    // every book index in the history, as the index is not checked.
    if (a.id <= 0 || !bookWritten[a.book]) continue;
    ReviewRecord r;
    r.timeMs = a.id;
    r.device = kAnkiImportDevice;
    r.sequence = uint64_t(a.id);
    r.book = imported.books[a.book].name + ".txt";
    r.question = a.question;
    r.answer = a.answer;
    r.grade = ReviewGrade(a.grade);
    records.push_back(std::move(r));
  }
  return records;
}

bool AppendAnkiHistory(const std::string& folder, std::vector<ReviewRecord> records, size_t* added,
                       size_t* already, std::string& error) {
  *added = *already = 0;
  const std::string logFolder = folder + "/reviews";
  std::unordered_set<uint64_t> there;
  if (!sequencesThere(logFolder, there, error)) return false;
  std::sort(records.begin(), records.end(),
            [](const ReviewRecord& a, const ReviewRecord& b) { return a.sequence < b.sequence; });
  std::string lines;
  for (const ReviewRecord& r : records) {
    // The insert also catches repeats within records: with 5 in the log, the sequences 5, 7, 7
    // give one added and two already there.
    if (!there.insert(r.sequence).second) {
      ++*already;
      continue;
    }
    lines += FormatReviewLine(r);
    ++*added;
  }
  // Returns before the folder or file is created, so an import with nothing new leaves the disk
  // untouched.
  if (lines.empty()) return true;

  if (mkdir(logFolder.c_str(), 0700) != 0 && errno != EEXIST)
    return error = systemError("cannot make " + logFolder), *added = 0, false;
  // The file is opened relative to this descriptor, so both steps use the same folder even if its
  // path changes in between. O_NOFOLLOW refuses a symbolic link as the folder, and below as the
  // file.
  const int dir = open(logFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return error = systemError("cannot open " + logFolder), *added = 0, false;
  const std::string name = std::string(kAnkiImportDevice) + ".tsv";
  const int fd = openat(dir, name.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  close(dir);
  const std::string path = logFolder + "/" + name;
  if (fd < 0) return error = systemError("cannot write " + path), *added = 0, false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  // errno is set by hand here because fstat succeeded, and systemError takes its reason from it.
  if (ok && !S_ISREG(st.st_mode)) ok = false, errno = EINVAL;
  // As the drill's appends: a log file another user put there does not take this user's answers.
  if (ok && st.st_uid != geteuid()) ok = false, errno = EACCES;
  // A line torn by an earlier kill stays torn: the new ones start on a line of their own.
  char last = '\n';
  // An empty file keeps the initial line feed in last and gets no blank first line.
  if (ok && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
    lines.insert(lines.begin(), '\n');
  // Success is reported only after fsync, once the lines have been handed to the disk.
  ok = ok && plat::replace::writeAll(fd, lines.data(), lines.size()) && fsync(fd) == 0;
  // The message is built before close, which could change errno.
  if (!ok) error = systemError("cannot write " + path), *added = 0;
  close(fd);
  return ok;
}
