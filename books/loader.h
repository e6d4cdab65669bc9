// The incremental loader: one bounded step per 10 ms tick of the load timer.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// The state of a running load.
struct LoadJob {
  HANDLE file;         // the book being read; INVALID_HANDLE_VALUE when none is open
  uint8_t* readBuf;    // 1025 bytes; null once all books are read
  uint32_t bookIndex;  // slot being read, or where the search for the next selected book starts
  uint32_t bytesRead;  // bytes read from all books so far
  uint8_t* scanStart;  // first byte of wordData
  uint8_t* scanPos;    // first byte of the next line to index
  uint32_t textLen;    // length of the text appended to wordData so far (it ends at a zero byte)
  uint32_t bookLeft;   // bytes of the open book still to read, of its size when it was opened
};

// The value of AppContext::loadStep: what the next tick of a load does.
enum LoadStep : int32_t {
  LOAD_CHECK = 0,    // a book must have been listed
  LOAD_PREPARE = 1,  // the job, its read buffer and wordData, sized from the listed sizes
  LOAD_OPEN = 2,     // the next selected slot; wordData made larger when the book has grown
  LOAD_READ = 3,     // one chunk of the open book
  LOAD_INDEX = 4,    // up to ten lines
  LOAD_FINISH = 5,   // the checks against a saved drill, the first word
};

inline constexpr UINT_PTR kLoadTimerId = 500;
inline constexpr UINT kLoadTimerPeriod = 10;

// What a load tells the drill above it. The screen changes are sent to the window the load
// runs for as kRedrawMessage.
struct LoadClient {
  void (*newDrill)();  // the load ends with words and the drill starts at page 1; may be null
};

// Starts the load of the selected books for hwnd, unless one runs: the load timer, the first
// step, the loading screen. A timer that cannot be set is reported as fatal (3, 2, 0).
void StartLoad(HWND hwnd, const LoadClient& client);

// The load timer's callback.
void CALLBACK LoadTick(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);

// Makes loadJob: no book open, an empty read buffer of one chunk and its terminator. Returns 0
// when made; otherwise what could not be allocated (1 the record, 2 the read buffer), with
// loadJob left null.
int32_t MakeLoadJob();
// Closes the job's book and frees its read buffer and the record; loadJob is null afterwards.
// Safe without a job.
void ReleaseLoadJob();
// Makes wordData for total bytes of text and its terminator, zero-filled, after releasing the
// one before: wordDataLen is total, no word is indexed. False when it cannot be allocated, or
// when total leaves no room for 32-bit offsets; wordData is then null.
bool MakeWordData(uint64_t total);
// Frees wordData and forgets its length and the words indexed in it; safe without it.
void ReleaseWordData();
