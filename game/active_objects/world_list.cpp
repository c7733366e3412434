// The pool of position records, the world list and the parent and child
// links of carried things.
#include "active_objects/active_objects.h"
#include "world_records/character_record.h"
#include "world_records/world_records.h"
#include "active_objects/world_list.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "stage_objects/id_counters.h"
#include "render_draw/upper_calls.h"
#include "active_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Hands out position records and keeps the links that hold them in the world or under a carrier.
// The same next and previous words serve the world list and a parent's child list, and previous
// also chains the free records, so a record must leave one list before it joins another.
// TakeFreePosition gives a cleared record, the append and prepend routines place it in the world,
// and DetachPositionFromParent frees a carried thing and its carrier's hold on it. The static
// fills at the end pass these routines to the lower folders at start-up.
PositionRecord& at(uint8_t* base, uint32_t position) { return View<PositionRecord>(base, position); }

constexpr uint32_t kCarriedByModel = 0x00080000;  // object state word bit

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TakeFreePosition) {
  const uint32_t position = Load32(base, kFreePositionsWord);
  // An empty pool gives 0, which a caller must test before using the result.
  if (position == 0) {
    return 0;
  }
  auto& p = at(base, position);
  // Free records are chained through previous, so the chain moves on before that link is cleared
  // below.
  Store32(base, kFreePositionsWord, p.previous.get());
  // Only the fields listed here are reset. Others, such as type, owner and the coordinates, keep
  // their former values until the new user writes them.
  p.next = 0;
  p.previous = 0;
  p.parent = 0;
  p.last_child = 0;
  p.flags = 0;
  p.triangle = 0;
  p.respawn_countdown = 0;
  p.rooms[0] = kNoRoom;
  // Each taking draws a new number, so a reused record does not answer to the id of its former
  // thing.
  p.net_id = static_cast<int32_t>(slots::NetCounterNext.Call(ctx, base));
  p.net_a = -1;
  p.net_b = -1;
  p.setting_a = ImageFloat(base, kPositionSettingA);
  p.setting_b = ImageFloat(base, kConst3F0C);
  return position;
}

TB_GUEST_SIGNED_FUNCTION(ReleasePosition, uint32_t position) { PushFreePosition(base, position); }

// Adds at the tail, where the walks over this list begin, so the newest record is visited first.
// In an empty list it becomes head and tail at once. The record must not be on the list already,
// because its links are overwritten.
TB_GUEST_SIGNED_FUNCTION(ActiveListAppend, uint32_t position) {
  auto& p = at(base, position);
  const uint32_t tail = Load32(base, kActiveTailWord);
  if (tail != 0) {
    at(base, tail).next = position;
    p.previous = tail;
  } else {
    p.previous = 0;
    Store32(base, kActiveHeadWord, position);
  }
  p.next = 0;
  Store32(base, kActiveTailWord, position);
}

// The mirror of ActiveListAppend: a record put at the head is the last one a walk from the tail
// reaches.
TB_GUEST_SIGNED_FUNCTION(ActiveListPrepend, uint32_t position) {
  auto& p = at(base, position);
  const uint32_t head = Load32(base, kActiveHeadWord);
  if (head != 0) {
    at(base, head).previous = position;
    p.next = head;
  } else {
    p.next = 0;
    Store32(base, kActiveTailWord, position);
  }
  p.previous = 0;
  Store32(base, kActiveHeadWord, position);
}

// Taking C out of A, B, C makes B the tail with no next; taking out a sole record leaves head and
// tail 0. Do not pass a carried child: its siblings would be joined up while the parent's
// last_child could still name it.
TB_GUEST_SIGNED_FUNCTION(ActiveListRemove, uint32_t position) {
  auto& p = at(base, position);
  const uint32_t previous = p.previous.get(), next = p.next.get();
  if (Load32(base, kActiveTailWord) == position) Store32(base, kActiveTailWord, previous);
  if (Load32(base, kActiveHeadWord) == position) Store32(base, kActiveHeadWord, next);
  if (previous != 0) at(base, previous).next = next;
  if (next != 0) at(base, next).previous = previous;
  p.previous = 0;
  p.next = 0;
}

TB_GUEST_SIGNED_FUNCTION(ActiveListTail) { return Load32(base, kActiveTailWord); }

// Returns 0 when no record on the world list has the id. Things linked under a parent are not on
// this list and are not found.
TB_GUEST_SIGNED_FUNCTION(FindActivePositionById, uint32_t arg1) {
  const int32_t id = static_cast<int32_t>(arg1);
  uint32_t position = Load32(base, kActiveTailWord);
  while (position != 0 && at(base, position).net_id.get() != id) position = at(base, position).previous.get();
  return position;
}

TB_GUEST_SIGNED_FUNCTION(AttachChildPosition, uint32_t child, uint32_t parent) { LinkChildPosition(base, child, parent); }

