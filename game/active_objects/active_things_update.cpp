// The world walk of the scene pass: every active thing's update by its
// type, and what its result code asks for (stay, release, take out of play,
// again at the end of the walk, hand to the current player, already gone).
#include <algorithm>
#include <vector>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "active_objects/active_things_update.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/room_data.h"
#include "active_objects/upper_calls.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"

using namespace tb;

namespace {

// Walks the active list from its tail towards its head, runs each thing's update and turns the
// returned number into a change of state. UpdateActiveThings handles codes 3 and 5 itself and
// passes the rest on as the mode of DeactivatePosition, where 0 matches no branch and leaves the
// thing in play. DeactivatePosition can unlink the thing, so the walk holds its next link before
// that call. CompactRoomLists runs after the walk and pulls entries forward in the chained blocks
// of each room, giving emptied blocks back.
constexpr int32_t kCodeAgain = 3;
constexpr int32_t kCodeLeft = 5;
constexpr int32_t kModeRelease = 1;
constexpr int32_t kModeOutOfPlay = 2;
constexpr int32_t kModeToPlayer = 4;
constexpr int32_t kRespawnHoldFrames = 1200;
constexpr uint8_t kReturnsAfterDelay = 0x04;  // object flag byte +2
constexpr uint8_t kDestroyed = 0x80;
constexpr uint32_t kAwaitingReturn = 0x0800;  // object state word +100

PositionRecord& at(uint8_t* base, uint32_t position) { return View<PositionRecord>(base, position); }

// The steps called here share one set of result codes. A type without a case answers 0, so it
// stays in the list untouched.
int32_t update_thing(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  switch (at(base, thing).type) {
    case kThingCharacter:
      return static_cast<int32_t>(ActiveObjectsCallsUp().character_frame_update.Call(ctx, base, thing));
    case kThingObject:
    case kThingDoor:
    case kThingModelObject:
      return static_cast<int32_t>(slots::UpdateActiveObject.Call(ctx, base, thing));
    case kThingExplosion:
    case kThingEffect:
      return static_cast<int32_t>(ActiveObjectsCallsUp().effect_object_depth_key.Call(ctx, base, thing));
    case kThingPlayerBody:
      return static_cast<int32_t>(ActiveObjectsCallsUp().player_body_frame_update.Call(ctx, base, thing));
    default:
      return 0;
  }
}

void leave_world(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  slots::UpdatePositionRooms.Call(ctx, base, thing);
  slots::ActiveListRemove.Call(ctx, base, thing);
  at(base, thing).flags &= static_cast<uint8_t>(~kPositionFlagInWorld);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(UpdateActiveThings) {
  // Things already sent to the head in this walk: one that asks again on its
  // second step stays where it is, so a head that always asks cannot keep
  // the walk going.
  std::vector<uint32_t> moved;
  for (uint32_t thing = Load32(base, kActiveTailWord); thing != 0;) {
    // Taken before the update, because a thing that answers 5 has already left and its own link
    // can no longer be followed.
    uint32_t previous = at(base, thing).previous.get();
    const int32_t code = update_thing(ctx, base, thing);
    if (code == kCodeLeft) {
      thing = previous;
      continue;
    }
    // Read again, since the update may have changed the thing's neighbours in the list.
    previous = at(base, thing).previous.get();
    if (code == kCodeAgain) {
      if (std::find(moved.begin(), moved.end(), thing) != moved.end()) {
        thing = previous;
        continue;
      }
      moved.push_back(thing);
      // With the list A, B, C and the walk at the tail C, an answer of 3 makes it C, A, B: the
      // walk goes on with B and A, then meets C a second time.
      MoveActivePositionToHead(base, thing);
      // A thing already at the head has no previous and is updated again at once; `moved` ends
      // that on its second request.
      thing = previous != 0 ? previous : thing;
      continue;
    }
    slots::DeactivatePosition.Call(ctx, base, thing, static_cast<uint32_t>(code));
    thing = previous;
  }
  const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // With several players, only the pass of the one with ordinal 0 does the shared work below.
  if (slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(player)) == 0) {
    slots::StageStateTick.Call(ctx, base);
    slots::CompactRoomLists.Call(ctx, base);
  }
}

TB_GUEST_SIGNED_FUNCTION(DeactivatePosition, uint32_t thing, uint32_t arg2) {
  const int32_t mode = static_cast<int32_t>(arg2);
  auto& p = at(base, thing);
  if (mode == kModeRelease) {
    const uint32_t object = p.owner.get();
    auto& obj = View<ObjectRecord>(base, object);
    if ((p.type == kThingModelObject || p.type == kThingObject) && (obj.flag_byte & kReturnsAfterDelay) != 0) {
      // This branch keeps the thing on the active list and off the free list, so the walk still
      // reaches it during the countdown.
      p.respawn_countdown = kRespawnHoldFrames;
      obj.damage = ImageFloat(base, kConstA80);
      obj.flag_byte &= static_cast<uint8_t>(~kDestroyed);
      // The removal bit is cleared in the same store, so an earlier request to remove the object
      // does not carry over into the wait.
      obj.state = (obj.state | kAwaitingReturn) & ~kObjectRemoveNextUpdate;
      slots::UpdatePositionRooms.Call(ctx, base, thing);
      at(base, thing).flags &= static_cast<uint8_t>(~kPositionFlagInWorld);
      return;
    }
    leave_world(ctx, base, thing);
    // Freed only once it is out of the rooms and the list, since neither may lead to a free
    // position.
    PushFreePosition(base, thing);
  } else if (mode == kModeOutOfPlay) {
    leave_world(ctx, base, thing);
  } else if (mode == kModeToPlayer) {
    leave_world(ctx, base, thing);
    slots::DetachPositionFromParent.Call(ctx, base, thing);
    slots::ReleaseObjectLinks.Call(ctx, base, thing);
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    LinkChildPosition(base, thing, body);
  }
}

TB_GUEST_SIGNED_FUNCTION(CompactRoomLists) {
  const int32_t count = static_cast<int32_t>(Load32(base, kRoomCount));
  const uint32_t heads = Load32(base, kRoomListHeadsWord), blocks = Load32(base, kRoomListBlocksWord);
  const auto block = [&](int32_t i) -> RoomListBlock& {
    // Blocks lie 32 bytes apart, each with 15 entries and the index of the next block; a negative
    // index ends the chain.
    return View<RoomListBlock>(base, blocks + 32u * static_cast<uint32_t>(i));
  };
  const auto first_entry = [&](int32_t b, int from) {
    for (int j = from; j < 15; ++j)
      if (block(b).entries[j].get() >= 0) return j;
    return -1;
  };
  for (int32_t room = 0; room < count; ++room) {
    const int32_t first = static_cast<int16_t>(Load16(base, heads + 2u * static_cast<uint32_t>(room)));
    if (first < 0 || block(first).next.get() < 0) continue;
    // Entries move from the source s into holes of the destination d. If d has holes at 3 and 7
    // and s holds entries at 0 and 5, they go to 3 and 7, s is freed, and d goes on from slot 8
    // with the block after s.
    int32_t d = first, s = block(d).next.get();
    while (s >= 0) {
      for (int k = 0; k < 15 && s >= 0; ++k) {
        if (block(d).entries[k].get() >= 0) continue;
        int j = first_entry(s, 0);
        if (j >= 0) {
          block(d).entries[k] = block(s).entries[j].get();
          block(s).entries[j] = kRoomEntryEmpty;
          // The search can start at j, as the entries before it are known to be empty.
          if (first_entry(s, j) >= 0) continue;
        }
        // The source has nothing left: back to the pool, its successor next.
        block(s).entries[0] = kRoomBlockFree;
        block(d).next = block(s).next.get();
        s = block(d).next.get();
      }
      if (s < 0) break;
      d = s;
      s = block(d).next.get();
    }
  }
}
