// Sprite effects (emitters): a pooled record placed as a type 8 thing whose
// ten sprites are born by the emission step, rise, grow, turn and fade, with
// the thing's box kept around the live ones.
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/sprite_effects.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "render_draw/render_draw.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/upper_calls.h"

namespace {

using namespace tb;

// Only this many room bytes are copied; the end mark then goes at index 7 at the latest, so the
// room array of a position record must hold eight bytes.
constexpr uint32_t kMaxSpriteRooms = 7;
// Despite the name, this bounds the random part of a new sprite's alpha: the remainder gives 0 to
// 69.
constexpr uint32_t kSizeRandomRange = 70;

// Takes the address of the position record, not of the effect; the effect is reached through the
// owner that SpawnSpriteEffect stored there.
SpriteEffectRecord& effect_of(uint8_t* base, uint32_t position) {
  return View<SpriteEffectRecord>(base, View<PositionRecord>(base, position).owner);
}
const SpriteKind& kind_of(const uint8_t* base, int16_t kind) {
  return View<SpriteKind>(base, kEmitterKindTable + kEmitterKindSize * static_cast<uint32_t>(static_cast<int32_t>(kind)));
}

// Game steps the frame covers; long frames are capped by the image's count.
int32_t frame_steps(const uint8_t* base) {
  // The count is compared as signed, so zero or a negative count is returned as it is and the
  // callers' loops run no step.
  const auto n = static_cast<int32_t>(Load32(base, kFrameStep));
  return n < static_cast<int32_t>(kSteppedFrameCap) ? n : static_cast<int32_t>(ImageFloat(base, kConst3864));
}

float random_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(slots::NextRandomFromTable.Call(ctx, base)) * ImageFloat(base, kConst36CC);
}

}  // namespace

// Gives up silently when there is no pool, no free record or no free position. The pool is
// searched first, so a full pool takes no position, and the record is written only once a position
// is in hand.
TB_GUEST_SIGNED_FUNCTION(SpawnSpriteEffect, uint32_t point, uint32_t tile, uint32_t arg3, uint32_t rooms,
                         uint32_t flag) {
  auto& point_v = View<Vec3>(base, point);
  const auto kind = static_cast<uint16_t>(arg3);
  const uint32_t pool = Load32(base, kEmitterPool);
  if (pool == 0) return;
  uint32_t record = 0;
  // A record counts as free while its first word is 0; the loop ends at the first such record.
  for (uint32_t i = 0; i < kEmitterCount && record == 0; ++i)
    if (Load32(base, pool + kEmitterRecordSize * i) == 0) record = pool + kEmitterRecordSize * i;
  if (record == 0) return;
  const uint32_t position = slots::TakeFreePosition.Call(ctx, base);
  if (position == 0) return;
  auto& p = View<PositionRecord>(base, position);
  p.owner = record;
  p.type = kThingEffect;
  p.flags |= kPositionFlagDrawn;
  p.triangle = tile;
  p.x = point_v.x;
  p.y = point_v.y;
  p.z = point_v.z;
  uint32_t n = 0;
  // Copying stops at the end mark or after seven rooms. A list of 3, 9, end mark leaves n at 2,
  // and the mark is written again at index 2.
  for (; n < kMaxSpriteRooms && Load8(base, rooms + n) != kNoRoom; ++n) p.rooms[n] = Load8(base, rooms + n);
  p.rooms[n] = kNoRoom;
  if (flag != 0) p.flags |= kPositionFlagRoomsFromOwner;
  slots::ActiveListPrepend.Call(ctx, base, position);
  slots::SetPositionFlag4.Call(ctx, base, position);
  auto& e = View<SpriteEffectRecord>(base, record);
  e.position = position;
  // An age of 0 emits nothing, because the emission test needs a remainder of 1.
  e.age = 0;
  e.kind = static_cast<int16_t>(kind);
}

