// The stage's background models: the sky model and a depth clear in the
// opaque pass, then the environment model, all with the player's view
// matrix re-centred on the viewer and scaled; and the stage's model passes
// of one set by the pass switches.
#include "console_d3d/console_d3d.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "players/player_record.h"
#include "render_models/render_models.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "tb_pch/guest_calls.h"
#include "render_draw/draw_mode_words.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kOpaquePass = 0x4001;
constexpr uint32_t kImageRowScale = 0x824202E8;
constexpr uint32_t kImageSkyScaleXZ = 0x824202E4;
constexpr uint32_t kImageSkyScaleY = 0x824202E0;
constexpr uint32_t kDebugBindOnly = 0x82F0CB9A;
constexpr uint32_t kEnvironmentToggle = 0x82420234;


}  // namespace

// Builds one matrix for both models, then works in a fixed order: sky, depth clear, environment.
// The sky and the clear need id to equal kOpaquePass, while the environment is drawn with whatever
// id the caller gives, so any other pass reaches only the last step.
TB_GUEST_SIGNED_FUNCTION(DrawBackgroundPass, uint32_t id) {
  const float a = static_cast<float>(slots::CurrentStageRatio.Call(ctx, base));
  const float e = static_cast<float>(slots::CurrentStageFloat12.Call(ctx, base));
  const float r = ImageFloat(base, kImageRowScale) * static_cast<float>(a * e);
  const float e2 = static_cast<float>(slots::CurrentStageFloat12.Call(ctx, base));
  const float c1 = ImageFloat(base, kConstAD8);
  // q is c1 over the stage's float, and o is c1 over q, which leads back to that float up to
  // rounding. With c1 = 1 and a stage float of 4, q is 0.25 and o is 4, so an origin coordinate of
  // 10 becomes a translation of -40 ahead of the final scale by q.
  const float q = c1 / e2;
  const float o = c1 / q;

  // The 128 bytes hold two 4x4 float matrices of 64 bytes each: m for the environment, and n,
  // derived from it, for the sky.
  GuestFrame frame(ctx, 128);
  const uint32_t m = frame.locals();
  const uint32_t n = m + 64;
  const uint32_t view = slots::CurrentPlayerWord4480.Call(ctx, base);
  // The view matrix is copied word by word because the three calls below change m in place; the
  // player's own matrix must stay as it is.
  for (uint32_t k = 0; k < 16; ++k) Store32(base, m + 4 * k, Load32(base, view + 4 * k));
  const uint32_t player = Load32(base, tb::kCurrentPlayerWord);
  const auto& origin = View<PlayerRecord>(base, player).view_origin;
  slots::Matrix4PreTranslate.Call(ctx, base, m, m, -(origin[0] * o), -(origin[1] * o), -(origin[2] * o));
  slots::Matrix4PreScale.Call(ctx, base, m, m, r, r, r);
  slots::Matrix4PostScale.Call(ctx, base, m, m, q, q, q);

  const uint32_t mode = Load8(base, tb::kGraphicsMode);
  // With this byte set nothing is drawn: the opaque pass only binds the stage model's scene with
  // m, and every other pass returns at once.
  if (Load8(base, kDebugBindOnly) != 0) {
    if (id == kOpaquePass) {
      const uint32_t instance = slots::StageModelForMode.Call(ctx, base, mode);
      const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
      slots::BindModelScene.Call(ctx, base, instance, m, camera);
    }
    return;
  }

  if (Load8(base, kSkyToggle) != 0 && id == kOpaquePass) {
    const uint32_t sky = slots::StageResourceFourForMode.Call(ctx, base, mode);
    // A stage without a sky model skips the depth clear as well, so depth written earlier still
    // counts for the environment.
    if (sky != 0) {
      const float xz = ImageFloat(base, kImageSkyScaleXZ);
      // The result goes to n, not m, because the environment below still needs m without the sky's
      // scale. The next call then replaces n's translation with a constant vector, so the viewer's
      // position does not carry over to the sky.
      slots::Matrix4PreScale.Call(ctx, base, m, n, xz, ImageFloat(base, kImageSkyScaleY), xz);
      slots::MatrixSetTranslationFromVector.Call(ctx, base, n, kConst62E20);
      slots::SceneParamsReset.Call(ctx, base, 0u);
      const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
      CallGuest(ctx, base, slots::DrawModelParts, {sky, 0, n, camera, kOpaquePass, 0});
      slots::SceneParamsReset.Call(ctx, base, Load8(base, kSceneParamsAfterSky));
      // The environment model after the sky draws over it at any depth.
      ctx.f1.f64 = c1;
      // The depth value is a float argument and travels in f1, outside the integer list, so it
      // must be set right before this call. A rectangle count of 0 clears the whole target.
      CallGuest(ctx, base, slots::D3DDevice_Clear,
                {Load32(base, kRenderDeviceWord), 0, 0, kClearDepth, 0, 0, 0, 0});
    }
  }

  if (Load8(base, kEnvironmentToggle) != 0) {
    const uint32_t environment = slots::StageResourceForMode.Call(ctx, base, mode);
    const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
    CallGuest(ctx, base, slots::DrawModelParts, {environment, 0, m, camera, id, 0});
  }
}

// A zero argument runs the first set, opaque before translucent; any other value runs the second,
// translucent before opaque. Switch bytes 0 to 3 each gate one pass, and the translucent ones also
// need the common kTranslucentPasses byte.
TB_GUEST_SIGNED_FUNCTION(DrawModelPassesById, uint8_t arg1) {
  const bool second_set = arg1 != 0;
  const bool translucent = Load8(base, kTranslucentPasses) != 0;
  const auto pass_on = [&](uint32_t i) { return Load8(base, kWorldPassSwitches + i) != 0; };
  // The two state calls bracket the draw and must stay paired. They sit inside the helper so that
  // a pass that is switched off touches no render state.
  const auto translucent_pass = [&](uint32_t pass) {
    slots::ApplyModelRenderStatesA.Call(ctx, base);
    slots::DrawBackgroundPass.Call(ctx, base, pass);
    slots::ApplyModelRenderStatesB.Call(ctx, base);
  };
  if (!second_set) {
    if (pass_on(0)) slots::DrawBackgroundPass.Call(ctx, base, kPassOpaqueFirst);
    if (translucent && pass_on(1)) translucent_pass(kPassTranslucentFirst);
  } else {
    if (translucent && pass_on(2)) translucent_pass(kPassTranslucentSecond);
    if (pass_on(3)) slots::DrawBackgroundPass.Call(ctx, base, kPassOpaqueSecond);
  }
}
