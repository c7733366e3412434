// The 2D printing state, the font's device objects and the 2D matrices,
// made once at start-up before the first frame.
#include "tb_pch/math_types.h"
#include "core_matrix4/startup_2d.h"

#include "core_matrix4/matrix4_access.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

// The 8-byte LockedRect and the 16-byte GuestRect share the 32-byte local area that
// CreateFontResources asks for; the rectangle ends exactly at byte 32, so a further local needs a
// larger frame.
constexpr uint32_t kLockOffset = 0;
constexpr uint32_t kRectOffset = 16;

}  // namespace

// Sets only the fields that don't depend on where the character buffer lies. Init2DProjection
// supplies the write, buffer and buffer_size words afterwards.
TB_GUEST_SIGNED_FUNCTION(TextPrintStateInit, uint32_t state_address) {
  auto& state = View<TextPrintState>(base, state_address);
  const float zero = ImageFloat(base, kConstA80);
  const float two = ImageFloat(base, kImageTwo);
  state.floats_12[0] = zero;
  state.floats_12[1] = zero;
  state.text_scale = ImageFloat(base, kConstB88);
  state.floats_24[0] = two;
  state.floats_24[1] = two;
  state.bytes_32[0] = 1;
  state.bytes_32[1] = 0;
  state.bytes_32[2] = 10;
  state.word_36 = 32;
  state.float_40 = zero;
  for (uint8_t& c : state.colour) c = 0xFF;
  state.floats_48[0] = zero;
  state.floats_48[1] = zero;
  for (uint8_t& b : state.bytes_56) b = 0;
  state.word_60 = 0;
}

// Both sizes arrive as 16-bit values and are widened for the device calls, so 65535 is the largest
// that survives. The results go into the shared block at kFontResources, whose address is fixed,
// so a second call replaces the first one's handles.
TB_GUEST_SIGNED_FUNCTION(CreateFontResources, uint32_t bitmap, uint16_t arg2, uint16_t arg3) {
  const uint32_t width = arg2;
  const uint32_t height = arg3;
  auto& font = View<FontResources>(base, kFontResources);
  font.texture_width = width;
  font.texture_height = height;

  GuestFrame frame(ctx, 32);
  const uint32_t lock = frame.locals() + kLockOffset;
  const uint32_t rect = frame.locals() + kRectOffset;
  // The device calls' results are stored as they come, untested.
  const uint32_t texture = CallGuest(ctx, base, slots::D3DDevice_CreateTexture,
                                     {width, height, 1, 1, 0, kFontTextureFormat, 1, 3});
  font.texture = texture;
  // Level 0 with a null rectangle locks the whole texture. The call fills the LockedRect in the
  // frame, so its bits word may be read only after this point.
  CallGuest(ctx, base, slots::D3DTexture_LockRect, {texture, 0, lock, 0, 0});
  // The right and bottom edges are exclusive: a 64 x 1024 font covers columns 0 to 63 and rows 0
  // to 1023.
  auto& r = View<GuestRect>(base, rect);
  r.left = 0;
  r.top = 0;
  r.right = static_cast<int32_t>(width);
  r.bottom = static_cast<int32_t>(height);
  // Source rows are taken as kFontBitmapPitch bytes apart whatever width is: 64 texels of two
  // bytes make 128. A bitmap of another width needs that constant changed with it.
  CallGuest(ctx, base, slots::SurfaceTilingCopy,
            {View<LockedRect>(base, lock).bits, width, height, 0, bitmap, kFontBitmapPitch, rect, 2});
  // The address in the lock is valid only until this call, so the copy has to be finished first.
  CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {texture, 0});

  font.vertex_shader = CallGuest(ctx, base, slots::D3DDevice_CreateVertexShader, {kFontVertexShaderCode});
  font.vertex_declaration =
      CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {kFontVertexElements});
  font.pixel_shader = CallGuest(ctx, base, slots::D3DDevice_CreatePixelShader, {kFontPixelShaderCode});
}

TB_GUEST_SIGNED_FUNCTION(Init2DProjection) {
  auto& state = View<TextPrintState>(base, kTextPrintState);
  slots::TextPrintStateInit.Call(ctx, base, kTextPrintState);
  // These words come after TextPrintStateInit, which leaves them as they were; an empty buffer is
  // one where write equals buffer.
  state.write = kTextPrintBuffer;
  state.buffer = kTextPrintBuffer;
  state.buffer_size = kTextPrintBufferSize;
  slots::CreateFontResources.Call(ctx, base, kFontBitmap, static_cast<uint16_t>(kFontBitmapWidth),
                                  static_cast<uint16_t>(kFontBitmapHeight));

  // Zero is passed as top and the height H as bottom, which makes the vertical scale negative: ry
  // = -1 / H, so y is scaled by -2 / H and offset by +1. Thus y = 0 lands on 1 and y = H on -1.
  // With near 0 and far 1, depth comes out as -z.
  const float zero = ImageFloat(base, kConstA80);
  const float one = ImageFloat(base, kConstAD8);
  // Pixel space: origin at the top-left corner, y pointing down.
  slots::Matrix4Orthographic.Call(ctx, base, k2DProjectionMatrix, zero, ImageFloat(base, kConst3BE0), zero,
                                  ImageFloat(base, kConst62C34), zero, one);

  slots::Matrix4Identity.Call(ctx, base, k2DIdentityMatrix);

  slots::Matrix4Scaling.Call(ctx, base, k2DScalingMatrix, ImageFloat(base, kImage2DScaleX),
                             ImageFloat(base, kConst4544), one);

  // An empty string, the write pointer at its start.
  const uint32_t buffer = state.buffer;
  // Only the first byte is cleared; the terminator is enough to make the string empty, and the
  // other bytes keep their contents.
  Store8(base, buffer, 0);
  state.write = buffer;
}