// The argument is the position record's address, as in the other steps. The effect's age goes up
// even when no sprite is live, since emission is timed by it.
TB_GUEST_SIGNED_FUNCTION(SpriteEffectStep, uint32_t e_address) {
  auto& e = effect_of(base, e_address);
  const auto& k = kind_of(base, e.kind);
  const int32_t steps = frame_steps(base);
  const float zero = ImageFloat(base, kConstA80);
  const float rise = ImageFloat(base, kConst36C0), growth = ImageFloat(base, kConst383C);
  const float floor = ImageFloat(base, kConst30B4);
  const float scale = ImageFloat(base, kConst36CC), range = ImageFloat(base, kConstF40);
  const float offset = ImageFloat(base, kSpriteWobbleOffset);
  for (int32_t step = 0; step < steps; ++step) {
    e.age = static_cast<uint16_t>(e.age + 1);
    for (auto& s : e.sprites) {
      // A size of exactly zero marks a free slot, which emission may refill and the bounds ignore.
      if (s.size == zero) continue;
      s.position[1] = s.position[1] + rise;
      s.size = s.size + growth;
      s.angle = s.angle + s.spin;
      s.alpha = s.alpha - k.alpha_loss;
      s.age = static_cast<int16_t>(s.age + 1);
      // The two draws stay separate statements so that their order is fixed: the first goes to x,
      // the second to z.
      const float r1 = static_cast<float>(slots::NextRandomFromTable.Call(ctx, base));
      s.wobble_x = s.wobble_x + (r1 * scale * range + offset);
      const float r2 = static_cast<float>(slots::NextRandomFromTable.Call(ctx, base));
      s.wobble_z = s.wobble_z + (r2 * scale * range + offset);
      // A faded sprite gives its slot back here; an alpha equal to the floor still lives.
      if (s.alpha < floor) s.size = zero;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(SpriteEffectBounds, uint32_t position) {
  const auto& p = View<PositionRecord>(base, position);
  const auto& e = effect_of(base, position);
  const float k = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  const float c[3] = {p.x, p.y, p.z};
  float lo[3], hi[3];
  // The box starts with a margin around the effect's own point, so it has a volume even with no
  // live sprite.
  for (int a = 0; a < 3; ++a) {
    lo[a] = c[a] - k;
    hi[a] = c[a] + k;
  }
  for (const auto& s : e.sprites) {
    if (s.size == zero) continue;
    for (int a = 0; a < 3; ++a) {
      const float q = s.position[a] - s.size;
      if (q < lo[a])
        lo[a] = q;
      else if (q > hi[a])
        hi[a] = q;
    }
  }
  // The radius is the largest reach along x or z; height is left out. Reaches of 3, 4, 5 and 2
  // give 5.
  float radius = zero;
  for (const float extent : {c[0] - lo[0], c[2] - lo[2], hi[0] - c[0], hi[2] - c[2]})
    if (extent > radius) radius = extent;
  // The callee takes guest addresses, so both corners are copied into a guest frame, the low one
  // at 0 and the high one at 16.
  GuestFrame frame(ctx, 32);
  for (int a = 0; a < 3; ++a) {
    StoreF32(base, frame.locals() + 4 * a, lo[a]);
    StoreF32(base, frame.locals() + 16 + 4 * a, hi[a]);
  }
  slots::PositionPlacementUpdate.Call(ctx, base, position, frame.locals(), frame.locals() + 16, radius);
}

TB_GUEST_SIGNED_FUNCTION(EmitterEmitStep, uint32_t position) {
  const auto& p = View<PositionRecord>(base, position);
  auto& e = effect_of(base, position);
  const auto& k = kind_of(base, e.kind);
  const int32_t steps = frame_steps(base);
  // The age is read once and not advanced here, so all steps of a frame test the same value. Read
  // as signed, a stored age of 32768 or more is negative and never leaves the remainder 1.
  const int32_t age = static_cast<int16_t>(e.age.get());
  const int32_t duration = k.emit_duration, period = k.period, fade = k.fade_out;
  const float zero = ImageFloat(base, kConstA80);
  const float c2 = ImageFloat(base, kImageHalf), c3 = ImageFloat(base, kConstAD8);
  // A period of 4 emits at ages 1, 5, 9 and so on while below the duration; a period of 1 never
  // leaves the remainder 1.
  for (int32_t step = 0; step < steps; ++step) {
    // A period of 0 never emits, where the remainder would trap.
    if (period == 0 || age >= duration || age % period != 1) continue;
    SpriteRecord* piece = nullptr;
    for (auto& s : e.sprites)
      if (s.size == zero) {
        piece = &s;
        break;
      }
    // With all slots live the birth is dropped, not queued.
    if (piece == nullptr) continue;
    // Writing the size is what claims the slot, so the next step of this loop looks past it.
    piece->size = static_cast<float>(k.life_scale.get()) * (random_fraction(ctx, base) * c2 + c3);
    piece->age = 0;
    const uint32_t word = slots::NextRandomFromTable.Call(ctx, base);
    piece->alpha = static_cast<float>(word % kSizeRandomRange) + ImageFloat(base, kSpriteSizeBase);
    piece->angle = random_fraction(ctx, base) * ImageFloat(base, kFullTurnRadians);
    piece->spin = (c2 - random_fraction(ctx, base)) * k.vertical_scale;
    piece->position[0] = p.x;
    piece->position[1] = p.y;
    piece->position[2] = p.z;
    piece->wobble_x = random_fraction(ctx, base) * c2;
    piece->wobble_z = random_fraction(ctx, base) * c2;
    // Sprites born near the end start fainter. With duration 100 and fade 20, age 90 scales alpha
    // by 10 / 20. A fade of 0 never reaches the division, as the age is below the duration here.
    if (age > duration - fade)
      piece->alpha = piece->alpha * static_cast<float>(duration - age) / static_cast<float>(fade);
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_spawn_sprite_effect{tb::ActiveObjectsCallsUp().spawn_sprite_effect,
                                                    tb::slots::SpawnSpriteEffect};
}  // namespace
