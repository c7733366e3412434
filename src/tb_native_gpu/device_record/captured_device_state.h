#pragma once
// The device state the game set through calls the renderer captures rather
// than reads from the device record: vertex streams, the texture fetch
// objects, a pending immediate draw and the gamma ramp.
#include <array>
#include <cstdint>

namespace tb::native {

struct StreamSource {
  uint32_t buffer = 0, offset = 0, stride = 0;
};

struct PendingImmediate {
  uint32_t primitive = 0, count = 0, stride = 0, pointer = 0;
};

struct CapturedDeviceState {
  std::array<StreamSource, 16> streams{};
  std::array<uint32_t, 32> textures{};
  PendingImmediate immediate;
  std::array<uint16_t, 768> gamma_ramp{};
  uint32_t gamma_changes = 0;
};

}  // namespace tb::native
