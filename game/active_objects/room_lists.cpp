// Rooms of positions: every room keeps a chain of 32-byte blocks listing the
// records that lie in it, so queries near a place read a few rooms instead
// of the whole world list.
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "world_records/world_records.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/room_data.h"
#include "active_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Keeps a chain of blocks of position indices for each room and answers which things lie in a list
// of rooms. AllocateRoomTables has to run first, since the list routines find the query table, the
// chain heads and the blocks through global words it stores. Entering a room takes a free entry in
// its chain or links on a block from the shared pool; leaving clears the entry and hands emptied
// blocks back. RoomVisibilityQuery returns nothing: its result stays in the shared query table and
// count word until the next query.
constexpr uint32_t kQueryTableBytes = 2 * kRoomQueryEntries;
constexpr uint32_t kBlocksBytes = 32 * kRoomBlockCount;
constexpr uint32_t kTablePool = 1;

// The room tables of the stage as the code reads them.
struct Rooms {
  // Only the memory base is held. The count and the table addresses are loaded again at each use,
  // so a Rooms made before the tables are allocated still finds them afterwards.
  uint8_t* base;
  int32_t count() const { return static_cast<int32_t>(Load32(base, kRoomCount)); }
  be<int16_t>& head(int32_t room) const {
    return View<be<int16_t>>(base, Load32(base, kRoomListHeadsWord) + 2u * static_cast<uint32_t>(room));
  }
  RoomListBlock& block(int32_t index) const {
    return View<RoomListBlock>(base, Load32(base, kRoomListBlocksWord) + 32u * static_cast<uint32_t>(index));
  }
  // Room bytes reach 254 while the heads table holds only the stage's rooms.
  bool valid(int32_t room) const { return room >= 0 && room < count(); }
};

uint32_t alloc(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return slots::PoolAllocRaw.Call(ctx, base, size, kTablePool);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AllocateRoomTables) {
  const Rooms rooms{base};
  const int32_t count = rooms.count();
  const uint32_t query = alloc(ctx, base, kQueryTableBytes);
  Store32(base, kRoomQueryListWord, query);
  // Four bytes are reserved per room although a head takes two, rounded up to a multiple of 16: 10
  // rooms give 40 + 15 = 55, masked to 48. A count of zero or less asks for 0 bytes.
  const uint32_t heads_size = (4u * static_cast<uint32_t>(count > 0 ? count : 0) + 15u) & ~15u;
  const uint32_t heads = alloc(ctx, base, heads_size);
  Store32(base, kRoomListHeadsWord, heads);
  const uint32_t blocks = alloc(ctx, base, kBlocksBytes);
  Store32(base, kRoomListBlocksWord, blocks);
  if (query == 0 || heads == 0 || blocks == 0) {
    rex::GetLogger("world")->error("World: the room tables could not be allocated; rooms stay empty");
    return;
  }
  // A lone -1 is an empty result, so the table can be read before the first query.
  Store16(base, query, 0xFFFF);
  for (int32_t room = 0; room < count; ++room) rooms.head(room) = -1;
  for (int32_t b = 0; b < static_cast<int32_t>(kRoomBlockCount); ++b) {
    RoomListBlock& block = rooms.block(b);
    for (auto& e : block.entries) e = kRoomEntryEmpty;
    // The first entry doubles as the mark of an unused block, and AllocRoomListBlock tests nothing
    // else. The mark must therefore differ from kRoomEntryEmpty, or a linked block whose first
    // entry was cleared would be handed out again.
    block.entries[0] = kRoomBlockFree;
    block.next = -1;
  }
}

// Leaves the room: walks the chain, clears the index where it is found and unlinks blocks that
// hold nothing on the way. The walk ends with the first block that held the index, so later blocks
// are not looked at.
TB_GUEST_SIGNED_FUNCTION(PositionRoomStep, uint32_t position, uint32_t arg2) {
  const int32_t room = static_cast<int16_t>(arg2);
  const Rooms rooms{base};
  if (!rooms.valid(room) || rooms.head(room).get() < 0) return;
  const int16_t n = PositionIndex(position);
  // The last block passed that stays in the chain. While it is negative, an unlinked block was the
  // first one and the room's head has to move instead.
  int32_t kept = -1;
  for (int32_t current = rooms.head(room).get(); current >= 0;) {
    RoomListBlock& block = rooms.block(current);
    bool found = false, holds = false;
    for (auto& e : block.entries) {
      // The loop goes on after a match, because the remaining entries decide whether the block
      // still holds anything.
      if (e.get() == n) {
        e = kRoomEntryEmpty;
        found = true;
      } else if (e.get() >= 0) {
        holds = true;
      }
    }
    if (holds) {
      kept = current;
    } else {
      // The freed block keeps its next index, which is still read below to relink and to go on. In
      // a chain 4, 7, 9 where 7 empties, kept is 4 and block 4 then points to 9.
      block.entries[0] = kRoomBlockFree;
      if (kept < 0)
        rooms.head(room) = block.next.get();
      else
        rooms.block(kept).next = block.next.get();
    }
    if (found) return;
    current = block.next.get();
  }
}

