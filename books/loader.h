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
  uint32_t bookLeft;   // bytes of the open book still to read: what the listing recorded for it
};

inline constexpr UINT_PTR kLoadTimerId = 500;
inline constexpr UINT kLoadTimerPeriod = 10;

// The load timer's callback.
void CALLBACK LoadTick(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);
