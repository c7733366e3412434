#pragma once
// A test before an indirect call that outside input can lead to.
#include <cstdint>

namespace rex {

// True when an indirect call to `target` reaches a function. For guest words
// that outside input picks (a received message's class table), where a call
// that would stop the guest is refused instead.
bool IndirectTargetResolves(const uint8_t* base, uint32_t target);

}  // namespace rex
