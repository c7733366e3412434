// The frame's clear, its tiled begin and end, and its present.
#include "render_device/render_device.h"

namespace {

using namespace tb;

constexpr uint32_t kClearDepthStencil = 0x30;
constexpr uint32_t kClearColourTargets = 0xF;
constexpr uint32_t kResolveFlags = 0x300;

// The device takes this as a guest address, not a host pointer, so it is built from the block's
// address and the field's offset: 0x830933D0 + 64 = 0x83093410.
uint32_t clear_colour_vector() {
  return kDeviceGlobals + static_cast<uint32_t>(offsetof(DeviceGlobals, clear_colour_floats));
}

// The rectangles are the block's first field, so the block's address is theirs. A field put in
// front of them would break this.
uint32_t tile_rects() { return kDeviceGlobals; }


// The mask keeps the index inside the two-entry array whatever the word holds.
uint32_t front_texture(DeviceGlobals& g) { return g.front_textures[g.front_index & 1]; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ClearViewport) {
  auto& g = Globals(base);
  // A tiled frame gets its clear values through BeginTiling, EndTiling or Resolve instead.
  if (g.tiled_rendering != 0) return;
  GuestFrame frame(ctx, sizeof(DeviceViewport));
  auto& viewport = View<DeviceViewport>(base, frame.locals());
  viewport.x = 0;
  viewport.y = 0;
  viewport.width = g.screen_width;
  viewport.height = g.screen_height;
  viewport.min_z = ImageFloat(base, kConstA80);
  viewport.max_z = ImageFloat(base, kConstAD8);
  CallGuest(ctx, base, slots::D3DDevice_SetViewport, {g.device, frame.locals()});
  // Depth and stencil are cleared in both cases, the colour only with a colour target: 0x3F with
  // one, 0x30 without.
  const uint32_t flags =
      kClearDepthStencil | (g.clear_colour_target != 0 ? kClearColourTargets : 0u);
  // The depth takes f1; its register slot (r8) is skipped.
  SetArguments(ctx, {g.device, 0, 0, flags, g.clear_colour});
  ctx.f1.f64 = ImageFloat(base, kConstAD8);
  ctx.r9.u64 = 0;
  ctx.r10.u64 = 0;
  TB_CALL(D3DDevice_Clear);
}

TB_GUEST_SIGNED_FUNCTION(BeginTiledFrame) {
  auto& g = Globals(base);
  if (g.tiled_rendering == 0) return;
  CallGuest(ctx, base, slots::D3DDevice_SetRenderTargetThunk, {g.device, 0, g.tiled_colour});
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {g.device, g.tiled_depth});
  // With one tile no tiling is opened, and EndTiledFrame ends the frame with a plain resolve. Both
  // test tile_count, so it must not change between the two calls.
  if (g.tile_count == 1) return;
  SetArguments(ctx, {g.device, 0, g.tile_count, tile_rects(), clear_colour_vector()});
  ctx.f1.f64 = ImageFloat(base, kConstAD8);
  ctx.r9.u64 = 0;
  TB_CALL(D3DDevice_BeginTiling);
  // The z pass opens inside the tiling, and EndTiledFrame closes it before EndTiling.
  if (g.z_pass != 0) CallGuest(ctx, base, slots::D3DDevice_BeginZPass, {g.device, 0});
}

TB_GUEST_SIGNED_FUNCTION(EndTiledFrame, uint32_t texture) {
  auto& g = Globals(base);
  if (g.tiled_rendering == 0) return;
  // The default is the texture that PresentFrame swaps next, as the index moves on only after that
  // swap.
  const uint32_t target = texture ? texture : front_texture(g);
  if (g.tile_count == 1) {
    // Eleven arguments: the depth in f1 skips position 9, the stencil and
    // the parameters go in the stack slots of positions 10 and 11.
    GuestFrame frame(ctx, 0, 11);
    SetArguments(ctx, {g.device, kResolveFlags, 0, target, 0, 0, 0, clear_colour_vector()});
    ctx.f1.f64 = ImageFloat(base, kConstAD8);
    SetStackArgument(base, ctx, 10, 0);
    SetStackArgument(base, ctx, 11, 0);
    TB_CALL(D3DDevice_Resolve);
    return;
  }
  if (g.z_pass != 0) CallGuest(ctx, base, slots::D3DDevice_EndZPass, {g.device});
  SetArguments(ctx, {g.device, kResolveFlags, 0, target, clear_colour_vector()});
  ctx.f1.f64 = ImageFloat(base, kConstAD8);
  ctx.r9.u64 = 0;
  ctx.r10.u64 = 0;
  TB_CALL(D3DDevice_EndTiling);
}

TB_GUEST_SIGNED_FUNCTION(PresentFrame) {
  auto& g = Globals(base);
  if (g.no_auto_buffers != 0) {
    CallGuest(ctx, base, slots::D3DDevice_SynchronizeToPresentationInterval, {g.device});
    CallGuest(ctx, base, slots::D3DDevice_Swap, {g.device, g.override_texture, 0});
    // An override lasts for one present and has to be set again for the next.
    g.override_texture = 0;
  } else if (g.tiled_rendering != 0) {
    CallGuest(ctx, base, slots::D3DDevice_SynchronizeToPresentationInterval, {g.device});
    CallGuest(ctx, base, slots::D3DDevice_Swap, {g.device, front_texture(g), 0});
    // Flipped after the swap, so that the resolve and the swap of one frame use the same texture.
    g.front_index = g.front_index == 0 ? 1 : 0;
  } else {
    CallGuest(ctx, base, slots::D3DDevice_Present, {g.device});
  }
}
