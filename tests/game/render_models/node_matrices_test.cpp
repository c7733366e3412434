#include "game/render_draw/draw_bench.h"
#include "players/modifier_records.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kModel = 0x30000000;
constexpr uint32_t kHeader = 0x30000100;
constexpr uint32_t kDescriptor = 0x30000200;
constexpr uint32_t kSlotList = 0x30000240;
constexpr uint32_t kAttached = 0x30000280;
constexpr uint32_t kParts = 0x30001000;
constexpr uint32_t kOut = 0x30010000;
constexpr uint32_t kLeft = 0x30020000;
constexpr uint32_t kRight = 0x30020040;
constexpr uint32_t kTransforms = 0x30030000;
constexpr uint32_t kResourceFirst = 0x30040000;
constexpr uint32_t kResourceSecond = 0x30040100;

class NodeMatricesTest : public DrawBench {
 protected:
  void SetUp() override {
    DrawBench::SetUp();
    WriteF32(0x8242029C, 2.0f);  // node scale: s = 2 x 1.5 = 3
    WriteU32(kModel + 8, kHeader);
    WriteU32(kModel + 12, kParts);
    WriteU32(kHeader + 0, 0x30000300);  // root node
    WriteU32(kHeader + 4, kDescriptor);
    WriteU16(kHeader + 14, 4);  // part count
    WriteF32(kHeader + 24, 1.5f);
    WriteU32(kHeader + 32, kResourceFirst);
    WriteU32(kHeader + 40, kResourceSecond);
    WriteMatrix(kParts, Diagonal(1, 10, 20, 30));
    WriteMatrix(kParts + 64, Diagonal(1, 1, 2, 3));
    WriteMatrix(kLeft, Diagonal(1, 100, 0, 0));
    WriteMatrix(kRight, Diagonal(2));
    root_ = &Double(slots::ModelRootPosition, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r5.u32 + 0, 3.0f);
      StoreF32(b, c.r5.u32 + 4, 6.0f);
      StoreF32(b, c.r5.u32 + 8, 9.0f);
    });
    transforms_ = &Double(slots::ModelSceneTransforms, Answers({kTransforms}));
    scene_ = &Double(slots::PivotMatrix);
  }
  void Attach(uint32_t list_offset, std::initializer_list<int32_t> indices) {
    WriteU32(kHeader + 48, static_cast<uint32_t>(indices.size()));
    WriteU32(kHeader + list_offset, kAttached);
    uint32_t a = kAttached;
    for (int32_t i : indices) WriteU32(a, static_cast<uint32_t>(i)), a += 4;
  }
  CallRecorder* root_ = nullptr;
  CallRecorder* transforms_ = nullptr;
  CallRecorder* scene_ = nullptr;
};

TEST_F(NodeMatricesTest, PresetsAttachedPartsAndRecentredEntries) {
  Attach(56, {-1, 2});  // graphics mode 0: the second list
  WriteU32(kDescriptor + 16, kSlotList);
  WriteU32(kSlotList + 4, 1);
  WriteMatrix(tb::kMatrixSlots + 64, Diagonal(2));
  WriteMatrix(kOut + 3 * 64, Diagonal(1));  // not preset, still re-centred
  auto& modifier = DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);

  ASSERT_FALSE(Call(slots::ComputeModelNodeMatrices, {kModel, kOut, 3, kLeft, kRight}).stopped);

  EXPECT_EQ(modifier.last().r[0], 77u);
  EXPECT_EQ(transforms_->last().r[0], kResourceSecond);
  ASSERT_EQ(scene_->count(), 1u);
  EXPECT_EQ(scene_->last().r[0], kTransforms + 2 * 52);
  EXPECT_EQ(scene_->last().r[1], kOut + 2 * 64);
  EXPECT_EQ(scene_->last().r[2], kOut + 2 * 64);
  EXPECT_EQ(root_->last().r[1], 0x30000300u);

  // Part 0 x 3, moved by -P/3 = (-1, -2, -3), then left (x += 100 row 0), then right (x 2).
  EXPECT_EQ(ReadMatrix(kOut), Diagonal(6, 614, 28, 42));
  EXPECT_EQ(ReadMatrix(kOut + 64), Diagonal(6, 614, 28, 42));
  // The attached part: part 1 x 3, then slot 1 (x 2); no re-centring, no left or right.
  EXPECT_EQ(ReadMatrix(kOut + 128), Diagonal(6, 1, 2, 3));
  EXPECT_EQ(ReadMatrix(kOut + 192), Diagonal(2, 198, -4, -6));
}

TEST_F(NodeMatricesTest, ModifierGraphicsModeAndNothingPastTheBuffer) {
  // Mode 1: the first list and resource; the modifier skips slot and scene.
  // Index 33 and a part count of 34 reach past the 33-entry buffer: the word
  // behind it stays as it was.
  WriteU8(tb::kGraphicsMode, 1);
  WriteU16(kHeader + 14, 34);
  Attach(52, {33, 1});
  WriteMatrix(kOut + 33 * 64, Diagonal(7, 7, 7, 7));
  WriteU32(kDescriptor + 16, kSlotList);
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 1);
  auto& switches = Double(slots::ApplyModelNodeSwitches);

  ASSERT_FALSE(Call(slots::ComputeModelNodeMatrices, {kModel, kOut, 0, kLeft, 0}).stopped);

  EXPECT_EQ(switches.last().r[1], kResourceFirst);
  EXPECT_EQ(transforms_->count(), 0u);
  EXPECT_EQ(scene_->count(), 0u);
  EXPECT_EQ(ReadMatrix(kOut + 33 * 64), Diagonal(7, 7, 7, 7));
  // Index 1 takes the second attached part matrix (rotation part x 3), left alone by the final pass.
  EXPECT_EQ(ReadMatrix(kOut + 64), Diagonal(3, 1, 2, 3));
  // n = 0: entry 0 is only re-centred from what the buffer held.
  EXPECT_EQ(ReadMatrix(kOut), (Rows{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}));
}

