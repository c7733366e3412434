// The standing action: the rise animation ends, the character turns to its
// target when it has one, idles, and once looks around for open space when
// the way ahead is blocked.
#include <utility>

#include "ai_commands/ai_commands.h"
#include "characters/action_calls.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace {

// Runs one step of a standing character, in a fixed order of precedence: a positive ai_delay ends
// the step at once, then a rise animation still settling, then a target to turn to, then idling
// with a possible look around. The turn and the look around are linked through the character
// record: look_around stores a fixed heading with CharacterSetStandTarget, and later steps find it
// in target_flags and turn to it through step_target. The turning and settling fields carry an
// animation's progress from one call to the next.
constexpr uint32_t kTurnMax = 0x820070B4;
constexpr uint32_t kAheadOpen = 0x820070B0;
constexpr uint32_t kHeadingToInteger = 0x820070AC;
constexpr uint32_t kNoLookAround = 0x00000080;
constexpr uint32_t kFixedHeadingTarget = 0x10;
constexpr int kDirections = 8;

void idle(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  slots::CharacterAnimForAction.Call(ctx, base, chr, F(base, kConst2FF0));
}

// Frames count from 0, so an animation of 30 frames ends at frame 29.
float frames_less_one(const uint8_t* base, uint32_t anim) { return static_cast<float>(View<AnimationHead>(base, anim).frame_count.get()) - 1.0f; }

// A turn animation on the spot: by the one held object's hand, else random.
void start_turn(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t anim = kWalkA, mirror;
  // True only when exactly one of the two items is held; with both or neither, the other animation
  // plays with a random mirror.
  if ((h0 != 0) != (h1 != 0) && ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0)) {
    anim = kWalkB;
    mirror = h1 != 0 ? 1 : 0;
  } else {
    mirror = RandomBitOfSecond(ctx, base);
  }
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, anim, mirror, F(base, kConstA80), F(base, kImageHalf), F(base, kConst378C));
  SetEndFrame(ctx, base, model, frames_less_one(base, anim));
}

// The turn toward the target, or the end of a turn that played.
void step_target(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  if (c.stand.turning == 0) {
    CallGuest(ctx, base, slots::ActionTargetHeading, {chr, c.stand.target_flags, c.stand.target_value});
    const float h = FloatResult(ctx);
    // A heading difference outside these two limits starts no turn, and a fixed heading is then
    // dropped as already reached.
    if (h > F(base, kConst45C8) && h < F(base, kTurnMax)) {
      c.stand.turning = 1;
      c.stand.turn_state = 1;
      start_turn(ctx, base, chr);
      c.ai_delay = 0;
      return;
    }
  } else {
    const uint32_t model = Model(base, chr);
    auto& am = View<AnimatedModel>(base, model);
    // The float arguments go in by register because CallGuest's list carries only the integer
    // ones, so they must be set right before the call.
    ctx.f1.f64 = frames_less_one(base, am.anim);
    ctx.f2.f64 = F(base, kConstAD8);
    ctx.f3.f64 = F(base, kConstA80);
    const uint32_t state = CallGuest(ctx, base, slots::CharacterTurnTowardTarget, {chr, c.stand.turn_state});
    c.stand.turn_state = state;
    // State 1 means the turn is still under way; a delay of 0 lets the next step carry it on.
    if (state == 1) {
      c.ai_delay = 0;
      return;
    }
    idle(ctx, base, chr);
    c.stand.turning = 0;
  }
  // A fixed heading is turned to once; other targets are kept.
  if ((c.stand.target_flags & kFixedHeadingTarget) != 0) c.stand.target_flags = 0;
  c.ai_delay = 0;
}

