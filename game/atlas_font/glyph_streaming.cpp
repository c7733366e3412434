// Glyph streaming: headers inflated from each pack's index in one forward
// pass, then a 128 KiB window of the pack file read and every waiting glyph
// whose bitmap lies in it unpacked into its slot's channel of the atlas.
#include <climits>
#include <cmath>
#include <zlib.h>

#include "atlas_font/atlas_font.h"
#include "consolelib/completions.h"
#include "consolelib/zlib_stream.h"
#include "rex/guest_support.h"
#include "rex/logging.h"
#include "core_matrix4/startup_2d.h"

namespace {

using namespace tb;

constexpr uint32_t kNoPack = 255;

auto log() { return rex::GetLogger("font"); }

// A glyph's entry in a pack's index: where its bitmap starts and its metrics.
struct GlyphIndexEntry {
  be<uint32_t> bitmap;  // +0
  uint8_t unknown4;
  uint8_t bearing, width, trailing;  // +5..+7, signed
};
// ScheduleGlyphReads inflates the index 8 bytes at a time into one entry, so the size must match
// that step exactly.
static_assert(sizeof(GlyphIndexEntry) == 8);

void release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (block != 0) slots::ReleaseThroughHook.Call(ctx, base, block);
}

void init_stream(uint8_t* base, uint32_t z, uint32_t in, uint32_t avail_in, uint32_t out,
                 uint32_t avail_out) {
  // Clearing the record also sets the total output count to zero, which ScheduleGlyphReads
  // measures its progress by.
  rex::FillBytes(base, z, 0, zstream::kRecordSize);
  Store32(base, z + zstream::kNextIn, in);
  Store32(base, z + zstream::kAvailIn, avail_in);
  Store32(base, z + zstream::kNextOut, out);
  Store32(base, z + zstream::kAvailOut, avail_out);
  Store32(base, z + zstream::kZAlloc, slots::GlyphZAlloc.guest_address());
  Store32(base, z + zstream::kZFree, slots::GlyphZFree.guest_address());
}

uint32_t inflate_init(PPCContext& ctx, uint8_t* base, uint32_t z) {
  return CallGuest(ctx, base, slots::ZlibInflateInit, {z, kZlibVersion, zstream::kRecordSize});
}

// The request of a set node, and the set node after it.
uint32_t request_of(const uint8_t* base, uint32_t node) {
  return Load32(base, node + guest_map::kNodeValue);
}

// Frees the request of `node` and erases it from the set; the next node.
uint32_t drop_request(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t node) {
  // The successor and the key are read first, because Erase frees the node they are stored in.
  const uint32_t next = guest_map::Next(base, node);
  const uint32_t request = request_of(base, node);
  const uint32_t key = Load32(base, node + guest_map::kNodeKey);
  release(ctx, base, request);
  guest_map::Erase(ctx, base, set, key);
  return next;
}

// A glyph whose header or bitmap cannot be had: ready, with no ink and no
// advance, so nothing waits for it.
void mark_empty(uint8_t* base, uint32_t slot) {
  auto& s = View<GlyphSlot>(base, slot);
  s.bearing = s.width = s.trailing = 0;
  s.state = kSlotReady;
}

// The word at +4 of a request has the layout of a map key. The lookup also makes the glyph the
// newest, so waiting glyphs move away from reuse on each pass.
uint32_t find_slot(PPCContext& ctx, uint8_t* base, uint32_t atlas, uint32_t request) {
  return slots::FindGlyphSlot.Call(ctx, base, atlas, request + 4);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GlyphZAlloc, uint32_t, uint32_t arg2, uint32_t arg3) {
  // zlib's allocation callback: the first argument, its opaque pointer, is ignored, and the block
  // is item count times item size.
  return CallGuest(ctx, base, slots::AllocTracked, {arg2 * arg3, 0, 26});
}

TB_GUEST_SIGNED_FUNCTION(GlyphZFree, uint32_t, uint32_t arg2) { release(ctx, base, arg2); }

// While a read is outstanding, a zero-length alertable sleep gives its completion a chance to run
// on this thread before more work is scheduled.
TB_GUEST_SIGNED_FUNCTION(PumpGlyphStreaming) {
  if (static_cast<int32_t>(Load32(base, kGlyphReadsBusyWord)) > 0)
    CallGuest(ctx, base, slots::SystemSleepEx, {0, 1});
  CallGuest(ctx, base, slots::ScheduleGlyphReads, {0});
  return 0;
}

