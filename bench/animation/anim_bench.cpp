// Animated models updated per second: a 30-joint model (a kind-1 root and
// 29 three-axis joints) advanced one tick with root motion, then every
// joint's angles decoded at both key frames and interpolated the shorter
// way, as the joint steps do before they build matrices.
#include <benchmark/benchmark.h>

#include <vector>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "generated/character_models/anim_builders.h"
#include "generated/character_models/model_builders.h"
#include "rex/thread.h"

namespace {

using namespace tb;

constexpr uint32_t kModel = 0x82E00000, kHeader = 0x82E00200, kBuffer = 0x82E00400;
constexpr uint32_t kNodes = 0x82E10000, kMap = 0x82E40000, kAnim = 0x82E50000;
constexpr uint32_t kRecords = 0x82E60000, kAngles = 0x82E80000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kJoints = 29, kFrames = 64, kAngleBits = 12;

struct Scene {
  rex::GuestMemory memory;
  PPCContext ctx{};
  std::vector<uint32_t> joints;

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    const float turn = 6.2831855f;
    StoreF32(base, kImageZero, 0.0f);
    StoreF32(base, kImageOne, 1.0f);
    StoreF32(base, kImageHalf, 0.5f);
    StoreF32(base, kImageTwo, 2.0f);
    StoreF32(base, kImageMinusOne, -1.0f);
    StoreF32(base, kImageTwoPi, turn);
    StoreF32(base, kImagePi, turn / 2);
    StoreF32(base, kImageAngleUnit, turn / 65536);
    // Map entry 0: the root's channel group; entry j: joint j's first angle.
    std::vector<std::pair<uint16_t, uint16_t>> map{{0, 0}};
    for (uint16_t j = 1; j <= kJoints; ++j) map.push_back({uint16_t(3 * j), uint16_t(3 * j)});
    test::WriteBoneMap(base, kMap, map);
    test::NodeTreeBuilder tree(base, kNodes);
    uint32_t parent = tree.Add(1);
    for (uint32_t j = 1; j <= kJoints; ++j) {
      const uint32_t joint = tree.Add(2, j % 5 == 1 ? tree.first() : parent);
      Store16(base, test::NodeTreeBuilder::Data(base, joint) + 12, uint16_t(j));
      joints.push_back(joint);
      parent = joint;
    }
    test::WriteModelHeader(base, kHeader, tree.first(), kJoints + 1, kMap);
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
    anim.Write(base, kAnim);
    Store32(base, kAnim + 0, kRecords);
    Store16(base, kAnim + 14, uint16_t(record_bits));
    for (size_t i = 0; i < records.bytes().size(); ++i) Store8(base, kRecords + uint32_t(i), records.bytes()[i]);

    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {kHeader});
    slots::ModelPrepareStates.Call(ctx, base);
    SetArguments(ctx, {kModel, kHeader, kBuffer});
    slots::AnimatedModelInit.Call(ctx, base);
    SetArguments(ctx, {kModel, kAnim, 0});
    ctx.f1.f64 = 0.0;
    ctx.f2.f64 = 0.75;
    ctx.f3.f64 = 0.0;
    slots::AnimStart.Call(ctx, base);
    return true;
  }

  void Update() {
    uint8_t* base = memory.base();
    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {kModel, 1, 1});
    slots::AnimAdvance.Call(ctx, base);
    const AnimatedModel& m = View<AnimatedModel>(base, kModel);
    const uint32_t size = uint32_t(Load16(base, kAnim + 14)) >> 3;
    const uint32_t a = kRecords + m.current.key_a * size, b = kRecords + m.current.key_b * size;
    const float fraction = m.current.fraction;
    for (uint32_t joint : joints) {
      const uint32_t index = Load16(base, test::NodeTreeBuilder::Data(base, joint) + 12);
      SetArguments(ctx, {index, 0, kMap, kAnim, a, kAngles});
      slots::DecodeJointAngles3.Call(ctx, base);
      if (fraction != 0.0f) {
        SetArguments(ctx, {index, 0, kMap, kAnim, b, kAngles + 16});
        slots::DecodeJointAngles3.Call(ctx, base);
        SetArguments(ctx, {kAngles, kAngles + 16});
        ctx.f1.f64 = fraction;
        slots::AngleLerpShortest3.Call(ctx, base);
      }
    }
  }

  ~Scene() { rex::SetCurrentGuestBase(nullptr); }
};

void BM_AnimatedModelUpdates(benchmark::State& state) {
  Scene scene;
  if (!scene.Open()) return state.SkipWithError("no guest memory");
  for (auto _ : state) scene.Update();
  state.SetItemsProcessed(state.iterations());
  state.counters["joints"] = kJoints + 1;
}
BENCHMARK(BM_AnimatedModelUpdates);

}  // namespace
