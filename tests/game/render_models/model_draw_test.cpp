/*
 * Runs DrawModel and DrawModelParts on a small guest memory layout and checks what they pass on to
 * the layers below. The base fixture doubles the calls DrawModel makes, and its tests double
 * DrawModelParts as well, so that passes and render state changes land in one ordered list. The
 * derived fixture leaves DrawModelParts real and doubles its callees instead. Values that last
 * only as long as a call, such as the draw state or a matrix kept aside, are sampled inside the
 * doubles.
 */
#include <vector>

#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "core_view/view.h"
#include "game_hooks/game_hooks.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "rex/thread.h"
#include "scene/scene.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;

class ModelDrawingTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kInstance = 0x82E00000;
  static constexpr uint32_t kModel = 0x82E01000;
  static constexpr uint32_t kPrimary = 0x82E02000;
  static constexpr uint32_t kAlternative = 0x82E02100;
  static constexpr uint32_t kSceneData = 0x82E02200;
  static constexpr uint32_t kBlock = 0x82E03000;
  static constexpr uint32_t kScene = 0x830B8730;
  static constexpr uint32_t kDevice = 0x82E10000;
  static constexpr uint32_t kPlayer = 0x82E20000;
  static constexpr uint32_t kProjection = 0x82E30000;
  static constexpr uint32_t kRoot = 0x82E40000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(tb::kRenderDeviceWord, kDevice);
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 4496, kProjection);
    auto& i = tb::View<tb::ModelInstance>(base(), kInstance);
    i.model_data = kModel;
    i.block = kBlock;
    WriteU32(kModel + tb::kModelPrimaryPartsOffset, kPrimary);
    WriteU32(kModel + tb::kModelAlternativePartsOffset, kAlternative);
    // The two lists have different roots, so a root address tells which list was drawn, but they
    // share one scene data block.
    for (uint32_t list : {kPrimary, kAlternative}) {
      WriteU32(list + tb::kPartListSceneRootOffset, list + 0x80);
      WriteU32(list + tb::kPartListSceneDataOffset, kSceneData);
    }
    // The callee is given the address of a word that holds the instance, so the word is loaded
    // while the call is running.
    note_ = &Double(tb::slots::RecordDrawnInstance,
                    [this](PPCContext& c, uint8_t* b) { noted_ = rex::Load32(b, c.r3.u32); });
    nodes_ = &Double(tb::slots::ComputeModelNodeMatrices);
    // part_count_ is read at the time of the call, so a test can change it between draws. With
    // palette mode 0, a count of 0 means no palette.
    Double(tb::slots::ModelSceneTransformCount, [this](PPCContext& c, uint8_t*) { c.r3.u64 = part_count_; });
    stencil_ = &Double(tb::slots::D3DDevice_SetRenderState_StencilRef);
    // The markers 1 and 2 go into the same list as the pass ids, which shows where the state
    // changes fall between passes. Ids such as 0x4001 can't be mistaken for them.
    Double(tb::slots::ApplyModelRenderStatesA, [this](PPCContext&, uint8_t*) { order_.push_back(1); });
    Double(tb::slots::ApplyModelRenderStatesB, [this](PPCContext&, uint8_t*) { order_.push_back(2); });
  }

  // DrawModelParts as a double: the passes DrawModel asks for.
  tb::test::CallRecorder& DoubleParts() {
    return Double(tb::slots::DrawModelParts,
                  [this](PPCContext& c, uint8_t*) { order_.push_back(static_cast<int>(c.r7.u32)); });
  }

  // The second argument picks both the part list and the pass ids: 0 gives the alternative list
  // and 0x4001, 1 gives the primary list and 0x4002. kRoot and 0x55 go on to
  // ComputeModelNodeMatrices.
  tb::test::CallResult Draw(uint32_t second, int32_t stencil, uint32_t palette_mode, uint32_t flags) {
    return Call(tb::slots::DrawModel,
                {kInstance, second, static_cast<uint32_t>(stencil), palette_mode, kRoot, 0x55, flags});
  }

  void WriteU64(uint32_t a, uint64_t v) { rex::Store64(base(), a, v); }
  uint64_t ReadU64(uint32_t a) const { return rex::Load64(base(), a); }

  uint32_t part_count_ = 0;
  uint32_t noted_ = 0;
  std::vector<int> order_;
  tb::test::CallRecorder *note_ = nullptr, *nodes_ = nullptr, *stencil_ = nullptr;
};

