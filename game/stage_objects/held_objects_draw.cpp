// Per-frame routines for placed things: the part matrices of an object a
// character holds, the effect blocks carried by objects, characters and the
// other players' bodies, and the colour blend of characters and hands.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/held_objects_draw.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "render_draw/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

// For a held object, the hand's matrix on the carrier is found first and becomes the parent from
// which ModelTakePartMatrices works, with room for the results taken from the current pool. The
// effect pass instead walks the active list from its tail through the previous links and picks the
// effect blocks by the type of each thing. BlendColourTowards stands apart and moves four colour
// bytes a step towards a target.
constexpr uint32_t kNotDrawnWhenHeld = 0x00080000, kObjectHidden = 0x800;
constexpr uint8_t kGunKind = 13;  // draws its tracer
constexpr uint32_t kCharacterModel = 28, kCharacterEffectA = 384, kCharacterEffectB = 428;
constexpr uint32_t kWalkFrameBytes = 48;

// Both blocks lie inside the owner's record, so addresses are passed; a gun's tracer is reached
// through a word it stores.
void draw_body_effects(PPCContext& ctx, uint8_t* base, uint32_t owner) {
  StageObjectsCallsUp().draw_tracer.Call(ctx, base, owner + kCharacterEffectA, 1u);
  StageObjectsCallsUp().draw_tracer.Call(ctx, base, owner + kCharacterEffectB, 1u);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(HeldObjectMatrices, uint32_t position, uint32_t hand) {
  const uint32_t character = View<PositionRecord>(base, position).owner;
  const uint32_t held = StageObjectsCallsUp().character_held_item.Call(ctx, base, character, hand);
  if (held == 0) return;
  PositionRecord& h = View<PositionRecord>(base, held);
  const auto& object = View<ObjectRecord>(base, h.owner);
  // Clearing the drawn flag matters here: a flag set by an earlier call would otherwise remain
  // although no matrices are built.
  if ((object.state & kObjectHidden) != 0 || (object.exclusion & kNotDrawnWhenHeld) != 0) {
    h.flags = uint8_t(h.flags & ~kPositionFlagDrawn);
    return;
  }
  const uint32_t model = object.model;
  h.flags = uint8_t(h.flags | kPositionFlagDrawn);

  GuestFrame frame(ctx, kWalkFrameBytes + 64);
  const uint32_t walk = frame.locals(), turn = walk + kWalkFrameBytes;
  // Frame memory is not assumed to be zero, so the whole block is cleared before its fields are
  // set.
  for (uint32_t at = 0; at < kWalkFrameBytes; at += 4) Store32(base, walk + at, 0);
  Store32(base, walk + 4, 1);
  Store32(base, walk + 8, 3);
  const uint32_t character_model = Load32(base, character + kCharacterModel);
  // parent_node sits in the held model's record but names a node of the character's model, as
  // PutObjectInCharacterHand sets it.
  const uint32_t parent = slots::ModelPartMatrix.Call(ctx, base, character_model,
                                                      View<ModelRecord>(base, model).parent_node.get(), 0u);
  Store32(base, walk, parent);
  // The second hand adds a half turn about z. The product goes to the frame's own matrix, and the
  // block is pointed there instead of at the hand's matrix.
  if (hand == 1) {
    slots::MatrixRotationZ.Call(ctx, base, ImageFloat(base, kHalfTurn), turn);
    slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, parent, turn);
    Store32(base, walk, turn);
  }
  const uint32_t parts = View<ModelRecord>(base, model).header.at(base).part_matrix_count.get();
  // One matrix takes 64 bytes, so three parts need 192.
  Store32(base, walk + 16, slots::CurrentPoolAlloc.Call(ctx, base, 64 * parts));
  slots::ModelTakePartMatrices.Call(ctx, base, walk, model);
}

TB_GUEST_SIGNED_FUNCTION(DrawActiveThingsPass) {
  for (uint32_t r = DrawCallsUp().active_list_tail.Call(ctx, base); r != 0;
       r = View<PositionRecord>(base, r).previous) {
    const PositionRecord& p = View<PositionRecord>(base, r);
    const uint32_t owner = p.owner;
    if (p.type == kThingObject) {
      if (View<ObjectRecord>(base, owner).kind == kGunKind)
        StageObjectsCallsUp().draw_tracer.Call(ctx, base, View<GunRecord>(base, owner).tracer.get(), 1u);
    } else if (p.type == kThingCharacter) {
      draw_body_effects(ctx, base, owner);
    } else if (p.type == kThingPlayerBody && owner != 0) {
      // The player is looked up by position record, not by owner; the current player's own body
      // draws no effects.
      const uint32_t index = slots::FindPlayerIndexByObject.Call(ctx, base, r);
      if (index != static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base))) draw_body_effects(ctx, base, owner);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(BlendColourTowards, uint32_t colour, uint32_t target) {
  for (uint32_t i = 0; i < 4; ++i) {
    const int32_t a = Load8(base, colour + i), t = Load8(base, target + i);
    // Moves an eighth of the gap, with 7 added before the shift: 100 towards 200 gives 113, and
    // 200 towards 100 gives 188. A rising byte reaches its target, while a falling one comes to
    // rest 7 above it, as 107 towards 100 stays 107.
    Store8(base, colour + i, uint8_t(a + ((t - a + 7) >> 3)));
  }
}
