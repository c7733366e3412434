// Held items: the first-person pass with tracers and flash, the menu's item
// model, the hand's world object and the fire signal.
#include <string>
#include <vector>

#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/held_items.h"
#include "effects/object_placement.h"
#include "effects/tracers.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using tb::test::CallLog;
using tb::test::CallRecorder;

constexpr uint32_t kPlayer = 0x60000000;
constexpr uint32_t kHeader = 0x61000000;
constexpr uint32_t kTable = 0x61001000;
constexpr uint32_t kInfo = 0x61002000;
constexpr uint32_t kPool = 0x62000000;
constexpr uint32_t kMenuMatrix = 0x63000000;

class HeldItemsTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    WriteU32(kCurrentPlayerWord, kPlayer);
    Header(20);
    for (uint32_t hand = 0; hand < 2; ++hand) WriteU32(Hand(hand) + 768 + 8, kHeader);
    for (int32_t code : {1, 5, 23, 25, 60}) {
      auto& e = items::ItemEntry(base(), code);
      e.model = 1;
      e.properties = kInfo;
    }
    log.Watch(*this, {&slots::DrawTracer, &slots::DrawModel, &slots::RunAnimatedQuadNode, &slots::StoreWordAt8,
                      &slots::ModelWalkNodes, &slots::RequestHandItemModel, &slots::ModelPrepareStates,
                      &slots::ModelRecordInit, &slots::HandModelNodeStep, &slots::SetModelNodes14And15});
    log.Watch(*this, slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 0x100; });
    log.Watch(*this, slots::CurrentPoolAlloc, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_;
      next_ += c.r3.u32 + 0x1000;
    });
    log.Watch(*this, slots::ModelFindPartNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  }
  uint32_t Hand(uint32_t hand) const { return kPlayer + items::kPlayerHandBlocks + items::kHandBlockSize * hand; }
  void Header(uint16_t nodes) {
    WriteU32(kHeader + 8, kTable);
    WriteU16(kHeader + 12, nodes);
    WriteU16(kHeader + 14, 4);
    for (uint32_t i = 0; i < 40; ++i) WriteU32(kTable + 4 * i, 0x64000000 + 0x100 * i);
  }
  void Holding(uint32_t hand, int32_t item) {
    WriteU32(Hand(hand) + 8, static_cast<uint32_t>(item));
    WriteU32(Hand(hand) + 12, 0xFFFFFFFFu);
    WriteU8(Hand(hand) + 23, 1);
  }
  std::vector<std::string> Order() const {
    return log.Only({"DrawTracer", "DrawModel", "RunAnimatedQuadNode"});
  }

  CallLog log;
  uint32_t next_ = kPool;
};

TEST_F(HeldItemsTest, NodesFourteenAndFifteenTakeTheValueAndOnlyFromSixteenNodes) {
  rex::ClearDouble(slots::SetModelNodes14And15);
  constexpr uint32_t kRecord = 0x64800000;
  WriteU32(kRecord + 8, kHeader);
  for (uint16_t nodes : {16, 15}) {
    SCOPED_TRACE(nodes);
    Header(nodes);
    for (uint32_t i = 0; i < 20; ++i) WriteU32(0x64000000 + 0x100 * i + 0x100, 7);
    Call(slots::SetModelNodes14And15, {kRecord, 3});
    for (uint32_t i = 0; i < 20; ++i) {
      // ModelNodeState answers node + 0x100 here.
      const bool set = nodes == 16 && (i == 14 || i == 15);
      EXPECT_EQ(ReadU32(0x64000000 + 0x100 * i + 0x100), set ? 3u : 7u) << i;
    }
  }
}

TEST_F(HeldItemsTest, TracerGoesUnderTheModelExceptForTheBeam) {
  Holding(0, 5);
  Holding(1, 23);
  Header(16);  // no flash entry: no display list
  ASSERT_FALSE(Call(slots::HeldItemModelPass).stopped);
  EXPECT_EQ(Order(), (std::vector<std::string>{"DrawTracer", "DrawModel", "DrawModel", "DrawModel", "DrawModel",
                                               "DrawTracer"}));
  const auto tracers = log.Calls("DrawTracer");
  EXPECT_EQ(tracers[0].r[0], Hand(0) + 492);
  EXPECT_EQ(tracers[0].r[1], 0u);
  EXPECT_EQ(tracers[1].r[0], Hand(1) + 492);
}

TEST_F(HeldItemsTest, HiddenHandDrawsNothing) {
  Holding(0, 5);
  WriteU8(Hand(0) + 23, 0);
  Call(slots::HeldItemModelPass);
  EXPECT_TRUE(Order().empty());
}