// Enters the room: uses the first free entry along the chain, or a new block at its end. It does
// not look for the index first, so a thing must leave before it enters again or it is listed
// twice.
TB_GUEST_SIGNED_FUNCTION(PositionRoomStepB, uint32_t position, uint32_t arg2) {
  const int32_t room = static_cast<int16_t>(arg2);
  const Rooms rooms{base};
  if (!rooms.valid(room)) return;
  const int16_t n = PositionIndex(position);
  int32_t last = -1;
  for (int32_t current = rooms.head(room).get(); current >= 0; current = rooms.block(current).next.get()) {
    for (auto& e : rooms.block(current).entries) {
      if (e.get() < 0) {
        e = n;
        return;
      }
    }
    last = current;
  }
  // With no block in the chain last is still -1, which makes the new block the room's head. When
  // the pool is used up the answer is negative and the thing stays unlisted.
  const int32_t block = static_cast<int32_t>(
      slots::AllocRoomListBlock.Call(ctx, base, static_cast<uint32_t>(room), static_cast<uint32_t>(last)));
  if (block >= 0)
    slots::RoomListBlockInsert.Call(ctx, base, static_cast<uint32_t>(n), static_cast<uint32_t>(block));
}

TB_GUEST_SIGNED_FUNCTION(AllocRoomListBlock, uint32_t arg1, uint32_t arg2) {
  const int32_t room = static_cast<int32_t>(arg1), last = static_cast<int32_t>(arg2);
  const Rooms rooms{base};
  for (int32_t b = 0; b < static_cast<int32_t>(kRoomBlockCount); ++b) {
    RoomListBlock& block = rooms.block(b);
    if (block.entries[0].get() != kRoomBlockFree) continue;
    // Overwriting the first entry removes the free mark, so the block counts as taken even before
    // an index is stored in it.
    for (auto& e : block.entries) e = kRoomEntryEmpty;
    block.next = -1;
    // The room is not checked here; PositionRoomStepB has already refused numbers outside the
    // heads table.
    if (last < 0)
      rooms.head(room) = static_cast<int16_t>(b);
    else
      rooms.block(last).next = static_cast<int16_t>(b);
    return static_cast<uint32_t>(b);
  }
  rex::GetLogger("world")->warn("World: all {} room list blocks are in use; a thing is left out of room {}",
                                kRoomBlockCount, room);
  return 0xFFFFFFFFu;
}

