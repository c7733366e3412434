/*
 * Checks how a model instance passes its scene on to the scene calls, answers queries about its
 * data and is torn down. The fixture lays out a small model in guest memory and replaces the scene
 * calls with doubles that log name and arguments, in call order, to two parallel vectors. An
 * instance starts out empty, and scene calls are expected only after Load has filled it. The
 * destruction test keeps a log of its own, because the order of the releases matters there.
 */
#include <string>
#include <vector>

#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "support/guest_bench.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;

class ModelSceneTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kInstance = 0x82E00000;
  static constexpr uint32_t kModel = 0x82E01000;
  static constexpr uint32_t kTree = 0x82E02000;
  static constexpr uint32_t kList = 0x82E03000;
  static constexpr uint32_t kBlock = 0x82E04000;
  static constexpr uint32_t kNodes = 0x82E05000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kModel + tb::kModelNodeTreeOffset, kTree);
    WriteU32(kTree + tb::kNodeTreeCountOffset, 3);
    for (auto* s : tb::test::SlotList{&tb::slots::SetCurrentScene, &tb::slots::SetSceneMatrixA, &tb::slots::SetSceneMatrixB,
                    &tb::slots::DrawSceneTree, &tb::slots::SetAttachMatrix}) {
      const std::string name = s->name();
      // The name is captured by value because the loop's local is gone by the time the double
      // runs. Three argument registers are logged whatever the callee takes, so compare only the
      // entries that callee really uses.
      Double(*s, [this, name](PPCContext& c, uint8_t*) {
        names_.push_back(name);
        args_.push_back({c.r3.u32, c.r4.u32, c.r5.u32});
      });
    }
  }

  // Kept out of SetUp so that a test can first exercise an instance whose model_data and block are
  // still zero.
  void Load() {
    auto& i = tb::View<tb::ModelInstance>(base(), kInstance);
    i.model_data = kModel;
    i.block = kBlock;
  }

  std::vector<std::string> names_;
  std::vector<std::vector<uint32_t>> args_;
};

TEST_F(ModelSceneTest, BindingSetsTheSceneAndWalksTheTree) {
  Call(tb::slots::BindModelScene, {kInstance, 0x100, 0x200});
  Call(tb::slots::BindModelSceneNodes, {kInstance, kNodes, 5, 0x100, 0x200});
  EXPECT_TRUE(names_.empty());  // nothing loaded

  Load();
  Call(tb::slots::BindModelScene, {kInstance, 0x100, 0x200});
  EXPECT_EQ(names_, (std::vector<std::string>{"SetCurrentScene", "SetSceneMatrixA", "SetSceneMatrixB",
                                              "DrawSceneTree"}));
  EXPECT_EQ(args_[0][0], kBlock);
  // The second matrix argument goes to SetSceneMatrixA, while the first, 0x100, is held back and
  // reaches DrawSceneTree as its second argument.
  EXPECT_EQ(args_[1][0], 0x200u);
  EXPECT_EQ(args_[2][0], tb::kConst62EB0);
  EXPECT_EQ(args_[3], (std::vector<uint32_t>{kModel, 0x100, tb::kConst62EB0}));
}

TEST_F(ModelSceneTest, NodeMatricesNeverExceedTheNodeCount) {
  Load();
  // The tree holds 3 nodes, so a request for 9 sets 3 matrices. The count is signed: -1 arrives as
  // 0xFFFFFFFF and must give 0, where an unsigned comparison would clamp it to 3.
  const struct {
    int32_t given;
    uint32_t set;
  } cases[] = {{0, 0}, {2, 2}, {3, 3}, {9, 3}, {-1, 0}};
  for (const auto& c : cases) {
    names_.clear();
    args_.clear();
    Call(tb::slots::BindModelSceneNodes, {kInstance, kNodes, static_cast<uint32_t>(c.given), 0x100, 0x200});
    // Four calls are made whatever the count, one of them ahead of the attach matrices, which is
    // why those start at index 1. A request for 2 therefore logs 6 calls.
    ASSERT_EQ(names_.size(), 4 + c.set) << c.given;
    for (uint32_t i = 0; i < c.set; ++i) {
      EXPECT_EQ(names_[1 + i], "SetAttachMatrix");
      // Node matrices are 64 bytes apart, so node 2 is read from kNodes + 128.
      EXPECT_EQ(args_[1 + i], (std::vector<uint32_t>{kModel, kNodes + 64 * i, i}));
    }
    EXPECT_EQ(names_.back(), "DrawSceneTree");
    EXPECT_EQ(args_.back()[1], 0x100u);
  }
}

