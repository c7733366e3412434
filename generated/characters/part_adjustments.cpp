// Character part adjustments: which characters the size modifier may
// change, and the flinch that shooting and hits start.
#include "consolelib/crt.h"
#include "characters/characters.h"
#include "core_random/random.h"

using namespace tb;

namespace {

constexpr uint32_t kScaleRestrictedWord = 0x83062CE0;  // 0: every character may be resized
constexpr uint32_t kFlinchTurn = 0x82000B88;           // float, counter of the envelope's peak
constexpr uint32_t kFlinchRise = 0x82006EE0;           // float
constexpr uint32_t kFlinchFall = 0x82003B44;           // float
constexpr uint16_t kFlinchDirections = 0xF000;

bool fixed_size_body(int32_t body) { return (body >= 6 && body <= 16) || body == 79; }
bool fixed_size_head(int32_t head) { return head == 69 || (head >= 74 && head <= 78); }

float guest_sin(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  CallGuest(ctx, base, slots::CrtSin, {});
  return static_cast<float>(ctx.f1.f64);
}

// Combines two random draws, the first giving the low bit: a = 1 and b = 3 make 7, so the result
// is 1. Each call advances the generator twice.
uint32_t draw_mod3(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = CallGuest(ctx, base, slots::RandomInt, {}) & 1;
  const uint32_t b = CallGuest(ctx, base, slots::RandomInt, {});
  return (2 * b + a) % 3;
}

}  // namespace

TB_GUEST_FUNCTION(CharacterModifierScaleAllowed) {
  const int32_t body = ctx.r3.s32, head = ctx.r4.s32;
  // With the restriction word set, a fixed body or a fixed head alone is enough to refuse: body 6
  // gives 0 with any head, body 5 with head 73 gives 1.
  ctx.r3.u64 = Load32(base, kScaleRestrictedWord) == 0 || (!fixed_size_body(body) && !fixed_size_head(head)) ? 1 : 0;
}

TB_GUEST_FUNCTION(CharacterFlinchEnvelope) {
  const float n = static_cast<float>(static_cast<int8_t>(Load8(base, ctx.r3.u32 + 17)));
  const float turn = ImageFloat(base, kFlinchTurn);
  // Below the turn the value follows a rising sine; from there on it is one minus a sine restarted
  // at zero, so n equal to the turn gives exactly 1.
  if (n < turn) {
    ctx.f1.f64 = guest_sin(ctx, base, ImageFloat(base, kFlinchRise) * n);
  } else {
    ctx.f1.f64 = 1.0f - guest_sin(ctx, base, ImageFloat(base, kFlinchFall) * (n - turn));
  }
}

TB_GUEST_FUNCTION(CharacterStartFlinch) {
  const uint32_t r = ctx.r3.u32;
  // The signed counter is negative when no flinch runs (0xFF reads as -1); zero or above leaves
  // the running one untouched.
  if (static_cast<int8_t>(Load8(base, r + 17)) >= 0) return;
  Store8(base, r + 17, 1);
  // Clearing the top four bits keeps an earlier flinch's directions from mixing with the new ones;
  // the low twelve survive.
  uint16_t flags = Load16(base, r + 18) & ~kFlinchDirections;
  // Index 2 adds no bit, so a flinch can have a twist, a roll, both or neither, but never two
  // opposing bits of one pair.
  const uint16_t twist[3] = {0x1000, 0x2000, 0};
  const uint16_t roll[3] = {0x4000, 0x8000, 0};
  flags |= twist[draw_mod3(ctx, base)];
  flags |= roll[draw_mod3(ctx, base)];
  Store16(base, r + 18, flags);
}
