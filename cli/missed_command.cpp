// tavelko missed: the words missed in the last drill, as a book of the program folder.
//
// The list is the one the drill keeps in tavelko.missed beside tavelko.sav (or the copy a close
// staged beside it, see drill/side_file_io.h); it is taken only when it was saved with the
// progress file now in the folder (a list left from another drill, a
// damaged or missing file are no list). The book holds each word's line exactly as it stood in
// its book, in the order first missed, each ending in a line feed; when the words come from books
// of different encodings, each line is converted and the book is UTF-8 (book_of_words.h). Status 0 with
// "NAME.txt: N words" when the book was written; 1 when there was nothing to write or the book
// could not be written (an existing one is replaced only with --force; one that holds the same
// bytes is already written); 2 for a usage error. --select then makes it the drill's only
// selected book (cli/book_selection.h), --notify says it all in a desktop notification as well,
// and --start starts the drill on the folder in this process's place: the desktop's action.
#include "books/book_of_words.h"
#include "cli/book_selection.h"
#include "cli/book_writer.h"
#include "cli/command_line.h"
#include "cli/desktop_notice.h"
#include "cli/file_bytes.h"
#include "cli/start_drill.h"
#include "cli/folder_limits.h"
#include "drill/missed_list.h"
#include "platform/host/utf8.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// missed-YYYY-MM-DD, the local date.
std::string DefaultName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char name[32] = "missed";
  if (localtime_r(&now, &local)) std::strftime(name, sizeof name, "missed-%Y-%m-%d", &local);
  return name;
}

// Whether NAME can name a book of the folder; false with the reason in error.
bool CheckBookName(const std::string& name, std::string& error) {
  if (name.empty() || name == "." || name == "..") return error = "--name needs a book name", false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\')
      return error = "--name is a book name, without a folder: " + name, false;
    if (c < 0x20 || c == 0x7F) return error = "--name holds a control character", false;
  }
  if (!plat::isValidUtf8(name)) return error = "--name is not UTF-8 text", false;
  return true;
}

// The list a close staged beside tavelko.missed for the progress file now in folder, when it
// was killed after saving that file and no start has moved the list to its place yet.
bool StagedList(const std::string& folder, MissedList& list) {
  std::string staged, progress, error;
  uint64_t stagedStamp = 0, progressStamp = 0;
  if (ReadFileBytes(folder + "/tavelko.missed.next", staged, error, kLargestMissedFile) &&
      DecodeMissedFile(staged, list, stagedStamp) &&
      ReadFileBytes(folder + "/tavelko.sav", progress, error, kLargestMissedFile) &&
      ProgressStamp(progress, progressStamp) && progressStamp == stagedStamp)
    return true;
  list.clear();
  return false;
}

// The list saved with the progress file of folder; empty with the reason in why otherwise.
MissedList SavedList(const std::string& folder, std::string& why) {
  std::string side, progress;
  MissedList list;
  uint64_t listStamp = 0, progressStamp = 0;
  std::string error;
  if (StagedList(folder, list)) {
    if (list.empty()) why = "no word was missed in the last drill";
  } else if (!ReadFileBytes(folder + "/tavelko.missed", side, error, kLargestMissedFile)) {
    if (errno == ENOENT) {
      why = "no drill has kept its missed words in " + folder + " yet";
    } else if (errno == EFBIG) {
      why = "tavelko.missed in " + folder + " is damaged";
    } else {
      why = "tavelko.missed in " + folder + " cannot be read (" + error + ")";
    }
  } else if (!DecodeMissedFile(side, list, listStamp)) {
    why = "tavelko.missed in " + folder + " is damaged";
  } else if (!ReadFileBytes(folder + "/tavelko.sav", progress, error, kLargestMissedFile)) {
    list.clear();
    why = errno == ENOENT ? "tavelko.missed in " + folder + " has no tavelko.sav beside it"
                          : "tavelko.sav in " + folder + " cannot be read (" + error + ")";
  } else if (!ProgressStamp(progress, progressStamp) || progressStamp != listStamp) {
    list.clear();
    why = "tavelko.missed in " + folder + " belongs to another drill than tavelko.sav";
  } else if (list.empty()) {
    why = "no word was missed in the last drill";
  }
  return list;
}

}  // namespace