TEST_F(ModelDrawingTest, StencilReferenceIsSetOnlyBelow255) {
  DoubleParts();
  const struct {
    // The reference is compared as a signed number: -1 travels as 0xFFFFFFFF and still counts as
    // below 255.
    int32_t ref;
    bool set;
  } cases[] = {{255, false}, {300, false}, {254, true}, {0, true}, {-1, true}};
  for (const auto& c : cases) {
    // The recorder counts over the whole loop, so each case looks at the difference.
    const size_t before = stencil_->count();
    ASSERT_FALSE(Draw(0, c.ref, 0, 0).stopped);
    EXPECT_EQ(stencil_->count() - before, c.set ? 1u : 0u) << c.ref;
    if (c.set) {
      EXPECT_EQ(stencil_->last().r[0], kDevice);
      EXPECT_EQ(static_cast<int32_t>(stencil_->last().r[1]), c.ref);
    }
  }
}

TEST_F(ModelDrawingTest, PassesOfEachSetAndThePartListChoice) {
  auto& parts = DoubleParts();
  Draw(0, 255, 0, 0);
  EXPECT_EQ(order_, std::vector<int>{0x4001});
  EXPECT_EQ(parts.last().r[0], kAlternative);
  EXPECT_EQ(parts.last().r[1], 0u);                       // no palette below one part
  EXPECT_EQ(parts.last().r[2], tb::kNodeMatrixBuffer);     // the first node matrix
  EXPECT_EQ(parts.last().r[3], kProjection);
  EXPECT_EQ(noted_, kInstance);
  ASSERT_EQ(nodes_->count(), 1u);
  const auto& n = nodes_->last();
  EXPECT_EQ(n.r[0], kInstance);
  EXPECT_EQ(n.r[1], tb::kNodeMatrixBuffer);
  // The node matrix buffer holds 33 matrices, so its last index is 32, the one PaletteModes
  // checks.
  EXPECT_EQ(n.r[2], 33u);
  EXPECT_EQ(n.r[3], kRoot);
  EXPECT_EQ(n.r[4], 0x55u);

  order_.clear();
  // With both bytes set, a second pass follows the first. State set A has to come before it and
  // set B after it, so that the changed states cover the 0x2002 pass alone.
  WriteU8(tb::kTranslucentPasses, 1);
  WriteU8(tb::kGraphicsMode, 1);
  Draw(1, 255, 0, 0x41);
  EXPECT_EQ(order_, (std::vector<int>{0x4002, 1, 0x2002, 2}));
  EXPECT_EQ(parts.last().r[0], kPrimary);
  EXPECT_EQ(parts.last().r[5], 0x41u);

  // The override word takes effect through the flag. Without it, this draw would use the
  // alternative list, as the first one did.
  WriteU32(tb::kModelSceneOverride, 0x82E05000);
  Draw(0, 255, 0, tb::kDrawFlagOverrideParts);
  EXPECT_EQ(parts.last().r[0], 0x82E05000u);
}

