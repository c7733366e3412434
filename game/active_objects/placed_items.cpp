// Grenades, mines and charges in the world: fuses that burn down, mines that
// arm and wait for a player or the owner's detonator, and the explosion that
// ends them; with the walks over an object's attached objects.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "active_objects/placed_items.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Runs the timers of placed items, starts their explosions and walks the trees of attached things.
// UpdateActiveObject calls PlacedItemStep for the thing at the top of a tree, while
// StepAttachedTree and StepPartAttachedTree call it for those below. An item that goes off is not
// freed on the spot: it is marked with kObjectRemoveNextUpdate and leaves when the walk next
// reaches it. ExplodeObject relies on the drawn bit and on matrices built in the same pass, so the
// walks settle both before the item step.
constexpr uint8_t kKindProp = 7;
constexpr uint8_t kKindItem = 8;
constexpr uint32_t kPropGoesOff = 0x10000000;  // kind flag word +8
constexpr uint32_t kLargeExplosion = 0x80000000;  // set-up flag word +12
constexpr uint32_t kQuietMode = 0xE;           // kind flag word bits that start a quiet explosion
constexpr uint32_t kArmedProximitySlots = 30;
constexpr int32_t kRemoteStage = 34;
constexpr uint32_t kGameFlagItem34 = 0x2;
constexpr uint32_t kItem34EffectDelay = 120;

// The timer doubles as the state of codes 28 and 29: from 2 up it burns down, 1 is armed and
// waiting, 0 goes off and -1 is spent. Codes 26, 27, 33 and 87 go off when it falls below 0.
int16_t timer(const uint8_t* base, uint32_t o) { return View<ItemObjectRecord>(base, o).timer; }
void set_timer(uint8_t* base, uint32_t o, int32_t v) { View<ItemObjectRecord>(base, o).timer = static_cast<int16_t>(v); }
// Works out the burned value without storing it, so that callers can clamp it first.
int16_t burned(const uint8_t* base, uint32_t o) {
  return static_cast<int16_t>(timer(base, o) - static_cast<int16_t>(Load32(base, kFrameStep)));
}
// A held item does not explode, except code 34, whose branch does not ask.
bool held(const uint8_t* base, uint32_t o) { return View<ItemObjectRecord>(base, o).hold != 0; }
// Sets the mark and no more, because the callers and the tree walks still read the record in this
// step.
void request_removal(uint8_t* base, uint32_t o) {
  auto& obj = View<ObjectRecord>(base, o);
  obj.state |= kObjectRemoveNextUpdate;
}
uint32_t explode(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t type) {
  return CallGuest(ctx, base, slots::ExplodeObject, {position, type});
}
// Two bits, so 0 to 3, which keeps the shift in remote_item within the word.
uint32_t source_player(const uint8_t* base, uint32_t o) { return (View<ObjectRecord>(base, o).state >> 17) & 3u; }

// The squared distance as the game forms it, each step rounded to single.
float squared_distance(const uint8_t* base, uint32_t a, uint32_t b) {
  const auto& b_v = View<Vec3>(base, b);
  const auto& a_v = View<Vec3>(base, a);
  const float dx = a_v.x - b_v.x;
  const float dy = a_v.y - b_v.y;
  const float dz = a_v.z - b_v.z;
  // The terms are fused in this order, dy * dy being rounded first; regrouping them would change
  // the last bits.
  return std::fma(dx, dx, std::fma(dz, dz, dy * dy));
}

void proximity_item(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t o, uint32_t type) {
  if (timer(base, o) >= 2) {
    const int16_t t = burned(base, o);
    set_timer(base, o, t);
    if (t < 2) {
      // The delay stops at 1 however far the step overshoots: a timer of 5 with a step of 10 gives
      // -5 and is lifted to 1, so arming alone never sets the item off.
      set_timer(base, o, 1);
      // Reached once per item, since a timer of 1 fails the test above from then on. If all 30
      // slots are taken the item is armed without being listed.
      for (uint32_t i = 0; i < kArmedProximitySlots; ++i) {
        const uint32_t slot = kArmedProximityItems + 4 * i;
        if (Load32(base, slot) == 0) {
          Store32(base, slot, o);
          break;
        }
      }
    }
    return;
  }
  if (timer(base, o) == 1) {
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    // Both sides are squared, so the constant is a squared distance and no root is taken.
    if (squared_distance(base, body + 12, position + 12) < ImageFloat(base, kImageProximityTrigger))
      set_timer(base, o, 0);
  }
  // Not an else branch, so an item tripped just above goes off in the same step. While it is held,
  // or when ExplodeObject returns 0, the timer stays at 0 and the next step tries again.
  if (timer(base, o) == 0 && !held(base, o) && explode(ctx, base, position, type) != 0) {
    set_timer(base, o, -1);
    request_removal(base, o);
    // The list holds bare addresses. The slot is emptied now, or it would go on naming the object
    // after its removal.
    for (uint32_t i = 0; i < kArmedProximitySlots; ++i) {
      const uint32_t slot = kArmedProximityItems + 4 * i;
      if (Load32(base, slot) == o) {
        Store32(base, slot, 0);
        break;
      }
    }
  }
}

