#pragma once
// The datagram's bytes through the stage objects' event reader (class 0x5d).
#include <cstddef>
#include <cstdint>

namespace tb::fuzz {
void ReadObjectEvent(uint8_t* base, const uint8_t* data, size_t size);
}  // namespace tb::fuzz
