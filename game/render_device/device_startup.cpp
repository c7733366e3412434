// Device start-up: the display description and its defaults, device
// creation into the device globals, the clear colour, the screen size, the
// tiled frame surfaces and front textures.
#include <algorithm>

#include "render_device/render_device.h"
#include "rex/logging.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Brings up the Direct3D device and the surfaces a tiled frame uses, with the state shared in one
// DeviceGlobals block. DefaultPresentParameters fills a description, and CreateRenderDevice
// translates it into present parameters, creates the device and records the screen size and tiling
// choice. CreateRenderTargets relies on those records, so it must run after CreateRenderDevice; it
// returns without doing anything when tiling is off.
constexpr uint32_t kFrontTextureType = 3;

uint32_t presentation_interval(const RenderDeviceParams& p) {
  switch (p.interval_selector) {
    // The immediate flag counts only for selector 0. Selectors 1 to 4 become Direct3D's one-bit
    // interval values, so 3 gives 4 and 4 gives 8.
    case 0: return p.immediate ? 0x80000000u : 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
  }
}

// Tile extents rounded to what the frame memory takes for the multisample
// type; the width masks are bit masks, as the console aligns them.
void align_tile(uint32_t msaa, uint32_t& w, uint32_t& h) {
  switch (msaa) {
    // 80 is not a power of two, so this mask clears bits 0 to 3 and bit 6 and the result need not
    // be a multiple of 80: 1280 stays 1280, but 100 becomes 176.
    case 0: h = (h + 15) & ~15u; w = (w + 79) & 0xFFFFFFB0u; break;
    case 1: h = (h + 7) & ~7u; w = (w + 79) & 0xFFFFFFB0u; break;
    case 2: h = (h + 7) & ~7u; w = (w + 39) & 0xFFFFFFD8u; break;
    default: break;
  }
  // Applied for every multisample type, after the type's own rounding: a height of 720 leaves case
  // 0 as 720 and becomes 736 here.
  w = (w + 31) & ~31u;
  h = (h + 31) & ~31u;
}

void release(PPCContext& ctx, uint8_t* base, be<uint32_t>& word) {
  if (word == 0) return;
  CallGuest(ctx, base, slots::D3DResource_Release, {word});
  // Zeroing the word makes a second release harmless and lets callers test it for a missing
  // resource.
  word = 0;
}

// A surface with its parameters record (base, hierarchical-depth base,
// exponent bias) in the caller's frame.
uint32_t create_surface(PPCContext& ctx, uint8_t* base, uint32_t w, uint32_t h, uint32_t format,
                        uint32_t msaa, uint32_t edram_base) {
  GuestFrame frame(ctx, 16);
  const uint32_t params = frame.locals();
  Store32(base, params, edram_base);
  Store32(base, params + 4, 0);
  Store32(base, params + 8, 0);
  return CallGuest(ctx, base, slots::D3DDevice_CreateSurface, {w, h, format, msaa, params});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DefaultPresentParameters, uint32_t params) {
  // Fields not set below stay 0, which leaves tiled rendering off and the automatic buffers on.
  rex::FillBytes(base, params, 0, sizeof(RenderDeviceParams));
  auto& p = View<RenderDeviceParams>(base, params);
  p.width = 640;
  p.unused34 = 1;
  p.height = 480;
  p.swap_effect = 1;
  p.interval_selector = 1;
  p.unused20 = 0x80000;
  p.unused24 = 0x8000;
  p.back_buffer_format = 0x18280186;
  p.front_buffer_format = 0x18280106;
}

TB_GUEST_SIGNED_FUNCTION(CreateRenderDevice, uint32_t p_address) {
  const auto& p = View<RenderDeviceParams>(base, p_address);
  auto& g = Globals(base);
  // Set before the attempt, so it records only that creation was tried; g.device tells whether a
  // device exists.
  g.device_created = 1;
  rex::FillBytes(base, kDeviceGlobals + offsetof(DeviceGlobals, present), 0,
                 sizeof(PresentParameters));
  auto& pp = g.present;
  const bool no_auto = p.no_auto_buffers != 0;
  pp.width = p.width;
  pp.height = p.height;
  pp.format = p.back_buffer_format;
  pp.count = p.back_buffer_count;
  pp.multisample = p.multisample;
  const uint32_t swap = p.swap_effect;
  // Values outside 1 to 3 are passed on as 0.
  pp.swap_effect = (swap >= 1 && swap <= 3) ? swap : 0;
  pp.auto_depth_stencil = no_auto ? 0 : 1;
  pp.auto_depth_format = kDepthFormatD24S8;
  pp.refresh_rate = p.refresh_rate;
  pp.interval = presentation_interval(p);
  pp.no_auto_back_buffer = no_auto ? 1 : 0;
  // With tiling on, the automatic front buffer is turned off because CreateRenderTargets makes the
  // front textures itself.
  pp.no_auto_front_buffer = (no_auto || p.tiled != 0) ? 1 : 0;
  pp.front_buffer_format = p.front_buffer_format;
  const uint32_t flags = (!no_auto && p.tiled != 0) ? 1 : 0;
  // Success is judged by g.device below; the returned status is used only in the log message.
  const uint32_t status = CallGuest(
      ctx, base, slots::Direct3D_CreateDevice,
      {0, 1, 0, flags, kDeviceGlobals + uint32_t(offsetof(DeviceGlobals, present)), kRenderDeviceWord});
  if (g.device == 0) {
    // Nothing can draw without it; the globals stay unset so the frame
    // targets are not made for a device that is not there.
    rex::GetLogger("gpu")->error(
        "The Direct3D device could not be created (status {:#010x}); nothing will be drawn",
        status);
    return;
  }
  g.screen_width = p.width;
  g.screen_height = p.height;
  const uint32_t zero = Load32(base, kConstA80);
  for (unsigned i = 0; i < 4; ++i)
    Store32(base, kDeviceGlobals + offsetof(DeviceGlobals, clear_colour_floats) + 4 * i, zero);
  g.clear_colour = 0;
  g.clear_colour_target = 1;
  g.no_auto_buffers = p.no_auto_buffers;
  g.tiled_rendering = p.tiled;
  g.override_texture = 0;
}

