// Small object steps: an object put in a character's hand, a sequence
// block pointed at a built-in sequence, arrival conditions met by a landing
// item, and a release record given back when its object comes to rest.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/character_record.h"
#include "game_audio/game_audio.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/collision_tiles.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// These steps work directly on guest records and do not call one another. Putting an object in a
// hand links its model under the carrier's hand node and fills the character's held slot, while an
// arrival is recorded by walking a linked list and setting a word in the matching entries. The
// other two reset a sequence block and stop a release record's sounds before marking it free.
constexpr uint32_t kAttachPositionOnly = 0x20000000;  // object flag word +8
constexpr uint32_t kSecondHand = 0x10000000;
constexpr uint32_t kPairWithOtherHand = 0x80000000;
constexpr uint32_t kHandNodes[2] = {3, 5};

}  // namespace

// Returns 0 only when the chosen hand is taken. A missing position or model and a position-only
// attachment both return 1 without filling a hand.
TB_GUEST_SIGNED_FUNCTION(PutObjectInCharacterHand, uint32_t object, uint32_t character) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t position = obj.position, model = obj.model;
  if (position == 0 || model == 0) return 1u;
  auto& holder = View<CharacterRecord>(base, character);
  const uint32_t flags = obj.flags;
  if ((flags & kAttachPositionOnly) != 0) {
    StageObjectsCallsUp().attach_child_position.Call(ctx, base, position, holder.position.get());
    return 1u;
  }
  const uint32_t hand = (flags & kSecondHand) != 0 ? 1 : 0;
  // Tested before the first write, so a refusal leaves object and character unchanged.
  if (holder.held[hand].get() != 0) {
    rex::GetLogger("world")->debug("World: hand {} of character {:#x} already holds an object", hand, character);
    return 0u;
  }
  const uint32_t carrier_model = holder.model.get();
  const uint32_t nodes = View<ModelRecord>(base, carrier_model).header.at(base).special_nodes.get();
  auto& held_model = View<ModelRecord>(base, model);
  held_model.parent_model = carrier_model;
  held_model.parent_node = Load32(base, nodes + 4 * kHandNodes[hand]);
  // The slot holds the position record's address, not the object's, which is why pairing goes
  // through the other position's owner.
  holder.held[hand] = position;
  const uint32_t other = holder.held[1 - hand].get();
  if ((flags & kPairWithOtherHand) != 0 && other != 0) {
    PairItems(base, object, View<PositionRecord>(base, other).owner.get());
  }
  StageObjectsCallsUp().attach_child_position.Call(ctx, base, position, holder.position.get());
  return 1u;
}

TB_GUEST_SIGNED_FUNCTION(SelectBuiltinSequence, uint32_t block, uint32_t index) {
  auto& b = View<SequenceBlock>(base, block);
  // An index past the table, including -1 seen as unsigned, selects entry 0.
  b.sequence = Load32(base, kBuiltinSequenceTable + 4 * (index < kBuiltinSequenceCount ? index : 0));
  if (b.sequence == 0)
    NoteUnplacedZero(kBuiltinSequenceTable, "kBuiltinSequenceTable",
                     "the sequenced objects' parts run no built-in sequence");
  b.index = 0;
}

TB_GUEST_SIGNED_FUNCTION(MarkArrivalConditions, uint32_t arg1, uint32_t arg2) {
  const int32_t item = static_cast<int32_t>(arg1);
  const uint8_t room = static_cast<uint8_t>(arg2);
  for (uint32_t c = Load32(base, kArrivalConditionListWord); c != 0; c = Load32(base, c + 16)) {
    // Entries already met are skipped, and the walk goes on after a match, so one landing can meet
    // several conditions.
    if (Load32(base, c + 12) != 0 || static_cast<int32_t>(Load32(base, c + 4)) != item) continue;
    const int32_t pad = static_cast<int32_t>(Load32(base, c + 8));
    // A negative pad number names no record of either table.
    if (pad < 0) continue;
    // Pad numbers from kBoundPadBase up count from 0 in a second table with larger records. Pad 3
    // lies at table + 132, pad kBoundPadBase + 2 at table + 136; both kinds keep the ground tile
    // at +40.
    const uint32_t table = Load32(base, pad < kBoundPadBase ? kSetupPadsWord : kSetupBoundPadsWord);
    if (table == 0) continue;
    const uint32_t record = pad < kBoundPadBase ? table + 44u * static_cast<uint32_t>(pad)
                                                : table + 68u * static_cast<uint32_t>(pad - kBoundPadBase);
    const uint32_t ground = Load32(base, record + 40);
    if (ground != 0 && View<CollisionTile>(base, ground).room == room) Store32(base, c + 12, 1);
  }
}

TB_GUEST_SIGNED_FUNCTION(ReleaseMotionRecord, uint32_t r_address) {
  auto& r = View<ReleaseRecord>(base, r_address);
  if ((r.flags.get() & kReleaseHasSounds) != 0) {
    for (unsigned k = 0; k < 2; ++k) {
      const uint32_t slot = r.sounds[k].get();
      if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0)
        slots::StopSound.Call(ctx, base, slot);
    }
  }
  // Adds the free bit and keeps the other flags; the sound words are not cleared.
  r.flags = r.flags.get() | kReleaseFree;
}
