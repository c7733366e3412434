// The current viewport on the screen: its width widened for the display
// aspect, the device viewport in pixels and the view's projection.
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "core_view/upper_calls.h"
#include "render_device/render_device.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::view_detail;

// The extent width times the display aspect factor, as its low 16 bits.
uint16_t aspect_width(PPCContext& ctx, uint8_t* base) {
  const float factor = ViewCallsUp().display_aspect_factor.Call(ctx, base) * ImageFloat(base, kConst3258);
  const float width = static_cast<float>(static_cast<int16_t>(CurrentViewport(base).extent_width));
  return static_cast<uint16_t>(TruncateToS32(width * factor));
}

// Screen units times pixels per unit, truncated to a pixel.
uint32_t to_pixels(int16_t units, float pixels_per_unit) {
  return static_cast<uint32_t>(TruncateToS32(static_cast<float>(units) * pixels_per_unit));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ViewportAspectWidth) { return aspect_width(ctx, base); }

// Centres the widened width on the view: half the difference, rounded
// toward zero, to the left of the origin.
TB_GUEST_SIGNED_FUNCTION(ViewportAspectLeft) {
  const int32_t scaled = static_cast<int16_t>(aspect_width(ctx, base));
  const auto& viewport = CurrentViewport(base);
  const int32_t width = static_cast<int16_t>(viewport.extent_width);
  const int32_t x = static_cast<int16_t>(viewport.origin_x);
  return static_cast<int16_t>(x - (scaled - width) / 2);
}

TB_GUEST_SIGNED_FUNCTION(ApplyViewportAndProjection) {
  GuestFrame frame(ctx, 32);
  const uint32_t screen_width = frame.locals();
  const uint32_t screen_height = frame.locals() + 4;
  const uint32_t device_viewport = frame.locals() + 8;

  slots::GetScreenSize.Call(ctx, base, screen_width, screen_height);
  const float sx = static_cast<float>(static_cast<int32_t>(Load32(base, screen_width))) *
                   ImageFloat(base, kImagePixelsPerUnitX);
  const float sy = static_cast<float>(static_cast<int32_t>(Load32(base, screen_height))) *
                   ImageFloat(base, kConst2EE8);

  // The depth range stays as the device has it.
  const uint32_t device = Load32(base, kRenderDeviceWord);
  CallGuest(ctx, base, slots::D3DDevice_GetViewport, {device, device_viewport});
  {
    const auto& viewport = CurrentViewport(base);
    auto& rect = View<DeviceViewport>(base, device_viewport);
    rect.x = to_pixels(viewport.origin_x, sx);
    rect.y = to_pixels(viewport.origin_y, sy);
    rect.width = to_pixels(viewport.extent_width, sx);
    rect.height = to_pixels(viewport.extent_height, sy);
  }
  CallGuest(ctx, base, slots::D3DDevice_SetViewport, {device, device_viewport});

  // The port's hook chooses the near distance of every view's projection.
  const float near = ViewCallsUp().near_plane.Call(ctx, base, LoadF32(base, kStageNearDistance));
  const float far = static_cast<float>(static_cast<int32_t>(Load32(base, kStageFarDistance)));

  Store32(base, kProjectionMatrixWord, kProjectionMatrix);
  const auto& viewport = CurrentViewport(base);
  slots::Matrix4Perspective.Call(ctx, base, kProjectionMatrix, static_cast<float>(viewport.field_of_view),
                                 static_cast<float>(viewport.aspect_ratio), near,
                                 far);
  slots::Matrix4Copy.Call(ctx, base, Load32(base, kProjectionMatrixWord), kProjectionMatrixCopy);

  slots::CurrentPlayerSetWord4496.Call(ctx, base, Load32(base, kProjectionMatrixWord));
  slots::CurrentPlayerSetWord4500.Call(ctx, base, kProjectionMatrixCopy);
}
