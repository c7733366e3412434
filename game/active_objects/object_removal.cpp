// Taking an object out of play for good, and turning a carried object loose
// with a release record from the pool of 20.
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Ends an object's life in the world and manages the motion records that loose objects use.
// RemoveObject works in stages, from sounds and partner links through children and model to the
// position record, and a nonzero keep_place stops it partway. ObjectReleaseStep attaches a record
// from TakeReleaseRecord either to the carrier slot or to the object itself. When the pool is
// exhausted, TakeReleaseRecord takes a record from another object and marks that object for
// removal, so the two halves meet there.
constexpr uint8_t kKindLamp = 1;
constexpr uint8_t kKindItem = 8;
constexpr uint8_t kKindGun = 13;
constexpr uint8_t kKindVehicle = 39;
constexpr uint8_t kKindRotor = 40;
constexpr uint8_t kKindRoomSwitch = 47;

// A slot of 0 means no sound was started, and a sound that has already ended is not stopped again.
void stop_sound(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0)
    slots::StopSound.Call(ctx, base, slot);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RemoveObject, uint32_t object, uint32_t release_position, uint32_t keep_place) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint8_t kind = obj.kind;
  const auto sounds_at = [&](std::initializer_list<uint32_t> offsets) {
    // The offsets are those of the sound slots inside the object's own record, and they differ by
    // kind, so each list is valid only for the kind tested beside it.
    for (uint32_t o : offsets) stop_sound(ctx, base, Load32(base, object + o));
  };
  if (kind == kKindGun) sounds_at({196, 200});
  if (kind == kKindLamp) sounds_at({240, 244});
  if (kind == kKindRotor) sounds_at({176});
  if (kind == kKindVehicle) sounds_at({184});
  if (kind == kKindItem) {
    auto& item = View<ItemObjectRecord>(base, object);
    const uint32_t partner = item.partner;
    if (partner != 0) {
      // Both ends of the pair are cleared, so the surviving item does not keep pointing at a
      // removed one; item_wanted reads the code through that link.
      View<ItemObjectRecord>(base, partner).partner = 0;
      item.partner = 0;
    }
  } else if (kind == kKindRoomSwitch) {
    const int32_t room = View<BoundPadObjectRecord>(base, object).portal;
    // The portal is opened when its object goes, so it does not stay shut with nothing left to
    // open it; a negative number means none is bound.
    if (room >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(room), 1u);
  }
  const uint32_t position = obj.position;
  // Without a position record the object is already out of play; going on
  // would hand its model record back a second time.
  if (position == 0) return;
  StageObjectsCallsUp().clear_impact_marks.Call(ctx, base, position, 0u);
  StageObjectsCallsUp().clear_impact_marks.Call(ctx, base, position, 1u);
  // With keep_place the object keeps its position, children and model; only sounds, pair links and
  // impact marks are gone.
  if (keep_place != 0) return;
  slots::ReleaseObjectLinks.Call(ctx, base, position);
  if (View<PositionRecord>(base, position).parent.get() != 0)
    slots::DetachPositionFromParent.Call(ctx, base, position);
  slots::UpdatePositionRooms.Call(ctx, base, position);
  for (uint32_t child = View<PositionRecord>(base, position).last_child.get(); child != 0;) {
    // The previous sibling is read before the call, because removing the child releases its
    // position record and the link with it.
    const uint32_t earlier = View<PositionRecord>(base, child).previous.get();
    slots::RemoveObject.Call(ctx, base, View<PositionRecord>(base, child).owner.get(), 1u, 0u);
    child = earlier;
  }
  const uint32_t model = obj.model;
  if (View<PositionRecord>(base, position).type != kThingDoor)
    slots::ObjectModelNodesStep.Call(ctx, base, model);
  slots::ModelRecordClearHeader.Call(ctx, base, model);
  if (release_position != 0) {
    // The position leaves the active list before it is released, so the list never holds a
    // released record. With release_position 0 these steps are left out.
    slots::ActiveListRemove.Call(ctx, base, position);
    slots::ClearPositionFlag4.Call(ctx, base, position);
    slots::ReleasePosition.Call(ctx, base, position);
  }
  // Marks the object as out of play: a second removal stops at the position test above, and
  // door_blocked ignores such a blocker.
  obj.position = 0;
}

TB_GUEST_SIGNED_FUNCTION(RemoveObjectPlain, uint32_t object, uint32_t release_position) {
  slots::RemoveObject.Call(ctx, base, object, release_position, 0u);
}

