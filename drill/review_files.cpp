// The review log and review.txt through the platform's files (review_files.h).
#include "drill/review_files.h"

#include "books/listing.h"
#include "drill/side_file_io.h"
#include "drill/word_text.h"
#include "state/context.h"
#include "state/paths.h"
#include "state/progress.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

namespace {

constexpr WCHAR kReviewBook[] = L"\\review.txt";
constexpr WCHAR kReviewSettings[] = L"\\tavelko.review";
constexpr DWORD kPart = 4u << 20;  // a log file is read in parts of this size
constexpr size_t kLongestLine = size_t(32) << 20;

void Say(const std::wstring& what) { OutputDebugStringW((L"tavelko: " + what + L"\n").c_str()); }

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(),
                                    int(out.size()));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

// Reads the file of reviews/ into replay in parts cut at line feeds; false when it cannot be
// opened. size is the file's size when it was listed: a smaller file is read in one part of
// about its size (a part's every page is touched, so an oversized one costs its faults).
bool ReadLogFile(const std::wstring& name, uint64_t size, ReviewReplay& replay) {
  if (!BuildPath((L"\\reviews\\" + name).c_str())) return false;
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint64_t read = 0;
  ReadLogParts(file, size, [&](std::string_view part) { replay.add(part); }, read);
  CloseHandle(file);
  return true;
}

}  // namespace

bool ReadLogParts(HANDLE file, uint64_t size,
                  const std::function<void(std::string_view)>& add, uint64_t& read) {
  // One more than the size, so that a file read whole ends in a read of nothing.
  const DWORD part =
      DWORD(std::clamp<uint64_t>(std::min<uint64_t>(size, kPart) + 1, 4096, kPart));
  // Not filled before it is read into (a refresh at start reads the whole log).
  size_t capacity = part;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  size_t kept = 0;  // bytes of a line carried from the part before
  char last = '\n';
  while (true) {
    if (capacity < kept + part) {
      std::unique_ptr<char[]> larger(new char[kept + part]);
      std::memcpy(larger.get(), buffer.get(), kept);
      buffer = std::move(larger);
      capacity = kept + part;
    }
    char* const bytes = buffer.get();
    DWORD got = 0;
    if (!ReadFile(file, bytes + kept, part, &got, nullptr) || got == 0) break;
    read += got;
    last = bytes[kept + got - 1];
    const size_t have = kept + got;
    const size_t end = std::string_view(bytes, have).rfind('\n');
    if (end == std::string_view::npos) {
      kept = have;
      // No answer's line is this long (a question and an answer of the longest limits are far
      // shorter): a file of garbage is counted and passed over, never held whole.
      if (kept >= kLongestLine) {
        add(std::string_view(bytes, kept));
        kept = 0;
      }
      continue;
    }
    add(std::string_view(bytes, end + 1));
    kept = have - end - 1;
    std::memmove(bytes, bytes + end + 1, kept);
  }
  if (kept > 0) add(std::string_view(buffer.get(), kept));  // a torn last line
  return last != '\n';
}

int64_t SystemTimeMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t steps = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return int64_t(steps / 10000) - 11644473600000LL;
}

void ReadReviewHistory(int64_t nowMs, const schedule::Settings& settings, ReviewHistory& history,
                       uint32_t& files, bool keepAnswers) {
  files = 0;
  ReviewReplay replay;
  if (keepAnswers) replay.keepAnswers();
  std::vector<std::wstring> names;
  std::vector<uint64_t> sizes;
  if (BuildPath(L"\\reviews\\*")) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(appContext.pathBuf, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            WideToUtf8Text(found.cFileName, std::wcslen(found.cFileName), name) &&
            IsReviewLogFileName(name)) {
          names.push_back(found.cFileName);
          sizes.push_back((uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
          replay.expect(sizes.back());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  for (size_t i = 0; i < names.size(); ++i) files += ReadLogFile(names[i], sizes[i], replay) ? 1 : 0;
  replay.finish(nowMs, settings, history);
}

std::vector<std::string> ListedBookNames() {
  std::vector<std::wstring> names;
  std::vector<BookEntry> entries;
  if (BuildPath(L"\\*.txt")) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(appContext.pathBuf, &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        names.push_back(found.cFileName);
        entries.push_back({{}, found.nFileSizeHigh != 0});
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  for (size_t i = 0; i < names.size(); ++i) entries[i].name = names[i];
  std::vector<std::string> out;
  for (size_t slot : ListedSlots(entries, appContext.bcount, appContext.bnlen)) {
    std::string name;
    if (WideToUtf8Text(names[slot].c_str(), names[slot].size(), name)) out.push_back(name);
  }
  return out;
}

void MakeDayReview(const ReviewChoices& choices, int64_t nowMs, UINT programCodePage,
                   DayReview& out) {
  const schedule::Settings settings = ReviewScheduleSettings(nowMs, choices.dayStartHour);
  uint32_t files = 0;
  ReadReviewHistory(nowMs, settings, out.history, files);

  const std::vector<std::string> listed = ListedBookNames();
  std::vector<std::string> chosen;
  if (choices.books.empty()) {
    for (const std::string& name : listed)
      if (FeedsReviewByDefault(name)) chosen.push_back(name);
  } else {
    for (const std::string& name : choices.books) {
      const bool isListed = std::find(listed.begin(), listed.end(), name) != listed.end();
      const bool twice = std::find(chosen.begin(), chosen.end(), name) != chosen.end();
      if (!isListed || name == "review.txt") {
        out.missingBooks.push_back(name);
      } else if (!twice) {
        chosen.push_back(name);
      }
    }
  }
  std::vector<SourceBook> books;
  for (const std::string& name : chosen) {
    SourceBook b{name, {}};
    if (ReadSideFile((L"\\" + Wide(name)).c_str(), kLargestBook, b.bytes)) {
      books.push_back(std::move(b));
    } else {
      out.missingBooks.push_back(name);
    }
  }
  out.made = MakeReviewBook(out.history, books, choices, nowMs, settings, programCodePage);
  out.written = WriteSideFile(kReviewBook, out.made.book.bytes);
}

bool ReadKeptReviewChoices(ReviewChoices& choices, std::vector<std::string>* problems) {
  choices = ReviewChoices{};
  std::string bytes;
  if (!ReadSideFile(kReviewSettings, DWORD(kLargestReviewSettings), bytes)) return false;
  std::vector<std::string> found = DecodeReviewChoices(bytes, choices);
  if (problems) *problems = std::move(found);
  return true;
}

void RefreshReviewBook() {
  if (appContext.progress && appContext.progress->total != 0) return;  // a drill under way
  ReviewChoices choices;
  std::vector<std::string> problems;
  if (!ReadKeptReviewChoices(choices, &problems)) return;
  for (const std::string& p : problems) Say(L"tavelko.review: " + Wide(p));
  DayReview day;
  MakeDayReview(choices, SystemTimeMs(), CP_ACP, day);
  if (!day.written) Say(L"review.txt could not be written; the one there is kept");
}
