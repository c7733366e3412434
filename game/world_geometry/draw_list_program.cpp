// The draw-list program: a small stack machine over room flag bytes and one
// screen rectangle, run once at the start of every player's pass; and the
// rectangle operations and room list it uses.
#include "core_view/view.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Twenty words fill the 80 bytes up to kProgramStackTop exactly; with more slots, a push would
// overwrite the stack's own index.
constexpr uint32_t kStackSlots = 20;
// Nested blocks run one frame deeper each; data that nests deeper than
// this is taken as broken and stops the run.
constexpr uint32_t kMaxNesting = 64;

struct Rect {
  float x0, y0, x1, y1;
};
// A screen rectangle in guest memory: corners (x0, y0) and (x1, y1).
struct GuestScreenRect {
  be<float> x0, y0, x1, y1;
};
// Copies the guest's big-endian floats into native ones. The rectangle operations load both
// operands before they store, so passing the same address twice works.
Rect load_rect(const uint8_t* base, uint32_t at) {
  const auto& r = View<GuestScreenRect>(base, at);
  return {r.x0, r.y0, r.x1, r.y1};
}
void store_rect(uint8_t* base, uint32_t at, const Rect& r) {
  auto& out = View<GuestScreenRect>(base, at);
  out.x0 = r.x0;
  out.y0 = r.y0;
  out.x1 = r.x1;
  out.y1 = r.y1;
}

// The stack wraps instead of overflowing: a twenty-first push overwrites the oldest value. The
// index is reduced on reading too, so a stray stored value still lands inside the stack.
void push(uint8_t* base, uint32_t v) {
  const uint32_t t = Load32(base, kProgramStackTop) % kStackSlots;
  Store32(base, kProgramValueStack + 4 * t, v);
  Store32(base, kProgramStackTop, (t + 1) % kStackSlots);
}
uint32_t pop(uint8_t* base) {
  // Adding the slot count before subtracting keeps the unsigned index from going below zero: from
  // 0 it steps back to 19.
  const uint32_t t = (Load32(base, kProgramStackTop) % kStackSlots + kStackSlots - 1) % kStackSlots;
  Store32(base, kProgramStackTop, t);
  return Load32(base, kProgramValueStack + 4 * t);
}

uint32_t player_rect(const uint8_t* base) { return Load32(base, kCurrentPlayerWord) + kPlayerViewportRect; }

// Room numbers come straight from program data as signed words, so both ends are checked before
// one is used as an index.
bool valid_room(int32_t room) { return room >= 0 && room < static_cast<int32_t>(kMaxRooms); }

uint32_t run_block(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t enable, uint32_t depth);

