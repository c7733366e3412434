// The per-player visibility pass: the room of the view point, the stage's
// program, and the breadth-first walk through the portals of the view room
// that lists every room seen with its screen rectangle.
#include "consolelib/crt.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/visibility_pass.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

constexpr uint32_t kPortalTextBuffers = 0x82F73040, kPortalTextSlot = 0x82F7309C, kPortalTextFormat = 0x820068AC;
constexpr int32_t kMaxDepth = 15;
constexpr uint32_t kViewRoomCrossings = 11;
constexpr uint8_t kArrivalLimit = 8;

uint32_t player_rect(const uint8_t* base) { return Load32(base, kCurrentPlayerWord) + kPlayerViewportRect; }

bool empty_rect(const uint8_t* base, uint32_t r) {
  const auto& rect = View<Vec4>(base, r);  // x0, y0, x1, y1
  // The comparisons are negated, so a NaN corner counts as empty, as do zero or negative widths
  // and heights.
  return !(rect.z > rect.x) || !(rect.w > rect.y);
}

// Counts up to the first entry whose first word is 0, so a gap in the table hides the entries
// after it.
uint32_t portal_total(const uint8_t* base) {
  uint32_t n = 0;
  while (n < kMaxPortals && Load32(base, Load32(base, kPortalTable) + 8 * n) != 0) ++n;
  return n;
}

