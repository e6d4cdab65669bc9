// Internal: the names of keys, one table for the headless script that reads them ("LEFT",
// "Ctrl+A", in any case) and the trace that writes them ("LEFT", "CTRL+A").
#pragma once

#include "platform/win32.h"

#include <string>
#include <string_view>

namespace plat {

struct KeyName {
  const char* name;  // upper case
  UINT vk;
  bool ctrl;
};

inline constexpr KeyName kKeyNames[] = {
    {"LEFT", VK_LEFT, false},     {"RIGHT", VK_RIGHT, false}, {"UP", VK_UP, false},
    {"DOWN", VK_DOWN, false},     {"RETURN", VK_RETURN, false}, {"F1", VK_F1, false},
    {"F2", VK_F2, false},         {"ESCAPE", VK_ESCAPE, false}, {"CTRL+A", 'A', true},
    {"CTRL+Q", 'Q', true},
};

// The key a name of the table stands for, in any case; null for any other word.
const KeyName* keyNamed(std::string_view word);

// The name of a key press: its name in the table, else "CTRL+" (with ctrl) and its character.
std::string keyName(UINT vk, bool ctrl);

}  // namespace plat
