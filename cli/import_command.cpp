// tavelko import: word lists into books of the program folder.
//
// For each FILE: one line per problem ("FILE:LINE: what") on standard error, then the summary
// "NAME.txt: N words[, M lines left out][, UTF-8]" on standard output (UTF-8 when the code page
// could not hold every word). The limits of the folder's tavelko.ini are read as the drill reads
// them, so that a word it would show as ERROR and a book its list would not show are reported
// ("NAME.txt: what"). Status 0 when every file became a book, 1 when one could not be read or
// written (or held no word), 2 for a usage error.
#include "cli/anki_import.h"
#include "cli/book_writer.h"
#include "cli/command_line.h"
#include "cli/file_bytes.h"
#include "cli/folder_limits.h"
#include "cli/text_decoding.h"
#include "cli/word_list_import.h"


#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The book's name: the file's name without its folder and its last extension, each control
// character (a line break in a file's name) a space, as the book list shows one line a book.
std::string BookName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if (IsControl(static_cast<unsigned char>(c))) c = ' ';
  return name;
}

// The file's name for a report of one line: control characters as \n, \t or \xHH.
std::string ShownName(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (!IsControl(c)) {
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
    }
  }
  return out;
}

// Imports one file; true when its book was written.
bool ImportFile(const std::string& file, const CommandArgs& args, const Limits& limits,
                const ImportOptions& options, BookEncoder& encoder) {
  const std::string shown = ShownName(file);
  const char* f = shown.c_str();
  const std::string name = BookName(file);
  if (name.empty() || name == "." || name == "..") {
    std::fprintf(stderr, "%s: no name for a book in it\n", f);
    return false;
  }
  if (IsAnkiPackageName(file))
    return ImportAnkiPackage(file, shown, name, args, limits, options, encoder);
  const std::string book = name + ".txt";
  const std::string target = args.programFolder + "/" + book;
  std::string error;
  if (!args.force && !BookIsFree(args.programFolder, book, error)) {
    std::fprintf(stderr, "%s: %s\n", f, error.c_str());
    return false;
  }
  std::string bytes;
  if (!ReadFileBytes(file, bytes, error)) {
    std::fprintf(stderr, "%s: cannot read it: %s\n", f, error.c_str());
    return false;
  }
  const ImportResult result = ImportWordList(std::move(bytes), file, options, encoder);
  if (!result.read) {
    std::fprintf(stderr, "%s:%zu: not valid %s; no book written (--from ENC reads it in another "
                 "encoding)\n", f, result.failure.line, result.failure.encoding.c_str());
    return false;
  }
  for (const WordListProblem& p : result.problems.listed())
    std::fprintf(stderr, "%s:%zu: %s\n", f, p.line, p.what.c_str());
  for (int k = 0; k < WordListProblems::kKinds; ++k) {
    const auto kind = WordListProblems::Kind(k);
    if (const size_t n = result.problems.unlisted(kind))
      std::fprintf(stderr, "%s: %zu more %s\n", f, n, WordListProblems::plural(kind));
  }
  if (result.sounds > 0)
    std::fprintf(stderr, "%s: %zu sound %s ([sound:...]) left out\n", f, result.sounds,
                 result.sounds == 1 ? "reference" : "references");
  if (result.words == 0) {
    std::fprintf(stderr, "%s: no words in it; no book written\n", f);
    return false;
  }
  const std::vector<std::string> listing = ListingProblems(args.programFolder, book, limits);
  if (!WriteBook(target, result.book, error, args.force)) {
    std::fprintf(stderr, "%s: %s\n", f, error.c_str());
    return false;
  }
  for (const std::string& line : listing) std::fprintf(stderr, "%s\n", line.c_str());
  std::string summary = book + ": " + std::to_string(result.words) +
                        (result.words == 1 ? " word" : " words");
  if (result.leftOut > 0)
    summary += ", " + std::to_string(result.leftOut) +
               (result.leftOut == 1 ? " line left out" : " lines left out");
  if (result.utf8Book) summary += ", UTF-8";
  std::printf("%s\n", summary.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace

int RunImport(const CommandArgs& args) {
  const Limits limits = ReadFolderLimits(args.programFolder);
  ImportOptions options;
  options.codePage = args.codePage;
  options.qlen = size_t(limits.qlen);
  if (const std::string* from = args.value("--from")) options.from = *from;
  if (args.flag("--header") && args.flag("--no-header")) {
    std::fprintf(stderr, "tavelko import: --header and --no-header contradict each other\n");
    return 2;
  }
  if (args.flag("--header")) options.header = ImportOptions::Header::Yes;
  if (args.flag("--no-header")) options.header = ImportOptions::Header::No;
  options.html = !args.flag("--no-html");
  if (!options.from.empty() && !CanDecodeFrom(options.from)) {
    std::fprintf(stderr, "tavelko import: --from %s: no converter for it here\n",
                 options.from.c_str());
    return 2;
  }
  BookEncoder encoder(args.codePage);
  if (!encoder.ok()) {
    std::fprintf(stderr, "tavelko import: --codepage %u: no converter for it here\n",
                 args.codePage);
    return 2;
  }
  bool all = true;
  for (const std::string& file : args.operands)
    all = ImportFile(file, args, limits, options, encoder) && all;
  return all ? 0 : 1;
}

constexpr const char* kImportOptions[] = {"--from"};
constexpr const char* kImportFlags[] = {"--header", "--no-header", "--no-html", "--no-history"};

const Command kImportCommand{
    "import",
    "tavelko import [--dir DIR] [--codepage N] [--from ENC] [--header | --no-header] [--no-html] "
    "[--force] [--no-history] FILE...",
    "turn word lists (tab-separated, CSV, flash-card exports, deck packages) into word books",
    "  --dir DIR     the program folder the books go to (default: the drill's)\n"
    "  --codepage N  the books' code page (default 932, Shift_JIS; UTF-8 when it cannot hold\n"
    "                a word)\n"
    "  --from ENC    the lists' encoding, any name of iconv -l (default: from their bytes)\n"
    "  --header      the first row of each list is its column names\n"
    "  --no-header   the first row of each list is a word\n"
    "  --no-html     keep <tags> and &entities; as they are\n"
    "  --force       replace a book of the same name\n"
    "  --no-history  leave a deck package's review history out of the review log\n",
    kDirOption | kCodePageOption | kForceOption, kImportOptions, 1, RunImport, kImportFlags};
