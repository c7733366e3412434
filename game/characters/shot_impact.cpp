// A shot's hit on a character: the impact point, sound and effects, the hit
// itself, and then a dropped or marked held object or a coloured hit mark.
#include <cmath>

#include "players/modifier_records.h"
#include "players/present_players.h"
#include "rex/logging.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "characters/characters.h"
#include "characters/shot_impact.h"
#include "stage_objects/object_records.h"
#include "world_geometry/collision_tiles.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "active_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

constexpr int32_t kBodyMarkModifier = 15;

// p scaled to move `offset` along its own direction.
void scale_by_offset(uint8_t* base, uint32_t out, const float p[3], float offset) {
  // The offset is divided by this length, so p must not be the origin.
  const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // A point at length 10 with an offset of -2 gets the factor 0.8 and ends at length 8. A negative
  // offset pulls towards the origin, a positive one pushes away.
  const float s = ImageFloat(base, kConstAD8) + offset / len;
  for (unsigned k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, p[k] * s);
}

// The point is transformed in place, and callers go on using the same address as the world
// position.
void to_world(PPCContext& ctx, uint8_t* base, uint32_t point) {
  const uint32_t m = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::MatrixTransformPoint.Call(ctx, base, m, point);
}

void register_effect(PPCContext& ctx, uint8_t* base, uint32_t point, uint32_t id, uint32_t room, float value) {
  SetArguments(ctx, {point, id, room});
  // The float travels in f1, apart from the three integer arguments.
  ctx.f1.f64 = value;
  TB_CALL(RegisterPendingEntry);
}

// An entry of the hit kind effect table.
struct HitKindEffect {
  be<int32_t> key;        // the hit kind; -1 ends the table
  be<uint32_t> effect_a;  // +4 at the impact point, 0 none
  uint8_t unknown8[4];
  be<float> value_a;      // +12
  be<uint32_t> effect_b;  // +16 behind the impact point, 0 none
  uint8_t unknown20[4];
  be<float> value_b;      // +24
  uint8_t unknown28[16];
};
// The struct is laid straight over table memory, so its offsets must hold. The size of 44 is also
// the step of the search in SpawnHitKindEffects.
static_assert(offsetof(HitKindEffect, value_a) == 12 && offsetof(HitKindEffect, effect_b) == 16 &&
              offsetof(HitKindEffect, value_b) == 24 && sizeof(HitKindEffect) == 44);

// An impact effect of a random kind on an object the character carries.
void spawn_object_effect(PPCContext& ctx, uint8_t* base, uint32_t hit, uint32_t attached) {
  const uint32_t count = static_cast<uint16_t>(Load16(base, kImpactEffectList + 10));
  // The random word is drawn before the empty check, so the random sequence advances even when
  // nothing spawns.
  const uint32_t r = RandomWord32(ctx, base);
  if (count == 0) {
    // No kind to pick: report the data error and spawn nothing.
    rex::GetLogger("game")->error("Characters: the impact effect list is empty; no impact effect spawned");
    return;
  }
  // The remainder keeps the index below count: a random word of 17 with 5 kinds reads byte 2. The
  // check above keeps the divisor from being zero.
  const uint32_t kind = Load8(base, Load32(base, kImpactEffectList + 4) + r % count);
  // The low byte of part is read as signed, so 0xFF is passed on as -1.
  const int32_t parameter = static_cast<int8_t>(View<ShotHitEntry>(base, hit).part & 0xFF);
  ActiveObjectsCallsUp().spawn_impact_effect.Call(ctx, base, hit + 16, hit + 28, kind, 1u, attached,
                                                  static_cast<uint32_t>(parameter), 0u);
}

