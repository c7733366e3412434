// Character creation: a new character in the first free slot, its model's
// root callback and first ground placement; the free-slot count, the drop of
// attached objects and the character globals of a stage set-up.
#include "active_objects/active_objects.h"
#include "characters/ai_routine_calls.h"
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "record_reads.h"
#include "characters/upper_calls.h"
#include "characters/character_creation.h"
#include "characters/frame_update.h"
#include "active_objects/upper_calls.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Builds a character out of a position record, a model and a slot in the character table, and
// takes it down again. The three are linked both ways: the position's owner and the model's word4
// hold the character record, and that record holds the position and the model. A slot counts as
// free while its model field is 0, so creation claims it by storing the model and removal frees it
// by storing 0. CharacterSpawnPlacement takes a position and passes it to CreateCharacterRecord; a
// step that fails gives back what was taken. The remaining routines reset the table words, count
// slots and handle attached objects.
constexpr uint32_t kFirstCharacterId = 5000;
constexpr uint32_t kStaysAttachedFlag = 0x2000;   // object flag word +8

void store_u32_run(uint8_t* base, uint32_t at, unsigned count, uint32_t value) {
  for (unsigned i = 0; i < count; ++i) Store32(base, at + 4 * i, value);
}

// Returns the guest address of the lowest free slot, or 0 for none. The count is read as signed,
// so a zero or negative count skips the loop and reports a full table.
uint32_t first_free_slot(const uint8_t* base) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    if (View<CharacterRecord>(base, slot).model == 0) return slot;
  }
  return 0;
}

}  // namespace

// Returns the new position record, or 0 on failure. The model is used up either way: it ends in
// the character or has its header cleared, so the caller must not clear it again.
TB_GUEST_SIGNED_FUNCTION(CharacterSpawnPlacement, uint32_t model, uint32_t start, uint32_t, uint32_t triangle,
                         uint32_t list, double heading) {
  const uint32_t position = slots::TakeFreePosition.Call(ctx, base);
  if (position == 0) {
    // The model was taken for this character: back to its pool, so that
    // failed spawns do not drain the reserve.
    slots::ModelRecordClearHeader.Call(ctx, base, model);
    return 0;
  }
  // On failure CreateCharacterRecord has already cleared the model, so just the position is left
  // to give back here.
  if (slots::CreateCharacterRecord.Call(ctx, base, position, model, start, 0u, triangle, list, heading) == 0) {
    slots::ReleasePosition.Call(ctx, base, position);
    return 0;
  }
  return position;
}