TEST_F(HeldItemsTest, FlashListAndLeftHandFlag) {
  WriteU32(kInfo + 108, 0x400);
  Holding(1, 25);
  Call(slots::HeldItemModelPass);
  const auto lists = log.Calls("RunAnimatedQuadNode");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].r[1], 0x64000000u + 0x100 * 16);
  EXPECT_EQ(lists[0].r[2], kSceneSequenceB);
  EXPECT_EQ(lists[0].r[3], 0u);  // the scene effect pass
  EXPECT_EQ(log.Calls("StoreWordAt8")[0].r[1], kAimSprite);
  // The flash node's state (entry 17) is lit.
  EXPECT_EQ(ReadU32(0x64000000u + 0x100 * 17 + 0x100), 1u);
  const auto models = log.Calls("DrawModel");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].r[6], 1u);  // hand 1 with flag 0x400
  EXPECT_EQ(models[1].r[1], 1u);
}

// Item 25 shows the object in its hand: the object's model walked as the
// translucent pass after the flash and before the hand's model; an object
// that left the hand is let go after its last walk.
TEST_F(HeldItemsTest, TheFlashListItemWalksTheObjectInItsHand) {
  constexpr uint32_t kObject = 0x65000000, kObjectModel = 0x65001000;
  std::vector<uint32_t> params;
  log.Watch(*this, slots::ModelWalkNodes, [&](PPCContext& c, uint8_t* b) {
    params.clear();
    for (uint32_t i = 0; i < 12; ++i) params.push_back(rex::Load32(b, c.r3.u32 + 4 * i));
  });
  WriteU32(kObject + 20, kObjectModel);
  const struct {
    const char* name;
    int32_t item;
    uint32_t object, launched;
    bool walked;
    uint32_t kept;
  } cases[] = {
      {"held", 25, kObject, 0, true, kObject},
      {"launched", 25, kObject, 1, true, 0},
      {"no object", 25, 0, 1, false, 0},
      {"another item", 5, kObject, 1, false, kObject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    params.clear();
    Holding(0, c.item);
    WriteU32(Hand(0) + 552, c.object);
    WriteU32(Hand(0) + 556, c.launched);
    ASSERT_FALSE(Call(slots::HeldItemModelPass).stopped);
    const auto order = log.Only({"RunAnimatedQuadNode", "ModelWalkNodes", "DrawModel"});
    if (!c.walked) {
      EXPECT_TRUE(log.Calls("ModelWalkNodes").empty());
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{"RunAnimatedQuadNode", "ModelWalkNodes", "DrawModel", "DrawModel"}));
      ASSERT_EQ(log.Calls("ModelWalkNodes").size(), 1u);
      EXPECT_EQ(log.Calls("ModelWalkNodes")[0].r[1], kObjectModel);
      EXPECT_EQ(params, (std::vector<uint32_t>{0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(ReadU32(Hand(0) + 552), c.kept);
  }
}

// Past sixteen nodes the flash runs only where entry 16 names a node; the
// left-hand flag mirrors hand 1 only.
TEST_F(HeldItemsTest, NoFlashNodeNoFlashAndTheLeftFlagOnlyOnHandOne) {
  for (uint32_t i = 0; i < 40; ++i) WriteU32(0x64000000 + 0x100 * i + 0x100, 7);
  WriteU32(kTable + 4 * 16, 0);
  WriteU32(kInfo + 108, 0x400);
  Holding(0, 5);
  Call(slots::HeldItemModelPass);
  EXPECT_TRUE(log.Calls("RunAnimatedQuadNode").empty());
  EXPECT_EQ(ReadU32(0x64000000u + 0x100 * 17 + 0x100), 7u);
  const auto models = log.Calls("DrawModel");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].r[6], 0u);  // hand 0 is never mirrored
  // Both sets, no stencil (255), the palette mode, no root matrix or states.
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(models[i].r[1], i);
    EXPECT_EQ(models[i].r[2], 255u);
    EXPECT_EQ(models[i].r[3], 1u);
    EXPECT_EQ(models[i].r[4], 0u);
    EXPECT_EQ(models[i].r[5], 0u);
  }
  WriteU32(kInfo + 108, ~0x400u);
  log.Clear();
  Holding(0, 0);
  WriteU8(Hand(0) + 23, 0);
  Holding(1, 5);
  Call(slots::HeldItemModelPass);
  ASSERT_EQ(log.Calls("DrawModel").size(), 2u);
  EXPECT_EQ(log.Calls("DrawModel")[0].r[6], 0u);  // hand 1 without the flag
}

