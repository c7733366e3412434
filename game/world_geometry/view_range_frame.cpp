// The stage's view range at work each frame: the fade handed to the
// renderer's scene parameters, and the cutoff test of AI and object code.
#include <cmath>

#include "core_view/view.h"
#include "stage_words/stage_words.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "world_geometry/world_geometry.h"

using namespace tb;

namespace {

constexpr uint32_t kFadeAlpha = 0x8285884C, kFadeNear = 0x82858850;
constexpr uint32_t kRampExtent = 0x82858854, kRampHigh = 0x82858858, kRampLow = 0x8285885C;
constexpr uint32_t kSceneFloat20 = 0x82858840, kSceneFloat28 = 0x82858844, kSceneFloat24 = 0x82858848;
constexpr int32_t kRampStage = 33;  // its far distance grows with the player's height
constexpr uint32_t kRampPlayerHeight = 1468;

template <typename Signature>
void set_float(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot, float v) {
  slot.Call(ctx, base, kSceneParamWord, v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ApplyViewRangeSceneParams) {
  if (Load8(base, kSceneParamsAfterSky) == 0) {
    slots::SceneParamsReset.Call(ctx, base, 0u);
    return;
  }
  // The active word only goes into the reset; the setters below run whether it is 0 or 1.
  slots::SceneParamsReset.Call(ctx, base, Load32(base, kViewRangeActive));
  const bool mode = Load8(base, kGraphicsMode) != 0;
  float far = LoadF32(base, kViewRangeParams + (mode ? 4 : 8));
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kRampStage && !mode) {
    const float low = LoadF32(base, kRampLow), high = LoadF32(base, kRampHigh);
    // Maps the player's height between low and high onto a ratio, holds it between two image
    // constants and adds that share of the extent: ratio 0.5 with extent 200 turns a far of 1000
    // into 1100.
    float r = (LoadF32(base, Load32(base, kCurrentPlayerWord) + kRampPlayerHeight) - low) / (high - low);
    if (r > LoadF32(base, kConstAD8)) r = LoadF32(base, kConstAD8);
    else if (r < LoadF32(base, kConstA80)) r = LoadF32(base, kConstA80);
    far = std::fma(LoadF32(base, kRampExtent), r, far);
  }
  // SceneParamsSetA takes its floats straight from f1 and f2, with an empty argument list, so no
  // other guest call may come between these lines.
  ctx.f1.f64 = LoadF32(base, kFadeNear);
  ctx.f2.f64 = far;
  CallGuest(ctx, base, slots::SceneParamsSetA, {});
  // Both choices point at three bytes inside ViewRangeState, 3 apart, so the two colours must stay
  // packed without padding.
  const uint32_t colour = kViewRangeState + (mode ? 11 : 8);
  const auto& rgb = View<uint8_t[3]>(base, colour);
  slots::SceneParamsSetColour.Call(ctx, base, rgb[0], rgb[1], rgb[2], Load8(base, kFadeAlpha));
  slots::SceneParamsSetC.Call(ctx, base, Load32(base, kViewRangeParams + 92));
  slots::SetWordBit30.Call(ctx, base, kSceneParamWord, Load32(base, kViewRangeParams + 88));
  set_float(ctx, base, slots::StoreFloatAt24, LoadF32(base, kSceneFloat24));
  set_float(ctx, base, slots::StoreFloatAt28, LoadF32(base, kSceneFloat28));
  set_float(ctx, base, slots::StoreFloatAt20, LoadF32(base, kSceneFloat20));
}

TB_GUEST_SIGNED_FUNCTION(WithinViewCutoff, uint32_t point, float radius) {
  if (Load32(base, kViewRangeActive) == 0) {
    return 1;
  }
  const uint32_t v = slots::PlayerViewPosition.Call(ctx, base);
  const uint32_t u = slots::CurrentPlayerWord4484.Call(ctx, base);
  const auto d = [&](uint32_t k) { return LoadF32(base, point + 4 * k) - LoadF32(base, v + 4 * k); };
  const auto& axis = View<Vec3>(base, u);
  // This is depth along the view axis, not straight distance: a point behind the viewer gives a
  // negative t and passes, and a sideways offset adds nothing.
  const float t = std::fma(axis.x.get(), d(0), std::fma(axis.z.get(), d(2), axis.y * d(1)));
  // The radius moves the limit outward: with a cutoff of 1000 and a radius of 50, depths of 1040
  // and 1050 pass and 1060 does not.
  return t > LoadF32(base, kViewCutoffDistance) + radius ? 0 : 1;
}