// Steps 2 to 4 of a queued step: write at the tail, drop it when the ring is full.
void write_step(uint8_t* base, uint32_t room, uint32_t portal, int16_t depth, uint32_t rect) {
  // Head equal to tail means empty, so one slot stays free: a ring of 4 would hold 3 steps. A step
  // that would fill the ring is written, but the tail stays, and the next write lands on the same
  // slot.
  const uint32_t tail = Load32(base, kPortalQueueTail) % kPortalQueueSlots;
  auto& e = View<PortalStep>(base, kPortalWorkQueue + sizeof(PortalStep) * tail);
  e.room = static_cast<uint8_t>(room);
  e.portal = static_cast<uint8_t>(portal);
  e.depth = depth;
  // The rectangle is copied by value because PortalTraversalStep passes one from its own stack
  // frame, which is gone by the time the step is taken.
  for (uint32_t i = 0; i < 4; ++i) Store32(base, kPortalWorkQueue + sizeof(PortalStep) * tail + 4 + 4 * i, Load32(base, rect + 4 * i));
  uint32_t next = (tail + 1) % kPortalQueueSlots;
  if (next == Load32(base, kPortalQueueHead)) {
    Log()->warn("Portal traversal: the queue of {} steps is full; a step is dropped", kPortalQueueSlots);
    next = tail;
  }
  Store32(base, kPortalQueueTail, next);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(EnqueuePortalStep, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t room = arg1 & 0xFF, portal = arg2;
  const int16_t depth = static_cast<int16_t>(arg3);
  const uint32_t rect = arg4;
  if (depth >= 2) {
    const auto& e = Portal(base, portal);
    // XOR with the room being left gives the other end: portal 4-7 entered from 4 gives 4 ^ 7 ^ 4
    // = 7. This holds only if room is one of the two ends.
    const uint32_t other = (e.room1 ^ e.room2 ^ room) & 0xFF;
    if (other >= kMaxRooms) return;
    auto& r = Room(base, other);
    // The count stops at its byte's top: a count that wrapped would let a
    // room with many portals take steps again, and a pass would run on
    // until its depth ends it.
    if (r.arrivals != 0xFF) r.arrivals = static_cast<uint8_t>(r.arrivals + 1);
    // The first eight arrivals at a room are queued and the ninth is dropped. Steps of depth 1 are
    // not counted.
    if (r.arrivals > kArrivalLimit) return;
  }
  write_step(base, room, portal, depth, rect);
}

TB_GUEST_SIGNED_FUNCTION(ProcessNextPortalStep) {
  const uint32_t head = Load32(base, kPortalQueueHead) % kPortalQueueSlots;
  if (head == Load32(base, kPortalQueueTail)) {
    return 0;
  }
  const uint32_t at = kPortalWorkQueue + sizeof(PortalStep) * head;
  const auto& e = View<PortalStep>(base, at);
  slots::PortalTraversalStep.Call(ctx, base, e.room, e.portal,
                                  static_cast<uint32_t>(static_cast<int32_t>(e.depth.get())), at + 4);
  // The head moves only after the step has run, because the step reads its clip rectangle in place
  // from this slot. Moving it earlier could let steps queued meanwhile overwrite that rectangle.
  Store32(base, kPortalQueueHead, (head + 1) % kPortalQueueSlots);
  return 1;
}

// Takes one step through one portal. If the eye is on the right side and part of the opening
// shows, the room beyond is marked and its other portals are queued with the resulting rectangle
// as their clip. An early return drops this path only; the rest of the queue goes on.
TB_GUEST_SIGNED_FUNCTION(PortalTraversalStep, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t from = arg1 & 0xFF, portal = arg2, clip = arg4;
  const int16_t depth = static_cast<int16_t>(arg3);
  Store32(base, kPortalStepsDone, Load32(base, kPortalStepsDone) + 1);
  if (depth > 100) {
    Log()->warn("Portal traversal: depth {} past 100", depth);
    return;
  }
  if (depth > static_cast<int32_t>(Load32(base, kPortalDepthLimit)) || depth > kMaxDepth) return;
  if (portal >= portal_total(base)) return;
  const auto entry = Portal(base, portal);
  if ((entry.flags & kPortalClosed) != 0) return;
  GuestFrame frame(ctx, 48);
  const uint32_t plane = frame.locals(), r = frame.locals() + 32;
  const uint32_t eye = slots::PlayerViewPosition.Call(ctx, base);
  slots::GetPortalPlane.Call(ctx, base, portal, plane);
  const auto& pl = View<PortalPlane>(base, plane);
  const float nx = pl.normal.x, ny = pl.normal.y, nz = pl.normal.z;
  const float dmin = pl.low, dmax = pl.high;
  const auto& e = View<Vec3>(base, eye);
  const float s = LoadF32(base, kStageScale) * std::fma(e.x.get(), nx, std::fma(e.z.get(), nz, e.y * ny));
  slots::PortalMargin.Call(ctx, base, portal);
  const float m = static_cast<float>(ctx.f1.f64);
  uint32_t other;
  // The normal runs from room1 towards room2, so a portal seen from its far side is dropped. With
  // low 100, high 102 and margin 5, going out of room1 passes at s = 106 and stops at s = 110.
  if (entry.room1 == from) {
    other = entry.room2;
    if (!(s - m < dmax)) return;
  } else {
    other = entry.room1;
    if (!(s + m > dmin)) return;
  }
  const bool whole_view = (entry.flags & kPortalMarked) != 0;
  // With the eye inside the opening or within the margin of it, the portal's projection is not
  // asked for and the whole player rectangle is used, without the clip of the path so far.
  if (dmin - m < s && s < dmax + m) {
    for (uint32_t i = 0; i < 4; ++i) Store32(base, r + 4 * i, Load32(base, player_rect(base) + 4 * i));
  } else {
    if (slots::PortalScreenRect.Call(ctx, base, portal, r) == 0) return;
    if (!whole_view) {
      slots::ClipRectIntersect.Call(ctx, base, r, clip);
      slots::ClipRectIntersect.Call(ctx, base, r, player_rect(base));
      if (empty_rect(base, r)) return;
    } else {
      // A marked portal's own rectangle only decides whether the room's box shows through it; the
      // room then gets the player's full rectangle, and the path's clip is not applied.
      if (CallGuest(ctx, base, slots::RoomBoxVisibleInRect, {other, r}) == 0) return;
      for (uint32_t i = 0; i < 4; ++i) Store32(base, r + 4 * i, Load32(base, player_rect(base) + 4 * i));
      if (empty_rect(base, r)) return;
    }
  }
  Store8(base, kPortalPassDepth + portal, static_cast<uint8_t>(depth));
  if (empty_rect(base, r)) {
    Log()->warn("Portal traversal: the player's rectangle is empty at portal {}", portal);
    return;
  }
  if (slots::MarkRoomVisible.Call(ctx, base, other, static_cast<uint32_t>(depth), r, whole_view ? 2u : 0u) != 0)
    return;
  const uint32_t total = portal_total(base);
  for (uint32_t j = 0; j < total; ++j) {
    // Going straight back through the same portal is ruled out here; longer loops are held by the
    // depth limits and the arrival count.
    if (j == portal) continue;
    const auto& e = Portal(base, j);
    if (e.room1 != other && e.room2 != other) continue;
    slots::EnqueuePortalStep.Call(ctx, base, other, j, static_cast<uint32_t>(depth + 1), r);
  }
}

TB_GUEST_SIGNED_FUNCTION(PortalDebugText, uint32_t arg1) {
  // Ten buffers of nine bytes are used in turn, so a returned text holds until the tenth call
  // after it.
  const uint32_t slot = (Load32(base, kPortalTextSlot) + 1) % 10;
  Store32(base, kPortalTextSlot, slot);
  const uint32_t buffer = kPortalTextBuffers + 9 * slot;
  CallGuest(ctx, base, slots::CrtSnprintf, {buffer, 9, kPortalTextFormat, arg1});
  return buffer;
}

TB_GUEST_SIGNED_FUNCTION(AgeRoomStates) {
  const uint32_t count = std::min(Load32(base, kRoomCount), kMaxRooms);
  for (uint32_t r = 1; r < count; ++r) {
    auto& room = Room(base, r);
    if (room.keep != 0) continue;
    // States 0 and 4 rest; a state of 1 climbs by one per call and stops at 4 after three calls.
    if (room.state != 0 && room.state != 4) room.state = static_cast<int8_t>(room.state + 1);
  }
}

TB_GUEST_SIGNED_FUNCTION(ComputePlayerViewportRect) {
  auto field = [&](const SignedGuestSlot<GuestFn<uint32_t()>>& slot) {
    return static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(slot.Call(ctx, base))));
  };
  auto margin = [&](uint32_t i) { return static_cast<float>(static_cast<int32_t>(Load32(base, kScreenMargins + 4 * i))); };
  // The right and bottom margins are added to the size, so an inset is a negative number: width
  // 1280 with -20 gives 1260.
  const float left = margin(0), top = margin(1), right = margin(2) + field(slots::ViewportWidth);
  const float bottom = margin(3) + field(slots::ViewportHeight);
  const float ox = field(slots::ViewportOriginX), oy = field(slots::ViewportOriginY);
  float r[4] = {ox, oy, ox + field(slots::ViewportExtentWidth), oy + field(slots::ViewportExtentHeight)};
  for (uint32_t i = 0; i < 4; ++i) {
    const float lo = i % 2 == 0 ? left : top, hi = i % 2 == 0 ? right : bottom;
    // A rectangle wholly outside the margins collapses onto one limit and then counts as empty in
    // empty_rect.
    if (r[i] < lo) r[i] = lo;
    if (r[i] > hi) r[i] = hi;
    StoreF32(base, player_rect(base) + 4 * i, r[i]);
  }
}