void remote_item(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t o) {
  auto& obj = View<ObjectRecord>(base, o);
  const uint32_t bits = Load32(base, kDetonatePlayerBits);
  // One bit per player: an item of player 2 answers to bit value 4. The signal overrides the
  // timer, so an item still in its arming delay goes off as well.
  if (bits != 0 && (bits & (1u << source_player(base, o))) != 0) set_timer(base, o, 0);
  if (timer(base, o) >= 2) {
    const int16_t t = burned(base, o);
    // Never falls below 1 by itself, so the item waits for the detonator however long that takes.
    set_timer(base, o, t < 2 ? 1 : t);
    return;
  }
  if (timer(base, o) != 0 || held(base, o)) return;
  // Chosen here rather than taken from PlacedItemStep, because the stage has a say too. The set-up
  // flag is tested first, so a large explosion stays 17 on stage 34.
  uint32_t type = 13;
  if ((obj.exclusion & kLargeExplosion) != 0) {
    type = 17;
  } else if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kRemoteStage) {
    type = 19;
  }
  if (explode(ctx, base, position, type) != 0) {
    set_timer(base, o, -1);
    request_removal(base, o);
  }
}

void item_step(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t o, uint32_t type) {
  switch (View<ItemObjectRecord>(base, o).code) {
    case 26:
    case 87:
      if (timer(base, o) >= 0) {
        // A timer of 3 with a step of 4 becomes -1 and goes off now. A held item is removed
        // without exploding.
        set_timer(base, o, burned(base, o));
        if (timer(base, o) < 0) {
          if (!held(base, o)) explode(ctx, base, position, type);
          request_removal(base, o);
        }
      }
      break;
    case 86:
      // The timer is not burned down here, so something else has to bring it to 0.
      if (timer(base, o) == 0) {
        if (!held(base, o)) explode(ctx, base, position, type);
        request_removal(base, o);
      }
      break;
    case 34:
      if (timer(base, o) == 0) {
        // Fixed at type 17 whatever the set-up flag says.
        explode(ctx, base, position, 17);
        request_removal(base, o);
        ActiveObjectsCallsUp().start_timed_player_effect.Call(ctx, base, kItem34EffectDelay);
        Store32(base, kGameFlagWord, Load32(base, kGameFlagWord) | kGameFlagItem34);
      }
      break;
    case 27:
    case 33:
      if (timer(base, o) >= 0) {
        set_timer(base, o, burned(base, o));
        // Unlike codes 26 and 87, a held item is kept when its time runs out.
        if (timer(base, o) < 0 && !held(base, o) && explode(ctx, base, position, type) != 0) {
          set_timer(base, o, -1);
          request_removal(base, o);
        }
      }
      break;
    case 29:
      remote_item(ctx, base, position, o);
      break;
    case 28:
      proximity_item(ctx, base, position, o, type);
      break;
    default:
      break;
  }
}

void for_each_child(PPCContext& ctx, uint8_t* base, uint32_t position, const rex::GuestFunctionSlot& step) {
  for (uint32_t child = View<PositionRecord>(base, position).last_child.get(); child != 0;) {
    // The step can hand the child to RemoveObject, so its link is read while the record is still
    // whole.
    const uint32_t earlier = View<PositionRecord>(base, child).previous.get();
    CallGuest(ctx, base, step, {child});
    child = earlier;
  }
}

