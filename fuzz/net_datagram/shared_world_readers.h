#pragma once
#include <cstddef>
#include <cstdint>

namespace tb::fuzz {
// The bytes through the shared world's reader of the class id they begin
// with (nothing for other ids).
void ReadSharedWorldMessage(const uint8_t* data, size_t size);
}  // namespace tb::fuzz
