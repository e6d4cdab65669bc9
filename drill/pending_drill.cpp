// Stand-ins for the drill's operations not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "app/context.h"
#include "books/state_files.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int32_t InputHandlerOps::HandleKey(HWND hwnd, WORD key) { return 0; }
int32_t InputHandlerOps::EnterAction(HWND hwnd) { return 0; }
int32_t InputHandlerOps::AdvancePage() { return SCREEN_FINISHED; }
void ChooseWord() {}
int32_t StateFileOps::SaveProgress() { return 1; }
int32_t StateFileOps::LoadProgress() { return 1; }