TB_GUEST_FUNCTION(ScheduleGlyphReads) {
  const uint32_t set = Load32(base, kGlyphRequestsWord);
  const uint32_t atlas = Load32(base, kGlyphStreamAtlasWord);
  if (set == 0 || atlas == 0) return;
  GuestFrame frame(ctx, zstream::kRecordSize + 16);
  const uint32_t z = frame.locals(), header = z + zstream::kRecordSize;
  uint32_t pack = kNoPack;
  bool open = false, broken = false;
  // Inflating cannot step backwards, so this single pass relies on the set giving each pack's
  // requests together and in rising position.
  for (uint32_t node = guest_map::First(base, set); node != 0;) {
    const uint32_t r = request_of(base, node);
    const uint32_t slot = find_slot(ctx, base, atlas, r);
    if (slot == 0) {  // the slot went to another glyph
      node = drop_request(ctx, base, set, node);
      continue;
    }
    auto& req = View<GlyphRequest>(base, r);
    if (Load8(base, slot) == kSlotAwaitingHeader) {
      // A pack's index is opened only when a glyph needs its header, and each opening starts again
      // at output byte 0.
      if (req.pack != pack || !open) {
        if (open) CallGuest(ctx, base, slots::ZlibInflateEnd, {z});
        pack = req.pack;
        auto& entry = View<GlyphIndexEntry>(base, header);
        entry.bearing = entry.width = entry.trailing = 0xFF;
        const uint32_t index = CallGuest(ctx, base, slots::FontPackIndex, {pack});
        // The stored length of the index, never more.
        init_stream(base, z, index, FontPackIndexSize(base, pack), header, 8);
        // If the open fails, the next request of the same pack tries again. If the stream breaks
        // later it stays open and broken, and the pack's remaining header requests in this pass
        // are marked empty.
        broken = index == 0 || inflate_init(ctx, base, z) != Z_OK;
        open = !broken;
      }
      const uint32_t target = req.position;
      // The 8-byte output buffer is rewound after each call, so it ends up holding the wanted
      // entry. For target 517 the loop stops at 520 bytes, with bytes 512 to 519 in the buffer.
      while (!broken && Load32(base, z + zstream::kTotalOut) < target) {
        const int32_t status = static_cast<int32_t>(CallGuest(ctx, base, slots::ZlibInflate, {z, Z_SYNC_FLUSH}));
        Store32(base, z + zstream::kNextOut, header);
        Store32(base, z + zstream::kAvailOut, 8);
        // Reaching the end of the stream is no failure if the target was reached, as happens for
        // the last entry of an index.
        if (status != Z_OK && Load32(base, z + zstream::kTotalOut) < target) broken = true;
      }
      if (broken) {
        log()->warn("Glyph {:#x} of font pack {}: no header in the index; drawn empty",
                    uint32_t(req.character), pack);
        mark_empty(base, slot);
        node = drop_request(ctx, base, set, node);
        continue;
      }
      auto& s = View<GlyphSlot>(base, slot);
      const auto& entry = View<GlyphIndexEntry>(base, header);
      s.bearing = static_cast<int8_t>(entry.bearing);
      s.width = static_cast<int8_t>(entry.width);
      s.trailing = static_cast<int8_t>(entry.trailing);
      s.state = kSlotAwaitingBitmap;
      // From here position is the bitmap's offset in the pack file, and the request stays in the
      // set for the window read.
      req.position = entry.bitmap.get();
    }
    node = guest_map::Next(base, node);
    if ((node == 0 || View<GlyphRequest>(base, request_of(base, node)).pack != pack) && open) {
      CallGuest(ctx, base, slots::ZlibInflateEnd, {z});
      open = false;
    }
  }
  // Still open when the last requests were dropped, because those paths skip the close inside the
  // loop.
  if (open) CallGuest(ctx, base, slots::ZlibInflateEnd, {z});
  const uint32_t first = guest_map::First(base, set);
  // Only one read runs at a time. The window starts at the first request's bitmap, so that glyph
  // sets which pack and which part of it are read.
  if (Load32(base, kGlyphReadsBusyWord) == 0 && first != 0) {
    const uint32_t f = request_of(base, first);
    const auto& request = View<GlyphRequest>(base, f);
    Store8(base, kGlyphWindowPackByte, request.pack);
    // Marked busy before the load is issued, because TextureInflateLoad, the load's completion,
    // counts this word down.
    Store32(base, kGlyphReadsBusyWord, 1);
    const uint32_t name = CallGuest(ctx, base, slots::FontPackName, {f + 4});
    CallGuest(ctx, base, slots::CallTextureLoadHook,
              {name, kGlyphWindow, kGlyphWindowSize, request.position.get(),
               slots::TextureInflateLoad.guest_address()});
  }
}

