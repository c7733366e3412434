// The glyph atlas: one A4R4G4B4 texture of equal cells, four glyph masks per
// cell (one per channel), slots found by (character, pack) and reused
// least recently used first once all are handed out.
#include "atlas_font/atlas_font.h"
#include "rex/guest_support.h"
#include "rex/logging.h"
#include "core_matrix4/startup_2d.h"

namespace {

using namespace tb;

constexpr uint32_t kFail = 0x80004005u;
// Bounds the scan in RequestGlyphs to 1,048,576 characters, so text without a terminating zero
// still ends.
constexpr uint32_t kTextLimit = 1u << 20;
constexpr uint32_t kAtlasList = 28, kAtlasMap = 40;
// A node of the slot list, newest first, and the list's ends (the atlas's +28).
struct GlyphListNode {
  // Links are guest addresses of other nodes. Zero in newer marks the newest node, zero in older
  // the oldest.
  be<uint32_t> newer, older;  // +0, +4
  // Guest address of the GlyphSlot, which lies inside a map node's value, so it changes whenever
  // the list node is handed to another glyph.
  be<uint32_t> slot;          // +8
};
struct GlyphListEnds {
  be<uint32_t> newest, oldest;
};
static_assert(sizeof(GlyphListNode) == 12 && offsetof(GlyphAtlas, newest) == kAtlasList);

auto log() { return rex::GetLogger("font"); }

uint32_t alloc(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t line) {
  return CallGuest(ctx, base, slots::AllocTracked, {size, 0, line});
}
void release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (block != 0) slots::ReleaseThroughHook.Call(ctx, base, block);
}

// The map is keyed by character in the high half and pack in the next byte. The low byte is
// dropped, so 0x00410207 and 0x00410200 find the same slot.
uint32_t key_of(const uint8_t* base, uint32_t key_address) {
  return Load32(base, key_address) & 0xFFFFFF00u;
}

// Returns the address of the slot inside its map node, not a copy. It goes stale as soon as that
// key is erased from the map.
uint32_t find_slot(const uint8_t* base, uint32_t atlas, uint32_t key_address) {
  const uint32_t node = guest_map::Find(base, atlas + kAtlasMap, key_of(base, key_address));
  return node ? node + guest_map::kNodeValue : 0;
}

void remove_request(PPCContext& ctx, uint8_t* base, uint32_t character, uint32_t pack) {
  const uint32_t set = Load32(base, kGlyphRequestsWord);
  if (set == 0) return;
  const uint32_t node = guest_map::Find(base, set, RequestOrder(character, pack));
  if (node == 0) return;
  // The record goes before the node, because Erase frees the node that holds the record's only
  // address.
  release(ctx, base, Load32(base, node + guest_map::kNodeValue));
  guest_map::Erase(ctx, base, set, RequestOrder(character, pack));
}

}  // namespace

TB_GUEST_FUNCTION(GlyphCacheInit) {
  const uint32_t a = ctx.r3.u32, w = ctx.r4.u32, h = ctx.r5.u32, param = ctx.r6.u32;
  const uint32_t cw = ctx.r7.u32, ch = ctx.r8.u32;
  // Zeroing gives an empty slot list and a handed_out count of zero, the state AllocateGlyphSlot
  // starts from.
  rex::FillBytes(base, a, 0, sizeof(GlyphAtlas));
  auto& atlas = View<GlyphAtlas>(base, a);
  atlas.width = w;
  atlas.height = h;
  atlas.device = param;
  atlas.cell_width = cw;
  atlas.cell_height = ch;
  if (cw == 0 || ch == 0) {
    rex::ppc_trap(ctx, base, 0);
  } else {
    // Partial cells at the right and bottom edges are dropped. A 512x512 atlas with 32x32 cells
    // gives 16 * 16 * 4 = 1024 slots.
    atlas.slot_count = (w / cw) * (h / ch) * 4;
  }
  const uint32_t texture =
      CallGuest(ctx, base, slots::D3DDevice_CreateTexture, {w, h, 1, 1, 0, kAtlasFormat, 0, 3});
  View<GlyphAtlas>(base, a).texture = texture;
  if (texture != 0) {
    GuestFrame frame(ctx, 16);
    const uint32_t locked = frame.locals();
    auto& rect = View<LockedRect>(base, locked);
    rect.bits = 0;
    CallGuest(ctx, base, slots::D3DTexture_LockRect, {texture, 0, locked, 0, 0});
    // The texture must start out blank because drawing a glyph replaces just its own four bits of
    // each texel. The product is taken in size_t rather than in 32 bits.
    if (const uint32_t bits = rect.bits) rex::FillBytes(base, bits, 0, size_t(uint32_t(rect.pitch)) * h);
    CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {texture, 0});
  } else {
    log()->error("Glyph atlas texture of {}x{} not created; glyphs will not show", w, h);
  }
  // Set even when the texture could not be created, so it says nothing about whether glyphs can be
  // drawn.
  View<GlyphAtlas>(base, a).constructed = 1;
}