// These codes make a struck held object leave the hand and take damage. Any other code only gets
// an impact effect.
bool is_dropped_item(int32_t code) {
  switch (code) {
    case 26: case 27: case 28: case 29: case 33: case 86: case 87: return true;
    default: return false;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterShotImpact, uint32_t shot, uint32_t hit) {
  GuestFrame frame(ctx, 64);
  // Three 16-byte areas share the 64-byte frame: the impact point before and after the transform,
  // and the colour of the mark.
  const uint32_t view = frame.locals(), world = frame.locals() + 16, colour = frame.locals() + 32;
  const auto& s = View<ShotRecord>(base, shot);
  const auto& h = View<ShotHitEntry>(base, hit);
  const float d = h.depth;
  const float vz = s.direction[2];
  // This finds where the shot's line lies at depth d below the start's z. From the origin with
  // direction (0.1, 0, -1) and depth 50 it gives (5, 0, -50). The direction's z must not be zero.
  const float p[3] = {s.start[0] - s.direction[0] * d / vz, s.start[1] - s.direction[1] * d / vz, s.start[2] - d};
  for (unsigned k = 0; k < 3; ++k) StoreF32(base, view + 4 * k, p[k]);
  // The world point is shifted along the line through the origin, while view keeps the exact
  // impact point for SpawnHitKindEffects and DamageObject.
  scale_by_offset(base, world, p, -ImageFloat(base, kConst3C74));
  to_world(ctx, base, world);
  slots::SetPlayerImpactPoint.Call(ctx, base, world);
  const uint32_t weapon = static_cast<uint32_t>(s.item.get());
  const uint32_t struck = h.position;
  const int32_t kind = h.kind;
  slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(weapon), struck,
                                      static_cast<int32_t>(0xFFFFFFFF));
  // The sound and the effects come before the hit is applied, so they happen even when
  // character_take_hit returns 0 and the routine stops there.
  CallGuest(ctx, base, slots::SpawnHitKindEffects, {struck, static_cast<uint32_t>(kind), view, world});
  const uint32_t chr = View<PositionRecord>(base, struck).owner;
  if (ActiveObjectsCallsUp().character_take_hit.Call(ctx, base, chr, static_cast<int32_t>(kind), shot + 40, weapon,
                                                     1u) == 0) {
    return;
  }
  auto& rec = View<CharacterRecord>(base, chr);
  if (kind == kHitKindHeldObject) {
    for (unsigned hand = 0; hand < 2; ++hand) {
      const uint32_t object = rec.held[hand].get();
      if (object == 0) continue;
      const uint32_t owner = View<PositionRecord>(base, object).owner;
      const auto& item = View<ItemObjectRecord>(base, owner);
      // Both hands are tried, and the model in the hit entry tells which held object was struck.
      // If both objects have that model, both are handled.
      if (item.object.model != h.detail) continue;
      const int32_t code = item.code;
      if (is_dropped_item(code)) {
        slots::ReleaseAttachedObject.Call(ctx, base, object, 1u);
        // Only bit 0x0100 is added; the other flags keep their values.
        rec.flags18 = rec.flags18.get() | 0x0100;
        const double damage = slots::ItemPropertyFloat.Call(ctx, base, weapon);
        const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
        slots::DamageObject.Call(ctx, base, owner, static_cast<float>(damage), view, weapon, player);
      } else {
        spawn_object_effect(ctx, base, hit, object);
      }
    }
  } else if (kind == kHitKindAttachedObject) {
    spawn_object_effect(ctx, base, hit, rec.attached.get());
  } else {
    const int32_t n = rec.mark_count.get();
    // Counts of 7 and up reuse the slots from the start: a count of 3 writes slot 3, and 9 writes
    // slot 2.
    const uint32_t k = static_cast<uint32_t>(n < static_cast<int32_t>(kHitMarkSlots) ? n : n - 7);
    for (unsigned c = 0; c < 3; ++c) rec.mark_position[k][c] = LoadF32(base, hit + 64 + 4 * c);
    slots::PickHitMarkColour.Call(ctx, base, colour);
    for (unsigned c = 0; c < 4; ++c) rec.mark_colour[k][c] = LoadF32(base, colour + 4 * c);
    // The counter runs 0..13 then wraps to 7, so slots 0..6 keep the seven newest marks.
    rec.mark_count = n + 1 == 14 ? 7 : n + 1;
  }
}

