#pragma once
// Helpers shared by the playback, root-motion and node-step code.
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "image_constants.h"

namespace tb::anim_detail {

// The image's constants that playback reads.
struct Constants {
  float zero, one, half, two, no_end, full_turn, half_turn;
  explicit Constants(const uint8_t* base)
      : zero(ImageFloat(base, kConstA80)),
        one(ImageFloat(base, kConstAD8)),
        half(ImageFloat(base, kImageHalf)),
        two(ImageFloat(base, kImageTwo)),
        no_end(ImageFloat(base, kImageMinusOne)),
        full_turn(ImageFloat(base, kFullTurnRadians)),
        half_turn(ImageFloat(base, kHalfTurn)) {}
};

inline AnimatedModel& Model(uint8_t* base, uint32_t model) { return View<AnimatedModel>(base, model); }

inline int32_t FloorToInt(PPCContext& ctx, uint8_t* base, float x) {
  return slots::FloatToIntClamped.Call(ctx, base, x);
}
inline int32_t CeilToInt(PPCContext& ctx, uint8_t* base, float x) {
  return slots::FloatToIntClampedCeil.Call(ctx, base, x);
}
inline int32_t WrapFrameIndex(PPCContext& ctx, uint8_t* base, int64_t k, uint32_t anim, float end) {
  slots::AnimWrapFrameIndex.Call(ctx, base, static_cast<int32_t>(int64_t(int32_t(uint32_t(k)))), anim, end);
  return ctx.r3.s32;
}

// From a toward b by t the shorter way round (AngleLerpShortest).
inline float LerpAngle(PPCContext& ctx, uint8_t* base, float a, float b, float t) {
  return slots::AngleLerpShortest.Call(ctx, base, a, b, t);
}

// The first node of the model when it is a kind-1 root, else 0.
inline uint32_t RootNode(const uint8_t* base, uint32_t model) {
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  if (header == 0) return 0;
  const uint32_t first = Load32(base, header);
  return first != 0 && View<ModelNode>(base, first).kind == 1 ? first : 0;
}
inline uint32_t NodeState(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t node) {
  return slots::ModelNodeState.Call(ctx, base, model, node);
}

// Aligns the root state to the animation just started (the last step of
// AnimBeginPlayback); `had_animation` tells whether one played before.
void AlignRootToAnimation(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t root,
                          bool had_animation);

}  // namespace tb::anim_detail
