#pragma once
// The pad state's button bits and full stick deflection, as the console's
// pad state holds them.
#include <cstdint>

namespace tb::hooks {

inline constexpr uint16_t kPadUpButton = 0x0001, kPadDownButton = 0x0002, kPadLeftButton = 0x0004,
                          kPadRightButton = 0x0008, kPadStart = 0x0010, kPadBack = 0x0020, kPadL3 = 0x0040,
                          kPadR3 = 0x0080, kPadLb = 0x0100, kPadRb = 0x0200, kPadA = 0x1000, kPadB = 0x2000,
                          kPadXButton = 0x4000, kPadYButton = 0x8000;
inline constexpr int16_t kFullTilt = 32767;

}  // namespace tb::hooks