// Sets the clear colour in both its forms. The arguments are red, green, blue and alpha, of which
// only the low bytes count. The packed word puts alpha on top while the floats keep argument
// order: 1, 2, 3, 4 packs to 0x04010203.
TB_GUEST_SIGNED_FUNCTION(ColourBytesToFloats, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t r = arg1 & 0xFF, gr = arg2 & 0xFF, b = arg3 & 0xFF,
                 a = arg4 & 0xFF;
  auto& g = Globals(base);
  g.clear_colour = a << 24 | r << 16 | gr << 8 | b;
  const float scale = ImageFloat(base, kImageByteToUnit);
  const uint32_t bytes[4] = {r, gr, b, a};
  for (unsigned i = 0; i < 4; ++i)
    g.clear_colour_floats[i] = static_cast<float>(bytes[i]) * scale;
}

// Both arguments are guest addresses; the first receives the width, the second the height.
TB_GUEST_SIGNED_FUNCTION(GetScreenSize, uint32_t arg1, uint32_t arg2) {
  Store32(base, arg1, Load32(base, kScreenWidthWord));
  Store32(base, arg2, Load32(base, kScreenHeightWord));
}

TB_GUEST_SIGNED_FUNCTION(CreateRenderTargets, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5, uint32_t arg6) {
  const uint32_t rects = arg1, n = std::min(arg2, 4u), colour_format = arg3,
                 depth_format = arg4, msaa = arg5, selector = arg6;
  auto& g = Globals(base);
  if (g.tiled_rendering == 0) return;
  auto log = rex::GetLogger("gpu");
  if (g.device == 0) {
    log->error("Frame targets not created: there is no Direct3D device");
    return;
  }
  if (arg2 > 4) log->warn("{} tiles asked for; the frame keeps four", arg2);
  // Both targets are unbound first, so the device no longer has the old surfaces set when they are
  // released below.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderTargetThunk, {g.device, 0, 0});
  CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {g.device, 0});
  // The rectangles land at the start of the globals, where the loop below reads them back as
  // tile_rects, so the copy must come first.
  rex::WriteBytes(base, kDeviceGlobals, rex::GuestToHost(base, rects), 16 * n);
  g.tile_count = n;
  int32_t w = 0, h = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // One surface serves every tile, so it takes the largest width and height: tiles 256, 256 and
    // 208 lines high need 256.
    w = std::max<int32_t>(w, g.tile_rects[i][2] - g.tile_rects[i][0]);
    h = std::max<int32_t>(h, g.tile_rects[i][3] - g.tile_rects[i][1]);
  }
  uint32_t aw = static_cast<uint32_t>(w), ah = static_cast<uint32_t>(h);
  align_tile(msaa, aw, ah);

  // Releasing the previous surface lets this routine be called again with other tiles or formats.
  release(ctx, base, g.tiled_colour);
  g.tiled_colour = create_surface(ctx, base, aw, ah, colour_format, msaa, 0);
  if (g.tiled_colour == 0) {
    // The depth surface is placed after the colour one; without it there is
    // nowhere to put it.
    log->error("Tiled colour surface of {}x{} not created; frame targets left unset", aw, ah);
    return;
  }
  CallGuest(ctx, base, slots::D3DDevice_SetRenderTargetThunk, {g.device, 0, g.tiled_colour});

  release(ctx, base, g.tiled_depth);
  // The base is read from the new colour surface, which starts at base 0, so colour has to be
  // created before depth. A word of 1310720 gives base 256.
  const uint32_t depth_base = Load32(base, g.tiled_colour + 44) / 5120;
  g.tiled_depth = create_surface(ctx, base, aw, ah, depth_format, msaa, depth_base);
  // Unlike a missing colour surface, a missing depth surface does not end the routine: depth stays
  // unbound and the front textures are still made.
  if (g.tiled_depth == 0)
    log->error("Tiled depth surface of {}x{} not created", aw, ah);
  else
    CallGuest(ctx, base, slots::D3DDevice_SetDepthStencilSurface, {g.device, g.tiled_depth});

  for (auto& texture : g.front_textures) {
    release(ctx, base, texture);
    // Front textures take the full screen size, not the tile size. A failed one is left 0, and the
    // loop goes on to the next.
    texture = CallGuest(ctx, base, slots::D3DDevice_CreateTexture,
                        {g.screen_width, g.screen_height, 1, 1, 0, g.present.front_buffer_format,
                         0, kFrontTextureType});
    if (texture == 0) log->error("Front texture not created");
  }
  g.z_pass = selector;
  g.front_index = 0;
}
