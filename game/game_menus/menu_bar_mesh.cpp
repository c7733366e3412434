// One curved bar of the in-game menu: 23 steps of an arc, two vertices a
// step, filled in proportion to the value it shows.
#include <cmath>

#include "core_vector/scalar.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/menu_pad.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kMenuVertexSize = 28;
constexpr uint32_t kBarDegrees = 0x82003E88;  // f64
constexpr uint32_t kBarRadius = 0x82003E90, kBarRamp = 0x82003E9C;
// The colour factors are named by their other readers: red kItemLineX,
// green kPowerLogUpper; blue (0x82003E98) and the first part's fill offset
// (0x82003EA0) have names in their readers' own files.
constexpr int32_t kSteps = 23, kFirstPart = 10;
// Unfilled steps keep this alpha rather than 0, so the empty part of the arc is still written with
// some opacity.
constexpr uint8_t kEmptyAlpha = 48;

float single(double v) { return static_cast<float>(v); }

// Steps below kFirstPart and the steps after it use different limits, but both give 255 when
// filled, kEmptyAlpha when empty and a blend between the two.
uint8_t step_alpha(const uint8_t* base, int32_t i, float v) {
  const float ramp = ImageFloat(base, kBarRamp);
  auto partial = [&](int32_t whole) {
    return static_cast<uint8_t>(kEmptyAlpha - ToS32(single((v - static_cast<float>(whole)) * ramp)));
  };
  if (i < kFirstPart) {
    const int32_t a = ToS32(v);
    // With v = 3.6, a is 3 and steps 0 to 5 are full; a step short of the empty limit below blends
    // from the remaining 0.6.
    if (i <= 2 * a - 1) return 255;
    if (i >= ToS32(v * ImageFloat(base, kImageTwo))) return kEmptyAlpha;
    return partial(a);
  }
  const float w = v - ImageFloat(base, kConstADC);
  const float m = ImageFloat(base, kConst30B4);
  if (static_cast<float>(i) <= std::fmaf(w, m, ImageFloat(base, 0x82003EA0))) return 255;
  if (i > ToS32(std::fmaf(w, m, ImageFloat(base, kImageHalf))) + 9) return kEmptyAlpha;
  // With w = 2.5 this gives the empty alpha to steps up to 12 that did not pass the full test
  // above.
  if (i <= 2 * ToS32(w) + 8) return kEmptyAlpha;
  return partial(ToS32(v));
}

}  // namespace

// Writes 46 vertices, 1288 bytes, from out, which must have that room. The sign of d mirrors the
// arc and picks the tint; d = 0 leaves it white with every x at 1.
TB_GUEST_SIGNED_FUNCTION(BuildMenuBarMesh, uint32_t out, uint32_t, int32_t d, double scale) {
  const float v = ImageFloat(base, kConst2FF0) * static_cast<float>(scale);
  const auto dir = static_cast<float>(d);
  const uint32_t zero = Load32(base, kConstA80);
  const float radius = ImageFloat(base, kBarRadius);
  for (int32_t i = 0; i < kSteps; ++i) {
    // The 23 steps span 110 degrees, and the angle is cut to whole degrees before it becomes
    // radians.
    const double degrees = LoadF64(base, kBarDegrees) - 5.0 * i;
    const float theta = static_cast<float>(ToS32(degrees)) * ImageFloat(base, kDegreesToRadians);
    const float s = single(std::sin(static_cast<double>(theta)));
    const float c = single(std::cos(static_cast<double>(theta)));
    auto ramp = [&](uint32_t k) {
      // Gives f * (1 - c) with a single rounding: zero where the cosine is 1, growing as the step
      // turns away.
      const float f = ImageFloat(base, k);
      return static_cast<uint8_t>(ToS32(-std::fmaf(c, f, -f)));
    };
    uint8_t rgb[3] = {255, 255, 255};
    if (d > 0) {
      rgb[0] = ramp(kItemLineX);
      rgb[1] = ramp(kPowerLogUpper);
    } else if (d < 0) {
      rgb[1] = ramp(kPowerLogUpper);
      rgb[2] = ramp(0x82003E98);
    }
    const uint8_t alpha = step_alpha(base, i, v);
    // The outer vertex comes first, so step i owns vertices 2i and 2i + 1.
    for (float rho : {6.0f, 5.0f}) {
      MenuVertex& vertex = View<MenuVertex>(base, out);
      vertex.x = static_cast<float>(ToS32(s * rho * dir * radius) + 1);
      vertex.y = zero;
      vertex.z = static_cast<float>(-ToS32(c * rho * radius));
      vertex.word12 = 0;
      vertex.u = zero;
      vertex.v = zero;
      vertex.colour[0] = rgb[0];
      vertex.colour[1] = rgb[1];
      vertex.colour[2] = rgb[2];
      vertex.colour[3] = alpha;
      out += kMenuVertexSize;
    }
  }
}
