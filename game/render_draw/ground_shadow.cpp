// A translucent textured quad under a model at the height of its ground
// reference node.
#include <cmath>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"

namespace {

using namespace tb;

constexpr uint32_t kShadowTexturePair = 0x83066B48;
constexpr uint32_t kImageFadeFactor = 0x82002EF0;

// A BatchVertex as the emitter reads it.
struct ShadowVertex {
  be<float> x, y, z;
  be<uint16_t> zero;
  uint8_t unused[2];
  be<float> u, v;
  uint8_t colour[4];
};
static_assert(sizeof(ShadowVertex) == 28 && offsetof(ShadowVertex, u) == 16);

// The guest's truncating conversion to a 32-bit integer: NaN and values
// below the range give the lowest value, values above it the highest.
int32_t to_int32_truncated(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawModelGroundShadow, uint32_t model, uint32_t node) {
  if (static_cast<int32_t>(DrawCallsUp().model_overlay_alpha.Call(ctx, base)) <= 0) return;

  const uint32_t d = View<ModelNode>(base, node).data.get();
  const float c0 = ImageFloat(base, kConstA80);
  const float c1 = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 4 * sizeof(ShadowVertex));
  ShadowVertex* corner[4];
  for (unsigned k = 0; k < 4; ++k) {
    corner[k] = &View<ShadowVertex>(base, frame.locals() + k * sizeof(ShadowVertex));
    corner[k]->zero = 0;
    for (unsigned b = 0; b < 3; ++b) corner[k]->colour[b] = 0xFF;
  }

  const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, Load32(base, d + 16));
  const float h = LoadF32(base, state + 12) - LoadF32(base, state + 4);
  const float sx = LoadF32(base, d + 8);
  const float sz = LoadF32(base, d + 12);
  const uint8_t alpha = static_cast<uint8_t>(DrawCallsUp().model_overlay_alpha.Call(ctx, base));
  const int32_t part = static_cast<int32_t>(static_cast<uint32_t>(slots::ModelFindPartNumber.Call(ctx, base, node,
                                                                                                  0u)));
  // A node outside every part has no matrix to stand on: 64 * -1 would read
  // the words before the model's part matrices.
  if (part == -1) return;
  const uint32_t part_matrix = View<ModelRecord>(base, model).part_matrices.get() + 64 * static_cast<uint32_t>(part);

  const float lift = ImageFloat(base, kImageTwo) - h;
  const float y =
      static_cast<float>(static_cast<int16_t>(to_int32_truncated(lift / View<ModelRecord>(base, model).scale.get())));

  float dx, dz;
  if (h < ImageFloat(base, kConstB90)) {
    const float k = ImageFloat(base, kConst2EF8);
    dx = sx * k;
    dz = k * sz;
  } else if (h < ImageFloat(base, kConst2EF4)) {
    dx = sx * c0;
    dz = c0 * sz;
  } else {
    const float k = ImageFloat(base, kConst2EF4) - h;
    const float fade = ImageFloat(base, kImageFadeFactor);
    dx = static_cast<float>(sx * k) * fade;
    dz = fade * static_cast<float>(k * sz);
  }

  const float cx = LoadF32(base, d + 0);
  const float cz = LoadF32(base, d + 4);
  const float xs[4] = {cx - dx, cx - dx, cx + dx, cx + dx};
  const float zs[4] = {cz - dz, cz + dz, cz + dz, cz - dz};
  const float us[4] = {c0, c0, c1, c1};
  const float vs[4] = {c0, c1, c1, c0};
  for (unsigned k = 0; k < 4; ++k) {
    corner[k]->x = xs[k];
    corner[k]->y = y;
    corner[k]->z = zs[k];
    corner[k]->u = us[k];
    corner[k]->v = vs[k];
    corner[k]->colour[3] = alpha;
  }

  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kShadowTexturePair);
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::ImmediateBatchBeginTextured.Call(ctx, base, texture, part_matrix, camera, 2u, 1u, 2u, 0u);
  // Corners A B D and B C D: two triangles.
  for (unsigned k : {0u, 1u, 3u, 1u, 2u, 3u})
    slots::ImmediateBatchVertex.Call(ctx, base, frame.locals() + k * 28u);
  slots::ImmediateBatchFinish.Call(ctx, base);
}