// One record; answers the next record to run, or sets `stop` with the
// address to answer.
// walks bytes: the program's records of 8-byte units
uint32_t step(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t& enable, bool& chain, uint32_t depth,
              bool& stop) {
  const uint8_t code = Load8(base, p);
  const int8_t length = static_cast<int8_t>(Load8(base, p + 1));
  // Operands sit in the second word of the units after the header. Both are read for every record,
  // even one too short to hold them, so they mean something just in the cases that use them.
  const int32_t a = static_cast<int32_t>(Load32(base, p + 12)), b = static_cast<int32_t>(Load32(base, p + 20));
  // Lengths count 8-byte units, header included: a length of 3 moves on 24 bytes and leaves room
  // for both operands.
  const uint32_t next = p + 8u * static_cast<uint32_t>(length);
  // A disabled run still walks the records one by one, since that is how it finds the end of its
  // block.
  const bool on = enable != 0;
  auto done = [&](uint32_t at) {
    stop = true;
    return at;
  };
  // The end code answers its own address, while codes 82 and 92 answer the address after
  // themselves.
  if (code == 0) return done(p);
  if (length <= 0) {
    // A record of no length would run forever (or jump backwards).
    Log()->warn("Draw-list program: record at {:#x} has length {}; the run ends there", p, length);
    return done(p);
  }
  switch (code) {
    case 1:
      if (on) push(base, Load32(base, p + 4));
      return next;
    case 2:
      if (on) pop(base);
      return next;
    case 3:
    case 4:
    case 6:
      if (on) {
        const uint32_t x = pop(base), y = pop(base);
        push(base, code == 3 ? (y & x) : code == 4 ? (y | x) : (y ^ x));
      }
      return next;
    case 5:
      if (on) push(base, pop(base) == 0 ? 1 : 0);
      return next;
    case 20:
      if (on) {
        const int32_t room = static_cast<int32_t>(Load32(base, kViewRoom));
        // Both ends of the room range are inclusive.
        push(base, a <= room && room <= b ? 1 : 0);
      }
      return next;
    case 30:
      if (on) {
        // Starts the clip rectangle over as the player's whole viewport.
        Store32(base, kProgramClipEmpty, 0);
        store_rect(base, kProgramClipRect, load_rect(base, player_rect(base)));
      }
      return next;
    case 31:
      if (on) {
        // Replaces the clip rectangle with the portal's. It counts as empty until the portal is
        // both seen and found to overlap the viewport.
        uint32_t empty = 1;
        if (slots::PortalScreenRect.Call(ctx, base, static_cast<uint32_t>(a), kProgramClipRect) != 0)
          empty = slots::ClipRectIntersect.Call(ctx, base, kProgramClipRect, player_rect(base)) == 0 ? 1 : 0;
        Store32(base, kProgramClipEmpty, empty);
      }
      return next;
    case 32:
      if (on && Load32(base, kProgramClipEmpty) == 0 && valid_room(a) &&
          CallGuest(ctx, base, slots::RoomBoxVisibleInRect, {static_cast<uint32_t>(a), kProgramClipRect}) != 0) {
        // If the room is already listed, this call also writes the merged bounds back into the
        // clip rectangle, so later records may work with a wider one.
        slots::MarkRoomVisible.Call(ctx, base, static_cast<uint32_t>(a), 0u, kProgramClipRect, 0u);
        // The list holds 140 rooms; the words after it belong to the stage.
        const uint32_t count = Load32(base, kProgramRoomCount);
        if (count < kProgramRoomCapacity) {
          Store8(base, kProgramRoomList + count, static_cast<uint8_t>(a));
          Store32(base, kProgramRoomCount, count + 1);
        }
      }
      return next;
    case 33:
      if (on) Store32(base, kProgramClipEmpty, 1);
      return next;
    case 34:
    case 35: {
      // Both codes work out the portal's visible part in a scratch rectangle; 34 then adds it to
      // the clip rectangle and 35 narrows the clip to it. An empty clip cannot be narrowed
      // further, so 35 leaves at once.
      if (!on || (code == 35 && Load32(base, kProgramClipEmpty) != 0)) return next;
      GuestFrame frame(ctx, 16);
      const uint32_t r = frame.locals();
      const bool seen = slots::PortalScreenRect.Call(ctx, base, static_cast<uint32_t>(a), r) != 0 &&
                        slots::ClipRectIntersect.Call(ctx, base, r, player_rect(base)) != 0;
      if (code == 34) {
        if (!seen) return next;
        // An empty clip is replaced, not joined: ClipRectUnion makes no test for emptiness and
        // would stretch the result over stale corners.
        if (Load32(base, kProgramClipEmpty) != 0) {
          Store32(base, kProgramClipEmpty, 0);
          store_rect(base, kProgramClipRect, load_rect(base, r));
        } else {
          slots::ClipRectUnion.Call(ctx, base, kProgramClipRect, r);
        }
      } else if (!seen || slots::ClipRectIntersect.Call(ctx, base, kProgramClipRect, r) == 0) {
        Store32(base, kProgramClipEmpty, 1);
      }
      return next;
    }
    case 36:
      if (on && valid_room(a)) Room(base, static_cast<uint32_t>(a)).suppress = 1;
      return next;
    case 37:
      for (int32_t i = a; on && i <= b; ++i)
        if (valid_room(i)) Room(base, static_cast<uint32_t>(i)).suppress = 1;
      return next;
    case 38:
    case 39:
      for (int32_t i = a; on && i <= (code == 38 ? a : b); ++i) {
        // Keeps rooms up to and including the first whose state is 0. With states 2, 0 and 1, the
        // first two are kept and the third is not. The chain carries over to later records of the
        // same block; a nested block starts its own.
        if (!chain || !valid_room(i)) continue;
        Room(base, static_cast<uint32_t>(i)).keep = 1;
        chain = Room(base, static_cast<uint32_t>(i)).state != 0;
      }
      return next;
    case 80: {
      // The nested block gets its own copy of enable, so a break inside it does not switch off the
      // records that follow here. The record at which the block stopped is then stepped over by
      // its own length.
      const uint32_t r = run_block(ctx, base, next, enable, depth + 1);
      const int8_t skip = static_cast<int8_t>(Load8(base, r + 1));
      if (skip <= 0) return done(r);
      return r + 8u * static_cast<uint32_t>(skip);
    }
    case 81:
      // Switches off the rest of this block and leaves a flag that the enclosing conditional block
      // can see.
      if (on) Store32(base, kProgramBreakFlag, 1);
      enable = 0;
      return next;
    case 82:
      // Ends the block with the flag cleared, so a break inside it goes no further; code 92 ends a
      // block and leaves the flag standing.
      Store32(base, kProgramBreakFlag, 0);
      return done(next);
    case 90: {
      const uint32_t v = pop(base);
      // Just the lowest bit of the popped value decides, so 1 enables the block and 2 does not. A
      // flag still set on return carries the break out to this level.
      const uint32_t r = run_block(ctx, base, next, enable & v & 1, depth + 1);
      if (Load32(base, kProgramBreakFlag) != 0) enable = 0;
      return r;
    }
    case 91:
      // Acts as an else: the records after it run when those before it did not.
      enable ^= 1;
      return next;
    case 92:
      return done(next);
    default:
      Log()->warn("Draw-list program: code {} at {:#x} has no meaning; the run ends there", code, p);
      return done(p);
  }
}

