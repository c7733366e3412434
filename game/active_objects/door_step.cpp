// The door behaviour of the object update: the automatic close after the
// door's delay, the start of a waiting opening once its ring is shut, the
// type-8 opening on its link condition, one ring step per game tick, the
// room behind a shut door hidden by distance, the drawn door's matrix and
// the door's sounds kept at the door.
#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "character_models/character_models.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "stage_objects/upper_calls.h"

namespace tb {
namespace {

// While this object flag is set, the automatic close in door_kind_step passes the door by, however
// long it has stood open.
constexpr uint32_t kHeldOpen = 0x80000000u;
constexpr uint32_t kSwing = 0x20000000u;
// A door without this bit leaves door_rooms at once, so that step changes neither its distance
// level nor its portal.
constexpr uint16_t kHideRooms = 0x0002;
// Model header of the windowed door (an entry of the image's model table):
// through its window the room stays in view while the window node shows.
constexpr uint32_t kWindowedDoorHeaderWord = kUnplacedBase + 0xF3ED04;
// Model headers of the double-leaf and the shutter doors, whose leaves and
// slats are parts of their own.
constexpr uint32_t kDoubleLeafHeaderWord = kUnplacedBase + 0xF3ED08;
constexpr uint32_t kShutterHeaderWord = kUnplacedBase + 0xF3ED0C;
constexpr uint32_t kDoorPartAngleFactor = kUnplacedBase + 0xD018;  // open amount -> radians
constexpr uint32_t kShutterSplit = kUnplacedBase + 0xD01C;         // fraction of the full-open amount

// Part k turned about an axis at the offset of the node at entry k of the
// part list and carried by matrix 0; parts the model lacks stay as they are.
void leaf_part(ObjectFrame& f, uint32_t buffer, uint32_t k, const SignedGuestSlot<MatrixRotationArgs>& turn, float angle) {
  uint8_t* base = f.base;
  const auto& header = View<ModelRecord>(base, f.model).header.at(base);
  // A model with no node list, a zero entry k or too few part matrices ends here before anything
  // is written, so callers may ask for parts a model lacks.
  const uint32_t list = header.special_nodes;
  const uint32_t node = list != 0 ? Load32(base, list + 4 * k) : 0;
  if (node == 0 || k >= header.part_matrix_count) return;
  const uint32_t at = buffer + 64 * k;
  // The turn comes first, then the node's offset, then matrix 0. In this order the part turns
  // about its own node and then follows the whole door.
  turn.Call(f.ctx, base, angle, at);
  slots::MatrixSetTranslation.Call(f.ctx, base, static_cast<uint32_t>(View<ModelNode>(base, node).data), at);
  slots::MatrixMultiplyInPlace.Call(f.ctx, base, buffer, at);
}

// The open amount at the start of the door's step, for the shutter sounds.
float& previous_open() {
  // One value is shared by all doors. door_kind_step sets it and door_parts reads it, so both must
  // run for one door before the next door's step overwrites it.
  static float v = 0.0f;
  return v;
}

bool shut(const uint8_t* base, uint32_t door) {
  return !(View<DoorRecord>(base, door).open > ImageFloat(base, kConstA80));
}


void door_kind_step(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t door = f.object;
  auto& d = View<DoorRecord>(base, door);
  // Taken before the ring step below can move the door, so that door_parts can compare the amounts
  // before and after.
  previous_open() = d.open;
  const bool network = slots::IsNetworkGame.Call(ctx, base) != 0;
  const bool multiplayer = network && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
  const bool session = network && slots::NetSessionActiveGet.Call(ctx, base) != 0;
  // The automatic close is left out only in a network game with the multiplayer flag set and no
  // active session; a game off the network always gets it.
  if (!(multiplayer && !session)) {
    const int32_t finished = d.opened_at;
    const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
    const int32_t delay = d.close_delay;
    // An opened_at below 1 never closes the door. The comparison is strict: opened at 1000 with a
    // delay of 300, the door still stays at 1300 and is asked to close at 1301.
    if (finished >= 1 && d.state == 0 && (d.object.flags & kHeldOpen) == 0 &&
        finished < now - delay) {
      slots::ObjectStateRequest.Call(ctx, base, door, 2);
      // The partners get the same request as the door itself, so the ring closes together.
      ForEachDoorPartner(base, door, [&](uint32_t p) { slots::ObjectStateRequest.Call(ctx, base, p, 2); });
      if (network && !multiplayer && session) {
        const uint32_t swing = (d.object.flags & kSwing) != 0 ? 1 : 0;
        const uint32_t lead = slots::ObjectChainIsHighest.Call(ctx, base, door);
        const uint32_t table = StageObjectsCallsUp().net_object_table_addr.Call(ctx, base);
        StageObjectsCallsUp().object_state_send.Call(
            ctx, base, table, 0u, static_cast<uint32_t>(View<PositionRecord>(base, f.thing).net_id.get()), swing, lead);
      }
    }
  }
  // State 3 is an opening that waits. It starts once each partner is in state 0 and shut; a door
  // without partners starts at once.
  if (d.state == 3) {
    bool ready = true;
    ForEachDoorPartner(base, door, [&](uint32_t p) { ready = ready && View<DoorRecord>(base, p).state == 0 && shut(base, p); });
    if (ready) {
      slots::ObjectStateChange.Call(ctx, base, door);
      // Set after the state change call, so the door goes on in state 1 whatever that call left
      // there.
      d.state = 1;
    }
  }
  // Read after the waiting opening was handled: a door that has just gone from 3 to 1 is not asked
  // to open a second time below.
  const uint8_t state = d.state;
  if (d.type == 8 && (state == 0 || state == 3) && shut(base, door) &&
      slots::DoorLinkCondition.Call(ctx, base, door) != 0)
    slots::ObjectStateRequestNet.Call(ctx, base, f.thing);
  // A stamp equal to the game time holds the step back, so a ring stamped in this tick is not
  // moved again through another of its doors. A frame step of 0 passes this test by.
  if (static_cast<int32_t>(d.group_stamp.get()) < static_cast<int32_t>(Load32(base, kGameTime)) ||
      Load32(base, kFrameStep) == 0)
    slots::DoorGroupStep.Call(ctx, base, door);
}

void door_rooms(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t door = f.object;
  auto& d = View<DoorRecord>(base, door);
  if ((d.door_flags & kHideRooms) == 0) return;
  const int32_t level = static_cast<int32_t>(slots::PlayerDistanceLevel.Call(ctx, base, door + kObjPlace,
                                                                             static_cast<float>(d.hide_near.get()), static_cast<float>(d.hide_far.get()), ImageFloat(base, kConstA80)));
  // Stored before the player count is looked at, so the level stays current with several players
  // too.
  d.distance_level = static_cast<uint16_t>(level);
  // One view's distance decides the hiding, so with any other number of players the portal is left
  // as it is.
  if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) != 1) return;
  bool hide = level == 255 && shut(base, door);
  const uint32_t header = View<ModelRecord>(base, f.model).header;
  const uint32_t windowed = Load32(base, kWindowedDoorHeaderWord);
  if (windowed == 0 && hide)
    NoteUnplacedZero(kWindowedDoorHeaderWord, "kWindowedDoorHeaderWord",
                     "a shut door with a window hides the rooms behind it as other doors do");
  // Entry 1 of the node list is the window. A node state of 0 cancels the hiding, even for a shut
  // door at level 255.
  if (windowed != 0 && header == windowed) {
    const uint32_t list = View<ModelHeader>(base, header).special_nodes;
    const uint32_t node = list != 0 ? Load32(base, list + 4) : 0;
    if (node != 0 && slots::ModelNodeState.Call(ctx, base, f.model, node) == 0) hide = false;
  }
  const int32_t room = d.portal;
  // Called for opening as well as hiding, so the room comes back as soon as the door opens or the
  // player nears. A negative portal means there is none to set.
  if (room >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(room), hide ? 0u : 1u);
}

