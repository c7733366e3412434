// Animations that start or bound an action, the reset every starter runs,
// the death fade, the disarmed pose and turning toward a point.
#include <cmath>

#include "characters/action_calls.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "characters/port_hooks.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace {

// Length of the death fade, in the same units as the kFrameStep word.
constexpr int32_t kFadeTicks = 90;
constexpr uint16_t kRemoveRequest = 0x0020;

float angle_of(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return FloatResult(ctx);
}

// Heading from the character's position to the point.
float heading_to(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t point) {
  auto& point_v = View<Vec3>(base, point);
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  // Only x and z count, so a difference in height does not change the heading. x goes in as the
  // sine part and z as the cosine part, so a point straight along +z has heading 0.
  const float dx = point_v.x - p.x;
  const float dz = point_v.z - p.z;
  return angle_of(ctx, base, dx, dz);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterAnimForAction, uint32_t chr, float blend) {
  const uint32_t model = Model(base, chr);
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  // True when exactly one hand is full and its item allows the pose. The animation is mirrored
  // when that item is in hand 1. Two items, none, or an item that does not allow it lead to the
  // generic stand.
  if ((h0 != 0) != (h1 != 0) && ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0)) {
    AnimStartCall(ctx, base, model, kStandOneHanded, h1 != 0 ? 1 : 0, F(base, kConstA80), F(base, 0x82003264), blend);
    SetLoop(ctx, base, model, F(base, kConstA80), F(base, 0x8200378C));
    SetEndFrame(ctx, base, model, F(base, 0x820030B0));
    return;
  }
  // Drawn only on this path, so the one-handed stand uses up no random number here.
  const uint32_t mirror = RandomBitOfSecond(ctx, base);
  AnimStartCall(ctx, base, model, kStandGeneric, mirror, F(base, kConstA80), F(base, 0x82003264), blend);
  SetLoop(ctx, base, model, F(base, kConstA80), F(base, 0x8200378C));
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartActionAnimC, uint32_t chr, float blend) {
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t mirror;
  // One item decides the side by its hand; with both hands full or both empty, chance does.
  if ((h0 != 0) != (h1 != 0)) {
    mirror = h1 != 0 ? 1 : 0;
  } else {
    mirror = RandomBitOfSecond(ctx, base);
  }
  const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82003268), F(base, 0x82006F3C));
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, kTurnReactionAnim, mirror, F(base, kConstB88), speed, blend);
  SetEndFrame(ctx, base, model, F(base, 0x82003B2C));
}

// Picks the end frame from the attack entry by the 0x20 target flag and by whether the character
// is closing in. Values of zero or less are passed on as they are, while positive ones mostly give
// way to another field.
TB_GUEST_SIGNED_FUNCTION(CharacterAnimEndStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t entry = c.attack.entry;
  const auto& e = View<AttackAnimEntry>(base, entry);
  const float e20 = e.end_frame, e24 = e.fire_from, e32 = e.single_from;
  const float zero = F(base, kConstA80);
  float end;
  if ((c.attack.target_flags & 0x20) == 0) {
    if (c.attack.closing == 0) {
      // With single_from = 4 and end_frame = 30 the result is the kImageMinusOne constant; with
      // end_frame = -2 it is -2.
      end = e32 <= zero ? e32 : e20 <= zero ? e20 : F(base, kImageMinusOne);
    } else {
      end = e32 <= zero ? e32 : e24;
    }
  } else {
    // single_from is used only if it is not positive and still greater than fire_from: -2 against
    // -5 gives -2, but -2 against 10 gives 10.
    end = (e32 > zero || e32 <= e24) ? e24 : e32;
  }
  SetEndFrame(ctx, base, Model(base, chr), end);
}

TB_GUEST_SIGNED_FUNCTION(CharacterLerpBySecondSkill, uint32_t chr, double float1, double float2) {
  auto& c = View<CharacterRecord>(base, chr);
  const float a = static_cast<float>(float1), b = static_cast<float>(float2);
  const float s = static_cast<float>(static_cast<int8_t>(c.byte13));
  TB_CALL(AnimationRateForDifficulty);
  const float rate = FloatResult(ctx);
  // Moves the skill toward the constant by the difficulty rate: rate 0 keeps the skill, rate 1
  // gives the constant. The result then weights the way from a to b.
  const float w = std::fmaf(rate, F(base, 0x82000B80) - s, s);
  const float p = w * (b - a);
  return std::fmaf(p, F(base, 0x82000F40), a);
}

TB_GUEST_SIGNED_FUNCTION(CharacterIsDown, uint32_t arg1) {
  const int8_t action = View<CharacterRecord>(base, arg1).action;
  return (action == 4 || action == 5) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CharacterResetAction, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  for (uint32_t hand = 0; hand < 2; ++hand) {
    if (const uint32_t object = HeldItem(ctx, base, chr, hand); object != 0) {
      // An empty hand gives 0 and is skipped, so the call gets only real objects.
      slots::ObjectModelKindCheck.Call(ctx, base, object, 0u);
    }
  }
  const float zero = F(base, kConstA80);
  ch.aim_target[1] = zero;
  ch.aim_blend = 10;
  ch.aim_target[0] = zero;
  ch.aim_target[2] = zero;
  ch.aim_target[3] = zero;
}