// Removal asked for: the object leaves, a respawnable one keeping its place.
bool removed(PPCContext& ctx, uint8_t* base, uint32_t o) {
  auto& obj = View<ObjectRecord>(base, o);
  if ((obj.state & kObjectRemoveNextUpdate) == 0) return false;
  // On true the caller must return at once, as the record can no longer be relied on.
  slots::RemoveObject.Call(ctx, base, o, 1u, obj.flag_byte & 0x04u);
  return true;
}

void clear_drawn(uint8_t* base, uint32_t position) {
  auto& p = View<PositionRecord>(base, position);
  p.flags = static_cast<uint8_t>(p.flags & ~kPositionFlagDrawn);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlacedItemStep, uint32_t position) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // An object is stepped in each player's pass. Without this test a fuse would burn twice as fast
  // with two players.
  if (slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(index)) != 0) return;
  const uint32_t o = View<PositionRecord>(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, o);
  const uint32_t type = (obj.exclusion & kLargeExplosion) != 0 ? 17 : 13;
  const uint8_t kind = obj.kind;
  if (kind == kKindProp) {
    // The explosion's result is not looked at: the prop is marked for removal either way.
    if ((obj.flags & kPropGoesOff) != 0) {
      explode(ctx, base, position, 12);
      request_removal(base, o);
    }
  } else if (kind == kKindItem) {
    item_step(ctx, base, position, o, type);
  }
}

TB_GUEST_FUNCTION(ExplodeObject) {
  const uint32_t position = ctx.r3.u32, type = ctx.r4.u32;
  const auto& p = View<PositionRecord>(base, position);
  const uint32_t o = p.owner.get();
  auto& obj = View<ObjectRecord>(base, o);
  const uint32_t source = source_player(base, o);
  const uint32_t kind_flags = obj.flags;
  const uint32_t extra = static_cast<uint32_t>(p.net_b.get());
  // Locals: the explosion point and the walked ground reference.
  GuestFrame frame(ctx, 16, 10);
  const uint32_t point = frame.locals(), ground = point + 12;
  // Both paths end here with the same source, type and stack arguments. The result goes back in
  // r3, where callers read 0 as no explosion started.
  const auto start = [&](uint32_t at, uint32_t triangle, uint32_t mode, uint32_t rooms, uint32_t flag) {
    SetStackArgument(base, ctx, 9, extra);
    SetStackArgument(base, ctx, 10, 0);
    return ActiveObjectsCallsUp().start_explosion.Call(ctx, base, 0u, at, triangle, type, mode, source, rooms, flag);
  };
  if (p.parent.get() == 0) {
    const bool no_walk = (p.flags & kPositionFlagRoomsFromOwner) != 0;
    const uint32_t mode = ((kind_flags & kQuietMode) != 0 || no_walk) ? 0 : 1;
    ctx.r3.u64 = start(o + kObjPlace, p.triangle.get(), mode, position + 48, no_walk ? 1 : 0);
    return;
  }
  // The top parent supplies the ground triangle and the room list for an attached thing. The drawn
  // bit and the model are still those of the thing itself.
  uint32_t root = position;
  while (View<PositionRecord>(base, root).parent.get() != 0) root = View<PositionRecord>(base, root).parent.get();
  const auto& r = View<PositionRecord>(base, root);
  StoreF32(base, point, r.x);
  StoreF32(base, point + 4, r.y);
  StoreF32(base, point + 8, r.z);
  if ((p.flags & kPositionFlagDrawn) != 0) {
    // A model whose root is not positioned has no matrix; the root's own
    // place stands in for it.
    const uint32_t matrix = slots::ModelRootMatrix.Call(ctx, base, static_cast<uint32_t>(obj.model));
    if (matrix != 0) {
      // Bytes 48 to 59 are the matrix's translation, which is relative to the current view. The
      // transform below brings it back to world space, where it can be compared with the root's
      // place.
      for (uint32_t i = 0; i < 3; ++i) Store32(base, point + 4 * i, Load32(base, matrix + 48 + 4 * i));
      const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx, base);
      slots::MatrixTransformPoint.Call(ctx, base, view, point);
    }
  }
  // In and out word of the walk: it starts as the root's triangle, is carried from the root's x
  // and z to the explosion point's, and is read back for the call below.
  Store32(base, ground, r.triangle.get());
  bool walked = false;
  if ((r.flags & kPositionFlagRoomsFromOwner) == 0) {
    walked = slots::CollisionWalkTilesPlain.Call(ctx, base, ground, r.x.get(), r.z.get(), LoadF32(base, point),
                                                 LoadF32(base, point + 8)) != 0;
  }
  const uint32_t mode = walked && (kind_flags & kQuietMode) == 0 ? 1 : 0;
  ctx.r3.u64 = start(point, Load32(base, ground), mode, root + 48, walked ? 0 : 1);
}

