// The fatal error reporter: one box with the message and the three codes, once per run, then the
// main window's teardown.
#include "state/fatal.h"

#include "state/context.h"

#include <cwchar>

namespace {

// Messages by error code; null for the codes that callers use for failures the application
// survives (1, 12 to 16).
const WCHAR* const kMessages[] = {
    L"メモリの確保に失敗しました。\n空きメモリが不足している可能性があります",  // 0
    nullptr,                                                                     // 1
    L"タイマーの起動に失敗しました",                                             // 2
    L"タイマーの解放に失敗しました",                                             // 3
    L"ファイルパスが長すぎます。\nexeファイルをルートに近い位置に移動すれば解決するかも知れません",  // 4
    L"ファイルパスが無効です",                                                   // 5
    L"ファイル一覧の作成に失敗しました。\nファイルが存在しないか、内部エラーの可能性があります",  // 6
    L"セーブファイルのオープンに失敗しました",                                   // 7
    L"セーブファイルの書き込みに失敗しました",                                   // 8
    L"セーブファイルのシークに失敗しました",                                     // 9
    L"ロードファイルのオープンに失敗しました",                                   // 10
    L"ロードファイルの読み込みに失敗しました",                                   // 11
    nullptr, nullptr, nullptr, nullptr, nullptr,                                 // 12 to 16
    L"パラメータが上限を越えています",                                           // 17
    L"パラメータが上限を越えています",                                           // 18
    L"パラメータが上限を越えています",                                           // 19
};
constexpr int32_t kMessageCount = int32_t(sizeof kMessages / sizeof kMessages[0]);
static_assert(kMessageCount == 20);

// The longest message with three eight-digit codes takes 84 characters with its terminator.
constexpr size_t kBoxTextCapacity = 128;

}  // namespace

void ReportFatal(int32_t fc, int32_t ec, int32_t pa) {
  WCHAR text[kBoxTextCapacity] = {};
  if (errorShown == 1) return;
  if (ec < 0 || ec >= kMessageCount || kMessages[ec] == nullptr) return;

  // The codes go out as unsigned so that %x is given the type it reads.
  swprintf(text, kBoxTextCapacity, L"%ls\nfc=%x\nec=%x\npa=%x", kMessages[ec], unsigned(fc),
           unsigned(ec), unsigned(pa));
  MessageBoxW(mainWindow, text, L"エラー", MB_OK);
  // Set only once the box is closed: a report made from inside the box's own loop shows a box
  // of its own, and the destroy handler copes with running twice.
  errorShown = 1;
  SendMessageW(mainWindow, WM_DESTROY, 0, 0);
}
