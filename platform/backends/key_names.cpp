// Looking keys up in the one table of their names (key_names.h).
#include "platform/backends/key_names.h"

#include <cctype>

namespace plat {

const KeyName* keyNamed(std::string_view word) {
  for (const KeyName& k : kKeyNames) {
    const std::string_view name = k.name;
    if (name.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i)
      same = std::toupper(static_cast<unsigned char>(word[i])) == name[i];
    if (same) return &k;
  }
  return nullptr;
}

std::string keyName(UINT vk, bool ctrl) {
  for (const KeyName& k : kKeyNames)
    if (k.vk == vk && k.ctrl == ctrl) return k.name;
  return (ctrl ? "CTRL+" : "") + std::string(1, char(vk));
}

}  // namespace plat