TB_GUEST_SIGNED_FUNCTION(CharacterDeathStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  // Only the low byte of the hook's result counts. While it is nonzero the fade stands still, and
  // no removal is requested.
  if ((CallGuest(ctx, base, slots::tb_corpse_linger, {chr}) & 0xFF) != 0) return;
  int32_t t = static_cast<int32_t>(c.death.fade_ticks);
  // A negative count means the fade has not begun. This call only sets it to 0, and the alpha
  // starts to change on the next one.
  if (t < 0) {
    c.death.fade_ticks = 0;
    return;
  }
  t += static_cast<int32_t>(Load32(base, kFrameStep));
  c.death.fade_ticks = static_cast<uint32_t>(t);
  if (t < kFadeTicks) {
    // Integer arithmetic: 30 ticks give 60 * 255 / 90 = 170, and 89 ticks give 2. The branch keeps
    // the difference positive, so the result fits the byte.
    c.draw_alpha = static_cast<uint8_t>(((kFadeTicks - t) * 255) / kFadeTicks);
  } else {
    // The alpha keeps its last value here, and the other bits of flags18 are preserved.
    c.flags18 |= kRemoveRequest;
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterDisarmedPoseStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  if (c.ai_delay >= 1) return;
  // Set before the tests below, so a failed attempt also waits until the delay has dropped below 1
  // again.
  c.ai_delay = 16;
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  if (am.anim != kDisarmedAnim) return;
  // The disarmed animation must have reached this frame before the character may back off.
  if (CurrentFrame(ctx, base, model) < F(base, 0x8200327C)) return;
  const float yaw = Facing(ctx, base, model);
  GuestFrame frame(ctx, 16);
  const uint32_t back = frame.locals();
  auto& away = View<Vec3>(base, back);
  // The reverse of the facing direction: a yaw of 0 gives (0, 0, -1).
  away.x = -std::sin(yaw);
  away.y = F(base, kConstA80);
  away.z = -std::cos(yaw);
  // A nonzero answer leaves the character in the disarmed pose.
  if (slots::CharacterLineClearAlong.Call(ctx, base, static_cast<uint32_t>(c.position), back,
                                          F(base, 0x82000B84)) != 0) return;
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  // The result is dropped, but the draw still moves the random sequence on; without it later draws
  // would differ.
  slots::RandomInt.Call(ctx, base);
  AnimStartCall(ctx, base, model, kBackingAnim, first & 1, F(base, 0x82000C28), F(base, 0x82000A84),
                F(base, 0x8200378C));
  SetLoop(ctx, base, model, F(base, 0x82000C28), F(base, 0x8200378C));
}

// Turns the character one step toward the point and returns 1 once it faces it. The turning speed
// lives at the caller's rate address and must be kept from call to call.
TB_GUEST_SIGNED_FUNCTION(CharacterTurnToPoint, uint32_t chr, uint32_t point, int32_t gait, uint32_t rate) {
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float h = heading_to(ctx, base, chr, point);
  const float f = Facing(ctx, base, model);
  const float full = F(base, kFullTurnRadians);
  float e = h - f;
  if (e < F(base, kConstA80)) e += full;
  // Leaves the size of the turn without its side: headings 0.2 and 6.0 are 0.483 apart whichever
  // is the target.
  if (e > F(base, kHalfTurn)) e = full - e;
  const float t1 = F(base, 0x82003748), t2 = F(base, 0x82006F94);
  const int column = e < t1 ? 0 : e < t2 ? 1 : 2;
  // These hold the addresses of constants, not their values. Gait 2 has one top speed, while the
  // other gaits choose it by how far there is still to turn.
  uint32_t accel, top;
  if (gait == 2) {
    accel = 0x82006F98;
    top = 0x82006F9C;
  } else if (gait == 1) {
    accel = 0x82006F98;
    top = column == 0 ? 0x820045E4 : column == 1 ? 0x8200454C : 0x82004550;
  } else {
    accel = 0x820045E0;
    top = column == 0 ? 0x820045E0 : column == 1 ? 0x8200455C : 0x82006F90;
  }
  const float scale = am.time_rate;
  // Scaled by the model's time rate, as is the top speed, so turning slows down along with the
  // animation.
  const float at = F(base, accel) * scale;
  GuestFrame frame(ctx, 16);
  // The update changes the angle in place, so it works on a copy in the frame.
  const uint32_t facing = frame.locals();
  StoreF32(base, facing, f);
  slots::ObjectPartUpdate.Call(ctx, base, facing, 0u, rate, h, at, F(base, 0x82000BF4) * at, F(base, top) * scale);
  const float turned = LoadF32(base, facing);
  uint32_t arrived = 0;
  // The comparison is exact: the turn counts as finished only when the update lands on h itself.
  // The stored speed is then cleared so that the next turn starts from rest.
  if (turned == h) {
    StoreF32(base, rate, F(base, kConstA80));
    arrived = 1;
  }
  // Going through this call also turns the key headings, so root motion does not pull the model
  // back.
  slots::ModelSetRootAngle.Call(ctx, base, model, turned);
  return arrived;
}

TB_GUEST_SIGNED_FUNCTION(CharacterHeadingToPoint, uint32_t chr, uint32_t point) {
  const float h = heading_to(ctx, base, chr, point);
  float d = h - Facing(ctx, base, Model(base, chr));
  // The result is the turn in the direction of rising angles, in [0, full turn), not the shorter
  // way: heading 1.0 seen from a facing of 1.2 gives 6.083, not -0.2.
  if (d < F(base, kConstA80)) d += F(base, kFullTurnRadians);
  return d;
}