TB_GUEST_SIGNED_FUNCTION(CreateCharacterRecord, uint32_t p, uint32_t m, uint32_t s, uint32_t, uint32_t triangle,
                         uint32_t list, double heading) {
  const uint32_t r = first_free_slot(base);
  if (r == 0) {
    // Every slot is in use: nothing is written and the model goes back.
    slots::ModelRecordClearHeader.Call(ctx, base, m);
    return 0;
  }
  const Vec3 start = ReadRecord<Vec3>(base, s);
  auto& pos = View<PositionRecord>(base, p);
  pos.owner = r;
  pos.type = kThingCharacter;
  pos.x = start.x;
  pos.y = start.y;
  pos.z = start.z;
  pos.triangle = triangle;

  // The same routine is called directly at the end of this function, so the first placement does
  // not wait for the model to run its callback.
  slots::AnimSetRootCallback.Call(ctx, base, m, slots::CharacterGroundPlacement.guest_address());
  auto& model = View<AnimatedModel>(base, m);
  model.word4 = r;
  model.word0 = 10;
  slots::ModelSetRootPosition.Call(ctx, base, m, s);
  slots::ModelSetRootAngle.Call(ctx, base, m, static_cast<float>(heading));
  slots::AnimRampTimeRate.Call(ctx, base, m, LoadF32(base, kCharacterTimeScaleWord), ImageFloat(base, kConstA80));

  auto& c = View<CharacterRecord>(base, r);
  // The counter has 32 bits but the id keeps the low 16 as a signed number. After a reset the ids
  // run 5000, 5001 and so on; 32767 is the highest positive one.
  const uint32_t next_id = Load32(base, kNextCharacterIdWord);
  c.id = static_cast<int16_t>(next_id);
  Store32(base, kNextCharacterIdWord, next_id + 1);

  const float zero = ImageFloat(base, kConstA80);
  // The slot may still hold an earlier character's values, since removal resets just model and id.
  // A field added to the record therefore needs its starting value here too.
  c.byte2 = 0;
  c.rating = 0;
  c.shot_count[0] = c.shot_count[1] = 0;
  c.head = 0;
  c.action = 0;
  c.ai_delay = 0;
  c.move_result = 0;
  c.state_byte = 0;
  c.hit_counter = 0;
  c.draw_alpha = 0xFF;
  c.byte13 = 0;
  c.aim_blend = 0;
  c.body = 0;
  c.throw_chance = 0;
  c.alert = -1;
  c.flags18 = 0;
  // Assigned, not ORed in, so flags left by the slot's former character disappear.
  c.flags20 = kCharPutOnGround;
  c.position = p;
  // From this store on, first_free_slot passes over the slot.
  c.model = m;
  c.held_block = 0;
  c.radius = ImageFloat(base, kConstB84);
  c.height_ref = ImageFloat(base, kConst3AF8);
  for (auto& v : c.vertical) v = zero;
  c.ground_height = zero;
  for (auto& v : c.velocity) v = zero;
  c.previous_root[0] = start.x;
  c.previous_root[1] = start.y;
  c.previous_root[2] = start.z;
  c.stamp200 = 0;
  c.stamp204 = static_cast<int32_t>(Load32(base, kGameTime));
  c.sight_range = ImageFloat(base, kConst3B24);
  c.player_note = 0;
  for (auto& v : c.noted_player) v = zero;
  c.noted_rooms = 0;
  c.clear_line = 0;
  c.hearing_range = ImageFloat(base, kConstAD8);
  c.stamp240 = 0;
  c.damage = zero;
  // The factor comes back in ctx.f1 and the next line reads it there; a guest call placed between
  // the two could overwrite it.
  slots::CharacterFactorForDifficulty.Call(ctx, base);
  c.amount256 = ImageFloat(base, kConst30B4) * static_cast<float>(ctx.f1.f64);
  c.ai_list = list;
  c.ai_offset = 0;
  c.return_list = 0xFFFF;
  c.counter_a = c.counter_b = c.ai_flags = c.random_byte = 0;
  c.timer = 0;
  c.own_pad = c.target_id = c.noticed[0] = c.noticed[1] = -1;
  c.hit_accumulator = zero;
  for (auto& v : c.aim) v = zero;
  for (auto& v : c.aim_target) v = zero;
  for (auto& v : c.held) v = 0;
  for (auto& hand : c.sound)
    for (auto& v : hand) v = 0;
  for (auto& v : c.next_sound) v = 0;
  c.tracer[0][0] = c.tracer[1][0] = 0xFF;
  c.attached = 0;
  c.mark_count = 0;
  // The target colour is filled in first and then copied, so the character starts in the light of
  // its place instead of the colour left in the slot.
  slots::PositionLightColour.Call(ctx, base, p, r + uint32_t{offsetof(CharacterRecord, target_light_colour)});
  std::memcpy(c.light_colour, c.target_light_colour, sizeof c.light_colour);

  slots::CharacterGroundPlacement.Call(ctx, base, m, p + kPositionPoint, p + kPositionPoint,
                                       r + uint32_t{offsetof(CharacterRecord, ground_height)});
  // Comes after the ground placement, which was handed the address of the position's point, so the
  // refresh works from the placed point.
  slots::PositionRefreshAfterMove.Call(ctx, base, r);
  return p;
}

// With the slot count at 0, creation fails and the free count is 0 until the table words are set
// again. This routine itself hands back no positions or models.
TB_GUEST_SIGNED_FUNCTION(ResetCharacterGlobals) {
  StoreF32(base, kCharacterTimeScaleWord, ImageFloat(base, kConstAD8));
  // Clears six words in a row, at byte offsets 0 to 20 from the first.
  store_u32_run(base, kDebugForcedAnim, 6, 0);
  Store32(base, kNextCharacterIdWord, kFirstCharacterId);
  Store32(base, kChrSlotsWord, 0);
  Store32(base, kChrSlotCountWord, 0);
  CharactersCallsUp().reset_ai_globals.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(CharacterTablesStartEntry) { CharactersCallsUp().animation_measures_setup.Call(ctx, base); }

// The free test is a raw read at +28, so a change in the layout of the character record must be
// carried over to this offset.
TB_GUEST_SIGNED_FUNCTION(CountFreeCharacterSlots) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  uint32_t free = 0;
  for (int32_t i = 0; i < count; ++i) free += Load32(base, CharacterSlotAddress(base, i) + 28) == 0 ? 1 : 0;
  return free;
}

