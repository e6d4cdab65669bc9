// Internal: whether this build checks heap accesses (AddressSanitizer). Code that would hand out
// memory of its own (mappings) keeps to the heap then, so that the checker sees every block.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TAVELKO_HEAP_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELKO_HEAP_CHECKED 1
#endif
#endif

namespace plat {
#ifdef TAVELKO_HEAP_CHECKED
inline constexpr bool kHeapChecked = true;
#else
inline constexpr bool kHeapChecked = false;
#endif
}  // namespace plat
