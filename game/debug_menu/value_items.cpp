// Items that edit a number with the stick (speed by the square of the
// deflection, fractions carried in the item's accumulator) and add one step
// on activate.
#include <cmath>
#include <cstdint>

#include "debug_menu/debug_menu.h"
#include "game_pads/pads.h"
#include "image_constants.h"

namespace tb {
namespace {

// The deflection beyond the dead zone, or none (the accumulator then rests).
bool deflection(PPCContext& ctx, uint8_t* base, float& d) {
  slots::PadAxis0.Call(ctx, base, Load32(base, kDebugMenuPad));
  const float a = static_cast<float>(ctx.fpr(1).f64);
  const float high = ImageFloat(base, kConstB84);
  const float low = ImageFloat(base, kConstBD4);
  if (!(a > high) && !(a < low)) return false;  // NaN rests too
  d = a > ImageFloat(base, kConstA80) ? a - high : a + high;
  return true;
}

// The whole steps the accumulator holds, truncated and saturated as the
// processor's conversion does.
int32_t whole_steps(float accumulator, float step) {
  const float q = accumulator / step;
  if (std::isnan(q)) return INT32_MIN;
  if (q >= 2147483647.0f) return INT32_MAX;
  if (q < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// One kind's variable: read, limit tests and the wrapping sum.
template <typename T>
struct Variable {
  uint8_t* base;
  uint32_t address;
  T get() const;
  void set(T v) const;
};
template <>
float Variable<float>::get() const { return LoadF32(base, address); }
template <>
void Variable<float>::set(float v) const { StoreF32(base, address, v); }
template <>
int32_t Variable<int32_t>::get() const { return static_cast<int32_t>(Load32(base, address)); }
template <>
void Variable<int32_t>::set(int32_t v) const { Store32(base, address, static_cast<uint32_t>(v)); }
template <>
uint8_t Variable<uint8_t>::get() const { return Load8(base, address); }
template <>
void Variable<uint8_t>::set(uint8_t v) const { Store8(base, address, v); }

float add(float a, float b) { return a + b; }
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
uint8_t add(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b); }
float sub(float a, float b) { return a - b; }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
uint8_t sub(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a - b); }

// The shared update: span is the limits' difference as the kind makes it.
template <typename T>
void update(PPCContext& ctx, uint8_t* base, uint32_t accumulator_address, Variable<T> v, T step, T lower, T upper,
            float span, uint32_t rate) {
  float d = 0;
  if (!deflection(ctx, base, d)) {
    StoreF32(base, accumulator_address, ImageFloat(base, kConstA80));
    return;
  }
  const float t = std::fabs(d) * span;
  const float k = ImageFloat(base, rate) * t;
  float accumulator = std::fmaf(k, d, LoadF32(base, accumulator_address));
  StoreF32(base, accumulator_address, accumulator);
  const float fstep = static_cast<float>(step);
  // A step of 0 would give an endless count that moves nothing.
  if (fstep == 0.0f) return;
  int32_t n = whole_steps(accumulator, fstep);
  while (n > 0) {
    const T now = v.get();
    if (!(now < upper)) break;
    const T next = add(now, step);
    v.set(next);
    accumulator = accumulator - fstep;
    StoreF32(base, accumulator_address, accumulator);
    --n;
    // A float too large for the step to change stands still; stop there.
    if (next == now) break;
  }
  while (n < 0) {
    const T now = v.get();
    if (!(now > lower)) break;
    const T next = sub(now, step);
    v.set(next);
    accumulator = accumulator + fstep;
    StoreF32(base, accumulator_address, accumulator);
    ++n;
    if (next == now) break;
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DebugMenuFloatItemUpdate, uint32_t item) {
  const auto& f = View<DebugMenuFloatItem>(base, item);
  const float lower = f.lower, upper = f.upper;
  update<float>(ctx, base, item + offsetof(DebugMenuFloatItem, accumulator), {base, f.variable}, f.step, lower,
                upper, upper - lower, kDebugMenuFloatRate);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuIntItemUpdate, uint32_t item) {
  const auto& n = View<DebugMenuIntItem>(base, item);
  const int32_t lower = n.lower, upper = n.upper;
  update<int32_t>(ctx, base, item + offsetof(DebugMenuIntItem, accumulator), {base, n.variable}, n.step, lower,
                  upper, static_cast<float>(sub(upper, lower)), kDebugMenuIntRate);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuByteItemUpdate, uint32_t item) {
  const auto& b = View<DebugMenuByteItem>(base, item);
  update<uint8_t>(ctx, base, item + offsetof(DebugMenuByteItem, accumulator), {base, b.variable}, b.step, b.lower,
                  b.upper, static_cast<float>(int32_t(b.upper) - int32_t(b.lower)), kDebugMenuByteRate);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuFloatItemActivate, uint32_t f_address) {
  const auto& f = View<DebugMenuFloatItem>(base, f_address);
  StoreF32(base, f.variable, LoadF32(base, f.variable) + f.step);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuIntItemActivate, uint32_t n_address) {
  const auto& n = View<DebugMenuIntItem>(base, n_address);
  Store32(base, n.variable, Load32(base, n.variable) + static_cast<uint32_t>(int32_t(n.step)));
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuByteItemActivate, uint32_t b_address) {
  const auto& b = View<DebugMenuByteItem>(base, b_address);
  Store8(base, b.variable, static_cast<uint8_t>(Load8(base, b.variable) + b.step));
}
