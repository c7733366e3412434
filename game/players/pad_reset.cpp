// The pad layer's starting state and its own stick and analog filters.
#include <algorithm>
#include <cmath>

#include "image_constants.h"
#include "players/pad_layer.h"

namespace {

using namespace tb;

// Float to integer toward zero, saturating; not-a-number gives the most
// negative value.
int32_t to_int32(float v) {
  // The limits are tested before the cast because converting an out-of-range float to an integer
  // is undefined in C++. 2147483648.0f is exactly 2^31, while INT32_MAX has no exact float, so the
  // upper test is >= against 2^31.
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Same rule as to_int32, for 64 bits. analog_value converts through this width and then keeps the
// low byte.
int64_t to_int64(float v) {
  if (std::isnan(v) || v <= -9223372036854775808.0f) return INT64_MIN;
  if (v >= 9223372036854775808.0f) return INT64_MAX;
  return static_cast<int64_t>(v);
}

// 32-bit signed arithmetic as the guest's: products wrap, a division by 0
// gives 0.
int32_t mul32(int32_t a, int32_t b) {
  // Multiplying as unsigned makes an overflow wrap; the same product in int32_t would be
  // undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t div32(int32_t a, int32_t b) {
  // INT32_MIN / -1 does not fit in 32 bits and would be undefined in C++, so it gives 0 as well.
  if (b == 0 || (a == INT32_MIN && b == -1)) return 0;
  return a / b;
}

constexpr int32_t kStickDeadZone = 15;
constexpr int32_t kLeftStickLimit = 72, kLeftStickAxisWeight = 40;
constexpr int32_t kRightStickLimit = 59, kRightStickAxisWeight = 31;
constexpr int32_t kAnalogDeadZone = 40, kAnalogCeiling = 190;

// Both words are scaled in place in guest memory, cut toward zero, and then StickDeadZoneClamp
// reads and rewrites the same two addresses. The dead zone, limit and weight are therefore in
// scaled units, not raw stick units.
void stick_filter(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y, uint32_t scale_address, int32_t limit, int32_t weight) {
  const float scale = ImageFloat(base, scale_address);
  for (uint32_t a : {x, y}) {
    const float v = static_cast<float>(static_cast<int32_t>(Load32(base, a))) * scale;
    Store32(base, a, static_cast<uint32_t>(to_int32(v)));
  }
  slots::StickDeadZoneClamp.Call(ctx, base, kStickDeadZone, static_cast<int32_t>(limit),
                                 static_cast<int32_t>(weight), x, y);
}

// The masked value lies in 0..255 and the result in 0..150, since the dead zone is subtracted
// after the cap. A scaled value of 39 or 40 gives 0, 100 gives 60, and 190 or more gives 150.
uint8_t analog_value(uint8_t raw, float scale) {
  const float scaled = static_cast<float>(raw) * scale;
  const int32_t v = static_cast<int32_t>(static_cast<uint64_t>(to_int64(scaled)) & 0xFF);
  if (v < kAnalogDeadZone) return 0;
  return static_cast<uint8_t>(std::min(v, kAnalogCeiling) - kAnalogDeadZone);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ResetPads) {
  // The defaults go in first, so the connect callback word is already 0 when the loop below calls
  // SetPadConnected.
  TB_CALL(PadLayerDefaults);
  // The 16 bytes are cleared on the first reset only; a later reset finds the flag set at the end
  // of this routine and keeps them.
  if (Load8(base, kPadsInitialised) == 0) rex::FillBytes(base, kPadResetArea, 0, 16);
  for (uint32_t d = 0; d < kPadLayerPads; ++d) {
    // Identity mapping: pad d belongs to user d until something rewrites the map.
    Store8(base, kPadUserMap + d, static_cast<uint8_t>(d));
    slots::SetPadConnected.Call(ctx, base, d, 0u);
  }
  // Sets every record's enabled byte, without which PadRumbleStep returns before it stores a
  // request, and drops any pending send flag.
  TB_CALL(RumbleRecordsReset);
  Store8(base, kPadsInitialised, 1);
}

// The filter and scale words hold guest addresses of the default routines, not host pointers,
// because they live in guest memory.
TB_GUEST_SIGNED_FUNCTION(PadLayerDefaults) {
  Store32(base, kPadConfigD, slots::DefaultRightStickScale.guest_address());
  StoreF32(base, kPadRepeatDelay, ImageFloat(base, kConstAD8));
  Store32(base, kPadInputRecords, kPadRecordStorage);
  StoreF32(base, kPadRepeatInterval, ImageFloat(base, kConstA80));
  Store32(base, kPadConfigA, slots::DefaultLeftStickFilter.guest_address());
  Store32(base, kPadConfigB, slots::DefaultRightStickFilter.guest_address());
  Store32(base, kPadAnalogFilter, slots::DefaultAnalogButtonFilter.guest_address());
  Store32(base, kPadConfigC, slots::DefaultLeftStickScale.guest_address());
  Store32(base, kPadConnectCallback, 0);
  Store32(base, kPadCountWord, kPadLayerPads);
  // Only the first word of the record storage is cleared here, not the records as a whole.
  Store32(base, kPadRecordStorage, 0);
}

// A square dead zone on each axis, then an octagonal limit: along an axis a
// deflection of the limit, on the diagonal the axis weight per component.
TB_GUEST_SIGNED_FUNCTION(StickDeadZoneClamp, int32_t dead, int32_t limit, int32_t weight, uint32_t px, uint32_t py) {
  const int32_t x = static_cast<int32_t>(Load32(base, px));
  const int32_t y = static_cast<int32_t>(Load32(base, py));
  const int32_t sx = x < 0 ? -1 : 1;
  const int32_t sy = y < 0 ? -1 : 1;
  int32_t ax = x < 0 ? mul32(x, -1) : x;
  int32_t ay = y < 0 ? mul32(y, -1) : y;
  // The dead zone is subtracted, not just tested, so the output starts from 0 at its edge: with a
  // dead zone of 15, a deflection of 16 gives 1.
  ax = ax > dead ? ax - dead : 0;
  ay = ay > dead ? ay - dead : 0;
  if (ax == 0 && ay == 0) {
    Store32(base, px, 0);
    Store32(base, py, 0);
    return;
  }
  const int32_t bound = mul32(limit, weight);
  // With the left stick's 72 and 40 the bound is 2880. Input (100, 0) leaves 85 after the dead
  // zone, s is 3400, and 85 * 2880 / 3400 gives 72. Input (75, 75) leaves 60 each, s is 4320, and
  // each axis becomes 40.
  const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(mul32(weight, std::max(ax, ay))) +
                                         static_cast<uint32_t>(mul32(limit - weight, std::min(ax, ay))));
  if (s > bound) {
    // Both axes are scaled by the same ratio, which keeps the stick's direction apart from
    // rounding toward zero. The product comes before the division, or the integer ratio would be
    // cut to 0.
    ax = div32(mul32(ax, bound), s);
    ay = div32(mul32(ay, bound), s);
  }
  Store32(base, px, static_cast<uint32_t>(mul32(sx, ax)));
  Store32(base, py, static_cast<uint32_t>(mul32(sy, ay)));
}

// The first argument is accepted but ignored, as in the other default filters and scales.
TB_GUEST_SIGNED_FUNCTION(DefaultLeftStickFilter, uint32_t, uint32_t x, uint32_t y) {
  stick_filter(ctx, base, x, y, kLeftStickFilterScale, kLeftStickLimit, kLeftStickAxisWeight);
}
TB_GUEST_SIGNED_FUNCTION(DefaultRightStickFilter, uint32_t, uint32_t x, uint32_t y) {
  stick_filter(ctx, base, x, y, kRightStickFilterScale, kRightStickLimit, kRightStickAxisWeight);
}

// Scales in double precision and clamps in place. A not-a-number fails the first comparison and
// becomes the lower bound.
TB_GUEST_SIGNED_FUNCTION(DefaultLeftStickScale, uint32_t, uint32_t x_address, uint32_t y_address) {
  const double scale = ImageFloat(base, kLeftStickFloatScale);
  const double low = ImageDouble(base, kLeftStickFloatLow);
  const double high = ImageDouble(base, kConstAA8);
  for (uint32_t a : {x_address, y_address}) {
    double v = static_cast<double>(LoadF32(base, a)) * scale;
    v = v >= low ? v : low;
    v = v <= high ? v : high;
    StoreF32(base, a, static_cast<float>(v));
  }
}

// Works in single precision, unlike the left stick's routine. Both comparisons fail for a
// not-a-number, so it is stored back unchanged.
TB_GUEST_SIGNED_FUNCTION(DefaultRightStickScale, uint32_t, uint32_t x_address, uint32_t y_address) {
  const float scale = ImageFloat(base, kRightStickFloatScale);
  const float high = ImageFloat(base, kImageMinusOne);
  const float low = ImageFloat(base, kConstAD8);
  for (uint32_t a : {x_address, y_address}) {
    float v = LoadF32(base, a) * scale;
    if (v > high)
      v = high;
    else if (v < low)
      v = low;
    StoreF32(base, a, v);
  }
}

TB_GUEST_SIGNED_FUNCTION(DefaultAnalogButtonFilter, uint32_t, uint32_t, uint32_t first_address, uint32_t second_address) {
  const float scale = ImageFloat(base, kAnalogFilterScale);
  for (uint32_t a : {first_address, second_address}) Store8(base, a, analog_value(Load8(base, a), scale));
}
