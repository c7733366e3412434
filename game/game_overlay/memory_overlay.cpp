// The memory statistics overlay: the system's physical memory, then each
// game pool's name, size, free amount and block count, one text line each.
#include <bit>

#include "consolelib/crt.h"
#include "consolelib/physical_memory.h"
#include "core_heap/heap.h"
#include "game_overlay/game_overlay.h"
#include "game_pools/pools.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "image_constants.h"

namespace {

using namespace tb;

// The words of a heap's statistics block the overlay shows.
struct HeapStatsBlock {
  be<uint32_t> nominal_size;  // +0
  be<uint32_t> word1, word2;
  be<int32_t> free_bytes;  // +12, below zero once the heap has grown past its size
  be<uint32_t> word4;
  be<uint32_t> blocks;  // +20
  be<uint32_t> word6, word7, word8;
};
static_assert(sizeof(HeapStatsBlock) == 36 && offsetof(HeapStatsBlock, blocks) == 20);

// Locals of the overlay's frame: the printed line and its 16-bit copy the
// text object draws.
struct Locals {
  uint32_t status, stats, text, handles, wide;
};

// A double argument of the bounded print fills its argument slot.
void put_double(PPCContext& ctx, unsigned reg, double v) {
  ctx.gpr(reg).u64 = std::bit_cast<uint64_t>(v);
}

// Draws the formatted line in white at the overlay's x and the current y.
void draw_line(PPCContext& ctx, uint8_t* base, const Locals& l) {
  const uint32_t created = l.handles, placed = l.handles + 4, coloured = l.handles + 8,
                 scaled = l.handles + 12;
  WidenText(base, l.wide, l.text, kMemoryOverlayLineSize);
  slots::TextCreate.Call(ctx, base, created, Load32(base, kMainFontWord), l.wide);
  slots::TextSetPosition.Call(ctx, base, placed, created, ImageFloat(base, kConstADC), static_cast<float>(static_cast<int32_t>(Load32(base, kMemoryOverlayLineY))));
  slots::TextSetColourRgba.Call(ctx, base, coloured, placed, 255u, 255u, 255u, 255u);
  slots::TextSetScale.Call(ctx, base, scaled, coloured, ImageFloat(base, kConst2FF0));
  for (uint32_t handle : {scaled, coloured, placed, created})
    slots::ObjectRelease.Call(ctx, base, handle);
}

void advance_line(uint8_t* base, int32_t gap) {
  Store32(base, kMemoryOverlayLineY, Load32(base, kMemoryOverlayLineY) + static_cast<uint32_t>(gap));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawMemoryStatsOverlay) {
  GuestFrame frame(ctx, 32 + 36 + kMemoryOverlayLineSize + 16 + 2 * kMemoryOverlayLineSize);
  const Locals l{frame.locals(), frame.locals() + 32, frame.locals() + 32 + 36 + 12,
                 frame.locals() + 32 + 36 + 12 + kMemoryOverlayLineSize,
                 frame.locals() + 32 + 36 + 12 + kMemoryOverlayLineSize + 16};
  const double scale = ImageDouble(base, kMemoryOverlayByteScale);

  Store32(base, kMemoryOverlayLineY, static_cast<uint32_t>(kMemoryOverlayFirstLineY));
  CallGuest(ctx, base, slots::SystemMemoryStatusQuery, {l.status});
  const auto& status = View<SystemMemoryStatus>(base, l.status);
  const double total = double(status.total_physical.get()) * scale;
  const double available = double(status.available_physical.get()) * scale;
  SetArguments(ctx, {l.text, kMemoryOverlayLineSize, kMemoryOverlaySystemFormat});
  put_double(ctx, 6, total);
  put_double(ctx, 7, available);
  TB_CALL(CrtSnprintf);
  draw_line(ctx, base, l);
  advance_line(base, kMemoryOverlaySystemLineGap);

  for (uint32_t pool = 0; pool < kGamePoolCount; ++pool) {
    const auto& entry = View<GamePoolEntry>(base, PoolEntryAddress(pool));
    slots::CopyHeapStats.Call(ctx, base, static_cast<uint32_t>(entry.heap), l.stats);
    const auto& stats = View<HeapStatsBlock>(base, l.stats);
    SetArguments(ctx, {l.text, kMemoryOverlayLineSize, kMemoryOverlayPoolFormat, entry.name});
    put_double(ctx, 7, double(stats.nominal_size.get()) * scale);
    put_double(ctx, 8, double(stats.free_bytes.get()) * scale);
    ctx.r9.u64 = stats.blocks.get();
    TB_CALL(CrtSnprintf);
    draw_line(ctx, base, l);
    advance_line(base, kMemoryOverlayPoolLineGap);
  }
}
