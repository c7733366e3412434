// Animated models updated per second: a 30-joint model whose joints decode
// their angles from two key frames, blend them, and build their part matrices
// (every third joint with its twist and bend matrices too), under a root
// placed by its state; the pass a character's frame update runs once per
// drawn frame.
#include <benchmark/benchmark.h>

#include "animation/anim_image.h"
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "rex/thread.h"

namespace {

using namespace tb;

constexpr uint32_t kJoints = 30;
constexpr uint32_t kParts = 1 + kJoints * 3;
constexpr uint32_t kNodes = 0x82E00000, kNodeSize = 0x60;
constexpr uint32_t kHeader = 0x82E80000, kJointMap = 0x82E80100, kJointTable = 0x82E80200;
constexpr uint32_t kAnim = 0x82E81000, kRecords = 0x82E82000;
constexpr uint32_t kModel = 0x82E90000, kStates = 0x82EA0000;
constexpr uint32_t kContext = 0x82EB0000, kBlock = 0x82EC0000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kRecordBytes = kJoints * 6;  // three 16-bit angles per joint

// A kind-1 root and a chain of kind-2 joints below it.
void write_model(uint8_t* base) {
  for (uint32_t i = 0; i <= kJoints; ++i) {
    const uint32_t node = kNodes + i * kNodeSize, data = node + 0x20;
    rex::FillBytes(base, node, 0, kNodeSize);
    Store8(base, node + 1, i == 0 ? 1 : 2);
    Store32(base, node + 4, data);
    if (i > 0) {
      Store32(base, node + 8, node - kNodeSize);
      Store32(base, node - kNodeSize + 20, node);
      if (i % 3 == 0) Store8(base, node, 0x03);  // twist and bend matrices
      StoreF32(base, data + 4, 0.25f);
      Store16(base, data + 12, uint16_t(i - 1));
      for (uint32_t m = 0; m < 3; ++m) Store16(base, data + 14 + 2 * m, uint16_t(1 + 3 * (i - 1) + m));
      Store16(base, kJointTable + 6 * (i - 1) + 2, uint16_t(3 * (i - 1)));
    }
  }
  Store32(base, kHeader + 0, kNodes);
  Store32(base, kHeader + 4, kJointMap);
  Store16(base, kHeader + 14, kParts);
  StoreF32(base, kHeader + 16, 1.0f);
  Store32(base, kJointMap + 4, kJointTable);
  // Two key frames of 16-bit angles.
  Store32(base, kAnim + 0, kRecords);
  Store16(base, kAnim + 4, 2);
  Store8(base, kAnim + 6, 16);
  Store16(base, kAnim + 14, kRecordBytes * 8);
  for (uint32_t k = 0; k < 2; ++k)
    for (uint32_t c = 0; c < 3 * kJoints; ++c)
      Store16(base, kRecords + k * kRecordBytes + 2 * c, uint16_t(0x0800 * (c % 7) + 0x1000 * k));
}

struct Model {
  rex::GuestMemory memory;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    bench::WriteAnimationImage(base);
    write_model(base);
    ctx.r1.u64 = kStackTop;
    SetArguments(ctx, {kHeader});
    slots::ModelPrepareStates.CallPlaced(ctx, base);
    SetArguments(ctx, {kModel, kHeader, kStates});
    slots::AnimatedModelInit.CallPlaced(ctx, base);
    Store32(base, kModel + 32, kAnim);
    Store16(base, kModel + 48, 0);
    Store16(base, kModel + 50, 1);
    StoreF32(base, kModel + 44, 0.4f);
    return true;
  }
  ~Model() { rex::SetCurrentGuestBase(nullptr); }
};

void BM_AnimatedModelUpdate(benchmark::State& state) {
  Model model;
  if (!model.Open()) return state.SkipWithError("no guest memory");
  uint8_t* base = model.memory.base();
  for (auto _ : state) {
    Store32(base, kContext + 16, kBlock);
    model.ctx.r1.u64 = kStackTop;
    SetArguments(model.ctx, {kContext, kModel});
    slots::AnimUpdateMatrices.CallPlaced(model.ctx, base);
  }
  benchmark::DoNotOptimize(LoadF32(base, kBlock + 64 * (kParts - 1) + 48));
  state.SetItemsProcessed(state.iterations());
  state.counters["joints"] = kJoints;
}
BENCHMARK(BM_AnimatedModelUpdate);

}  // namespace