TB_GUEST_FUNCTION(SpawnHitKindEffects) {
  const uint32_t position = ctx.r3.u32, view = ctx.r5.u32, world = ctx.r6.u32;
  auto& p = View<PositionRecord>(base, position);
  const int32_t kind = ctx.r4.s32;
  // A kind without its own entry uses the first entry of the table, because entry changes only on
  // a match.
  uint32_t entry = kHitKindEffectTable;
  // The table ends at its -1 key; without it (a player's copy) the search
  // would run on through the block: it stops at the table's room.
  UnplacedDataMissing(base, kHitKindEffectTable, 44, "kHitKindEffectTable",
                      "shots that hit characters spawn no hit effects");
  for (uint32_t e = kHitKindEffectTable; e + 44 <= kBodyPartNameList; e += 44) {
    const int32_t key = static_cast<int32_t>(Load32(base, e));
    if (key == -1) break;
    if (key == kind) {
      entry = e;
      break;
    }
  }
  GuestFrame frame(ctx, 16);
  const uint32_t behind = frame.locals();
  // The effects are registered in the room of the collision tile under the struck position.
  const uint32_t room = View<CollisionTile>(base, p.triangle).room;
  const auto& effect = View<HitKindEffect>(base, entry);
  if (const uint32_t id_b = effect.effect_b; id_b != 0) {
    // One bit of the random word decides, so the second effect appears about half the time. No
    // word is drawn when the entry has no such effect.
    if ((RandomWord32(ctx, base) & 4) == 0) {
      const auto& v = View<Vec3>(base, view);
      const float p[3] = {v.x, v.y, v.z};
      // The offset is positive here, while CharacterShotImpact used the same constant negated for
      // world. The two effects therefore sit on opposite sides of the impact point.
      scale_by_offset(base, behind, p, ImageFloat(base, kConst3C74));
      to_world(ctx, base, behind);
      register_effect(ctx, base, behind, id_b, room, effect.value_b);
    }
  }
  if (const uint32_t id_a = effect.effect_a; id_a != 0) {
    // The caller has already transformed world, so it is used as it stands.
    register_effect(ctx, base, world, id_a, room, effect.value_a);
  }
}

TB_GUEST_SIGNED_FUNCTION(PickHitMarkColour, uint32_t out) {
  // Without the modifier every mark gets the same fixed colour, and no random number is drawn.
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(kBodyMarkModifier)) == 0) {
    auto& colour = View<Vec4>(base, out);
    colour.x = ImageFloat(base, kConst3C78);
    colour.y = ImageFloat(base, kConstA80);
    colour.z = ImageFloat(base, kConstA80);
    colour.w = ImageFloat(base, kConst3C7C);
    return;
  }
  for (unsigned c = 0; c < 3; ++c) {
    // The first draw of each pair is discarded and only the second sets the component. Removing it
    // would shift the random sequence for everything drawn later.
    slots::RandomInt.Call(ctx, base);
    const bool full = (slots::RandomInt.Call(ctx, base) & 1) != 0;
    // Each component is one of two values, so eight colours are possible. Odd, even, odd as the
    // second draws sets the first and third to kConstAD8.
    StoreF32(base, out + 4 * c, ImageFloat(base, full ? kConstAD8 : kConstA80));
  }
  View<Vec4>(base, out).w = ImageFloat(base, kConstAD8);
}

// The node id is turned into a part name, and the name's index in kBodyPartNameList is the result.
// Zero stands both for the first name and for no match, so a caller cannot tell them apart.
TB_GUEST_SIGNED_FUNCTION(BodyPartHitKind, uint32_t chr, int32_t node_id) {
  const auto& header = View<CharacterRecord>(base, chr).model.at(base).header.at(base);
  // The model has two id lists, chosen by the graphics mode, but both use the same part count and
  // the same names.
  const uint32_t ids = header.extra_parts[Load8(base, tb::kGraphicsMode) != 0 ? 0 : 1];
  const int32_t parts = static_cast<int32_t>(header.extra_part_count.get());
  int32_t i = 0;
  while (i < parts && static_cast<int32_t>(Load32(base, ids + 4 * i)) != node_id) ++i;
  uint32_t result = 0;
  if (i >= parts) return result;
  // Names run parallel to the ids, so the index found above also selects the name.
  const uint32_t name = Load32(base, View<ModelJoints>(base, header.joints).extra_part_names + 4 * i);
  if (name == 0) return result;
  const char* text = reinterpret_cast<const char*>(rex::GuestToHost(base, name));
  for (uint32_t k = 0;; ++k) {
    const uint32_t entry = Load32(base, kBodyPartNameList + 4 * k);
    if (entry == 0) {
      // A zero in the very first place means the whole list is empty, which is reported. Later on,
      // a zero is just the normal end of the list.
      if (k == 0)
        NoteUnplacedZero(kBodyPartNameList, "kBodyPartNameList",
                         "a shot counts the same on every part of a character's body");
      return result;
    }
    if (std::strcmp(text, reinterpret_cast<const char*>(rex::GuestToHost(base, entry))) == 0) {
      // The result is the position in the list: a match with the third name returns 2.
      return k;
    }
  }
  return result;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_shot_impact{tb::ActiveObjectsCallsUp().character_shot_impact,
                                                      tb::slots::CharacterShotImpact};
}  // namespace