TB_GUEST_SIGNED_FUNCTION(StepAttachedTree, uint32_t position) {
  const uint32_t o = View<PositionRecord>(base, position).owner.get();
  if (removed(ctx, base, o)) return;
  // Comes before the item step: with a stale bit ExplodeObject would read a matrix from an earlier
  // view instead of using the root's place.
  clear_drawn(base, position);
  slots::PlacedItemStep.Call(ctx, base, position);
  for_each_child(ctx, base, position, slots::StepAttachedTree);
}

TB_GUEST_SIGNED_FUNCTION(StepPartAttachedTree, uint32_t position) {
  const uint32_t o = View<PositionRecord>(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, o);
  if (removed(ctx, base, o)) return;
  // The linked word names different records by state: a release record for a loose object, here
  // one with a matrix at +4. It must not be used before kObjectOnModelPart has been tested.
  const uint32_t m = obj.model, carrier = obj.linked;
  // The same steps as StepAttachedTree after its removal test, so the children below go undrawn
  // too.
  const auto plain = [&] {
    clear_drawn(base, position);
    slots::PlacedItemStep.Call(ctx, base, position);
    for_each_child(ctx, base, position, slots::StepAttachedTree);
  };
  // Without a carrier record there is no matrix to hang on.
  auto& instance = View<ModelRecord>(base, m);
  if (instance.parent_node == 0 || (obj.state & kObjectOnModelPart) == 0 || carrier == 0) {
    plain();
    return;
  }
  // Needs the parent model's matrices from this pass, which is why the walk goes from parent to
  // child.
  const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, instance.parent_model.get(), instance.parent_node.get(),
                                                    0u);
  const uint32_t header = instance.header;
  const uint32_t parts = View<ModelHeader>(base, header).part_matrix_count;
  const uint32_t buffer = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
  // A spent frame pool leaves the object undrawn rather than built at address 0.
  if (buffer == 0) {
    plain();
    return;
  }
  auto& p = View<PositionRecord>(base, position);
  p.flags = static_cast<uint8_t>(p.flags | kPositionFlagDrawn);
  instance.part_matrices = buffer;
  // Matrix 0 joins the part's matrix with the one kept in the carrier record, so the object
  // follows the part as it moves.
  slots::MatrixMultiply.Call(ctx, base, part, carrier + 4, buffer);
  slots::ModelRefreshSubtreeSelectors.Call(ctx, base, m, Load32(base, header));
  slots::PlacedItemStep.Call(ctx, base, position);
  for_each_child(ctx, base, position, slots::StepPartAttachedTree);
}

// Drops from the leaves up, each child after its own children. The thing passed in is not dropped.
TB_GUEST_SIGNED_FUNCTION(DropAttachedTree, uint32_t position) {
  for (uint32_t child = View<PositionRecord>(base, position).last_child.get(); child != 0;) {
    const uint32_t earlier = View<PositionRecord>(base, child).previous.get();
    slots::DropAttachedTree.Call(ctx, base, child);
    slots::DropObject.Call(ctx, base, child);
    child = earlier;
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateReleaseStep, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  slots::DoorOpenedSound.Call(ctx, base, object);
  if (View<DoorRecord>(base, object).type != 8) return;
  // Must come before the tests below: it may change the state and the linked record, which are
  // read afresh from the object afterwards.
  slots::ObjectReleaseStep.Call(ctx, base, static_cast<uint32_t>(obj.position));
  if ((obj.state & kObjectLoose) == 0) return;
  const uint32_t record = obj.linked;
  // Without a record the release step found none to take; nothing to mark.
  if (record == 0) return;
  // Bit 1 of the record's first word is kMoveFlight, set beside whatever flags are there already.
  Store32(base, record, Load32(base, record) | 1u);
  slots::MatrixIdentity.Call(ctx, base, record + 32);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_object_state_release_step{tb::StageObjectsCallsUp().object_state_release_step,
                                                          tb::slots::ObjectStateReleaseStep};
}  // namespace
