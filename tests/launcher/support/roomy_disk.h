// The launcher's free-space checks ask platform::FreeBytes. Every test
// starts with an answer it controls (a roomy disk), so the test run passes on
// a nearly full disk too; a test that wants the real query clears it.
#pragma once

#include <cstdint>

namespace tb::launcher::test {

inline constexpr uint64_t kRoomyDiskBytes = uint64_t{1} << 40;

// Makes FreeBytes answer kRoomyDiskBytes again.
void UseRoomyDisk();

}  // namespace tb::launcher::test
