#pragma once
// Model drawing tests: the draw context made by the game's own set-up, a
// draw header with its draw-list record, and a model block.
#include "game/scene/scene_bench.h"

namespace tb::test {

class ModelDrawBench : public SceneBench {
 protected:
  static constexpr uint32_t kContext = scene::kDrawContext;
  static constexpr uint32_t kHeader = 0x82E10000;
  static constexpr uint32_t kList = 0x82E10200;   // the draw-list record
  static constexpr uint32_t kCommands = 0x82E11000;
  static constexpr uint32_t kInstance = 0x82E12000;
  static constexpr uint32_t kCallbacksAt = 0x82E12800;
  static constexpr uint32_t kBlock = 0x82E14000;
  static constexpr uint32_t kSets = 0x82E15000;  // enabled at +0, spare at +16
  static constexpr uint32_t kPalette = 0x82E16000;

  void SetUp() override {
    SceneBench::SetUp();
    Call(slots::InitDrawContext, {kContext, kDevice});
    WriteU32(kHeader + scene::kHeaderDrawList, kList);
    WriteU32(kHeader + scene::kHeaderWvpRegister, scene::kNoRegister);
    WriteU32(kList + 12, kInstance);
    WriteU32(kList + 16, kCallbacksAt);
    WriteU32(kBlock + 8, kSets);
    WriteU32(kBlock + 24, kSets + 16);
    WriteU32(kContext + scene::kCtxEnabledSet, kSets);
    WriteU32(kContext + scene::kCtxSpareSet, kSets + 16);
    WriteU32(kContext + scene::kCtxPaletteBuffer, kPalette);
  }
  // Lays the list out and runs it once.
  CallResult Draw(const DrawListImage& list, uint32_t mask = 0) {
    Put(list.address(), list.Bytes());
    WriteU32(kList, list.address());
    return Call(slots::ModelDraw, {kContext, kHeader, mask, kBlock});
  }
  static std::vector<float> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
  void WriteMatrix(uint32_t at, const std::vector<float>& m) {
    for (size_t i = 0; i < m.size(); ++i) WriteF32(at + 4 * static_cast<uint32_t>(i), m[i]);
  }
  uint32_t Depth() const { return ReadU32(kContext + scene::kCtxStackDepth); }
};

}  // namespace tb::test