void look_around(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr), pos = c.position;
  const float facing = Facing(ctx, base, model);
  const float step = F(base, kConst374C), full = F(base, kFullTurnRadians);
  float dist[kDirections];
  for (int i = 0; i < kDirections; ++i) {
    // Direction i lies i steps from the facing, so 0 is straight ahead and 4 is the one opposite;
    // one subtraction brings the angle back below a full turn.
    float angle = facing + static_cast<float>(i) * step;
    if (angle >= full) angle -= full;
    slots::CharacterShotLineTest.Call(ctx, base, pos, 0u, 0u, 0u, angle, F(base, kConst371C), F(base, kConstA80),
                                      F(base, kConstAD8));
    dist[i] = FloatResult(ctx);
  }
  // Selection sort of the direction numbers by distance: order[0] ends as the most blocked
  // direction and order[7] as the most open, while dist keeps its own order.
  int order[kDirections];
  for (int i = 0; i < kDirections; ++i) order[i] = i;
  for (int i = 0; i < kDirections; ++i) {
    int smallest = i;
    for (int j = i + 1; j < kDirections; ++j) {
      if (dist[order[j]] < dist[order[smallest]]) smallest = j;
    }
    std::swap(order[i], order[smallest]);
  }
  // Gives the rank of a direction within from..to, or -1 when it is not there.
  const auto place_of = [&](int direction, int from, int to) {
    for (int k = from; k <= to; ++k) {
      if (order[k] == direction) return k;
    }
    return -1;
  };
  if (!(dist[0] < F(base, kAheadOpen))) {
    c.stand.look_around = 0;
    return;
  }
  int k;
  // Fifth shortest below the limit means at least five directions are short, so only the longest
  // is taken.
  if (dist[order[4]] < F(base, kConstB7C)) {
    k = 7;
  } else if (place_of(0, 0, 2) >= 0) {
    // Ahead is among the three shortest. If the way behind ranks 3 or 4 it is taken one time in
    // three; otherwise one of the three longest is drawn.
    const int behind = place_of(4, 3, 4);
    if (behind >= 0 && RandomWord32(ctx, base) % 3 == 0) {
      k = behind;
    } else {
      k = 5 + static_cast<int>(RandomWord32(ctx, base) % 3);
    }
  } else if ((order[0] == 1 || order[0] == 7) && place_of(0, 5, 7) < 0) {
    k = 5 + static_cast<int>(RandomWord32(ctx, base) % 3);
  } else {
    c.stand.look_around = 0;
    return;
  }
  float heading = std::fma(static_cast<float>(order[k]), step, facing);
  if (heading >= full) heading -= full;
  const int32_t value = ToIntSaturating(static_cast<double>(heading * F(base, kHeadingToInteger)));
  CallGuest(ctx, base, slots::CharacterSetStandTarget, {chr, kFixedHeadingTarget, static_cast<uint32_t>(value)});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterStandStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  if (c.ai_delay > 0) return;
  const uint32_t model = Model(base, chr);
  if (c.stand.settling != 0) {
    const float end = EndFrame(ctx, base, model);
    if (end > CurrentFrame(ctx, base, model)) {
      c.ai_delay = 0;
      return;
    }
    idle(ctx, base, chr);
    c.stand.settling = 0;
    c.ai_delay = 0;
    return;
  }
  if (static_cast<int32_t>(c.stand.target_flags) > 0) {
    step_target(ctx, base, chr);
    return;
  }
  // A delay of 14 to 18, stored before the look-around checks so that plain idling waits too.
  const uint32_t delay = RandomWord32(ctx, base) % 5 + 14;
  c.ai_delay = static_cast<int8_t>(delay);
  if (c.stand.look_around == 0) return;
  if ((c.flags20 & kNoLookAround) != 0) {
    c.stand.look_around = 0;
    return;
  }
  // The countdown falls by the delay, not by one per step: 20 with a delay of 16 leaves 4, and a
  // further 15 gives -11, which starts the look around.
  const int32_t countdown = static_cast<int32_t>(c.stand.look_countdown) - static_cast<int8_t>(delay);
  c.stand.look_countdown = static_cast<uint32_t>(countdown);
  if (countdown >= 0) return;
  look_around(ctx, base, chr);
}