TEST_F(ModelDrawingTest, PaletteModes) {
  part_count_ = 2;
  // Mode 0: the first matrix is kept aside, the buffer becomes identities.
  for (uint32_t i = 0; i < 16; ++i) WriteF32(tb::kNodeMatrixBuffer + 4 * i, float(i + 2));
  // This is an off-diagonal element of the last matrix, which turns to 0 only if the identity fill
  // reaches index 32.
  WriteF32(tb::kNodeMatrixBuffer + 32 * 64 + 4, 9.0f);
  uint32_t base_matrix = 0;
  std::vector<float> seen_base;
  // The matrix is copied out during the call because it need not outlive DrawModel. A size of 16
  // afterwards also proves that there was a single pass.
  Double(tb::slots::DrawModelParts, [&](PPCContext& c, uint8_t* b) {
    base_matrix = c.r5.u32;
    for (uint32_t i = 0; i < 16; ++i) seen_base.push_back(rex::LoadF32(b, base_matrix + 4 * i));
    EXPECT_EQ(c.r4.u32, tb::kNodeMatrixBuffer);
  });
  ASSERT_FALSE(Draw(0, 255, 0, 0).stopped);
  ASSERT_EQ(seen_base.size(), 16u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(seen_base[i], float(i + 2));
  for (uint32_t m : {0u, 32u}) {
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_EQ(ReadF32(tb::kNodeMatrixBuffer + 64 * m + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  }

  // Palette mode without markers: the image's base matrix.
  auto& parts = DoubleParts();
  // The palette is still the node matrix buffer, but the base matrix is now a constant and no
  // longer the first node's matrix.
  Draw(0, 255, 1, 0);
  EXPECT_EQ(parts.last().r[1], tb::kNodeMatrixBuffer);
  EXPECT_EQ(parts.last().r[2], tb::kConst62EB0);
}

TEST_F(ModelDrawingTest, NodeMarkersInPlaceOfTheModel) {
  auto& parts = DoubleParts();
  std::vector<std::vector<double>> crosses;
  std::vector<uint32_t> flags;
  Double(tb::slots::DrawAxisCross, [&](PPCContext& c, uint8_t* b) {
    // The eight numbers come in floating-point registers, and the flag after them has to be
    // fetched from the guest stack.
    crosses.push_back({c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64, c.f7.f64, c.f8.f64});
    flags.push_back(tb::StackArgument(b, c, 9));
  });
  WriteF32(tb::kConstB88, 3.5f);
  WriteU8(tb::kNodeMarkerDisplay, 1);
  part_count_ = 1;
  WriteU32(kModel + tb::kModelNodeCountOffset, 0);
  // Markers replace the model even when it has no nodes: nothing is drawn, neither crosses nor
  // parts.
  Draw(0, 255, 1, tb::kDrawFlagNodeSprite);
  EXPECT_TRUE(crosses.empty());
  EXPECT_EQ(parts.count(), 0u);

  WriteU32(kModel + tb::kModelNodeCountOffset, 2);
  // Stale words where the frame's outgoing stack slots will lie.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // If the caller failed to store the flag, the double would read 0x5A5A5A5A here and not the 0
  // expected below.
  for (uint32_t a = sp - 0x800; a < sp; a += 4) WriteU32(a, 0x5A5A5A5A);
  // Node matrices are 64 bytes each in the instance's block, so +64 is node 1. Its translation
  // starts at +48 and becomes the cross's fifth to seventh numbers.
  WriteF32(kBlock + 64 + 48, 10.0f);
  WriteF32(kBlock + 64 + 52, 20.0f);
  WriteF32(kBlock + 64 + 56, 30.0f);
  Draw(0, 255, 1, 0);
  ASSERT_EQ(crosses.size(), 2u);
  EXPECT_EQ(crosses[1], (std::vector<double>{1, 0, 0, 1, 10, 20, 30, 3.5}));
  EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(parts.count(), 0u);
}

TEST_F(ModelDrawingTest, NodeSpriteNeedsThePaletteAndTheNode) {
  DoubleParts();
  constexpr uint32_t kFoundNode = 0x82E61230;
  uint32_t has_node = kFoundNode;
  // has_node is captured by reference, so setting it to 0 later makes the same double report that
  // there is no such node.
  auto& query = Double(tb::slots::ModelFirstNodeOfKind, [&](PPCContext& c, uint8_t*) { c.r3.u64 = has_node; });
  auto& sprite = Double(tb::slots::DrawModelGroundShadow);
  Draw(0, 255, 0, tb::kDrawFlagNodeSprite);  // no palette
  EXPECT_EQ(query.count(), 0u);
  part_count_ = 1;
  Draw(0, 255, 1, tb::kDrawFlagNodeSprite);
  EXPECT_EQ(query.last().r[1], 13u);
  ASSERT_EQ(sprite.count(), 1u);
  EXPECT_EQ(sprite.last().r[0], kInstance);
  EXPECT_EQ(sprite.last().r[1], kFoundNode);  // the node it draws at, not the kind asked for
  has_node = 0;
  Draw(0, 255, 1, tb::kDrawFlagNodeSprite);
  EXPECT_EQ(sprite.count(), 1u);
}

// Adds the layer below: Parts() enters the real DrawModelParts, which asks tb_model_draw_fixes
// first and goes on to the scene draw unless told to skip or the list has no root.
class ModelPartsDrawTest : public ModelDrawingTest {
 protected:
  void SetUp() override {
    ModelDrawingTest::SetUp();
    // The hook receives the address of a word holding the list. A result other than 0 skips the
    // list.
    fixes_ = &Double(tb::slots::tb_model_draw_fixes, [this](PPCContext& c, uint8_t* b) {
      fixed_list_ = rex::Load32(b, c.r3.u32);
      c.r3.u64 = skip_;
    });
    zfunc_ = &Double(tb::slots::SetZFuncOne);
    door_ = &Double(tb::slots::tb_door_draw_begin);
    restore_ = &Double(tb::slots::RestoreGlassBlock);
    // Cull and draw mode are put back before DrawModelParts returns, so they can be seen only from
    // inside the scene draw.
    draw_ = &Double(tb::slots::DrawModelPartThroughScene, [this](PPCContext&, uint8_t*) {
      during_ = {ReadU32(kScene + tb::kSceneCullModeOffset), ReadU32(kScene + tb::kSceneDrawModeOffset)};
    });
    WriteU32(kScene + tb::kSceneCullModeOffset, 0);
    WriteU32(kScene + tb::kSceneDrawModeOffset, 100);
    for (uint32_t i = 0; i < 16; ++i) {
      // The base matrix runs from 0 and the projection from 100, so exchanging the two would be
      // noticed.
      WriteF32(0x82E50000 + 4 * i, float(i));
      WriteF32(kProjection + 4 * i, float(100 + i));
    }
    for (uint32_t i = 0; i < 4; ++i) WriteF32(tb::kModelDrawColour + 4 * i, 0.25f * float(i + 1));
  }

  tb::test::CallResult Parts(uint32_t list, uint32_t palette, uint32_t pass, uint32_t flags) {
    return Call(tb::slots::DrawModelParts, {list, palette, 0x82E50000, kProjection, pass, flags});
  }

  uint32_t skip_ = 0, fixed_list_ = 0;
  std::vector<uint32_t> during_;
  tb::test::CallRecorder *fixes_ = nullptr, *zfunc_ = nullptr, *door_ = nullptr, *restore_ = nullptr,
                         *draw_ = nullptr;
};

TEST_F(ModelPartsDrawTest, DrawsTheSceneTreeWithMatricesColourAndPalette) {
  // Bit 0 is set beforehand to show that marking the colour adds bit 62 and leaves the other bits
  // of the mask alone.
  WriteU64(kDevice + 8, 1);
  ASSERT_FALSE(Parts(kPrimary, 0x82E60000, 0x12001, 0).stopped);
  EXPECT_EQ(fixed_list_, kPrimary);
  ASSERT_EQ(draw_->count(), 1u);
  EXPECT_EQ(draw_->last().r[0], kPrimary + 0x80);
  // The pass 0x12001 loses its upper half on the way.
  EXPECT_EQ(draw_->last().r[1], 0x2001u);  // a 16-bit pass id
  EXPECT_EQ(draw_->last().r[2], kSceneData);
  EXPECT_EQ(ReadU32(door_->last().r[0]), kPrimary);
  EXPECT_EQ(zfunc_->count() + restore_->count(), 2u);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ReadF32(kScene + 176 + 4 * i), float(i));
    EXPECT_EQ(ReadF32(kScene + 240 + 4 * i), float(100 + i));
  }
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(kDevice + 6128 + 4 * i), 0.25f * float(i + 1));
  EXPECT_EQ(ReadU64(kDevice + 8), (uint64_t{1} << 62) | 1);
  // The scene data receives the palette's address, not a copy, so the matrices must stay in place
  // while they are drawn.
  EXPECT_EQ(ReadU32(kSceneData + 36), 0x82E60000u);
  EXPECT_EQ(during_, (std::vector<uint32_t>{0, 100}));
}

