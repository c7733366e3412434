#pragma once
// A bench for animation playback: an animated model with a two-node tree
// (the first node of a chosen kind), a joint map whose group 0 is the root
// channel group (plain channels 0..3, mirrored 4..7), and animations written
// by the bit packer whose key frames hold a root step each.
#include <cmath>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "game/character_models/anim_builders.h"
#include "game/character_models/model_builders.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace tb::test {

// One key frame's root step: displacement x, vertical key value y,
// displacement z, heading change w (packed angle units).
struct RootStep {
  int16_t x, y, z;
  uint16_t w;
};

class PlaybackBench : public GuestBench {
 protected:
  static constexpr uint32_t kModel = 0x82E00000;
  static constexpr uint32_t kHeader = 0x82E00200;
  static constexpr uint32_t kBuffer = 0x82E00400;
  static constexpr uint32_t kNodes = 0x82E01000;
  static constexpr uint32_t kMap = 0x82E08000;
  static constexpr uint32_t kAnimA = 0x82E10000;
  static constexpr uint32_t kAnimB = 0x82E14000;
  static constexpr float kTurn = 6.2831855f;
  static constexpr float kUnit = kTurn / 65536.0f;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kImageMinusOne, -1.0f);
    WriteF32(kFullTurnRadians, kTurn);
    WriteF32(kHalfTurn, 3.1415927f);
    WriteF32(kConst414C, kUnit);
    WriteBoneMap(base(), kMap, {{0, 4}});
  }

  // The model and its record; the first node is of `root_kind` (1: a root
  // with 24 state words at the start of the buffer).
  void MakeModel(uint32_t root_kind) {
    NodeTreeBuilder tree(base(), kNodes);
    root_ = tree.Add(root_kind);
    tree.Add(2, root_);
    WriteModelHeader(base(), kHeader, tree.first(), 2, kMap);
    Call(slots::ModelPrepareStates, {kHeader});
    Call(slots::AnimatedModelInit, {kModel, kHeader, kBuffer});
  }

  // An animation of the given key frames; the mirrored channels hold the
  // plain ones with x and w taken from `mirrored` when given.
  void WriteAnimation(uint32_t at, const std::vector<RootStep>& steps, bool loops = false,
                      const std::vector<RootStep>& mirrored = {}) {
    AnimBuilder b;
    for (int i = 0; i < 8; ++i) b.channels.push_back({16, 0});
    for (size_t f = 0; f < steps.size(); ++f) {
      const RootStep& p = steps[f];
      const RootStep& q = mirrored.empty() ? p : mirrored[f];
      b.frames.push_back({uint16_t(p.x), uint16_t(p.y), uint16_t(p.z), p.w, uint16_t(q.x), uint16_t(q.y),
                          uint16_t(q.z), q.w});
    }
    b.flags = loops ? 1 : 0;
    b.Write(base(), at);
  }
  // `count` frames, each a step of `step` along z.
  void WriteWalk(uint32_t at, uint16_t count, int16_t step = 10, bool loops = false) {
    WriteAnimation(at, std::vector<RootStep>(count, RootStep{0, 100, step, 0}), loops);
  }

  AnimatedModel& M() { return View<AnimatedModel>(base(), kModel); }
  model_tree::RootState& Root() { return View<model_tree::RootState>(base(), kBuffer); }

  void Start(uint32_t anim, float start, float speed, float blend, uint32_t mirror = 0) {
    Call(slots::AnimStart, {kModel, anim, mirror}, {start, speed, blend});
  }
  void Advance(int32_t ticks, bool root = false) {
    Call(slots::AnimAdvance, {kModel, uint64_t(int64_t(ticks)), root ? 1u : 0u});
  }

  uint32_t root_ = 0;
};

}  // namespace tb::test
