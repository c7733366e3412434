#pragma once
// The console's system services for users, notifications, storage, save
// content and profile settings, answered by the port: local users, a
// notification queue, requests that complete after some frames, content
// stored per user below the player's data folder, and profile settings in a
// file of their own.
#include <cstdint>

#include "tb_pch.h"

namespace tb::user_services {

inline constexpr uint32_t kSuccess = 0;

// Fills `size` bytes at `buffer` from the host's random source; false when
// it cannot answer (the bytes are then left as they were).
bool RandomBytes(uint8_t* base, uint32_t buffer, uint32_t size);

// The listener handle XamNotifyCreateListener answers; never 0.
inline constexpr uint32_t kListenerHandle = 0xF0000010;

}  // namespace tb::user_services

// (area mask, most notifications) -> a listener handle
TB_DECLARE_GUEST(__imp__XamNotifyCreateListener, 0)
// (buffer, size) -> 0: random bytes.
TB_DECLARE_GUEST(__imp__XNetRandom, 0)
