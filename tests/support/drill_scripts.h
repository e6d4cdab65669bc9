// Pieces of headless scripts for drills of the real program (see program.h).
#pragma once

#include <string>

// Menu items, from the top: やりなおし, 単語ファイル, ランダム, バージョン情報, 終了.
inline const char* const kOpenBookList = "F2\nDOWN\nRETURN\n";
inline const char* const kRestart = "F2\nRETURN\n";
inline const char* const kToggleRandom = "F2\nDOWN\nDOWN\nRETURN\n";

// From the first start: the book list, the first book selected, back to the title, loaded.
inline const std::string kSelectAndLoad =
    std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\n";

// On a question page: the answer, then the word marked as missed, or as known.
inline const char* const kMiss = "F1\nRIGHT\n";
inline const char* const kKnown = "F1\nLEFT\n";

// Five words for drills of the missed words; the third ends in CR LF.
inline const char* const kFiveWords =
    "apple,りんご,果物の一つ\nbook,本,読むもの\ncat,猫,動物\r\ndog,犬,動物\negg,卵,食べ物\n";