TB_GUEST_FUNCTION(BuildVisibleRoomList) {
  TB_CALL(ComputePlayerViewportRect);
  const uint32_t view = player_rect(base);
  Store32(base, kVisibleRoomCount, 0);
  Store32(base, kVisibleRoomsAdded, 0);
  for (uint32_t r = 0; r < kMaxRooms; ++r) {
    auto& room = Room(base, r);
    room.arrivals = 0;
    room.visible = 0;
    room.neighbour = 0;
    room.suppress = 0;
  }
  for (uint32_t p = 0; p < kMaxPortals; ++p) Store8(base, kPortalPassDepth + p, 0);
  Store32(base, kPassWord, 0);
  Store32(base, kPortalStepsDone, 0);
  Store32(base, kPortalQueueTail, 0);
  Store32(base, kPortalQueueHead, 0);
  Store32(base, kPassCounter, (Load32(base, kPassCounter) + 1) % 10);
  for (uint32_t p = 0; p < kMaxPortals; ++p) Store32(base, kPortalRectCache + 20 * p, 0xFFFFFFFFu);
  Store32(base, kProgramClipEmpty, 0);
  const uint32_t program = Load32(base, kDrawListProgram);
  if (program != 0) slots::RunDrawListProgram.Call(ctx, base, program, 1u);
  const int32_t stage = static_cast<int32_t>(Load32(base, kCurrentStageIndex));
  const uint32_t total = portal_total(base);
  auto mark = [&](uint32_t room) { slots::MarkRoomVisible.Call(ctx, base, room, 0u, view, 1u); };
  if (stage == 21) mark(9);
  // Without portals there is nothing to walk, so each room's box is tested against the view
  // instead; room 0 is left out.
  if (stage == 21 || total == 0) {
    const uint32_t count = std::min(Load32(base, kRoomCount), kMaxRooms);
    for (uint32_t r = 1; r < count; ++r)
      if (CallGuest(ctx, base, slots::RoomBoxVisibleInRect, {r, view}) != 0) mark(r);
  } else {
    if (stage == 16 || stage == 23) mark(12);
    const uint32_t room = Load32(base, kViewRoom);
    mark(room);
    for (uint32_t j = 0; j < total; ++j) {
      const auto& e = Portal(base, j);
      // These first steps bypass EnqueuePortalStep, so they use up none of the arrival limit.
      if (e.room1 == room || e.room2 == room) write_step(base, room, j, 1, view);
    }
    // Every step takes the head, so the ring empties.
    while (slots::ProcessNextPortalStep.Call(ctx, base) != 0) {
    }
  }
  // Comes after the walk, when no more rooms are marked. A hidden room that shares a portal with a
  // visible one becomes a neighbour; closed portals count too, as the flags are not looked at.
  for (uint32_t j = 0; j < total; ++j) {
    const auto& e = Portal(base, j);
    if (e.room1 >= kMaxRooms || e.room2 >= kMaxRooms) continue;
    auto &a = Room(base, e.room1), &b = Room(base, e.room2);
    if ((a.visible != 0) != (b.visible != 0)) (a.visible != 0 ? b : a).neighbour = 1;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawPassForPlayer) {
  Store32(base, kProgramRoomCount, 0);
  // Ageing is tied to the player of ordinal 0, so with several players the states do not advance
  // once for each of them.
  if (slots::PlayerOrdinal.Call(ctx, base,
                                static_cast<int32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base))) == 0)
    TB_CALL(AgeRoomStates);
  const uint32_t control = slots::GetControlStateWord.Call(ctx, base);
  const bool full = control == 1 || control == 2 || control == 3 || control == 7 || control == 9;
  Store32(base, kPassModeWord, full ? 200 : 3);
  uint32_t room = slots::PlayerRoomKind.Call(ctx, base) & 0xFF;
  Store32(base, kViewRoom, room);
  const uint32_t a = slots::PlayerViewPosition.Call(ctx, base);
  const uint32_t b = slots::PlayerViewRoom.Call(ctx, base);
  // The view point may stand a few portals from the player's own room.
  int32_t last = -1;
  // Follows the segment from a to b portal by portal, starting in the player's room: from room 3,
  // crossing 3-5 and then 5-8 ends in 8. Skipping the portal just crossed keeps the room from
  // flipping back and forth until the limit.
  for (uint32_t crossings = 0; crossings < kViewRoomCrossings;) {
    bool crossed = false;
    const uint32_t total = portal_total(base);
    for (uint32_t j = 0; j < total && !crossed; ++j) {
      const auto& e = Portal(base, j);
      if (Load8(base, kPortalSteep + j) != 0 || static_cast<int32_t>(j) == last) continue;
      if (e.room1 != room && e.room2 != room) continue;
      if (slots::SegmentCrossesPortal.Call(ctx, base, j, a, b) == 0) continue;
      last = static_cast<int32_t>(j);
      room = (room ^ e.room1 ^ e.room2) & 0xFF;
      crossed = true;
    }
    if (!crossed) break;
    ++crossings;
  }
  // BuildVisibleRoomList starts its walk from this word, so the final room must be stored before
  // the call.
  Store32(base, kViewRoom, room);
  TB_CALL(BuildVisibleRoomList);
}
