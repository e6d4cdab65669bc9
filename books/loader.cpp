// The incremental loader: each tick of the load timer runs one bounded step.
//
//   LOAD_CHECK    a book must have been listed
//   LOAD_PREPARE  the LoadJob, the read buffer and wordData, sized from the listed sizes
//   LOAD_OPEN     the next selected slot, its size taken from the file opened
//   LOAD_READ     one chunk of at most 1024 bytes of the open book
//   LOAD_INDEX    up to ten lines
//   LOAD_FINISH   the checks against a saved drill, the first word
//
// wordData is sized at the prepare step from the sizes the listing recorded. A book is read whole
// as it is when the load opens it: its size is taken from the open file, and wordData is made
// larger at that open when the book has grown past what was reserved for it (a book replaced
// since it was listed, a listing made again during the load). What is read of a book never
// passes that size nor the room in wordData, so a file that grows while it is read cannot make
// the reader write past the buffer; one that shrinks ends early. Indexing stops at mcount lines;
// the drill uses those. Each book's first block decides its encoding (book_encoding.h), which
// its lines are converted with when shown.
//
// Sections: the steps in their order (Check, Prepare, OpenNext, ReadChunk, IndexLines, Finish)
// with their helpers, then what the program calls: StartLoad, the job and wordData made and
// released, and LoadTick, which runs one step a tick.
#include "books/loader.h"

#include "books/book_encoding.h"
#include "state/context.h"
#include "state/fatal.h"
#include "state/paths.h"
#include "state/progress.h"

#include <cstring>

