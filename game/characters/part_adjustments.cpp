// Character part adjustments: which characters the size modifier may
// change, and the flinch that shooting and hits start.
#include "consolelib/crt.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"

using namespace tb;

namespace {

// Turns and scales the parts of a character's model from its aim angles, its flinch and an active
// size modifier. CharacterStartFlinch sets the alert counter and picks random direction bits, and
// CharacterFlinchEnvelope turns that counter into a strength. CharacterPartCallback combines this
// strength and those bits with the aim for one part and changes the part's matrix in place. It
// finds its character through a global word, which must be set before the callback runs.
constexpr uint32_t kFlinchRise = 0x82006EE0;           // float
constexpr uint16_t kFlinchDirections = 0xF000;
constexpr uint32_t kBigHeadsModifier = 12;
constexpr uint32_t kPitchUpper = 0x820037EC;       // float U
constexpr uint32_t kPitchLower = 0x82006EEC;       // float L
constexpr uint32_t kPitchLowerBase = 0x82006EE8;   // float
constexpr uint32_t kFlinchPitch = 0x82006EE4;      // float
constexpr uint32_t kFlinchRollB = 0x820037E8;      // float
constexpr uint16_t kPitchSplit = 0x0400;
constexpr uint32_t kKeepUpperSize = 0x08000000;

bool fixed_size_body(int32_t body) { return (body >= 6 && body <= 16) || body == 79; }
bool fixed_size_head(int32_t head) { return head == 69 || (head >= 74 && head <= 78); }

float guest_sin(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1.f64 = x;
  CallGuest(ctx, base, slots::CrtSin, {});
  return static_cast<float>(ctx.f1.f64);
}

// Takes two random numbers per call, so a change here shifts the sequence for later draws.
// Example: a = 1 and b = 3 give 7 % 3 = 1.
uint32_t draw_mod3(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t b = slots::RandomInt.Call(ctx, base);
  return (2 * b + a) % 3;
}

}  // namespace

// With variant mode 0 every body and head may be scaled. Otherwise a single fixed-size one, body
// or head, is enough to refuse.
TB_GUEST_SIGNED_FUNCTION(CharacterModifierScaleAllowed, int32_t body, int32_t head) {
  return Load32(base, kVariantMode) == 0 || (!fixed_size_body(body) && !fixed_size_head(head)) ? 1 : 0;
}

