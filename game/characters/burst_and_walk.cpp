// Animation restarts of an attack's bursts and the patrol walk that fits
// what the character holds.
#include "characters/action_calls.h"
#include "characters/ai_routine_calls.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace {

// Restarts an attack's animation between bursts and starts the patrol walk. The restart replays
// the running animation from its loop point, while the switch moves an attack from entry 2 or 3 of
// the animation step table to entry 1. Both keep the current mirroring, take their speed from the
// character's skill and set the end frame after the start. The walk picks animation, mirroring and
// speed from the held items.
constexpr uint32_t kSwitchBlend = 0x82006390;
constexpr uint32_t kSwitchFromA = 0x82C8A058;
constexpr uint32_t kSwitchFromB = 0x82C8A0A0;
constexpr uint32_t kSwitchTo = 0x82C8A010;
constexpr uint32_t kWalkAMoveFactor = 0x83062BDC;

// The mirror byte is sign-extended to a full word, so 0xFF is passed on as 0xFFFFFFFF.
uint32_t mirror_of(const uint8_t* base, uint32_t model) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(View<AnimatedModel>(base, model).mirror)));
}

// A negative end_frame means the entry sets no end, and the call is left out; 0 is a real frame
// and is set.
void end_if_set(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t entry) {
  const float end = View<AttackAnimEntry>(base, entry).end_frame;
  if (!(end < F(base, kConstA80))) SetEndFrame(ctx, base, model, end);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterAttackRestartBurst, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t entry = c.attack.entry, model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float speed = LerpBySkill(ctx, base, chr, F(base, kImageHalf), F(base, 0x82003720));
  const auto& e = View<AttackAnimEntry>(base, entry);
  const float loop = e.loop_frame;
  // A loop frame of 0 or less means there is none, and the burst restarts at fire_until instead.
  const float start = loop > F(base, kConstA80) ? loop : e.fire_until.get();
  AnimStartCall(ctx, base, model, am.anim, mirror_of(base, model), start, speed,
                F(base, kConst2FF0));
  end_if_set(ctx, base, model, entry);
}

// Returns 0 and changes nothing unless the attack is on one of the two source entries. The target
// is neither of them, so a second call in a row does nothing.
TB_GUEST_SIGNED_FUNCTION(CharacterAttackSwitchBurstEntry, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t entry = c.attack.entry;
  if (entry != kSwitchFromA && entry != kSwitchFromB) {
    return 0;
  }
  c.attack.phase = 2;
  c.ai_delay = 0;
  c.attack.entry = kSwitchTo;
  const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82000AA0), F(base, 0x82006F8C));
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, Load32(base, kSwitchTo), mirror_of(base, model), LoadF32(base, kSwitchTo + 28),
                speed, F(base, kSwitchBlend));
  end_if_set(ctx, base, model, kSwitchTo);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartPatrolWalk, uint32_t chr) {
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t mirror;
  bool walk_a = true;
  // True for exactly one held item: its hand sets the mirroring and its flag picks the walk. With
  // none or two, walk A is used and the mirroring is drawn at random.
  if ((h0 != 0) != (h1 != 0)) {
    mirror = h1 != 0 ? 1 : 0;
    walk_a = !ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0);
  } else {
    mirror = RandomBitOfSecond(ctx, base);
  }
  const uint32_t model = Model(base, chr);
  // Walk A's speed is scaled by the first float of the travel table over the fourth: 6 and 3 would
  // double the base speed. Walk B uses the base speed as it is.
  const float speed = walk_a ? F(base, kImageHalf) * (LoadF32(base, kWalkCycleTravel) /
                                                      LoadF32(base, kWalkAMoveFactor))
                             : F(base, kImageHalf);
  AnimStartCall(ctx, base, model, walk_a ? kWalkA : kWalkB, mirror, F(base, kConstA80), speed, F(base, kConst378C));
}
