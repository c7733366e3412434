// Frame targets, clears, resolves, the viewport and presenting.
#include "stand_in_internal.h"

namespace tb::d3d {
namespace {
// Bounds the index check in D3DDevice_SetRenderTarget: indices 0 to 3 give offsets 0, 4, 8 and 12
// from kRenderTargets, and index 4 would write past the last slot.
constexpr uint32_t kTargetCount = 4;
}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(D3DDevice_SetRenderTarget) {
  if (!LiveDevice("D3DDevice_SetRenderTarget", ctx)) return;
  // The compare is unsigned, so a negative index such as -1 (0xFFFFFFFF) is refused here too,
  // before it can scale into a far address.
  if (ctx.r4.u32 >= kTargetCount) {
    rex::GetLogger("gpu")->warn("Render target {} ignored: out of range", ctx.r4.u32);
    return;
  }
  // The surface address is stored as given; 0 is accepted and leaves the slot empty.
  Store32(base, ctx.r3.u32 + kRenderTargets + 4 * ctx.r4.u32, ctx.r5.u32);
}

// The library's thunk ends in the setter, so whatever stands at the setter's
// address sees the call.
TB_GUEST_FUNCTION(D3DDevice_SetRenderTargetThunk) {
  // Only logs: the setter checks the device and the index itself, and reads them from the same
  // registers, which must reach it unchanged.
  LogCall("D3DDevice_SetRenderTargetThunk", ctx);
  TB_CALL(D3DDevice_SetRenderTarget);
}

TB_GUEST_FUNCTION(D3DDevice_SetDepthStencilSurface) {
  if (!LiveDevice("D3DDevice_SetDepthStencilSurface", ctx)) return;
  Store32(base, ctx.r3.u32 + kDepthStencil, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DDevice_GetDepthStencilSurface) {
  if (!LiveDevice("D3DDevice_GetDepthStencilSurface", ctx)) {
    // Writes the full 64 bits, so a caller without a device gets a clean 0 even if the upper half
    // of r3 held something.
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = Load32(base, ctx.r3.u32 + kDepthStencil);
}

TB_GUEST_FUNCTION(D3DDevice_Clear) { LiveDevice("D3DDevice_Clear", ctx); }

TB_GUEST_FUNCTION(D3DDevice_Resolve) {
  if (!LiveDevice("D3DDevice_Resolve", ctx)) return;
  // D3DDevice_EndTiling advances this same counter, so a resolve followed by the end of a tiling
  // pass counts as two.
  Store32(base, ctx.r3.u32 + kResolveCount, Load32(base, ctx.r3.u32 + kResolveCount) + 1);
}

TB_GUEST_FUNCTION(D3DDevice_GetViewport) {
  if (!LiveDevice("D3DDevice_GetViewport", ctx) || ctx.r4.u32 == 0) return;
  const uint32_t device = ctx.r3.u32, record = ctx.r4.u32;
  // The device keeps these four words as floats while the caller's record holds integers. The cast
  // drops any fraction: a stored 1279.5 reads back as 1279.
  for (unsigned i = 0; i < 4; ++i)
    Store32(base, record + 4 * i,
            static_cast<uint32_t>(LoadF32(base, device + kViewport + 4 * i)));
  // The last two words of the 24-byte record are copied bit for bit, in both directions, so they
  // come back exactly as they were set.
  Store32(base, record + 16, Load32(base, device + kViewport + 16));
  Store32(base, record + 20, Load32(base, device + kViewport + 20));
}

TB_GUEST_FUNCTION(D3DDevice_SetViewport) {
  if (!LiveDevice("D3DDevice_SetViewport", ctx) || ctx.r4.u32 == 0) return;
  const uint32_t device = ctx.r3.u32, record = ctx.r4.u32;
  // The inverse of D3DDevice_GetViewport's conversion: 1280 is stored as 1280.0. Integers above
  // 2^24 may round, since a float cannot hold them all.
  for (unsigned i = 0; i < 4; ++i)
    StoreF32(base, device + kViewport + 4 * i, static_cast<float>(Load32(base, record + 4 * i)));
  Store32(base, device + kViewport + 16, Load32(base, record + 16));
  Store32(base, device + kViewport + 20, Load32(base, record + 20));
}

TB_GUEST_FUNCTION(D3DDevice_Swap) {
  if (!LiveDevice("D3DDevice_Swap", ctx)) return;
  SwapFrame(ctx, base, ctx.r3.u32);
}

TB_GUEST_FUNCTION(D3DDevice_SynchronizeToPresentationInterval) {
  LiveDevice("D3DDevice_SynchronizeToPresentationInterval", ctx);
}

TB_GUEST_FUNCTION(D3DDevice_SetGammaRamp) { LiveDevice("D3DDevice_SetGammaRamp", ctx); }

TB_GUEST_FUNCTION(D3DDevice_BeginTiling) { LiveDevice("D3DDevice_BeginTiling", ctx); }

TB_GUEST_FUNCTION(D3DDevice_EndTiling) {
  if (!LiveDevice("D3DDevice_EndTiling", ctx)) return;
  Store32(base, ctx.r3.u32 + kResolveCount, Load32(base, ctx.r3.u32 + kResolveCount) + 1);
}

TB_GUEST_FUNCTION(D3DDevice_BeginZPass) { LiveDevice("D3DDevice_BeginZPass", ctx); }
TB_GUEST_FUNCTION(D3DDevice_EndZPass) { LiveDevice("D3DDevice_EndZPass", ctx); }

TB_GUEST_FUNCTION(D3DDevice_Present) {
  if (!LiveDevice("D3DDevice_Present", ctx)) return;
  // Only the frame counter moves here; unlike D3DDevice_Swap, this does not go through SwapFrame.
  Store32(base, ctx.r3.u32 + kFrameCount, Load32(base, ctx.r3.u32 + kFrameCount) + 1);
}