TB_GUEST_SIGNED_FUNCTION(ReleaseAttachedObject, uint32_t position, uint32_t flag) {
  if (View<PositionRecord>(base, position).parent.get() == 0) return;
  // Must run before the state and link are read, since it may set both.
  slots::ObjectReleaseStep.Call(ctx, base, position);
  const uint32_t object = View<PositionRecord>(base, position).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state, link = obj.linked;
  if ((state & kObjectOnModelPart) != 0 && link != 0 && View<AttachmentSlot>(base, link).motion != 0) {
    // Replaces the 1 that TakeReleaseRecord stores by default. The record is looked for where
    // ObjectReleaseStep put it, in the carrier slot or on the object.
    View<AttachmentSlot>(base, link).motion.at(base).release_flag = flag;
  } else if ((state & kObjectLoose) != 0 && link != 0) {
    View<ReleaseRecord>(base, link).release_flag = flag;
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectReleaseStep, uint32_t arg1) {
  const uint32_t object = View<PositionRecord>(base, arg1).owner.get();
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state;
  if ((state & kObjectOnModelPart) != 0) {
    // Without its carrier slot there is nowhere to keep a record, and one
    // taken anyway would stay in use with no owner to recycle it.
    const uint32_t carrier = obj.linked;
    // For an object on a model part, linked already names the carrier slot, so the record is
    // stored in that slot instead. It may be 0 if none could be had.
    if (carrier != 0) View<AttachmentSlot>(base, carrier).motion = slots::TakeReleaseRecord.Call(ctx, base);
  } else if ((state & kObjectLoose) == 0) {
    const uint32_t record = slots::TakeReleaseRecord.Call(ctx, base);
    obj.linked = record;
    // The loose bit is set only when a record was obtained, because code that sees the bit treats
    // linked as a ReleaseRecord. An object already loose keeps the record it has.
    if (record != 0) obj.state |= kObjectLoose;
  }
}

// Returns a record reset to its starting values, or 0 when nothing could be taken, which callers
// must check. The first free record wins.
TB_GUEST_SIGNED_FUNCTION(TakeReleaseRecord) {
  uint32_t taken = 0;
  for (uint32_t i = 0; i < kReleaseRecordCount && taken == 0; ++i) {
    const uint32_t r = kReleaseRecords + i * sizeof(ReleaseRecord);
    if ((View<ReleaseRecord>(base, r).flags.get() & kReleaseFree) != 0) taken = r;
  }
  if (taken == 0) {
    // Every record is in use: the owned one with the smallest order value
    // is recycled, and its object is removed at its next update.
    int32_t best = 0;
    for (uint32_t i = 0; i < kReleaseRecordCount; ++i) {
      const uint32_t r = kReleaseRecords + i * sizeof(ReleaseRecord);
      const auto& rec = View<ReleaseRecord>(base, r);
      // Records without an owner were handed out but not yet claimed, so they are passed over and
      // not taken from their new user.
      if (rec.owner.get() == 0) continue;
      // The comparison is strict, so on a tie the earlier record is taken: orders 7, 3, 3 pick the
      // second record.
      if (taken == 0 || rec.order.get() < best) {
        taken = r;
        best = rec.order.get();
      }
    }
    if (taken == 0) {
      return 0;
    }
    const uint32_t owner = View<ReleaseRecord>(base, taken).owner.get();
    auto& own = View<ObjectRecord>(base, owner);
    const uint32_t position = own.position;
    // The old owner's links are released now, while its removal waits for its next update.
    if (position != 0) slots::ReleaseObjectLinks.Call(ctx, base, position);
    own.state |= kObjectRemoveNextUpdate;
  }
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  auto& r = View<ReleaseRecord>(base, taken);
  // Clearing all flags also clears the free bit, which is what marks the record as in use.
  r.flags = 0;
  for (auto& v : r.velocity) v = zero;
  for (auto& v : r.motion16) v = zero;
  r.motion96 = one;
  r.word136 = 0;
  r.word144 = 0;
  r.motion140 = UnplacedFloat(base, kReleaseConstant, "kReleaseConstant",
                               "a motion record starts without bounce until its user sets one");
  r.motion148 = zero;
  // ObjectSoundUpdate keeps the time of its last sound here; -1 stands for none yet.
  r.word160 = -1;
  r.word172 = -1;
  r.word164 = 0;
  r.word168 = 0;
  r.word188 = 0;
  r.word224 = 0;
  r.release_flag = 1;
  for (auto& v : r.motion192) v = one;
  // The caller has to set the owner; until then the recycling scan above skips this record.
  r.owner = 0;
  r.order = 0;
  return taken;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_remove_object_plain{tb::StageObjectsCallsUp().remove_object_plain,
                                                    tb::slots::RemoveObjectPlain};
}  // namespace