TB_GUEST_SIGNED_FUNCTION(RoomListBlockInsert, uint32_t arg1, uint32_t arg2) {
  const int16_t n = static_cast<int16_t>(arg1);
  RoomListBlock& block = Rooms{base}.block(static_cast<int32_t>(arg2));
  for (auto& e : block.entries) {
    if (e.get() < 0) {
      e = n;
      return 1;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(UpdatePositionRooms, uint32_t position) {
  for (unsigned i = 0; i < kMaxThingRooms + 1; ++i) {
    const uint8_t room = View<PositionRecord>(base, position).rooms[i];
    if (room == kNoRoom) break;
    slots::PositionRoomStep.Call(ctx, base, position, room);
  }
  auto& p = View<PositionRecord>(base, position);
  // Ending the room bytes at once makes a second call leave nothing. With the keep flag they stay,
  // so UpdatePositionRoomsB can enter the same rooms again.
  if ((p.flags & kPositionFlagKeepRooms) == 0) p.rooms[0] = kNoRoom;
}

// Enters the rooms the bytes name now, so new bytes must be written between UpdatePositionRooms,
// which needs the old ones, and this call.
TB_GUEST_SIGNED_FUNCTION(UpdatePositionRoomsB, uint32_t position) {
  for (unsigned i = 0; i < kMaxThingRooms + 1; ++i) {
    const uint8_t room = View<PositionRecord>(base, position).rooms[i];
    if (room == kNoRoom) break;
    slots::PositionRoomStepB.Call(ctx, base, position, room);
  }
}

TB_GUEST_SIGNED_FUNCTION(PositionRoomsByType, uint32_t p_address) {
  const auto& p = View<PositionRecord>(base, p_address);
  if (p.type == kThingCharacter)
    ActiveObjectsCallsUp().position_refresh_after_move.Call(ctx, base, p.owner.get());
  else if (p.type == kThingObject || p.type == kThingModelObject)
    slots::PlaceObject.Call(ctx, base, p.owner.get());
}

TB_GUEST_SIGNED_FUNCTION(RoomVisibilityQuery, uint32_t list) {
  const Rooms rooms{base};
  const uint32_t table = Load32(base, kRoomQueryListWord);
  uint32_t written = 0;
  bool full = false;
  for (uint32_t w = list; !full; w += 4) {
    const int32_t room = static_cast<int32_t>(Load32(base, w));
    if (room < 0) break;
    // A number beyond the stage's rooms is skipped; only a negative word ends the list.
    if (!rooms.valid(room)) continue;
    for (int32_t b = rooms.head(room).get(); b >= 0 && !full; b = rooms.block(b).next.get()) {
      for (const auto& e : rooms.block(b).entries) {
        const int16_t n = e.get();
        if (n < 0) continue;
        // A thing can lie in several of the asked rooms, so the results so far are searched before
        // adding. Chains holding 5, 8 and 8, 3 give 5, 8, 3.
        uint32_t k = 0;
        while (k < written && static_cast<int16_t>(Load16(base, table + 2 * k)) != n) ++k;
        if (k < written) continue;
        // The table ends with -1, so one entry stays for it.
        if (written == kRoomQueryEntries - 1) {
          full = true;
          break;
        }
        Store16(base, table + 2 * written++, static_cast<uint16_t>(n));
      }
    }
  }
  if (full)
    rex::GetLogger("world")->warn("World: more than {} things in the asked rooms; the rest are left out",
                                  kRoomQueryEntries - 1);
  Store16(base, table + 2 * written, 0xFFFF);
  // The count includes the closing -1: three things store 4, and an empty result stores 1.
  Store32(base, kRoomQueryCountWord, written + 1);
}

TB_GUEST_SIGNED_FUNCTION(ThingMatchesKindMask, uint32_t position, uint32_t mask) {
  const auto& p = View<PositionRecord>(base, position);
  if (p.type == kThingPlayerBody) {
    return (mask & kKindPlayers) != 0;
  }
  if (p.type == kThingCharacter) {
    return (mask & kKindCharacters) != 0;
  }
  // Players and characters were settled by their own mask bit above, so the flag word is read only
  // for owners of other types.
  const uint32_t owner_flags = Load32(base, p.owner.get() + 8);
  uint32_t result = 1;
  if ((mask & kKindRefusePrePass) != 0 && (owner_flags & 0x04000000) != 0) result = 0;
  if (p.type == kThingDoor) {
    // A door passes with the general door bit or with a bit shared with its opening class, but
    // neither undoes a refusal made above.
    if ((mask & kKindDoors) == 0 && (slots::DoorOpeningClass.Call(ctx, base, position) & mask) == 0)
      result = 0;
    return result;
  }
  if ((mask & kKindNeedHitRule) != 0 && (owner_flags & 0x00020000) == 0) result = 0;
  // One bit decides, chosen by the owner's 0x800 flag: an object with that flag fails a mask that
  // holds only kKindPlainObjects.
  const uint32_t deciding = (owner_flags & 0x00000800) != 0 ? kKindMarkedObjects : kKindPlainObjects;
  return (mask & deciding) == 0 ? 0 : result;
}

// Compares each word of one list with the other list until a value matches. Both lists must end in
// a negative word; an empty one gives 0.
TB_GUEST_SIGNED_FUNCTION(RoomListsIntersect, uint32_t a, uint32_t b) {
  for (uint32_t i = a;; i += 4) {
    const int32_t v = static_cast<int32_t>(Load32(base, i));
    if (v < 0) break;
    for (uint32_t j = b;; j += 4) {
      const int32_t w = static_cast<int32_t>(Load32(base, j));
      if (w < 0) break;
      if (v == w) {
        return 1;
      }
    }
  }
  return 0;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_allocate_room_tables{tb::StageObjectsCallsUp().allocate_room_tables,
                                                     tb::slots::AllocateRoomTables};
const tb::UpperRoutineFill fill_position_room_step_b{tb::StageObjectsCallsUp().position_room_step_b,
                                                     tb::slots::PositionRoomStepB};
const tb::UpperRoutineFill fill_room_lists_intersect{tb::StageObjectsCallsUp().room_lists_intersect,
                                                     tb::slots::RoomListsIntersect};
const tb::UpperRoutineFill fill_room_visibility_query{tb::WorldGeometryCallsUp().room_visibility_query,
                                                      tb::slots::RoomVisibilityQuery};
const tb::UpperRoutineFill fill_thing_matches_kind_mask{tb::WorldGeometryCallsUp().thing_matches_kind_mask,
                                                        tb::slots::ThingMatchesKindMask};
const tb::UpperRoutineFill fill_update_position_rooms{tb::StageObjectsCallsUp().update_position_rooms,
                                                      tb::slots::UpdatePositionRooms};
const tb::UpperRoutineFill fill_update_position_rooms_b{tb::StageObjectsCallsUp().update_position_rooms_b,
                                                        tb::slots::UpdatePositionRoomsB};
}  // namespace