// Rises as a sine from 0 and, from the turn on, falls as 1 minus a sine that restarts at 0, so the
// second branch begins at 1. The result is left in f1.
TB_GUEST_FUNCTION(CharacterFlinchEnvelope) {
  const float n = static_cast<float>(View<CharacterRecord>(base, ctx.r3.u32).alert);
  const float turn = ImageFloat(base, kConstB88);
  if (n < turn) {
    ctx.f1.f64 = guest_sin(ctx, base, ImageFloat(base, kFlinchRise) * n);
  } else {
    ctx.f1.f64 = 1.0f - guest_sin(ctx, base, ImageFloat(base, kConst3B44) * (n - turn));
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartFlinch, uint32_t r) {
  auto& c = View<CharacterRecord>(base, r);
  // A counter of 0 or more means a flinch is already running; it is neither restarted nor given
  // new directions.
  if (c.alert >= 0) return;
  c.alert = 1;
  uint16_t flags = c.flags18 & ~kFlinchDirections;
  const uint16_t twist[3] = {0x1000, 0x2000, 0};
  const uint16_t roll[3] = {0x4000, 0x8000, 0};
  // Each draw picks one direction, the opposite one or none, so at most one bit of each pair is
  // set.
  flags |= twist[draw_mod3(ctx, base)];
  flags |= roll[draw_mod3(ctx, base)];
  c.flags18 = flags;
}

namespace {

// The rotation routines take (f1 angle, r4 out) as MatrixRotationArgs declares.
void rotate(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<MatrixRotationArgs>& rotation, float angle,
            uint32_t temp, uint32_t x) {
  rotation.Call(ctx, base, angle, temp);
  slots::MatrixMultiplyInPlace.Call(ctx, base, temp, x);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterPartCallback, int32_t part, uint32_t x) {
  const uint32_t cr = Load32(base, kPartCallbackCharacter);
  auto& ch = View<CharacterRecord>(base, cr);
  const float zero = ImageFloat(base, kConstA80);
  const float s0 = ImageFloat(base, kConstAD8);
  float s = s0, pitch = zero, twist = zero, roll = zero;
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kBigHeadsModifier) != 0 &&
      slots::CharacterModifierScaleAllowed.Call(ctx, base, static_cast<int32_t>(static_cast<int8_t>(ch.body)),
                                                static_cast<int32_t>(static_cast<int8_t>(ch.head))) != 0) {
    if (part == 0) s = ImageFloat(base, kConst30B4);
    if ((part == 2 || part == 3) && (ch.flags20 & kKeepUpperSize) == 0) s = ImageFloat(base, kConst3734);
  }
  // Other part numbers leave the matrix untouched.
  if (part < 0 || part > 3) return;
  const uint16_t f18 = ch.flags18;
  const float upper = ImageFloat(base, kPitchUpper), lower = ImageFloat(base, kPitchLower);
  const float v = ch.aim[2];
  switch (part) {
    case 3:
      pitch = ch.aim[1];
      break;
    case 2:
      pitch = ch.aim[0];
      break;
    case 1:
      twist = ch.aim[3];
      // With the split flag, v is shared between two parts: part 0 takes it clamped to the limits
      // and part 1 the excess. If upper were 0.5, v = 0.8 would give 0.5 and 0.3. Without the flag
      // part 1 takes all of v.
      if (!(f18 & kPitchSplit)) {
        pitch = v;
      } else if (v > upper) {
        pitch = v - upper;
      } else if (v < lower) {
        pitch = ImageFloat(base, kPitchLowerBase) + v;
      }
      break;
    default:
      if (f18 & kPitchSplit) {
        pitch = v < lower ? lower : (v > upper ? upper : v);
      } else {
        // Without the split, part 0 follows one of the two angles that parts 2 and 3 use, chosen
        // by the model's mirror setting.
        pitch = ch.aim[ch.model.at(base).mirror != 0 ? 0 : 1];
      }
      break;
  }
  if (ch.alert >= 0 && part != 0) {
    CallGuest(ctx, base, slots::CharacterFlinchEnvelope, {cr});
    const float e = static_cast<float>(ctx.f1.f64);
    const float d = ImageFloat(base, kFlinchPitch) * e;
    if (part >= 2) {
      // Parts 2 and 3 flinch against part 1: the same amount with opposite signs in pitch and
      // twist, and without roll.
      pitch -= d;
      if (f18 & 0x1000) {
        twist -= d;
      } else if (f18 & 0x2000) {
        twist += d;
      }
    } else {
      pitch += d;
      if (f18 & 0x1000) {
        twist += d;
      } else if (f18 & 0x2000) {
        twist -= d;
      }
      if (f18 & 0x4000) {
        roll = ImageFloat(base, kConst3698) * e;
      } else if (f18 & 0x8000) {
        roll = ImageFloat(base, kFlinchRollB) * e;
      }
    }
  }
  // Exact comparison works for s because it is a copy of s0 unless the modifier replaced it.
  if (pitch == zero && twist == zero && roll == zero && s == s0) return;
  slots::CharacterFacingYaw.Call(ctx, base, cr);
  const float facing = static_cast<float>(ctx.f1.f64);
  const float full = ImageFloat(base, kFullTurnRadians);
  // Reverses the angle and keeps it positive: -0.3 becomes 0.3, and 0.3 becomes a full turn less
  // 0.3.
  pitch = pitch < zero ? -pitch : full - pitch;
  if (twist < zero) twist += full;

  GuestFrame frame(ctx, 64 + 16);
  const uint32_t temp = frame.locals();
  slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), x);
  auto& row3 = View<Matrix4x4>(base, x).m[3];
  const be<float> saved[3] = {row3[0], row3[1], row3[2]};
  // With the translation row zeroed, the rotations and the scale act about the part's own origin
  // and do not swing its position around.
  for (uint32_t i = 0; i < 3; ++i) row3[i] = zero;
  if (pitch != zero || roll != zero) {
    // Turning back by the facing makes pitch and roll act on the character's own axes. The last Y
    // rotation adds the facing again, so only the twist is left of the two Y turns.
    float y = twist - facing;
    if (y < zero) y += full;
    rotate(ctx, base, slots::MatrixRotationY, y, temp, x);
    if (pitch != zero) rotate(ctx, base, slots::MatrixRotationX, pitch, temp, x);
    if (roll != zero) rotate(ctx, base, slots::MatrixRotationZ, roll, temp, x);
    rotate(ctx, base, slots::MatrixRotationY, facing, temp, x);
  } else {
    rotate(ctx, base, slots::MatrixRotationY, twist, temp, x);
  }
  if (s != s0) {
    slots::MatrixScale3x3.Call(ctx, base, s, x);
  }
  // Must come before the closing multiplication, which has to carry the part's position along with
  // its rotation.
  for (uint32_t i = 0; i < 3; ++i) row3[i] = saved[i];  // the words as they were
  slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), x);
}
