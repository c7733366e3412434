#pragma once
// Shared by the stand-in's entry points.
#include <bit>
#include <cstring>
#include <string>

#include "console_d3d/console_d3d.h"
#include "consolelib/d3d/device_record.h"
#include "rex/logging.h"

namespace tb::d3d {

inline constexpr uint32_t kInvalidCall = 0x8876086Cu;
inline constexpr uint32_t kOutOfMemory = 0x8007000Eu;
inline constexpr uint32_t kFail = 0x80004005u;

// Logs the call; false (with a warning) when its device argument is 0, so
// a device that was never created is not written at address 0.
bool LiveDevice(const char* name, const rex::PPCContext& ctx);
// The frame's fence, the wait for the GPU and the hook after presenting.
void SwapFrame(rex::PPCContext& ctx, uint8_t* base, uint32_t device);
void RememberSource(uint32_t code, std::string text);
// The shader creation's once-only warning may be given again (ResetStandIn).
void ResetShaderWarnings();

inline void CopyGuest(uint8_t* base, uint32_t to, uint32_t from, size_t size) {
  std::memmove(rex::GuestToHost(base, to), rex::GuestToHost(base, from), size);
}

inline float FloatBits(uint32_t bits) { return std::bit_cast<float>(bits); }
inline uint32_t BitsOf(float value) { return std::bit_cast<uint32_t>(value); }

}  // namespace tb::d3d