TEST_F(NodeMatricesTest, SwitchNodesSetElementsByKindAndStateWidth) {
  const uint32_t nodes = 0x30000400, names = 0x30000440, states = 0x30000500;
  struct Node {
    uint16_t kind;
    uint32_t state;
  };
  // Kind 12 reads 16 bits (0xFFFF is on, 0x0000FFFF is off), kind 18 reads 32.
  const Node table[] = {{12, 0xFFFF0000}, {18, 0}, {5, 1}, {12, 0x0000FFFF}, {18, 0x00010000}};
  WriteU32(kHeader + 8, nodes);
  WriteU16(kHeader + 12, 6);
  WriteU32(kHeader + 28, names);
  WriteU32(nodes, 0);  // no node
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t node = 0x30000600 + 16 * k;
    WriteU32(nodes + 4 * (k + 1), node);
    WriteU16(node, table[k].kind);
    WriteU32(states + 4 * k, table[k].state);
  }
  for (uint32_t k = 0; k < 6; ++k) WriteU32(names + 4 * k, 0x82001000 + k);
  Double(slots::ModelNodeState, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = states + 4 * ((c.r4.u32 - 0x30000600) / 16);
  });
  auto& select = Double(slots::SelectShaderTechnique);

  Call(slots::ApplyModelNodeSwitches, {kModel, kResourceFirst});

  ASSERT_EQ(select.count(), 4u);
  const uint32_t expected[4][2] = {{1, 1}, {2, 0}, {4, 0}, {5, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(select.calls[i].r[0], kResourceFirst);
    EXPECT_EQ(select.calls[i].r[1], 0x82001000 + expected[i][0]) << i;
    EXPECT_EQ(select.calls[i].r[2], expected[i][1]) << i;
  }

  // A switch in the first place names the first element; one just past the
  // count is not the model's.
  const uint32_t first = 0x30000600 + 16 * 5;
  WriteU16(first, 18);
  WriteU32(states + 4 * 5, 1);
  WriteU32(nodes, first);
  WriteU32(nodes + 4 * 6, first);
  Call(slots::ApplyModelNodeSwitches, {kModel, kResourceFirst});
  ASSERT_EQ(select.count(), 9u);
  EXPECT_EQ(select.calls[4].r[1], 0x82001000u);
  EXPECT_EQ(select.calls[4].r[2], 1u);

  WriteU32(kHeader + 28, 0);
  Call(slots::ApplyModelNodeSwitches, {kModel, kResourceFirst});
  EXPECT_EQ(select.count(), 9u);
}

TEST_F(NodeMatricesTest, UpdatePicksTheLeftMatrixFromOwnerAndDescriptor) {
  struct Case {
    uint8_t owner_kind;
    uint32_t descriptor, header, left;
  };
  const Case cases[] = {
      {4, 0x825C0D80, kHeader, draw::kMatrixSlot5},
      {4, 0x825C0D80, 0x8247707C, 0},
      {4, 0x825C0D80, 0x8248EC90, 0},
      {0, 0x825C0D80, kHeader, 0},
      {4, 0x825C0DA8, kHeader, draw::kMatrixSlot4},
      {0, 0x825C0DA8, 0x8247707C, draw::kMatrixSlot4},
      {0, kDescriptor, kHeader, 0},
  };
  auto& compute = Double(slots::ComputeModelNodeMatrices);
  const uint32_t owner = 0x30000800;
  for (const Case& c : cases) {
    WriteU8(owner, c.owner_kind);
    WriteU32(kModel + 8, c.header);
    WriteU32(c.header + 4, c.descriptor);
    Call(slots::UpdateModelMatrices, {owner, kModel, kOut, 7});
    const RecordedCall& r = compute.last();
    EXPECT_EQ(r.r[0], kModel);
    EXPECT_EQ(r.r[1], kOut);
    EXPECT_EQ(r.r[2], 7u);
    EXPECT_EQ(r.r[3], c.left) << std::hex << c.descriptor << " " << c.header;
    EXPECT_EQ(r.r[4], 0u);
  }
}

// The callers that draw a model in its own frame pass neither side matrix:
// each entry is then the part scaled by 3 and re-centred by -P/3 only.
TEST_F(NodeMatricesTest, WithoutSideMatricesTheEntriesAreOnlyRecentred) {
  ASSERT_FALSE(Call(slots::ComputeModelNodeMatrices, {kModel, kOut, 2, 0, 0}).stopped);
  EXPECT_EQ(ReadMatrix(kOut), Diagonal(3, 7, 14, 21));
  EXPECT_EQ(ReadMatrix(kOut + 64), Diagonal(3, 7, 14, 21));
}

}  // namespace