namespace {

LoadClient loadClient;  // of the load under way

constexpr uint32_t kChunk = 1024;
constexpr uint32_t kLinesPerTick = 10;

constexpr WCHAR kNothingListed[] = L"単語帳が選択されていません\n";
constexpr WCHAR kOpenFailed[] = L"ファイルオープンに失敗しました\n";
constexpr WCHAR kFewerWords[] =
    L"セーブ時よりも合計単語件数が減っています。\nMENUより「やりなおし」を選択してください";
constexpr WCHAR kNoWords[] = L"単語帳内に使用可能な単語データがありませんでした\n";

// A fatal report of the loader: later ticks, also those inside the report's box, do nothing.
void Abort(int32_t pa) {
  loadAborted = 1;
  ReportFatal(4, 0, pa);
}

// Ends the load: stops the timer, shows the message if any, switches to screen next and redraws
// as the window procedure does.
void EndLoad(HWND hwnd, const WCHAR* message, int32_t next) {
  ReleaseLoadJob();
  appContext.loading = 0;
  if (!KillTimer(hwnd, loadTimerId)) {
    loadAborted = 1;
    ReportFatal(4, 3, 0);
    return;
  }
  loadTimerId = 0;
  if (message) MessageBoxW(hwnd, message, L"エラー", MB_OK);
  appContext.screen = next;
  appContext.screenRequested = next;
  SendMessageW(hwnd, kRedrawMessage, 0, 0);  // nothing once a fatal report has closed the window
}

bool Selected(uint32_t slot) {
  const int32_t* flags = appContext.progress ? appContext.progress->bookSelected : nullptr;
  return flags && flags[slot] == 1;
}

void Check(HWND hwnd) {
  if (appContext.bookFound != 0) {
    appContext.loadStep = LOAD_PREPARE;
  } else {
    EndLoad(hwnd, kNothingListed, SCREEN_TITLE);
  }
}

// The room the listing reserves for the selected books from slot `from` on: each book's listed
// size and one byte. Summed wide: the sizes of many large books must not wrap to a small buffer.
uint64_t ListedRoom(int32_t from) {
  uint64_t total = 0;
  const int32_t listed = appContext.bookFound < appContext.bcount ? appContext.bookFound
                                                                   : appContext.bcount;
  for (int32_t i = from < 0 ? 0 : from; i < listed; ++i) {
    if (Selected(uint32_t(i))) total += uint64_t(uint32_t(bookFileSizes[i])) + 1;
  }
  return total;
}

// Makes wordData hold `total` bytes of text and its terminator, keeping the text read so far
// (the bytes after it are zero). False when it cannot, with wordData as it was.
bool GrowWordData(uint64_t total) {
  if (total <= appContext.wordDataLen) return true;
  if (total >= UINT32_MAX) return false;
  uint8_t* grown = static_cast<uint8_t*>(LocalAlloc(LPTR, size_t(total) + 1));
  if (!grown) return false;
  std::memcpy(grown, appContext.wordData, loadJob->textLen);
  LocalFree(appContext.wordData);
  appContext.wordData = grown;
  appContext.wordDataLen = uint32_t(total);
  return true;
}

void Prepare() {
  if (const int32_t failed = MakeLoadJob()) return Abort(failed - 1);
  if (!MakeWordData(ListedRoom(0))) {
    ReleaseLoadJob();
    return Abort(2);
  }
  loadJob->bytesRead = 0;
  loadJob->textLen = 0;
  loadJob->bookIndex = 0;
  appContext.loadStep = LOAD_OPEN;
}

// Builds exeDir + "\" + the name in slot s in pathBuf; false when it does not fit.
bool BuildBookPath(uint32_t slot) {
  WCHAR suffix[kPathCapacity + 1];
  const WCHAR* name = appContext.bookNames + size_t(slot) * size_t(appContext.bnlen);
  const size_t nameLen = wcsnlen(name, size_t(appContext.bnlen));
  if (nameLen >= size_t(kPathCapacity) - 1) {
    appContext.pathBuf[0] = L'\0';
    return false;
  }
  suffix[0] = L'\\';
  wmemcpy(suffix + 1, name, nameLen);
  suffix[nameLen + 1] = L'\0';
  return BuildPath(suffix);
}

void OpenNext(HWND hwnd) {
  LoadJob& job = *loadJob;
  const uint32_t slots = appContext.bcount > 0 ? uint32_t(appContext.bcount) : 0;
  while (job.bookIndex < slots && !Selected(job.bookIndex)) ++job.bookIndex;

  if (job.bookIndex < slots) {
    const uint32_t slot = job.bookIndex;
    if (BuildBookPath(slot)) {
      job.file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // The book is read as it is now, whatever the listing recorded: its size is the open file's.
    DWORD high = 0;
    const DWORD size = job.file == INVALID_HANDLE_VALUE ? INVALID_FILE_SIZE
                                                        : GetFileSize(job.file, &high);
    if (size == INVALID_FILE_SIZE) {
      ReleaseLoadJob();
      return EndLoad(hwnd, kOpenFailed, SCREEN_TITLE);
    }
    // Room for this book and, as reserved, for the selected books after it.
    const uint64_t need = uint64_t(job.bytesRead) + ((uint64_t(high) << 32) | size) + 1 +
                          ListedRoom(int32_t(slot) + 1);
    if (!GrowWordData(need)) {
      ReleaseLoadJob();
      return Abort(2);
    }
    job.bookLeft = size;
    BeginBookText(job.textLen, appContext.bookNames + size_t(slot) * size_t(appContext.bnlen));
    appContext.loadStep = LOAD_READ;
    return;
  }

  LocalFree(job.readBuf);
  job.readBuf = nullptr;
  job.scanStart = job.scanPos = appContext.wordData;
  appContext.loadStep = LOAD_INDEX;
}

void ReadChunk() {
  LoadJob& job = *loadJob;
  // wordData[bytesRead] is zeroed after every chunk, so bytesRead never passes wordDataLen.
  const uint32_t room = appContext.wordDataLen - job.bytesRead;
  uint32_t toRead = kChunk;
  if (toRead > job.bookLeft) toRead = job.bookLeft;
  if (toRead > room) toRead = room;

  DWORD n = 0;
  const bool ok = toRead > 0 && ReadFile(job.file, job.readBuf, toRead, &n, nullptr) == TRUE;
  if (ok && n > 0) {
    if (n > toRead) n = toRead;
    job.readBuf[n] = 0;
    // The first block decides the book's encoding; a byte-order mark is no text.
    const uint32_t mark = TakeFirstBlock(job.readBuf, n, job.bookLeft > n);
    // The chunk is appended as a string: a zero byte hides the rest of it, and the next chunk
    // follows the appended text directly.
    const size_t len = strnlen(reinterpret_cast<const char*>(job.readBuf), n);
    std::memcpy(appContext.wordData + job.textLen, job.readBuf + mark, len - mark);
    job.textLen += uint32_t(len - mark);
    job.bytesRead += n;
    job.bookLeft -= n;
    appContext.wordData[job.bytesRead] = 0;
    return;
  }
  // End of the book, its size at the open reached, or a failed read (not reported): the book keeps
  // what was read of it.
  CloseHandle(job.file);
  job.file = INVALID_HANDLE_VALUE;
  ++job.bookIndex;
  appContext.loadStep = LOAD_OPEN;
}

void IndexLines() {
  LoadJob& job = *loadJob;
  const uint32_t cap = appContext.mcount > 0 ? uint32_t(appContext.mcount) : 0;
  for (uint32_t i = 0; i < kLinesPerTick; ++i) {
    const char* from = reinterpret_cast<const char*>(job.scanPos);
    const char* lf = appContext.wordCount < cap ? std::strchr(from, '\n') : nullptr;
    if (!lf) {
      appContext.loadStep = LOAD_FINISH;
      return;
    }
    appContext.lineOffsets[appContext.wordCount] = uint32_t(job.scanPos - job.scanStart);
    ++appContext.wordCount;
    job.scanPos = reinterpret_cast<uint8_t*>(const_cast<char*>(lf)) + 1;
  }
}

void Finish(HWND hwnd) {
  DrillProgress& p = *appContext.progress;
  if (p.total != 0 && p.total > appContext.wordCount) {
    return EndLoad(hwnd, kFewerWords, SCREEN_TITLE);
  }
  if (appContext.wordCount == 0) return EndLoad(hwnd, kNoWords, SCREEN_TITLE);
  p.total = appContext.wordCount;
  // A drill that starts at page 1 is a new one: the words missed before belong to another.
  if (p.page == 0 && loadClient.newDrill) loadClient.newDrill();
  ChooseWord();
  appContext.cursor = 0;
  appContext.scrollMax = 0;
  EndLoad(hwnd, nullptr, SCREEN_QUESTION);
}

}  // namespace

void StartLoad(HWND hwnd, const LoadClient& client) {
  if (loadTimerId == 0) {
    loadTimerId = SetTimer(hwnd, kLoadTimerId, kLoadTimerPeriod, LoadTick);
    if (loadTimerId != 0) {
      loadClient = client;
      appContext.loading = 1;
      appContext.loadStep = LOAD_CHECK;
      loadAborted = 0;
    } else {
      ReportFatal(3, 2, 0);
    }
  }
  appContext.screen = SCREEN_LOADING;
}

int32_t MakeLoadJob() {
  LoadJob* job = static_cast<LoadJob*>(LocalAlloc(LPTR, sizeof(LoadJob)));
  if (!job) return 1;
  job->file = INVALID_HANDLE_VALUE;
  job->readBuf = static_cast<uint8_t*>(LocalAlloc(LPTR, kChunk + 1));
  if (!job->readBuf) {
    LocalFree(job);
    return 2;
  }
  loadJob = job;
  return 0;
}

void ReleaseLoadJob() {
  if (!loadJob) return;
  if (loadJob->file != INVALID_HANDLE_VALUE) CloseHandle(loadJob->file);
  if (loadJob->readBuf) LocalFree(loadJob->readBuf);
  LocalFree(loadJob);
  loadJob = nullptr;
}

bool MakeWordData(uint64_t total) {
  ReleaseWordData();
  // Offsets into wordData and wordDataLen + 1 must fit 32 bits; a larger sum is memory the
  // device cannot give either.
  if (total >= UINT32_MAX) return false;
  appContext.wordData = static_cast<uint8_t*>(LocalAlloc(LPTR, size_t(total) + 1));
  if (!appContext.wordData) return false;
  appContext.wordDataLen = uint32_t(total);
  return true;
}

void ReleaseWordData() {
  if (appContext.wordData) LocalFree(appContext.wordData);
  appContext.wordData = nullptr;
  appContext.wordDataLen = 0;
  appContext.wordCount = 0;
  ForgetBookEncodings();
}

void CALLBACK LoadTick(HWND hwnd, UINT, UINT_PTR, DWORD) {
  if (loadAborted == 1) return;
  if (appContext.loading != 1) return;
  switch (appContext.loadStep) {
    case LOAD_CHECK:
      return Check(hwnd);
    case LOAD_PREPARE:
      return Prepare();
    case LOAD_OPEN:
      return loadJob ? OpenNext(hwnd) : void();
    case LOAD_READ:
      return loadJob ? ReadChunk() : void();
    case LOAD_INDEX:
      return loadJob ? IndexLines() : void();
    case LOAD_FINISH:
      return Finish(hwnd);
    default:
      return;
  }
}