TEST_F(ModelSceneTest, Accessors) {
  EXPECT_EQ(Call(tb::slots::ModelHasData, {kInstance}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ModelDataWord28, {kInstance}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransforms, {kInstance}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransformCount, {kInstance}).u32(), 0u);
  Load();
  EXPECT_EQ(Call(tb::slots::ModelHasData, {kInstance}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::ModelDataWord28, {kInstance}).u32(), 3u);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransforms, {kInstance}).u32(), 0u);  // no list
  WriteU32(kModel + tb::kModelTransformListOffset, kList);
  WriteU32(kList + tb::kTransformListArrayOffset, 0x82E06000);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransforms, {kInstance}).u32(), 0u);  // empty list
  EXPECT_EQ(Call(tb::slots::ModelSceneTransformCount, {kInstance}).u32(), 0u);
  // A count with its top bit set must still be taken as non-empty and come back zero-extended, as
  // 0x8002 and not 0xFFFF8002.
  WriteU16(kList + tb::kTransformListCountOffset, 0x8002);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransforms, {kInstance}).u32(), 0x82E06000u);
  EXPECT_EQ(Call(tb::slots::ModelSceneTransformCount, {kInstance}).u32(), 0x8002u);
}

TEST_F(ModelSceneTest, DestroyReleasesBlockThenHandleThenStorage) {
  std::vector<std::string> order;
  auto& pool_free = Double(tb::slots::PoolFree, [&](PPCContext&, uint8_t*) { order.push_back("block"); });
  auto& release = Double(tb::slots::ForEachRegisteredEntry, [&](PPCContext&, uint8_t*) { order.push_back("handle"); });
  auto& game_free = Double(tb::slots::GameFree, [&](PPCContext&, uint8_t*) { order.push_back("storage"); });
  auto& i = tb::View<tb::ModelInstance>(base(), kInstance);

  // With block and resource both zero nothing is released, yet the vtable is still written and the
  // instance address returned.
  EXPECT_EQ(Call(tb::slots::ModelInstanceDestroy, {kInstance, 0}).u32(), kInstance);
  EXPECT_EQ(i.vtable, tb::kModelInstanceVtable);
  EXPECT_TRUE(order.empty());

  i.block = kBlock;
  i.resource = 0x1234;
  Call(tb::slots::ModelInstanceDestroy, {kInstance, 0});
  EXPECT_EQ(order, (std::vector<std::string>{"block", "handle"}));
  EXPECT_EQ(pool_free.last().r[0], kBlock);
  EXPECT_EQ(pool_free.last().r[1], 0u);
  EXPECT_EQ(release.last().r[0], 0x1234u);
  order.clear();
  // Neither field is written again before this call, and both releases still happen, so
  // destruction leaves block and resource as they were. The second argument, 1, adds the freeing
  // of the instance itself, which has to come last.
  Call(tb::slots::ModelInstanceDestroy, {kInstance, 1});
  EXPECT_EQ(order, (std::vector<std::string>{"block", "handle", "storage"}));
  EXPECT_EQ(game_free.last().r[0], kInstance);

  // The named-resource object: its scene data, then its handle, then itself.
  constexpr uint32_t kObject = 0x82E07000;
  auto& free_scene = Double(tb::slots::UnloadModelData, [&](PPCContext&, uint8_t*) { order.push_back("data"); });
  order.clear();
  // The word at +4 is the handle, and those at +8 and +12 become the first two arguments of
  // UnloadModelData.
  WriteU32(kObject + 4, 0x99);
  WriteU32(kObject + 8, 0x82E08000);
  WriteU32(kObject + 12, 0x82E09000);
  EXPECT_EQ(Call(tb::slots::NamedResourceDestroy, {kObject, 1}).u32(), kObject);
  EXPECT_EQ(ReadU32(kObject), tb::kConst3074);
  EXPECT_EQ(order, (std::vector<std::string>{"data", "handle", "storage"}));
  EXPECT_EQ(free_scene.last().r[0], 0x82E08000u);
  EXPECT_EQ(free_scene.last().r[1], 0x82E09000u);
  EXPECT_EQ(free_scene.last().r[2], tb::kGameMemoryCallbacks);
  EXPECT_EQ(release.last().r[0], 0x99u);
}

}  // namespace
