// Start-up of the render targets for a display mode, the random word table,
// and small services handed to other subsystems.
#include "consolelib/physical_memory.h"
#include "core_random/core_random.h"
#include "game_pools/pools.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_front/frame_words.h"
#include "game_state.h"

namespace {

using namespace tb;

// Brings up the render device for a mode number, refills a table of random words and forwards
// physical memory requests to the system allocator. InitRenderTargets fills a parameter block in
// its guest frame, adjusts it by mode, then creates the device before the targets. The table is
// filled through a cursor word in guest memory, which also decides where a fill starts. The
// remaining entries read back single words of shared state.
constexpr uint32_t kNoHighestAddress = 0xFFFFFFFFu;
constexpr uint32_t kProtectWriteCombined = 0x404;
constexpr uint32_t kProtectReadWrite = 0x4;

uint32_t physical_alloc(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t protection) {
  return CallGuest(ctx, base, slots::SystemPhysicalAlloc,
                   {arg1, kNoHighestAddress, arg2, protection});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitRenderTargets, int32_t mode) {
  // Stored before the switch and without a range check, so RenderTargetMode reports an unlisted
  // mode as given even though it gets the default parameters.
  Store32(base, kRenderMode, static_cast<uint32_t>(mode));
  GuestFrame frame(ctx, sizeof(RenderDeviceParams));
  const uint32_t params = frame.locals();
  slots::DefaultPresentParameters.Call(ctx, base, params);
  auto& p = View<RenderDeviceParams>(base, params);
  uint32_t tiles = 1, msaa = 0;
  switch (mode) {
    case 1:
      p.wide_mode = 1;
      p.width = 1280;
      p.height = 720;
      break;
    case 2:
      p.multisample = 2;
      break;
    case 3:
      p.wide_mode = 1;
      msaa = 2;
      p.tiled = 1;
      tiles = 3;
      p.width = 1280;
      p.height = 720;
      break;
    default:
      break;
  }
  slots::CreateRenderDevice.Call(ctx, base, params);
  // The tile rectangles are found by tile count, 64 bytes per step: one tile reads at +64, the
  // three tiles of mode 3 at +192.
  slots::CreateRenderTargets.Call(ctx, base, kImageTileRects + 64 * tiles, tiles,
                                  static_cast<uint32_t>(p.back_buffer_format),
                                  kDepthFormatD24S8, msaa, 0u);
}

TB_GUEST_SIGNED_FUNCTION(RenderTargetMode) { return Load32(base, kRenderMode); }

TB_GUEST_SIGNED_FUNCTION(FillRandomTable) {
  while (Load32(base, kRandomCursor) < Load32(base, kRandomEndWord)) {
    uint32_t w = slots::RandomInt.Call(ctx, base) & 1;
    // Bit 0 comes from the first draw and the higher bits from the second: draws of 5 and 9 give 1
    // + 18 = 19.
    w += 2 * slots::RandomInt.Call(ctx, base);
    const uint32_t cursor = Load32(base, kRandomCursor);
    Store32(base, cursor, w);
    Store32(base, kRandomCursor, cursor + 4);
  }
  // Rewinds to the table's start; without this the next fill would find the cursor at the end and
  // write nothing.
  Store32(base, kRandomCursor, kRandomTable);
}

TB_GUEST_SIGNED_FUNCTION(GameWord0480) { return Load32(base, kGameWord0480); }

TB_GUEST_SIGNED_FUNCTION(GameWordE704) { return Load32(base, kGameStateBlock); }

TB_GUEST_SIGNED_FUNCTION(PhysicalAllocWriteCombined, uint32_t arg1, uint32_t arg2) {
  return physical_alloc(ctx, base, arg1, arg2, kProtectWriteCombined);
}

TB_GUEST_SIGNED_FUNCTION(PhysicalAllocReadWrite, uint32_t arg1, uint32_t arg2) {
  return physical_alloc(ctx, base, arg1, arg2, kProtectReadWrite);
}

TB_GUEST_SIGNED_FUNCTION(PhysicalFree, uint32_t arg1) { CallGuest(ctx, base, slots::SystemPhysicalFree, {arg1}); }