TEST_F(ModelPartsDrawTest, FlagsSetAndRestoreTheDrawState) {
  const struct {
    uint32_t flags;
    std::vector<uint32_t> during;  // cull mode, draw mode
  // Bit 2 comes after bit 0 and wins over it for the draw mode.
  } cases[] = {{0x5, {2, 0}}, {0x4, {2, 0}}, {0x1, {0, 101}}, {0x2, {1, 100}}, {0x3, {1, 101}}};
  for (const auto& c : cases) {
    // The keep-colour flag goes with all five cases, so one look at the mask after the loop covers
    // them.
    Parts(kPrimary, 0, 0x4001, c.flags | tb::kDrawFlagKeepColour);
    EXPECT_EQ(during_, c.during) << c.flags;
    EXPECT_EQ(ReadU32(kScene + tb::kSceneCullModeOffset), 0u);
    EXPECT_EQ(ReadU32(kScene + tb::kSceneDrawModeOffset), 100u);
  }
  EXPECT_EQ(ReadU64(kDevice + 8), 0u);  // flag 0x40 keeps the colour
  EXPECT_EQ(ReadU32(kSceneData + 36), 0u);
}

TEST_F(ModelPartsDrawTest, SkippedOrRootlessListsTouchNothing) {
  skip_ = 1;
  // The flags leave the colour enabled and a palette is passed, so going past the early return
  // would leave traces in the mask and the scene data.
  Parts(kPrimary, 0x82E60000, 0x4001, 0x5);
  WriteU32(kAlternative + tb::kPartListSceneRootOffset, 0);
  skip_ = 0;
  Parts(kAlternative, 0x82E60000, 0x4001, 0x5);
  // The hook ran for the rootless list too, which puts it ahead of the root check.
  EXPECT_EQ(fixes_->count(), 2u);
  EXPECT_EQ(draw_->count() + zfunc_->count() + door_->count(), 0u);
  EXPECT_EQ(ReadU32(kScene + tb::kSceneDrawModeOffset), 100u);
  EXPECT_EQ(ReadU32(kScene + 176), 0u);
  EXPECT_EQ(ReadU64(kDevice + 8), 0u);
  EXPECT_EQ(ReadU32(kSceneData + 36), 0u);
}

}  // namespace
