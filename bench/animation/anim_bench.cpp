// Animated models updated per second, as a character's frame update runs
// them: a 30-joint model (a kind-1 root and 30 three-axis joints, every third
// with its twist and bend matrices) advanced one tick with root motion, its
// root placed, then its part matrices built by the matrix pass from the two
// key frames' decoded angles; once playing alone and once while a
// cross-fade blends every joint with the previous animation's pose.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "anim_image.h"
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "game/character_models/anim_builders.h"
#include "game/character_models/model_builders.h"
#include "rex/thread.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kModel = 0x82E00000, kHeader = 0x82E00200, kBuffer = 0x82E00400;
constexpr uint32_t kNodes = 0x82E10000, kMap = 0x82E40000, kAnim = 0x82E50000;
constexpr uint32_t kRecords = 0x82E60000, kAnimB = 0x82E70000;
constexpr uint32_t kContext = 0x82E80000, kBlock = 0x82E90000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kJoints = 30, kParts = 1 + 3 * kJoints, kFrames = 64, kAngleBits = 12;

struct Scene {
  rex::GuestMemory memory;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    bench::WriteAnimationImage(base);
    StoreF32(base, kImageMinusOne, -1.0f);
    // Map entry 0: the root's channel group; entry j: joint j's first angle.
    std::vector<std::pair<uint16_t, uint16_t>> map{{0, 0}};
    for (uint16_t j = 1; j <= kJoints; ++j) map.push_back({uint16_t(3 * j), uint16_t(3 * j)});
    test::WriteBoneMap(base, kMap, map);
    test::NodeTreeBuilder tree(base, kNodes);
    uint32_t parent = tree.Add(1);
    for (uint32_t j = 1; j <= kJoints; ++j) {
      const uint32_t joint = tree.Add(2, j % 5 == 1 ? tree.first() : parent);
      const uint32_t data = test::NodeTreeBuilder::Data(base, joint);
      if (j % 3 == 0) Store8(base, joint, 0x03);  // twist and bend matrices
      StoreF32(base, data + 4, 0.25f);
      Store16(base, data + 12, uint16_t(j));
      for (uint32_t m = 0; m < 3; ++m) Store16(base, data + 14 + 2 * m, uint16_t(1 + 3 * (j - 1) + m));
      parent = joint;
    }
    test::WriteModelHeader(base, kHeader, tree.first(), kParts, kMap);
    // Root steps in a 12-bit channel stream; joint angles in key records.
    test::AnimBuilder anim;
    for (int c = 0; c < 4; ++c) anim.channels.push_back({12, 0});
    test::BitPacker records;
    const uint32_t record_bits = 3 * (kJoints + 1) * kAngleBits;
    for (uint32_t f = 0; f < kFrames; ++f) {
      anim.frames.push_back({f % 7, 100, 10 + f % 3, 40 * f});
      records.PadTo(f * record_bits);
      for (uint32_t c = 0; c < 3 * (kJoints + 1); ++c) records.Put((f * 37 + c * 101) & 0xFFF, kAngleBits);
    }
    anim.flags = 1;
    anim.angle_bits = kAngleBits;
    for (uint32_t at : {kAnim, kAnimB}) {
      anim.Write(base, at);
      Store32(base, at + 0, kRecords);
      Store16(base, at + 14, uint16_t(record_bits));
    }
    for (size_t i = 0; i < records.bytes().size(); ++i) Store8(base, kRecords + uint32_t(i), records.bytes()[i]);

    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {kHeader});
    slots::ModelPrepareStates.CallPlaced(ctx, base);
    SetArguments(ctx, {kModel, kHeader, kBuffer});
    slots::AnimatedModelInit.CallPlaced(ctx, base);
    slots::AnimStart.Call(ctx, base, kModel, kAnim, 0u, 0.0f, 0.75f, 0.0f);
    return true;
  }

  // The cross-fade from kAnim to kAnimB that never ends.
  void StartCrossFade() {
    slots::AnimStart.Call(ctx, memory.base(), kModel, kAnimB, 1u, 5.0f, 1.25f, 1e9f);
  }

  void Update() {
    uint8_t* base = memory.base();
    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {kModel, 1, 1});
    slots::AnimAdvance.CallPlaced(ctx, base);
    SetArguments(ctx, {kModel});
    slots::ModelUpdateRootNode.CallPlaced(ctx, base);
    Store32(base, kContext + 16, kBlock);
    SetArguments(ctx, {kContext, kModel});
    slots::AnimUpdateMatrices.CallPlaced(ctx, base);
  }

  // The last joint's main matrix stays finite.
  bool Sound() const {
    const uint8_t* base = memory.base();
    for (uint32_t i = 0; i < 16; ++i)
      if (!std::isfinite(LoadF32(base, kBlock + 64 * (kParts - 3) + 4 * i))) return false;
    return true;
  }

  ~Scene() { rex::SetCurrentGuestBase(nullptr); }
};

void run(benchmark::State& state, bool cross_fade) {
  Scene scene;
  if (!scene.Open()) return state.SkipWithError("no guest memory");
  if (cross_fade) scene.StartCrossFade();
  scene.Update();
  if (!scene.Sound()) return state.SkipWithError("the matrices are not finite");
  for (auto _ : state) scene.Update();
  state.SetItemsProcessed(state.iterations());
  state.counters["joints"] = kJoints;
}

void BM_AnimatedModelUpdates(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_AnimatedModelUpdates);

void BM_AnimatedModelUpdatesCrossFading(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AnimatedModelUpdatesCrossFading);

}  // namespace
