#pragma once
// Word access to a guest record by byte offset, for routines that touch many
// fields the typed views do not name.
#include "tb_pch.h"

namespace tb {

struct RecordWords {
  uint8_t* base;
  uint32_t address;
  float f(uint32_t offset) const { return LoadF32(base, address + offset); }
  void f(uint32_t offset, float v) const { StoreF32(base, address + offset, v); }
  int32_t s(uint32_t offset) const { return static_cast<int32_t>(Load32(base, address + offset)); }
  uint32_t u(uint32_t offset) const { return Load32(base, address + offset); }
  void u(uint32_t offset, uint32_t v) const { Store32(base, address + offset, v); }
  void s(uint32_t offset, int32_t v) const { Store32(base, address + offset, static_cast<uint32_t>(v)); }
};

// Sets f1.. from `floats` and r3.. from `ints`, then calls; returns r3.
inline uint32_t CallWithFloats(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                               std::initializer_list<uint32_t> ints, std::initializer_list<float> floats) {
  unsigned k = 1;
  for (float v : floats) ctx.fpr(k++).f64 = v;
  return CallGuest(ctx, base, slot, ints);
}
inline float FloatResult(const PPCContext& ctx) { return static_cast<float>(ctx.f1.f64); }

// Float to a 32-bit integer toward zero as the console converts: NaN gives
// the lowest value, out-of-range values saturate.
inline int32_t TruncToInt(float v) {
  if (v != v) return INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace tb
