// The question and answer blocks of one indexed word line.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// Write the block of word index into dst (capacity: characters, terminator included; the block
// is cut to fit). 1 when a block was written (error texts included); 0 after the memory report.
int32_t GetQuestionText(uint32_t index, WCHAR* dst, uint32_t capacity);
int32_t GetAnswerText(uint32_t index, WCHAR* dst, uint32_t capacity);