TEST_F(HeldItemsTest, MenuDrawsStandInItemsAndChecksTheHeldItemsModel) {
  WriteU32(kPlayer + 2320, 1);
  WriteU32(kPlayer + 2312, 1);
  WriteU32(kPlayer + items::kPlayerHandBlocks, kHeader);
  WriteU32(0x64000000u + 0x100 * 17 + 0x100, 7);  // the flash left on by the game
  Call(slots::MenuItemModelDraw, {30, kMenuMatrix});
  EXPECT_EQ(ReadU32(Hand(0) + 12), 60u);
  EXPECT_EQ(log.Calls("RequestHandItemModel")[0].r[1], 60u);
  const auto models = log.Calls("DrawModel");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].r[3], 0u);
  // The hand's special nodes off, nodes 14 and 15 on, in the record drawn.
  ASSERT_EQ(log.Count("HandModelNodeStep"), 1u);
  EXPECT_EQ(log.Calls("HandModelNodeStep")[0].r[0], models[0].r[0]);
  EXPECT_EQ(log.Calls("HandModelNodeStep")[0].r[1], 0u);
  EXPECT_EQ(log.Calls("SetModelNodes14And15").at(0).r[1], 1u);
  // The flash stays off in the menu.
  EXPECT_EQ(ReadU32(0x64000000u + 0x100 * 17 + 0x100), 0u);

  // Item 1 looks up the model of the held item, with item 1's own flags.
  log.Clear();
  WriteU32(kPlayer + 8376, 7);  // no model
  Call(slots::MenuItemModelDraw, {1, kMenuMatrix});
  EXPECT_EQ(log.Count("DrawModel"), 0u);
  WriteU32(kPlayer + 8376, 5);
  WriteU32(kInfo + 108, 0x4000);
  Call(slots::MenuItemModelDraw, {1, kMenuMatrix});
  EXPECT_EQ(log.Count("DrawModel"), 0u);
  WriteU32(kInfo + 108, 0);
  Call(slots::MenuItemModelDraw, {1, kMenuMatrix});
  EXPECT_EQ(log.Count("DrawModel"), 2u);
}