// Does nothing for a record without a parent. When the last child leaves, the one before it
// becomes last_child, or 0 if there was none. The child then belongs to no list, and putting it
// into the world takes a separate append.
TB_GUEST_SIGNED_FUNCTION(DetachChildPosition, uint32_t child) {
  auto& c = at(base, child);
  const uint32_t parent = c.parent.get();
  if (parent == 0) return;
  const uint32_t previous = c.previous.get(), next = c.next.get();
  if (at(base, parent).last_child.get() == child) at(base, parent).last_child = previous;
  if (previous != 0) at(base, previous).next = next;
  if (next != 0) at(base, next).previous = previous;
  c.parent = 0;
  c.previous = 0;
  c.next = 0;
}

// The full release of a carried thing: beyond the child link it clears the model's link, the
// object's carried bit and the carrier's reference. The owner is used as an object record without
// a test, so the position must belong to an object.
TB_GUEST_SIGNED_FUNCTION(DetachPositionFromParent, uint32_t position) {
  const uint32_t parent = at(base, position).parent.get();
  if (parent == 0) return;
  const uint32_t object = at(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t model = obj.model;
  // The parent was read first because this call clears it.
  slots::DetachChildPosition.Call(ctx, base, position);
  if (model != 0) Store32(base, model + 28, 0);  // a model-less owner has no link to clear
  obj.state &= ~kCarriedByModel;
  const auto& carrier = at(base, parent);
  const uint32_t c = carrier.owner.get();
  // Only these two carrier types have an owner that is read as a character record; for others the
  // work ends with the links.
  if ((carrier.type != kThingCharacter && carrier.type != kThingPlayerBody) || c == 0) return;
  auto& holder = View<CharacterRecord>(base, c);
  // A thing in the attached slot is not looked for in the hands. If neither place names it, the
  // holder stays as it is.
  if (holder.attached.get() == position) {
    holder.attached = 0;
  } else {
    for (uint32_t hand = 0; hand < 2; ++hand) {
      if (holder.held[hand].get() != position) continue;
      // Firing is stopped while the hand still names the item; the hand is emptied afterwards.
      ActiveObjectsCallsUp().character_set_held_item_firing.Call(ctx, base, c, hand, 0u);
      View<CharacterRecord>(base, c).held[hand] = 0;
      break;
    }
  }
}

// BuildThingDrawList passes over a thing without this flag, so setting it lets a drawn thing into
// the list.
TB_GUEST_SIGNED_FUNCTION(SetPositionFlag4, uint32_t arg1) { at(base, arg1).flags |= kPositionFlagInWorld; }

TB_GUEST_SIGNED_FUNCTION(ClearPositionFlag4, uint32_t position) {
  at(base, position).flags &= static_cast<uint8_t>(~kPositionFlagInWorld);
}

// The point kept in world units follows the new scale.
TB_GUEST_SIGNED_FUNCTION(SetPositionScale, float scale) {
  // The old scale is read before it is overwritten, since the factor is old divided by new. Going
  // from 2 to 4 gives 0.5, so a stored 10 becomes 5 and its product with the scale stays 20. The
  // new scale must not be 0, because its reciprocal is stored too.
  const float previous = LoadF32(base, kPositionScale);
  const auto reciprocal = static_cast<float>(static_cast<double>(ImageFloat(base, kConstAD8)) / scale);
  StoreF32(base, kPositionScaleReciprocal, reciprocal);
  StoreF32(base, kPositionScale, scale);
  const float factor = previous * reciprocal;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t at = kPositionScaledPoint + 4 * k;
    StoreF32(base, at, LoadF32(base, at) * factor);
  }
}

namespace {
// The view effect looks for its flagged object along the world list.
const tb::UpperRoutineFill fill_active_list_tail{tb::DrawCallsUp().active_list_tail, tb::slots::ActiveListTail};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_active_list_append{tb::StageObjectsCallsUp().active_list_append,
                                                   tb::slots::ActiveListAppend};
const tb::UpperRoutineFill fill_active_list_remove{tb::StageObjectsCallsUp().active_list_remove,
                                                   tb::slots::ActiveListRemove};
const tb::UpperRoutineFill fill_attach_child_position{tb::StageObjectsCallsUp().attach_child_position,
                                                      tb::slots::AttachChildPosition};
const tb::UpperRoutineFill fill_clear_position_flag4{tb::StageObjectsCallsUp().clear_position_flag4,
                                                     tb::slots::ClearPositionFlag4};
const tb::UpperRoutineFill fill_detach_position_from_parent{tb::StageObjectsCallsUp().detach_position_from_parent,
                                                            tb::slots::DetachPositionFromParent};
const tb::UpperRoutineFill fill_release_position{tb::StageObjectsCallsUp().release_position,
                                                 tb::slots::ReleasePosition};
const tb::UpperRoutineFill fill_set_position_flag4{tb::StageObjectsCallsUp().set_position_flag4,
                                                   tb::slots::SetPositionFlag4};
const tb::UpperRoutineFill fill_set_position_scale{tb::WorldGeometryCallsUp().set_position_scale,
                                                   tb::slots::SetPositionScale};
const tb::UpperRoutineFill fill_take_free_position{tb::StageObjectsCallsUp().take_free_position,
                                                   tb::slots::TakeFreePosition};
}  // namespace
