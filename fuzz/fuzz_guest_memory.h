#pragma once
// Guest memory for fuzz targets: reserved once for the whole run (a fresh
// 4 GiB reservation per input would cost more than the input itself).
#include <cstdlib>

#include "rex/memory.h"

namespace tb::fuzz {

inline uint8_t* GuestMemoryForRun() {
  static rex::GuestMemory* memory = [] {
    auto* m = new rex::GuestMemory;
    if (!m->Reserve()) std::abort();
    rex::SetCurrentGuestBase(m->base());
    return m;
  }();
  return memory->base();
}

}  // namespace tb::fuzz