TB_GUEST_SIGNED_FUNCTION(TextureInflateLoad, uint32_t, uint32_t, uint32_t block) {
  const uint32_t atlas = Load32(base, kGlyphStreamAtlasWord);
  const uint32_t set = Load32(base, kGlyphRequestsWord);
  const auto& a = View<GlyphAtlas>(base, atlas);
  const uint32_t texture = a.texture, width = a.width;
  const uint32_t cw = a.cell_width, ch = a.cell_height;
  const uint32_t n = cw * ch;
  GuestFrame frame(ctx, zstream::kRecordSize + 16);
  const uint32_t z = frame.locals(), locked = z + zstream::kRecordSize;
  auto& rect = View<LockedRect>(base, locked);
  // Cleared first, so a lock that fills in nothing leaves bits at zero. The loop is then skipped
  // while the cleanup below still runs.
  rect.pitch = 0;
  rect.bits = 0;
  CallGuest(ctx, base, slots::D3DTexture_LockRect, {texture, 0, locked, 0, 0});
  const uint32_t bits = rect.bits;
  const uint32_t scratch = CallGuest(ctx, base, slots::AllocTracked, {n, 0, 1490});
  const uint32_t window_base = Load32(base, kGlyphWindowBaseWord);
  const uint8_t window_pack = Load8(base, kGlyphWindowPackByte);
  static constexpr uint16_t kChannelMask[4] = {0x000F, 0x00F0, 0x0F00, 0xF000};
  for (uint32_t node = set ? guest_map::First(base, set) : 0; node != 0 && bits && scratch;) {
    const uint32_t r = request_of(base, node);
    const uint32_t slot = find_slot(ctx, base, atlas, r);
    if (slot == 0 || Load8(base, slot) != kSlotAwaitingBitmap) {
      node = guest_map::Next(base, node);
      continue;
    }
    const auto& req = View<GlyphRequest>(base, r);
    // A glyph must have 2 * n bytes before the window's end: with 32x32 cells, 2048 of the 131072.
    // The sum is 64-bit so a high offset cannot wrap. The first glyph that does not fit ends the
    // loop, and it and those after it wait for a later read.
    const uint32_t at = req.position;
    if (req.pack != window_pack || window_base > at ||
        uint64_t(at) + 2ull * n >= uint64_t(window_base) + kGlyphWindowSize)
      break;
    // A bitmap that is cut short leaves empty texels, not the last glyph's.
    rex::FillBytes(base, scratch, 0, n);
    init_stream(base, z, kGlyphWindow + (at - window_base), n, scratch, n);
    if (inflate_init(ctx, base, z) == Z_OK) {
      const int32_t status = static_cast<int32_t>(CallGuest(ctx, base, slots::ZlibInflate, {z, Z_FINISH}));
      // A damaged or short bitmap is still drawn and its request finished, so it is not read again
      // and again.
      if (status != Z_STREAM_END)
        log()->warn("Glyph {:#x}: bitmap broken (zlib {}); drawn from what arrived",
                    uint32_t(req.character), status);
    }
    const uint32_t depth = CallGuest(ctx, base, slots::FontPackBits, {r + 4});
    const double ratio = double(LoadF32(base, kTexelsPerByteDividend)) / double(depth);
    // A zero depth makes the ratio infinite or NaN. Both are caught here, as converting such a
    // double to an integer is undefined.
    const int64_t per = std::isnan(ratio) ? 0 : ratio >= double(INT_MAX) ? INT_MAX : int64_t(ratio);
    const auto& s = View<GlyphSlot>(base, slot);
    const uint32_t top = s.top, left = s.left, channel = s.channel & 3;
    uint32_t src = scratch;
    int64_t sub = 0;
    for (uint32_t t = 0; t < n; ++t) {
      const uint32_t column = t % cw, row = t / cw;
      const uint8_t byte = Load8(base, src);
      uint32_t v = 0;
      // Texels are taken from the low bits up: byte 0xA3 gives 3, then 10. Two-bit values are
      // multiplied by 5 to fill the four-bit range, so 0xE4 gives 0, 5, 10, 15. Any other depth
      // draws nothing.
      if (depth == 4) v = (byte >> (4 * (sub & 1))) & 0xF;
      else if (depth == 2) v = ((byte >> (2 * (sub & 3))) & 3) * 5;
      if (++sub >= per) {
        sub = 0;
        // The source stays on the last scratch byte rather than running past the buffer when a
        // byte yields fewer texels than expected.
        if (src + 1 < scratch + n) ++src;
      }
      const uint32_t texel = bits + 2 * ((top + row) * width + left + column);
      const uint16_t old = Load16(base, texel);
      // Only the glyph's own four bits change, which keeps the other three glyphs of the cell.
      // Channel 2 with value 15 turns 0x1234 into 0x1F34.
      Store16(base, texel, uint16_t((old & ~kChannelMask[channel]) | ((v << (4 * channel)) & kChannelMask[channel])));
    }
    // Set after the texels are written: from now on the text can show the glyph and
    // AllocateGlyphSlot may reuse its place.
    View<GlyphSlot>(base, slot).state = kSlotReady;
    CallGuest(ctx, base, slots::ZlibInflateEnd, {z});
    node = drop_request(ctx, base, set, node);
  }
  CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {texture, 0});
  release(ctx, base, block);
  // Must run even when nothing was drawn, or ScheduleGlyphReads would never start another read.
  Store32(base, kGlyphReadsBusyWord, Load32(base, kGlyphReadsBusyWord) - 1);
  release(ctx, base, scratch);
}
