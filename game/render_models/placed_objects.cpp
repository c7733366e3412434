// Placed objects around the recursive model draw: one object drawn in one
// pass with its tint and walk parameters, its fade level, and the health
// test that adds a pass.
#include <cmath>

#include "character_models/animated_model.h"
#include "render_device/render_device.h"
#include "render_models/draw_switches.h"
#include "render_models/render_models.h"
#include "tb_pch/device_words.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Decides how one placed object is drawn and hands it to DrawPositionModel. DrawPlacedObject sorts
// the object by its fade byte and translucency flag, fills a zeroed parameter block on the guest
// stack and writes the tint into the device before the draw. The other two routines each answer
// one question about a position record: how far it is shown, and whether its health gives a
// non-zero level.
constexpr uint32_t kTranslucentFlag = 0x10000;
constexpr uint8_t kFullyShown = 255;
constexpr uint32_t kDevicePixelC7 = device_words::kPixelConstants + 16 * 7;
constexpr uint32_t kDevicePixelDirty = device_words::kPixelPending;
constexpr uint64_t kPixelC4To7Group = uint64_t{1} << 62;

// The guest's conversion toward zero, saturating; NaN gives the lowest value.
int32_t to_int32_truncated(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  // INT32_MAX has no exact float and rounds up to 2147483648, hence this bound; a cast from beyond
  // the range would be undefined.
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

uint32_t kind_value(const uint8_t* base, uint32_t obj) {
  switch (Load8(base, obj + 3)) {
    case 47:
      return Load32(base, obj + 136);
    case 1:
      // The halfword is signed: 0xFFFE becomes 0xFFFFFFFE, not 65534.
      return (Load16(base, obj + 152) & 0x0002) != 0
                 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Load16(base, obj + 190))))
                 : 0;
    default:
      return 0;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawPlacedObject, uint32_t pos, uint32_t opaque_mode, uint32_t translucent_byte) {
  const bool translucent_pass = (translucent_byte & 0xFF) != 0;
  const uint32_t obj = Load32(base, pos + 8);
  const uint8_t fade = Load8(base, pos + 76);
  const bool flagged = (Load32(base, obj + 12) & kTranslucentFlag) != 0;
  const bool translucent = fade < kFullyShown || flagged;
  // Only this direction is turned away: an opaque object goes on in a translucent pass too, as
  // pass 1 or 2.
  if (translucent && !translucent_pass) return;

  GuestFrame frame(ctx, sizeof(ObjectDrawParams));
  // The words of the node walk's block not set here stay 0.
  rex::FillBytes(base, frame.locals(), 0, sizeof(ObjectDrawParams));
  ObjectDrawParams& p = View<ObjectDrawParams>(base, frame.locals());
  p.pass = translucent ? 3 : (opaque_mode == 0 ? 1 : 2);
  p.shown = flagged ? 0 : 1;
  if (fade < kFullyShown) {
    p.fade_mode = 5;
    p.fade_value = fade;
  } else {
    p.fade_mode = 9;
    p.fade_value = kind_value(base, obj);
  }

  // The tint goes straight into the device's copy of pixel constant 7; it
  // reaches the hardware with the next draw.
  const uint32_t device = Load32(base, kRenderDeviceWord);
  const float scale = ImageFloat(base, kImageByteToUnit);
  for (uint32_t k = 0; k < 4; ++k)
    StoreF32(base, device + kDevicePixelC7 + 4 * k, static_cast<float>(Load8(base, obj + 120 + k)) * scale);
  // The OR keeps groups that are already pending.
  Store64(base, device + kDevicePixelDirty, Load64(base, device + kDevicePixelDirty) | kPixelC4To7Group);

  // The fade level travels on as the stencil reference, and 64 is kDrawFlagKeepColour.
  slots::DrawPositionModel.Call(ctx, base, pos, frame.locals(), opaque_mode, fade, 64u);
}

TB_GUEST_SIGNED_FUNCTION(PlacedObjectFadeLevel, uint32_t pos) {
  const uint32_t obj = Load32(base, pos + 8);
  if (Load8(base, obj + 3) == 47) {
    return kFullyShown;
  }
  const int32_t c = static_cast<int32_t>(Load32(base, pos + 4));
  float f = LoadF32(base, kObjectFadeFloat);
  // Only counts 1 to 59 scale the global factor; outside them it stands unchanged. The result is
  // not clamped to 0..255.
  if (c > 0 && c < 60) {
    const float left = ImageFloat(base, kConst3688) - static_cast<float>(c);
    f = (ImageFloat(base, kConst19B0) * left) * f;
  }
  return static_cast<uint32_t>(to_int32_truncated(ImageFloat(base, kConst19C4) * f));
}

TB_GUEST_SIGNED_FUNCTION(ObjectHealthTest, uint32_t pos) {
  uint32_t result = 0;
  if (Load8(base, pos) != 1) return result;
  const uint32_t obj = Load32(base, pos + 8);
  const float h = LoadF32(base, obj + 112);
  if ((Load8(base, obj + 2) & 0x80) == 0) {
    // With a factor of 3, 50 of 100 gives 1.5, cut to 1, so the result is 1; 30 of 100 gives 0.9
    // and so 0. A zero divisor ends in a saturated value and gives 1.
    const float v = (ImageFloat(base, kImageThree) * h) / LoadF32(base, obj + 116);
    result = to_int32_truncated(v) != 0 ? 1 : 0;
  } else {
    const int32_t v = to_int32_truncated(ImageFloat(base, kConst30B4) + h);
    // h = 10 gives w = 2 + 1 = 3, so the result is 0 only when v is -3. The sum is unsigned so
    // that it wraps instead of overflowing.
    const int32_t w = (to_int32_truncated(h) >> 2) + 1;
    result = static_cast<uint32_t>(v) + static_cast<uint32_t>(w) != 0 ? 1 : 0;
  }
  return result;
}