namespace {
uint32_t CreateGlyphAtlas_body(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5) {
  const uint32_t w = arg1, h = arg2, device = arg3;
  const uint32_t cw = arg4, ch = arg5;
  // GlyphCacheInit divides by the cell size, hence the zero checks. A zero atlas width or height
  // is refused as well, since any nonzero cell is larger than it.
  if (w > kMaxAtlasSize || h > kMaxAtlasSize || cw > w || ch > h || cw == 0 || ch == 0) {
    log()->error("Glyph atlas {}x{} with {}x{} cells refused", w, h, cw, ch);
    return 0;
  }
  const uint32_t atlas = alloc(ctx, base, sizeof(GlyphAtlas), 15);
  if (atlas == 0) {
    log()->error("No memory for the glyph atlas");
    return 0;
  }
  CallGuest(ctx, base, slots::GlyphCacheInit, {atlas, w, h, device, cw, ch});
  return atlas;
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(CreateGlyphAtlas, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5) {
  const uint32_t result = CreateGlyphAtlas_body(ctx, base, arg1, arg2, arg3, arg4, arg5);
  return result;
}

TB_GUEST_FUNCTION(SetCurrentGlyphCache) {
  const uint32_t atlas = ctx.r4.u32;
  // The request set is made once and shared by whichever atlas is current. If creation fails the
  // word stays zero, and AddGlyphRecord then refuses requests.
  if (Load32(base, kGlyphRequestsWord) == 0)
    Store32(base, kGlyphRequestsWord, guest_map::Create(ctx, base, 1294));
  Store32(base, kGlyphStreamAtlasWord, atlas);
}

namespace {
// Queues the glyph named by the GlyphSlot at d. Returns 0 when the request is queued or was queued
// before, and kFail, negative as a signed value, when it cannot be.
uint32_t AddGlyphRecord_body(PPCContext& ctx, uint8_t* base, uint32_t d) {
  const auto& wanted = View<GlyphSlot>(base, d);
  const uint32_t c = wanted.character, k = uint32_t(wanted.pack) << 8 | wanted.key_zero;
  const uint32_t set = Load32(base, kGlyphRequestsWord);
  if (set == 0) {
    log()->error("No glyph request set; glyph {:#x} not requested", c);
    return kFail;
  }
  const uint32_t order = RequestOrder(c, k >> 8);
  if (guest_map::Find(base, set, order) != 0) {  // already on its way
    return 0;
  }
  const uint32_t record = alloc(ctx, base, sizeof(GlyphRequest), 1319);
  bool inserted = false;
  // The record is allocated before the set node, so a failed allocation never leaves a node
  // without a record. release ignores a zero block, which covers both failures.
  if (record == 0 || guest_map::Insert(ctx, base, set, order, 4, &inserted) == 0) {
    release(ctx, base, record);
    log()->error("No memory to request glyph {:#x}", c);
    return kFail;
  }
  auto& r = View<GlyphRequest>(base, record);
  // Position first counts bytes of the inflated pack index, with 8-byte entries starting at
  // character 1. Character 65 gives 64 * 8 + 5 = 517, inside the entry at bytes 512 to 519.
  // ScheduleGlyphReads later overwrites it with the bitmap's place in the pack file.
  r.position = ((c - 1) << 3) | 5;
  r.character = uint16_t(c);
  r.pack = uint8_t(k >> 8);
  r.zero = uint8_t(k);
  // From here the set node holds the record's address, and whoever erases the node must release
  // the record first.
  Store32(base, guest_map::Find(base, set, order) + guest_map::kNodeValue, record);
  return 0;
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(AddGlyphRecord, uint32_t d) {
  const uint32_t result = AddGlyphRecord_body(ctx, base, d);
  return result;
}

TB_GUEST_SIGNED_FUNCTION(MoveGlyphNodeToNewest, uint32_t anchor, uint32_t node) {
  auto& ends = View<GlyphListEnds>(base, anchor);
  const uint32_t newest = ends.newest, oldest = ends.oldest;
  // Past this test the node is not the newest, so it has a newer neighbour and the unlink below
  // can write through that link without a null check.
  if (newest == oldest || node == 0 || node == newest) return;
  auto& moved = View<GlyphListNode>(base, node);
  const uint32_t newer = moved.newer, older = moved.older;
  View<GlyphListNode>(base, newer).older = older;
  // The oldest node has no older neighbour to patch, so the list's end moves up instead. Moving A
  // in the list C, B, A leaves A, C, B with B as the oldest.
  if (node == oldest)
    ends.oldest = newer;
  else
    View<GlyphListNode>(base, older).newer = newer;
  moved.newer = 0;
  moved.older = newest;
  View<GlyphListNode>(base, newest).newer = node;
  ends.newest = node;
}

TB_GUEST_FUNCTION(EraseGlyphSlotKey) {
  // Returns 1 when the key was in the map and 0 when it was not.
  ctx.r3.u64 = guest_map::Erase(ctx, base, ctx.r3.u32, key_of(base, ctx.r4.u32));
}

// A lookup counts as a use and makes the glyph the newest. A slot that never got a list node
// passes 0, which MoveGlyphNodeToNewest ignores.
TB_GUEST_SIGNED_FUNCTION(FindGlyphSlot, uint32_t atlas, uint32_t arg2) {
  const uint32_t slot = find_slot(base, atlas, arg2);
  if (slot != 0)
    slots::MoveGlyphNodeToNewest.Call(ctx, base, atlas + kAtlasList,
                                      static_cast<uint32_t>(View<GlyphSlot>(base, slot).node));
  return slot;
}

// Same lookup as FindGlyphSlot, but the reuse order stays as it is.
TB_GUEST_SIGNED_FUNCTION(PeekGlyphSlot, uint32_t arg1, uint32_t arg2) { return find_slot(base, arg1, arg2); }

namespace {
// Gives a glyph a place in the atlas and queues its loading. The key must not be in the map yet:
// an existing entry is treated as a failure. Returns the slot's address, or 0.
uint32_t AllocateGlyphSlot_body(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2) {
  const uint32_t a = arg1, key = arg2 & 0xFFFFFF00u;
  GuestFrame frame(ctx, sizeof(GlyphSlot) + 16);
  const uint32_t fresh_at = frame.locals();
  // The slot is built in the stack frame, so the map stays untouched until the request has been
  // queued.
  rex::FillBytes(base, fresh_at, 0, sizeof(GlyphSlot));
  auto& s = View<GlyphSlot>(base, fresh_at);
  s.state = kSlotAwaitingHeader;
  s.character = uint16_t(key >> 16);
  s.pack = uint8_t(key >> 8);
  s.key_zero = uint8_t(key);
  s.bearing = s.width = s.trailing = -1;
  auto& atlas = View<GlyphAtlas>(base, a);
  const bool fresh = atlas.handed_out < atlas.slot_count;
  uint32_t old = 0;
  if (fresh) {
    // The low two bits of the running number pick the channel and the rest the cell. With 16 cells
    // of 32x32 per row, number 70 is cell 17, channel 2: row 1, top 32, left 32.
    const uint32_t n = atlas.handed_out, cell = n >> 2;
    const uint32_t per_row = atlas.cell_width ? atlas.width / atlas.cell_width : 0;
    const uint32_t row = per_row ? cell / per_row : 0;
    s.top = uint16_t(row * atlas.cell_height);
    s.left = uint16_t((cell - row * per_row) * atlas.cell_width);
    s.channel = uint8_t(n & 3);
  } else {
    // The list is empty here only if no list node could ever be allocated.
    if (atlas.oldest == 0) return 0;
    old = View<GlyphListNode>(base, atlas.oldest).slot;
    const auto& o = View<GlyphSlot>(base, old);
    if (o.state != kSlotReady) return 0;  // still loading: nothing to give
    // Position and channel are copied now, because erasing the old key below frees the map node
    // that holds them.
    s.top = o.top;
    s.left = o.left;
    s.cell_word = o.cell_word;
    s.channel = o.channel;
  }
  // The request first: a failure leaves the oldest glyph in place.
  if (static_cast<int32_t>(slots::AddGlyphRecord.Call(ctx, base, fresh_at)) < 0) return 0;
  const uint32_t map = a + kAtlasMap;
  if (!fresh) {
    GuestFrame key_frame(ctx, 16);
    const auto& o_key = View<GlyphSlot>(base, old);
    // The old glyph's key is rebuilt from its slot, as the list node stores only the slot's
    // address.
    Store32(base, key_frame.locals(), uint32_t(o_key.character) << 16 | uint32_t(o_key.pack) << 8 | o_key.key_zero);
    CallGuest(ctx, base, slots::EraseGlyphSlotKey, {map, key_frame.locals()});
  }
  bool inserted = false;
  const uint32_t node = guest_map::Insert(ctx, base, map, key, sizeof(GlyphSlot), &inserted);
  if (node == 0 || !inserted) {
    remove_request(ctx, base, key >> 16, (key >> 8) & 0xFF);
    log()->error("No memory for the glyph slot of {:#x}", key >> 16);
    return 0;
  }
  const uint32_t slot = node + guest_map::kNodeValue;
  rex::WriteBytes(base, slot, rex::GuestToHost(base, fresh_at), sizeof(GlyphSlot));
  auto& atlas_now = View<GlyphAtlas>(base, a);
  if (fresh) {
    // Counted before the list node is allocated, so this place in the atlas is never handed out
    // twice, even if that allocation fails.
    atlas_now.handed_out = atlas_now.handed_out + 1;
    const uint32_t list = alloc(ctx, base, 12, 468);
    if (list == 0) {
      log()->error("No memory for a glyph list node; the slot is never reused");
    } else {
      auto& added = View<GlyphListNode>(base, list);
      added.slot = slot;
      View<GlyphSlot>(base, slot).node = list;
      added.newer = 0;
      auto& at = View<GlyphAtlas>(base, a);
      if (at.newest != 0) {
        added.older = at.newest;
        View<GlyphListNode>(base, at.newest).newer = list;
        at.newest = list;
      } else {
        added.older = 0;
        at.newest = list;
        at.oldest = list;
      }
    }
  } else {
    // Reuse allocates no list node: the oldest one is pointed at the new slot and becomes the
    // newest.
    const uint32_t list = atlas_now.oldest;
    View<GlyphListNode>(base, list).slot = slot;
    View<GlyphSlot>(base, slot).node = list;
    slots::MoveGlyphNodeToNewest.Call(ctx, base, a + kAtlasList, list);
  }
  // The four bytes at +2 of a slot, character, pack and key_zero, read as a key word, so the local
  // copy serves for the lookup.
  return find_slot(base, a, fresh_at + 2) ? slot : 0;
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(AllocateGlyphSlot, uint32_t arg1, uint32_t arg2) {
  const uint32_t result = AllocateGlyphSlot_body(ctx, base, arg1, arg2);
  return result;
}

// Returns 1 while some character of the text still lacks its header or a slot, 0 once all metrics
// are known, and kFail without a definition. Null text returns 0.
TB_GUEST_SIGNED_FUNCTION(RequestGlyphs, uint32_t atlas, uint32_t text, uint32_t definition) {
  if (definition == 0) {
    return kFail;
  }
  uint32_t pending = 0;
  GuestFrame frame(ctx, 16);
  const uint32_t key_at = frame.locals();
  for (uint32_t i = 0; text != 0 && i < kTextLimit; ++i) {
    const uint32_t c = Load16(base, text + 2 * i);
    if (c == 0) break;
    // The definition names two packs: byte 1 for characters below 0x3000 and byte 2 for the rest.
    const uint32_t pack = Load8(base, definition + (c < 0x3000 ? 1 : 2));
    Store32(base, key_at, GlyphKeyWord(c, pack));
    // Going through FindGlyphSlot renews every glyph found, so text that is requested repeatedly
    // keeps its glyphs away from the reuse end.
    const uint32_t slot = slots::FindGlyphSlot.Call(ctx, base, atlas, key_at);
    if (slot == 0) {
      slots::AllocateGlyphSlot.Call(ctx, base, atlas, GlyphKeyWord(c, pack));
      pending = 1;
    } else if (Load8(base, slot) == kSlotAwaitingHeader) {
      // A slot waiting only for its bitmap does not count as pending, since its metrics can
      // already be used for layout.
      pending = 1;
    }
  }
  return pending;
}