// Runs records until one asks to stop, and answers the address where the caller goes on. The break
// flag is cleared on entry so that an earlier block's break is not taken for this one's; address 0
// means there is nothing to run.
uint32_t run_block(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t enable, uint32_t depth) {
  Store32(base, kProgramBreakFlag, 0);
  if (p == 0) return 0;
  if (depth > kMaxNesting) {
    Log()->warn("Draw-list program: blocks nest deeper than {}; the run ends at {:#x}", kMaxNesting, p);
    return p;
  }
  bool chain = true;
  for (;;) {
    bool stop = false;
    const uint32_t next = step(ctx, base, p, enable, chain, depth, stop);
    if (stop) return next;
    p = next;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RunDrawListProgram, uint32_t arg1,
                         uint32_t arg2) { return run_block(ctx, base, arg1, arg2 & 1, 0); }

// Ties and unordered values take b's side.
TB_GUEST_SIGNED_FUNCTION(ClipRectIntersect, uint32_t pa, uint32_t arg2) {
  Rect a = load_rect(base, pa);
  const Rect b = load_rect(base, arg2);
  a.x0 = a.x0 > b.x0 ? a.x0 : b.x0;
  a.y0 = a.y0 > b.y0 ? a.y0 : b.y0;
  a.x1 = a.x1 < b.x1 ? a.x1 : b.x1;
  a.y1 = a.y1 < b.y1 ? a.y1 : b.y1;
  uint32_t result = 1;
  // Edges that merely touch give an empty result: (0, 0, 10, 10) with (10, 0, 20, 10) leaves x
  // from 10 to 10 and answers 0. The collapsed rectangle is still stored in a.
  if (!(a.x1 > a.x0)) {
    a.x0 = a.x1;
    result = 0;
  } else if (!(a.y1 > a.y0)) {
    a.y0 = a.y1;
    result = 0;
  }
  store_rect(base, pa, a);
  return result;
}

TB_GUEST_SIGNED_FUNCTION(ClipRectUnion, uint32_t pa, uint32_t arg2) {
  Rect a = load_rect(base, pa);
  const Rect b = load_rect(base, arg2);
  a.x0 = a.x0 < b.x0 ? a.x0 : b.x0;
  a.y0 = a.y0 < b.y0 ? a.y0 : b.y0;
  a.x1 = a.x1 > b.x1 ? a.x1 : b.x1;
  a.y1 = a.y1 > b.y1 ? a.y1 : b.y1;
  store_rect(base, pa, a);
}

// The byte packs a small float: the low four bits scale the unit and the high four say how often
// to multiply by kImageTwo. 0x23 gives three units multiplied twice; a low half of 0 gives no
// margin at all.
TB_GUEST_SIGNED_FUNCTION(PortalMargin, uint32_t arg1) {
  const uint8_t b = Portal(base, arg1).margin;
  float value = ImageFloat(base, kConst3264) * static_cast<float>(b & 15);
  for (uint32_t i = 0; i < (b >> 4); ++i) value = value * ImageFloat(base, kImageTwo);
  return value;
}

TB_GUEST_SIGNED_FUNCTION(MarkRoomVisible, uint32_t room, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const int16_t depth = static_cast<int16_t>(arg2);
  const uint32_t rect = arg3;
  const uint8_t flags = static_cast<uint8_t>(arg4);
  uint32_t result = 0;
  if (room >= kMaxRooms) return result;
  // Set before the suppress test, so a suppressed room is flagged visible but does not enter the
  // list.
  Room(base, room).visible = 1;
  if (Room(base, room).suppress != 0) return result;
  // Holds the index at 839 at most, the last of the 840 slots, so the append below stays inside
  // the list.
  const uint32_t count = std::min(Load32(base, kVisibleRoomCount), kVisibleRoomCapacity - 1);
  for (uint32_t i = 0; i < count; ++i) {
    auto& e = View<VisibleRoom>(base, kVisibleRoomList + sizeof(VisibleRoom) * i);
    if (e.room != room) continue;
    if (depth > e.depth) e.depth = depth;
    const Rect r = load_rect(base, rect);
    // The caller's value wins only when strictly wider.
    const Rect m{r.x0 < e.rect[0] ? r.x0 : e.rect[0].get(), r.y0 < e.rect[1] ? r.y0 : e.rect[1].get(),
         r.x1 > e.rect[2] ? r.x1 : e.rect[2].get(), r.y1 > e.rect[3] ? r.y1 : e.rect[3].get()};
    // The merged bounds go back to the caller as well as into the entry, so the caller's rectangle
    // changes when the room was already listed.
    store_rect(base, rect, m);
    e.rect[0] = m.x0;
    e.rect[1] = m.y0;
    e.rect[2] = m.x1;
    e.rect[3] = m.y1;
    const uint8_t old = e.flags;
    e.flags = static_cast<uint8_t>(old | flags);
    return old;
  }
  auto& e = View<VisibleRoom>(base, kVisibleRoomList + sizeof(VisibleRoom) * count);
  e.room = static_cast<uint8_t>(room);
  e.depth = depth;
  e.flags = flags;
  const Rect r = load_rect(base, rect);
  e.rect[0] = r.x0;
  e.rect[1] = r.y0;
  e.rect[2] = r.x1;
  e.rect[3] = r.y1;
  const uint32_t added = Load32(base, kVisibleRoomsAdded) + 1;
  Store32(base, kVisibleRoomsAdded, added);
  // The count stops at 839 while the added total runs on. A room written to slot 839 is therefore
  // outside the searched range, and the next new room overwrites it.
  if (added < kVisibleRoomCapacity)
    Store32(base, kVisibleRoomCount, added);
  else
    Log()->warn("Visible rooms: more than {} rooms in one pass; the last slot is reused", kVisibleRoomCapacity - 1);
  return result;
}