namespace {

// What the command says, a line at a time on standard output or error; with --notify the same
// lines go to a desktop notification at the end as well.
class Report {
 public:
  explicit Report(bool notify) : notify_(notify) {}
  void out(const std::string& line) {
    std::printf("%s\n", line.c_str());
    text_ += line + "\n";
  }
  void err(const std::string& line) {
    std::fprintf(stderr, "tavelko missed: %s\n", line.c_str());
    text_ += line + "\n";
  }
  // Ends with status: the notification, if asked for, headed by what came of it.
  int end(int status, const std::string& book) {
    std::fflush(nullptr);
    if (notify_) {
      while (!text_.empty() && text_.back() == '\n') text_.pop_back();
      if (!NotifyDesktop(status == 0 ? "Tavelko: " + book : "Tavelko: no book written", text_))
        std::fprintf(stderr, "tavelko missed: no desktop notification could be shown\n");
    }
    return status;
  }

 private:
  bool notify_;
  std::string text_;
};

// The bytes of the file at path equal bytes.
bool SameFile(const std::string& path, const std::string& bytes) {
  std::string there, error;
  return ReadFileBytes(path, there, error, bytes.size() + 1) && there == bytes;
}

}  // namespace

int RunMissed(const CommandArgs& args) {
  if (!args.operands.empty()) {
    std::fprintf(stderr, "tavelko missed: usage: %s\n", kMissedCommand.usage);
    return 2;
  }
  std::string name = args.value("--name") ? *args.value("--name") : DefaultName();
  // "--name words.txt" names the book words.txt, not words.txt.txt (the listing takes the
  // extension in any case).
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0)
    name.resize(name.size() - 4);
  std::string error;
  if (!CheckBookName(name, error)) {
    std::fprintf(stderr, "tavelko missed: %s\n", error.c_str());
    return 2;
  }
  const std::string book = name + ".txt";
  const std::string& folder = args.programFolder;
  Report report(args.flag("--notify"));

  std::string why;
  const MissedList list = SavedList(folder, why);
  if (list.empty()) {
    report.out("Nothing to write: " + why + ".");
    return report.end(1, book);
  }

  std::vector<WordOfBook> words;
  words.reserve(list.words().size());
  for (const MissedWord& w : list.words()) words.push_back({w.line, w.codePage});
  const BookOfWords made = MakeBookOfWords(words, args.codePage);
  if (made.leftOut == words.size()) {
    report.out("Nothing to write: no missed word is text in its book's encoding.");
    return report.end(1, book);
  }
  const std::string target = folder + "/" + book;
  // The same book made again (the desktop's action chosen twice in a day) is already there.
  const bool written = SameFile(target, made.bytes);
  if (!written && !args.force && !BookIsFree(folder, book, error)) {
    report.err(error);
    return report.end(1, book);
  }
  const std::vector<std::string> listing =
      ListingProblems(folder, book, ReadFolderLimits(folder));
  if (!written && !WriteBook(target, made.bytes, error, args.force)) {
    report.err(error);
    return report.end(1, book);
  }
  if (made.leftOut > 0)
    report.err(std::to_string(made.leftOut) + (made.leftOut == 1 ? " word" : " words") +
               " left out: no text in " + (made.leftOut == 1 ? "its" : "their") +
               " book's encoding");
  const size_t n = words.size() - made.leftOut;
  report.out(book + ": " + std::to_string(n) + (n == 1 ? " word" : " words") +
             (made.utf8 && args.codePage != CP_UTF8 ? ", UTF-8" : "") +
             (written ? " (already written)" : ""));
  for (const std::string& line : listing) report.out("Note: " + line);
  if (args.flag("--select")) {
    if (SelectOnlyBook(folder, book, why) == SelectResult::Selected) {
      report.out("Selected alone: ENTER on the title loads it.");
    } else {
      report.out("Not selected: " + why + ".");
    }
  }
  if (args.flag("--start")) {
    report.end(0, book);
    StartDrill(folder, error);
    report.err(error);
    return 1;
  }
  return report.end(0, book);
}

constexpr const char* kMissedOptions[] = {"--name"};
constexpr const char* kMissedFlags[] = {"--select", "--notify", "--start"};

const Command kMissedCommand{
    "missed", "tavelko missed [--dir DIR] [--name NAME] [--force] [--select] [--notify] [--start]",
    "write the words missed in the last drill as a word book",
    "  --dir DIR     the program folder of the drill (default: the drill's)\n"
    "  --name NAME   the book's name (default missed-YYYY-MM-DD, today)\n"
    "  --force       replace a book of the same name\n"
    "  --select      make the book the only one selected, unless a drill is under way\n"
    "  --notify      say what was done in a desktop notification too\n"
    "  --start       then start the drill on the folder (when the book was written)\n",
    kDirOption | kForceOption, kMissedOptions, 0, RunMissed, kMissedFlags};