// Releases the children of the character's position except the worn object, the two held ones and
// those whose owner has the stays-attached flag. The drop request is raised even when there was
// nothing to release.
TB_GUEST_SIGNED_FUNCTION(CharacterDropAttachedObjects, uint32_t r) {
  auto& ch = View<CharacterRecord>(base, r);
  const uint32_t p = ch.position;
  auto& pr = View<PositionRecord>(base, p);
  const uint32_t worn = ch.attached, hand1 = ch.held[1], hand0 = ch.held[0];
  for (uint32_t child = pr.last_child; child != 0;) {
    const auto& c = View<PositionRecord>(base, child);
    // Read before the release, which may change the child's links.
    const uint32_t next = c.previous;
    const uint32_t owner = c.owner;
    // A child without an owner has no flags to read and is treated as one that does not stay.
    const bool stays = owner != 0 && (View<ObjectRecord>(base, owner).flags & kStaysAttachedFlag) != 0;
    if (child != worn && child != hand1 && child != hand0 && !stays)
      slots::ReleaseAttachedObject.Call(ctx, base, child, 1u);
    child = next;
  }
  ch.flags18 |= kCharDropRequest;
}

TB_GUEST_SIGNED_FUNCTION(CharacterSlotCount) { return Load32(base, kChrSlotCountWord); }

// The stored bit has the opposite sense of the argument: 0 sets it, any other value clears it. The
// other flags are kept.
TB_GUEST_SIGNED_FUNCTION(CharacterSetCollidable, uint32_t r, uint32_t on) {
  auto& ch = View<CharacterRecord>(base, r);
  const uint16_t flags = ch.flags18;
  ch.flags18 = on == 0 ? flags | kCharNotCollidable : flags & ~kCharNotCollidable;
}

// Takes the position record, whose owner must be a character. Unlike CharacterDropAttachedObjects
// it spares no child: worn and held objects go as well.
TB_GUEST_SIGNED_FUNCTION(RemoveCharacterFromWorld, uint32_t p) {
  auto& pr = View<PositionRecord>(base, p);
  const uint32_t r = pr.owner;
  auto& ch = View<CharacterRecord>(base, r);
  const uint32_t m = ch.model;
  // Four sound words, at 360, 364, 368 and 372. A zero word is skipped, and a sound is stopped
  // just when its state is nonzero.
  for (uint32_t o = 360; o <= 372; o += 4) {
    const uint32_t sound = Load32(base, r + o);
    if (sound != 0 && slots::GetSoundState.Call(ctx, base, sound) != 0)
      slots::StopSound.Call(ctx, base, sound);
  }
  slots::ObjectModelNodesStep.Call(ctx, base, m);
  slots::UpdatePositionRooms.Call(ctx, base, p);
  for (uint32_t child = pr.last_child; child != 0;) {
    const auto& c = View<PositionRecord>(base, child);
    const uint32_t next = c.previous;
    slots::DetachPositionFromParent.Call(ctx, base, child);
    // The owner is read through the view after the detach, so this relies on detaching to leave
    // the owner field in place.
    slots::RemoveObjectPlain.Call(ctx, base, c.owner.get(), 1u);
    child = next;
  }
  slots::ModelRecordClearHeader.Call(ctx, base, m);
  // Frees the slot for the next creation, so it comes after the last use of the record's sounds
  // and model.
  ch.model = 0;
  ch.id = -1;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_set_collidable{tb::ActiveObjectsCallsUp().character_set_collidable,
                                                         tb::slots::CharacterSetCollidable};
const tb::UpperRoutineFill fill_character_slot_count{tb::StageObjectsCallsUp().character_slot_count,
                                                     tb::slots::CharacterSlotCount};
}  // namespace