void door_parts(ObjectFrame& f) {
  PPCContext& ctx = f.ctx;
  uint8_t* base = f.base;
  const uint32_t buffer = View<ModelRecord>(base, f.model).part_matrices;
  // Matrix 0 must be finished, view included, before any leaf_part call, since each part is
  // multiplied by it.
  slots::ObjectMatrixBuild.Call(ctx, base, f.object, buffer);
  slots::MatrixMultiplyInPlace.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), buffer);
  const uint32_t header = View<ModelRecord>(base, f.model).header;
  const auto& d = View<DoorRecord>(base, f.object);
  const float open = d.open;
  const uint32_t leaf = Load32(base, kDoubleLeafHeaderWord), shutter = Load32(base, kShutterHeaderWord);
  if (leaf == 0 && shutter == 0)
    NoteUnplacedZero(kDoubleLeafHeaderWord, "kDoubleLeafHeaderWord, kShutterHeaderWord",
                     "double-leaf doors and shutters open as one piece, their leaves unturned");
  // The non-zero tests keep an unset header word from matching a model.
  const float factor = (leaf != 0 && header == leaf) || (shutter != 0 && header == shutter)
                           ? UnplacedFloat(base, kDoorPartAngleFactor, "kDoorPartAngleFactor",
                                           "a door's leaves stay unturned as it opens")
                           : 0.0f;
  if (leaf != 0 && header == leaf) {
    const float a = open * factor;
    // A full turn less the angle is the same as the negative angle, so the two leaves swing in
    // opposite directions.
    leaf_part(f, buffer, 1, slots::MatrixRotationX, ImageFloat(base, kFullTurnRadians) - a);
    leaf_part(f, buffer, 2, slots::MatrixRotationX, a);
  } else if (shutter != 0 && header == shutter) {
    const float full = d.full_open;
    const float split = full * UnplacedFloat(base, kShutterSplit, "kShutterSplit",
                                             "a shutter's lower slats turn from the start of its opening");
    const float a = open * factor;
    // The second set of slats waits for the split, then catches up. With full 90 and split 30, an
    // open amount of 60 gives 30 * 90 / 60 = 45, and 90 gives 90, level with the first set.
    const float b = open > split ? ((open - split) * full / (full - split)) * factor : 0.0f;
    // Odd parts 1 to 11 take the late angle b, even parts 2 to 12 the angle a.
    for (uint32_t k = 0; k < 6; ++k) {
      leaf_part(f, buffer, 2 * k + 1, slots::MatrixRotationZ, b);
      leaf_part(f, buffer, 2 * k + 2, slots::MatrixRotationZ, a);
    }
    if (f.owning) {
      // The sound plays only in the step that crosses the split: with a split of 30, going from 28
      // to 33 plays 202 and going back plays 203. Standing exactly at the split counts as not past
      // it.
      const bool now_past = open > split, was_past = previous_open() > split;
      if (now_past != was_past) {
        const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord),
                                                          now_past ? 202u : 203u, static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                         kConst4570, now_past ? 5307u : 5315u);
        // A result of 0 gives no sound to place, so the position is set only for a real slot.
        if (slot != 0) slots::SetSoundPosition.Call(ctx, base, slot, f.thing + 12);
      }
    }
  }
}

void door_owning(ObjectFrame& f) { slots::DoorSoundsFollow.Call(f.ctx, f.base, f.object); }

[[maybe_unused]] const bool registered = [] {
  // Runs during static initialization, which enters these four steps for object kind 1 without a
  // call from elsewhere; the bool exists only to carry it.
  SetObjectKindSteps(1, ObjectKindSteps{door_kind_step, door_rooms, door_parts, door_owning});
  return true;
}();

}  // namespace
}  // namespace tb