// A split-parts model places its nodes 4 and 5 on parts 3 and 4, nodes 6
// and 7 on the parts their numbers name; nodes from 18 on are lit.
TEST_F(HeldItemsTest, TheMenuModelPlacesItsSplitPartsAndLightsTheNodesFromEighteen) {
  WriteU32(kPlayer + 2320, 1);
  WriteU32(kPlayer + 2312, 1);
  WriteU32(kPlayer + items::kPlayerHandBlocks, kHeader);
  WriteU32(kHeader + 4, kSplitPartsModel);
  WriteU16(kHeader + 14, 6);
  log.Watch(*this, {&slots::MatrixMultiplyAlt});
  rex::FillBytes(base(), kPool, 0x5A, 64 * 7);
  Call(slots::MenuItemModelDraw, {30, kMenuMatrix});
  // Parts no node places stay at the identity, the last one too; the frame
  // pool's word after the parts is left alone.
  for (uint32_t part : {1u, 5u})
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ReadF32(kPool + 64 * part + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << part << " " << k;
  EXPECT_EQ(ReadU32(kPool + 64 * 6), 0x5A5A5A5Au);
  std::vector<uint64_t> sources, targets;
  for (const auto& c : log.Calls("MatrixMultiplyAlt")) {
    sources.push_back(c.r[0]);
    targets.push_back(c.r[2]);
  }
  EXPECT_EQ(sources, std::vector<uint64_t>(4, kMenuMatrix));
  EXPECT_EQ(targets, (std::vector<uint64_t>{kPool + 64 * 3, kPool + 64 * 4, kPool + 64 * 2, kPool + 64 * 2}));
  // ModelNodeState answers node + 0x100: node i's state is at node i + 1.
  for (uint32_t i : {18u, 19u}) EXPECT_EQ(ReadU32(0x64000000u + 0x100 * i + 0x100), 1u) << i;
  EXPECT_EQ(ReadU32(0x64000000u + 0x100 * 20 + 0x100), 0u) << "entry 20 is past the model's 20 nodes";
}

TEST_F(HeldItemsTest, MenuWaitsForTheHandsModel) {
  WriteU32(kPlayer + 2320, 1);
  WriteU32(kPlayer + 2312, 0);
  Call(slots::MenuItemModelDraw, {5, kMenuMatrix});
  EXPECT_EQ(log.Count("DrawModel"), 0u);
  EXPECT_EQ(ReadU32(Hand(0) + 12), 5u);
}

TEST_F(HeldItemsTest, HandObjectFollowsTheHandWithADepthKey) {
  constexpr uint32_t kObject = 0x65000000, kPosition = 0x65001000, kModel = 0x65002000, kView = 0x65003000;
  Double(slots::SetObjectPose);
  Double(slots::ObjectMatrixStep);
  // The real selector walk below the header's first node: its kind-8 child.
  constexpr uint32_t kRoot = 0x65005000, kChild = 0x65005100;
  WriteU32(kHeader, kRoot);
  WriteU32(kRoot + 20, kChild);
  WriteU8(kChild + 1, 8);
  WriteU32(kChild + 8, kRoot);
  CallRecorder& walk = Double(slots::ModelScaleSignSwitchStep);
  Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x65004000; });
  DoubleReturning(slots::CurrentPlayerWord4484, kView);
  Call(slots::HandModelPlacement, {1});  // no object
  EXPECT_EQ(walk.count(), 0u);

  WriteU32(Hand(1) + 552, kObject);
  WriteU32(kObject + 16, kPosition);
  WriteU32(kObject + 20, kModel);
  WriteU32(kModel + 8, kHeader);
  WriteF32(kModel + 20, 1.0f);
  for (uint32_t i = 0; i < 16; ++i) {
    const float identity = i % 5 == 0 ? 1.0f : 0.0f;
    WriteF32(kView + 4 * i, identity);
    WriteF32(kObject + 24 + 4 * i, identity);
    WriteF32(Hand(1) + 624 + 4 * i, identity);
  }
  WriteF32(kObject + 96, 12.0f);  // z of the object's place
  Call(slots::HandModelPlacement, {1});
  ASSERT_EQ(walk.count(), 1u);
  EXPECT_EQ(walk.last().r[0], kModel);
  EXPECT_EQ(walk.last().r[1], kChild);
  const uint32_t buffer = ReadU32(kModel + 12);
  EXPECT_EQ(buffer, kPool);
  EXPECT_FLOAT_EQ(ReadF32(kPosition + 28), -12.0f);
  EXPECT_EQ(ReadU8(kPosition + 1) & kPositionFlagDrawn, kPositionFlagDrawn);
}

// The flash with the real quad node: the script of its sequence block runs.
class HeldItemFlashTest : public tb::test::GuestBench {};

TEST_F(HeldItemFlashTest, TheFlashRunsItsSequenceBlocksScript) {
  constexpr uint32_t kFlash = 0x64001000, kData = 0x64002000, kScript = 0x64003000;
  WriteU32(kCurrentPlayerWord, kPlayer);
  const uint32_t hand = kPlayer + items::kPlayerHandBlocks;
  WriteU32(hand + 768 + 8, kHeader);
  WriteU32(kHeader + 8, kTable);
  WriteU16(kHeader + 12, 20);
  WriteU32(kTable + 4 * 16, kFlash);
  WriteU8(kFlash + 1, 24);
  WriteU32(kFlash + 4, kData);
  WriteU32(kData + 8, kData + 0x100);
  auto& e = items::ItemEntry(base(), 5);
  e.model = 1;
  e.properties = kInfo;
  WriteU32(hand + 8, 5);
  WriteU32(hand + 12, 0xFFFFFFFFu);
  WriteU8(hand + 23, 1);
  Double(slots::DrawTracer);
  Double(slots::DrawModel);
  // Picture 9, then wait 5 frames; alpha 0 keeps the quad itself undrawn.
  const uint32_t words[] = {7, 9, 8, 5};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kScript + 4 * i, words[i]);
  WriteU32(kSceneSequenceA, kScript);
  WriteU16(kSceneSequenceA + 4, 0);
  WriteU16(kSceneSequenceA + 6, 0xFFFF);
  ASSERT_FALSE(Call(slots::HeldItemModelPass).stopped);
  EXPECT_EQ(ReadU32(kSceneSequenceA + 8), 9u);
  EXPECT_EQ(ReadU16(kSceneSequenceA + 4), 2u);
  EXPECT_EQ(ReadU16(kSceneSequenceA + 6), 5u);
}

TEST_F(HeldItemsTest, FireSignalRaisesBothWords) {
  Call(slots::HandFireEffectLeaf);
  EXPECT_EQ(ReadU32(kEffectSignalWord), 6u);
  EXPECT_EQ(ReadU32(kEffectSignalWordB), 6u);
}

}  // namespace
