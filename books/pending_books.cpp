// Stand-ins for the word books' operations not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "app/context.h"
#include "books/book_list.h"
#include "books/state_files.h"
#include "books/word_record.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int32_t StateFileOps::LoadLimits() { return 1; }
int32_t StateFileOps::WriteDefaultLimits() { return 1; }
int32_t ListBooks(int32_t* out) { return 0; }
int32_t GetQuestionText(uint32_t index, WCHAR* dst, uint32_t capacity) { return 0; }
int32_t GetAnswerText(uint32_t index, WCHAR* dst, uint32_t capacity) { return 0; }
void CALLBACK LoadTick(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time) {}
