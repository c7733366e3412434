// Queries over the whole tile stream: snapping a point onto a clear place
// to stand, the rooms along a path, and the room lists the walks collect.
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/room_data.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Answers questions about tiles and rooms by scanning the tile stream or the portal table, or by
// walking from tile to tile. Path collection tries the cheap answers first, same room or directly
// linked rooms, and only then starts a walk with a callback that fills a WalkRoomList. That record
// sits in guest memory because the callbacks receive its address; its next pointer and count must
// advance together, since the list's start is worked out from them. Snapping is separate and keeps
// the nearest candidate point that passes a radius search.
WalkRoomList& room_list(uint8_t* base, uint32_t record) { return View<WalkRoomList>(base, record); }

// Appends a room word to the list while it has room.
void append_room(uint8_t* base, WalkRoomList& list, uint8_t room) {
  // Capacity is not tested here; both callers compare it with the count first.
  Store32(base, list.next, room);
  list.next = list.next + 4;
  list.count = list.count + 1;
}

bool list_holds(const uint8_t* base, const WalkRoomList& list, uint32_t room) {
  // The record holds no start address: with a count of 3, the first word lies 12 bytes before
  // next.
  const uint32_t first = list.next - 4u * static_cast<uint32_t>(list.count.get());
  for (int32_t i = 0; i < list.count; ++i)
    if (Load32(base, first + 4u * static_cast<uint32_t>(i)) == room) return true;
  return false;
}

}  // namespace

// Returns the chosen tile and moves the point onto it, or returns 0 and leaves the point as it
// was.
TB_GUEST_SIGNED_FUNCTION(SnapPointToTiles, uint32_t px, uint32_t py, uint32_t pz, float clearance) {
  // Read once at the start, because the same three words are overwritten by every better
  // candidate.
  const float qx = LoadF32(base, px), qy = LoadF32(base, py), qz = LoadF32(base, pz);
  float best = ImageFloat(base, kSnapFarthest);
  uint32_t chosen = 0;
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  for (uint32_t t = FirstTile(base); t != 0 && !StreamEnds(base, t); t = NextTile(base, t)) {
    if ((Tile(base, t).id & kTileExcluded) != 0) continue;
    if (static_cast<uint32_t>(PlanCross(base, t)) == 0) continue;
    // Candidates 0 to 2 are the corner points and candidate 3 is the centroid.
    for (uint32_t i = 0; i < 4; ++i) {
      float c[3];
      if (i < 3)
        TileCornerPointOf(base, t, i, c);
      else
        TilePlaneCentroidOf(base, t, c);
      Store32(base, word, t);
      // A negative answer means the circle is clear; any other rejects the candidate.
      if (CallRadiusSearch(ctx, base, word, c[0], c[2], clearance, 0, 0, 0, 0) >= 0) continue;
      const float dx = qx - c[0], dy = qy - c[1], dz = qz - c[2];
      const float d = std::fma(dz, dz, std::fma(dy, dy, dx * dx));
      // Distances are compared squared, so the starting limit is a squared distance too. On a tie
      // the earlier candidate stays.
      if (!(d < best)) continue;
      best = d;
      chosen = t;
      StoreF32(base, px, c[0]);
      StoreF32(base, py, c[1]);
      StoreF32(base, pz, c[2]);
    }
  }
  return chosen;
}

// Accepts the pair in either order and does not look at the portal's flags, so a closed portal
// still links its rooms. The table must end with an entry whose first word is 0.
TB_GUEST_SIGNED_FUNCTION(RoomsShareLink, uint32_t arg1, uint32_t arg2) {
  const uint8_t a = static_cast<uint8_t>(arg1), b = static_cast<uint8_t>(arg2);
  uint32_t shared = 0;
  for (uint32_t e = Load32(base, kPortalTable); Load32(base, e) != 0; e += 8) {
    const auto entry = ReadRecord<PortalEntry>(base, e);
    const uint8_t r0 = entry.room1, r1 = entry.room2;
    if ((r0 == a && r1 == b) || (r0 == b && r1 == a)) {
      shared = 1;
      break;
    }
  }
  return shared;
}

// The end word sits between the two points: each float takes its
// position's register place, so the word is position 4 (r6).
TB_GUEST_SIGNED_FUNCTION(CollectPathRooms, uint32_t start, float x0, float z0, uint32_t end_word, float x1, float z1,
                         uint32_t rooms, int32_t capacity) {
  const uint8_t start_room = TileRoomByte(base, start);
  const uint32_t given = Load32(base, end_word);
  if (given != 0) {
    const uint8_t end_room = TileRoomByte(base, given);
    if (end_room == start_room) {
      Store32(base, rooms, start_room);
      return 1;
    }
    // These short answers do not consult capacity, so rooms needs space for two words.
    if (slots::RoomsShareLink.Call(ctx, base, start_room, end_room) != 0) {
      Store32(base, rooms, start_room);
      Store32(base, rooms + 4, end_room);
      return 2;
    }
  }
  GuestFrame frame(ctx, 32);
  // The 16-byte list record comes first and the walk's tile word directly behind it.
  const uint32_t record = frame.locals(), word = record + 16;
  auto& list = room_list(base, record);
  list.next = rooms;
  list.count = 0;
  list.capacity = capacity;
  // No room byte equals -1, so the first room is always recorded.
  list.last = -1;
  Store32(base, word, start);
  const uint32_t reached =
      CallWalkTiles(ctx, base, word, x0, z0, x1, z1, slots::CollisionCollectRoomInOrder.guest_address(), record);
  const int32_t n = std::min(room_list(base, record).count.get(), capacity);
  if (reached == 0) {
    return 0;
  }
  const uint32_t ended = Load32(base, word);
  // An end word of 0 asks for the end tile: it receives the tile where the walk stopped, and the
  // comparison below then holds.
  if (Load32(base, end_word) == 0) Store32(base, end_word, ended);
  const uint32_t wanted = Load32(base, end_word);
  if (wanted != ended) {
    Log()->warn("Path rooms: the walk from {} ends in {} (end inside: {}), not in {} (end inside: {})",
                LabelText(ctx, base, start), LabelText(ctx, base, ended), PointInPlaneTriangle(base, ended, x1, z1),
                LabelText(ctx, base, wanted), PointInPlaneTriangle(base, wanted, x1, z1));
    // The rooms gathered so far remain in the caller's buffer, but the count of 0 disowns them.
    return 0;
  }
  return static_cast<uint32_t>(n);
}

// Drops only immediate repeats: rooms 3, 3, 5, 3 are listed as 3, 5, 3.
TB_GUEST_SIGNED_FUNCTION(CollisionCollectRoomInOrder, uint32_t tile, uint32_t, uint32_t list_address) {
  auto& list = room_list(base, list_address);
  const uint8_t room = TileRoomByte(base, tile);
  if (room != list.last && list.count < list.capacity) {
    append_room(base, list, room);
    list.last = room;
  }
}

// Searches the whole list, so rooms 3, 3, 5, 3 are listed as 3, 5.
TB_GUEST_SIGNED_FUNCTION(CollisionCollectRoomOnce, uint32_t tile, uint32_t list_address) {
  auto& list = room_list(base, list_address);
  const uint8_t room = TileRoomByte(base, tile);
  if (!list_holds(base, list, room) && list.count < list.capacity) append_room(base, list, room);
  return 0;
}

// Uses last as a call counter and leaves the list itself alone.
TB_GUEST_SIGNED_FUNCTION(CollisionCountCall, uint32_t, uint32_t, uint32_t list_address) {
  auto& list = room_list(base, list_address);
  list.last = list.last + 1;
  return 1;
}
