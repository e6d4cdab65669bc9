// tavelko import: word lists into books of the program folder.
//
// For each FILE: one line per problem ("FILE:LINE: what") on standard error, then the summary
// "NAME.txt: N words, M lines left out" on standard output. The limits of the folder's
// tavelko.ini are read as the drill reads them, so that a word it would show as ERROR and a
// book its list would not show are reported ("NAME.txt: what"). Status 0 when every file became a
// book, 1 when one could not be read or written (or held no word), 2 for a usage error.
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
#include <vector>

namespace {

// The book's name: the file's name without its folder and its last extension.
std::string BookName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Imports one file; true when its book was written.
bool ImportFile(const std::string& file, const CommandArgs& args, const Limits& limits,
                const ImportOptions& options, BookEncoder& encoder) {
  const char* f = file.c_str();
  const std::string name = BookName(file);
  if (name.empty() || name == "." || name == "..") {
    std::fprintf(stderr, "%s: no name for a book in it\n", f);
    return false;
  }
  if (IsAnkiPackageName(file))
    return ImportAnkiPackage(file, name, args, limits, options, encoder);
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
  const ImportResult result = ImportWordList(bytes, file, options, encoder);
  bytes = std::string();
  if (!result.read) {
    std::fprintf(stderr, "%s:%zu: %s; no book written\n", f, result.errorLine,
                 result.error.c_str());
    return false;
  }
  for (const WordListProblem& p : result.problems)
    std::fprintf(stderr, "%s:%zu: %s\n", f, p.line, p.what.c_str());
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
  std::printf("%s: %zu %s, %zu %s left out\n", book.c_str(), result.words,
              result.words == 1 ? "word" : "words", result.leftOut,
              result.leftOut == 1 ? "line" : "lines");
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
constexpr const char* kImportFlags[] = {"--no-history"};

const Command kImportCommand{
    "import",
    "tavelko import [--dir DIR] [--codepage N] [--from ENC] [--force] [--no-history] FILE...",
    "turn word lists (tab-separated, CSV, flash-card exports, deck packages) into word books",
    "  --dir DIR     the program folder the books go to (default: the drill's)\n"
    "  --codepage N  the books' code page (default 932, Shift_JIS; 65001 for UTF-8)\n"
    "  --from ENC    the lists' encoding, any name of iconv -l (default: from their bytes)\n"
    "  --force       replace a book of the same name\n"
    "  --no-history  leave a deck package's review history out of the review log\n",
    kDirOption | kCodePageOption | kForceOption, kImportOptions, 1, RunImport, kImportFlags};
