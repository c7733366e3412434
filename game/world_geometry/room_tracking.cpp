// Room lists of moving and placed things kept through the portals: the rooms
// a move passes, the rooms a box reaches, and the rooms the stage's program
// listed.
#include <array>

#include "world_geometry/draw_list_program.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/tile_geometry.h"

using namespace tb;

namespace {

// Works out which rooms something touches by going from room to room through portals, and writes
// the result to guest memory. The segment trace spreads outwards in passes over byte lists ended
// by kEnd, then gives both the rooms of its last pass and the rooms met on the way. The box search
// grows the caller's own list of room words in place until no open portal leads on or the list is
// full. The third routine widens a stored byte list to words. Nothing is kept here between calls.
constexpr uint8_t kEnd = 0xFF;
// kListRooms is one below kListBytes, and kEndRooms one below kStartBytes, so that the closing
// kEnd has a byte. An end list therefore has the size of a start list.
constexpr uint32_t kListBytes = 16, kListRooms = 15, kEndRooms = 7, kStartBytes = 8;
// Differs from the sides 1 and 2 and from 0, which marks a portal as used up.
constexpr uint8_t kUntested = 3;

using ByteList = std::array<uint8_t, kListBytes>;

void add_room(ByteList& list, uint8_t room) {
  uint32_t n = 0;
  for (; n < kListBytes && list[n] != kEnd; ++n)
    if (list[n] == room) return;
  // With 15 rooms listed, writing the new terminator at n + 1 would run past the array.
  if (n >= kListRooms) {
    tiles::Log()->warn("Room trace: a list of {} rooms is full; room {} is dropped", kListRooms, room);
    return;
  }
  list[n] = room;
  list[n + 1] = kEnd;
}

}  // namespace

// Each pass replaces the current rooms with those entered from them. With start room 4 and a
// portal from 4 to 7 crossed from side 1, the first pass finds 7, the second finds nothing, and
// the results are end {7} and passed {4, 7}.
TB_GUEST_SIGNED_FUNCTION(TraceRoomsAlongSegment, uint32_t a, uint32_t b, uint32_t start, uint32_t end, uint32_t passed,
                         uint32_t passed_count, uint32_t arg7) {
  const int32_t capacity = static_cast<int32_t>(arg7);
  std::array<uint8_t, kMaxPortals> cache;
  cache.fill(kUntested);
  ByteList current, next, visited;
  current.fill(kEnd);
  for (uint32_t i = 0; i < kStartBytes; ++i) current[i] = Load8(base, start + i);
  visited = current;
  for (;;) {
    next.fill(kEnd);
    for (uint32_t n = 0; n < kMaxPortals && Load32(base, PortalEntryAddress(base, n)) != 0; ++n) {
      for (uint32_t i = 0; i < kListBytes && current[i] != kEnd; ++i) {
        const PortalEntry e = Portal(base, n);
        const auto follow = [&](uint32_t side, uint8_t other) {
          if (cache[n] == kUntested) cache[n] = static_cast<uint8_t>(slots::SegmentCrossesPortal.Call(ctx, base, n, a,
                                                                                                      b));
          // A crossing towards the other side stays cached, so a later pass that reaches the right
          // room can still follow it.
          if (cache[n] != side) return;
          add_room(next, other);
          add_room(visited, other);
          // Each portal is followed at most once, which keeps the trace from turning back and
          // makes the loop end.
          cache[n] = 0;
        };
        if (current[i] == e.room1) follow(1, e.room2);
        if (current[i] == e.room2) follow(2, e.room1);
      }
    }
    // Leaves before current is overwritten, so current still holds the last rooms reached.
    if (next[0] == kEnd) break;
    current = next;
  }
  uint32_t k = 0;
  for (; k < kEndRooms && current[k] != kEnd; ++k) Store8(base, end + k, current[k]);
  Store8(base, end + k, kEnd);
  int32_t m = 0;
  for (; m < capacity && static_cast<uint32_t>(m) < kListBytes && visited[m] != kEnd; ++m)
    Store32(base, passed + 4 * m, visited[m]);
  Store32(base, passed_count, static_cast<uint32_t>(m));
}

// The list is input and output: it must hold the starting rooms, and new ones go behind them.
TB_GUEST_SIGNED_FUNCTION(GatherRoomsInBox, uint32_t bmin, uint32_t bmax, uint32_t rooms, uint32_t count_at,
                         uint32_t arg5) {
  const int32_t capacity = static_cast<int32_t>(arg5);
  const float scale = LoadF32(base, kStageScale);
  float lo[3], hi[3];
  for (uint32_t k = 0; k < 3; ++k) {
    lo[k] = LoadF32(base, bmin + 4 * k) * scale;
    hi[k] = LoadF32(base, bmax + 4 * k) * scale;
  }
  int32_t count = static_cast<int32_t>(Load32(base, count_at));
  const auto listed = [&](uint32_t room) {
    for (int32_t j = 0; j < count; ++j)
      if (Load32(base, rooms + 4 * static_cast<uint32_t>(j)) == room) return true;
    return false;
  };
  bool full = false;
  // count grows inside the loop, so added rooms have their own portals searched in turn.
  for (int32_t i = 0; i < count && !full; ++i) {
    const uint32_t r = Load32(base, rooms + 4 * static_cast<uint32_t>(i));
    if (r >= kMaxRooms) continue;
    const RoomRecord& room = Room(base, r);
    for (uint32_t j = 0; j < room.portal_count && j < kMaxRoomPortals && !full; ++j) {
      const uint32_t p = room.portals[j];
      if (p >= kMaxPortals) continue;
      const PortalEntry e = Portal(base, p);
      if ((e.flags & kPortalClosed) != 0) continue;
      bool overlap = true;
      // Boxes that merely touch count as overlapping.
      for (uint32_t k = 0; k < 3 && overlap; ++k)
        overlap = !(lo[k] > LoadF32(base, kPortalBoxMax + 12 * p + 4 * k) ||
                    hi[k] < LoadF32(base, kPortalBoxMin + 12 * p + 4 * k));
      if (!overlap) continue;
      const uint32_t other = e.room1 == r ? e.room2 : e.room1;
      if (listed(other)) continue;
      if (count >= capacity) {
        full = true;
        break;
      }
      Store32(base, rooms + 4 * static_cast<uint32_t>(count), other);
      if (++count >= capacity) full = true;
    }
  }
  Store32(base, count_at, static_cast<uint32_t>(count));
}

// Writes from dst onwards without looking for duplicates and returns the number of words written;
// a negative count or capacity gives 0.
TB_GUEST_SIGNED_FUNCTION(AppendProgramRooms, uint32_t dst, uint32_t arg2) {
  const int32_t capacity = static_cast<int32_t>(arg2);
  const int32_t n = static_cast<int32_t>(Load32(base, kProgramRoomCount));
  int32_t i = 0;
  for (; i < n && i < capacity && static_cast<uint32_t>(i) < kProgramRoomCapacity; ++i)
    Store32(base, dst + 4 * static_cast<uint32_t>(i), Load8(base, kProgramRoomList + static_cast<uint32_t>(i)));
  return static_cast<uint32_t>(i);
}
