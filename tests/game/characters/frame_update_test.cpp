// The per-frame character update and its helpers.
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/room_lists.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/firing_start.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "players/modifier_records.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Prepares a character with its model, a held object and a worn object, but installs no doubles.
// Tests of the helpers derive from it directly, so that the helper under test runs for real.
class FrameBase : public GuestBench {
 protected:
  static constexpr uint32_t kPos = 0x31000000;
  static constexpr uint32_t kChr = 0x31001000;
  static constexpr uint32_t kModel = 0x31002000;
  static constexpr uint32_t kHeader = 0x31003000;
  static constexpr uint32_t kNodes = 0x31003100;
  static constexpr uint32_t kHeld = 0x31004000;  // position, its object at +0x100
  static constexpr uint32_t kWorn = 0x31005000;  // position, object +0x100, model record +0x200
  static constexpr uint32_t kBlock = 0x31010000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    // The frame step exists twice, as an integer of 2 ticks and as the float 1.0 below. They
    // differ on purpose, so a result shows which of them was used.
    WriteU32(0x82F1E710, 2);  // frame step
    WriteF32(0x82F1E714, 1.0f);
    WriteU8(kPos, kThingCharacter);
    WriteU32(kPos + 8, kChr);
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU8(kChr + 7, 2);
    // Read as a signed byte this is -1, which means that no flinch is running.
    WriteU8(kChr + 17, 0xFF);
    WriteU32(kChr + 248, 0x10203040);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 8, kNodes);
    // The node count decides how much matrix memory the update asks for, at 64 bytes for each
    // node.
    WriteU16(kHeader + 14, 5);
    WriteU32(kHeld + 8, kHeld + 0x100);
    WriteU32(kWorn + 8, kWorn + 0x100);
    WriteU32(kWorn + 0x100 + 20, kWorn + 0x200);
    WriteU32(kWorn + 0x200 + 8, kHeader);
    WriteU32(kWorn + 0x200 + 12, kWorn + 0x300);
  }
};

// Replaces the larger steps of the update by logged calls, so a test can check which steps ran and
// in what order. The members visible_ and group_ are read at call time and can be changed between
// updates.
class FrameBench : public FrameBase {
 protected:
  void SetUp() override {
    FrameBase::SetUp();
    DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
    DoubleReturning(slots::UseCharacterFloats, 1);
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x31020000; });
    // The size asked for becomes part of the returned address, so checking the pointer also checks
    // the size: 5 nodes * 64 bytes gives kBlock + 320.
    Double(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBlock + c.r3.u32; });
    Double(slots::PositionVisibleTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = visible_; });
    // A node's state is placed 0x800 past the node itself, which lets a test prepare it without a
    // real model instance.
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 0x800; });
    log_.Watch(*this, {&slots::CharacterTick, &slots::RemoveCharacterFromWorld, &slots::RemoveObjectPlain,
                       &slots::CharacterAnimateAndMove, &slots::AnimAdvance, &slots::AnimUpdateMatrices,
                       &slots::CharacterShotStep, &slots::DropObject, &slots::HeldObjectMatrices,
                       &slots::ModelTakePartMatrices, &slots::MatrixMultiply, &slots::ModelPartMatrix,
                       &slots::ObjectModelGroup, &slots::BlendColourTowards, &slots::ModelEffectiveScale,
                       &slots::ModelRootNegatedZ, &slots::SetPartScaleFactor, &slots::MatrixCopy,
                       &slots::MatrixTranslation, &slots::MatrixScaleRow0, &slots::MatrixScaleRow1,
                       &slots::MatrixScaleRow2});
    log_.Watch(*this, slots::AnimUpdateMatrices, [this](PPCContext& c, uint8_t* b) {
      // The hook and the context are copied during the call, because the hook is cleared again
      // before the update returns.
      hook_ = Load32(b, kJointMatrixHook);
      callback_character_ = Load32(b, 0x830612D4);
      for (uint32_t o = 0; o < 20; o += 4) context_.push_back(Load32(b, c.r3.u32 + o));
    });
    // The sign has to survive, as a group of -1 means that the model belongs to no group.
    log_.Watch(*this, slots::ObjectModelGroup, [this](PPCContext& c, uint8_t*) { c.r3.s64 = group_; });
  }

  uint32_t Update() { return Call(slots::CharacterFrameUpdate, {kPos}).u32(); }

  CallLog log_;
  uint32_t visible_ = 1;
  int32_t group_ = 0;
  uint32_t hook_ = 0, callback_character_ = 0;
  std::vector<uint32_t> context_;
};

// With 0x20000000 set the character is not ticked, animated or drawn. An object in its hand that
// is marked for removal is still removed, the on-screen bit is cleared, and the colour at +244
// jumps to its target from +248 without a blend.
TEST_F(FrameBench, InactiveCharacterOnlyGetsRemovalsAndTheLightSnap) {
  WriteU32(kChr + 20, 0x20000000);
  WriteU32(kChr + 352, kHeld);
  WriteU32(kHeld + 0x100 + 100, 0x04);
  WriteU8(kPos + 1, 0x02);
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"RemoveObjectPlain"}));
  EXPECT_EQ(log_.Calls("RemoveObjectPlain")[0].r[0], kHeld + 0x100);
  EXPECT_EQ(ReadU8(kPos + 1), 0u);
  EXPECT_EQ(ReadU32(kChr + 244), 0x10203040u);
  EXPECT_EQ(ReadU16(kChr + 18), 0x0200u);
}

TEST_F(FrameBench, RemovalByTheAiOrByRequestEndsTheUpdate) {
  // Clearing +28 inside the tick imitates a removal by the AI. The update must notice it at once,
  // return 1 and touch the record no further.
  log_.Watch(*this, slots::CharacterTick, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + 28, 0); });
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(log_.names(), std::vector<std::string>{"CharacterTick"});
  log_.Clear();
  log_.Watch(*this, slots::CharacterTick, [](PPCContext&, uint8_t*) {});
  // The model link has to be put back, since the first half cleared it. Bit 0x0020 then asks for
  // the removal, which the update carries out itself after the tick.
  WriteU32(kChr + 28, kModel);
  WriteU16(kChr + 18, 0x0020);
  EXPECT_EQ(Update(), 1u);
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"CharacterTick", "RemoveCharacterFromWorld"}));
}

TEST_F(FrameBench, StandingOffScreenWithoutCrossFadeNeitherAnimatesNorMarks) {
  // Action 1 is standing. Off screen and without a cross-fade its animation is skipped and 0x0200
  // stays clear, but the shot step still runs.
  WriteU8(kChr + 7, 1);
  visible_ = 0;
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(log_.Count("CharacterAnimateAndMove") + log_.Count("AnimAdvance"), 0u);
  EXPECT_EQ(ReadU16(kChr + 18) & 0x0200, 0u);
  EXPECT_EQ(log_.Count("CharacterShotStep"), 1u);
  // A cross-fade in progress animates in place.
  WriteU32(kModel + 84, 0x31030000);
  Update();
  ASSERT_EQ(log_.Count("AnimAdvance"), 1u);
  EXPECT_EQ(log_.Calls("AnimAdvance")[0].r[1], 2u);
  // The third argument is 0 here, where CharacterAnimateAndMove passes 1: the animation moves on
  // without moving the character.
  EXPECT_EQ(log_.Calls("AnimAdvance")[0].r[2], 0u);
  EXPECT_EQ(ReadU16(kChr + 18) & 0x0200, 0x0200u);
}

// Off screen, a player's own body in view mode 1 still animates; a body of
// another view mode, a character the player lookup answers, or a body the
// lookup answers no local player for (the words around the table name a
// player in view mode 1) does not.
TEST_F(FrameBench, APlayersBodyInViewModeOneAnimatesOffScreen) {
  constexpr uint32_t kPlayer = 0x31030000;
  WriteU8(kChr + 7, 1);
  visible_ = 0;
  int32_t index = 0;
  // The index is captured by reference, so each case changes the answer without a new double. The
  // value -1 arrives as 0xFFFFFFFF and must be treated as no player.
  Double(slots::FindPlayerIndexByObject, [&index](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(index); });
  for (int32_t i = -1; i <= static_cast<int32_t>(kMaxLocalPlayers); ++i)
    WriteU32(kPlayerRecords + 4 * static_cast<uint32_t>(i), kPlayer);
  struct Case {
    uint8_t type;
    uint32_t view_mode;
    int32_t index;
    size_t animated;
  };
  for (const Case& c : {Case{kThingPlayerBody, 1, 0, 1}, Case{kThingPlayerBody, 0, 0, 0},
                        Case{kThingCharacter, 1, 0, 0}, Case{kThingPlayerBody, 1, 3, 1},
                        Case{kThingPlayerBody, 1, -1, 0}, Case{kThingPlayerBody, 1, 4, 0}}) {
    WriteU8(kPos, c.type);
    WriteU32(kPlayer + 128, c.view_mode);
    index = c.index;
    // The log is not cleared between cases, so each case is judged by how much the count has
    // grown.
    const size_t before = log_.Count("CharacterAnimateAndMove");
    Update();
    EXPECT_EQ(log_.Count("CharacterAnimateAndMove") - before, c.animated)
        << int(c.type) << " " << c.view_mode << " " << c.index;
  }
}

TEST_F(FrameBench, FrozenDebugTraceAnimatesByZeroTicks) {
  // Forced animation takes the place of the AI, which is why CharacterTick must not appear in the
  // log.
  WriteU32(0x830612DC, 1);  // forced animation
  WriteU32(0x830612E0, 0);
  WriteU32(0x82B0DAC0, 1);  // no animation to start
  WriteU32(0x830612E4, 1);
  WriteU32(0x830612E8, 0);
  Double(slots::CrtDebugPrint);
  Update();
  EXPECT_EQ(log_.Count("CharacterTick"), 0u);
  ASSERT_EQ(log_.Count("CharacterAnimateAndMove"), 1u);
  // The animation step is still called while the trace is frozen, but with 0 ticks in place of the
  // frame's 2.
  EXPECT_EQ(log_.Calls("CharacterAnimateAndMove")[0].r[1], 0u);
  // A stepping trace moves one tick, not the frame's two.
  WriteU32(0x830612E8, 1);
  Update();
  ASSERT_EQ(log_.Count("CharacterAnimateAndMove"), 2u);
  EXPECT_EQ(log_.Calls("CharacterAnimateAndMove")[1].r[1], 1u);
}

// The flinch starts at 27 and grows by the frame step: 29 after the first update, then 31, which
// is past its end and puts it back to -1.
TEST_F(FrameBench, OnScreenMatricesRunWithThePartCallbackAndTheFlinchAdvances) {
  WriteU8(kChr + 17, 27);
  WriteU32(kChr + 352, kHeld);
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(hook_, 0x8211E318u);
  EXPECT_EQ(callback_character_, kChr);
  // The hook is shared by all models, so it must be null after the update, or the next model would
  // run this character's part callback.
  EXPECT_EQ(ReadU32(kJointMatrixHook), 0u);
  EXPECT_EQ(context_, (std::vector<uint32_t>{0x31020000, 1, 3, 0, kBlock + 5 * 64}));
  EXPECT_EQ(static_cast<int8_t>(ReadU8(kChr + 17)), 29);
  Update();
  EXPECT_EQ(static_cast<int8_t>(ReadU8(kChr + 17)), -1);
  EXPECT_EQ(ReadU8(kPos + 1) & 0x02, 0x02u);
  EXPECT_EQ(ReadU32(kChr + 20) & 0x08, 0x08u);
  // Two updates make four calls: each one goes through hand 0 and hand 1, although only the first
  // hand holds an object.
  EXPECT_EQ(log_.Count("HeldObjectMatrices"), 4u);
  EXPECT_EQ(log_.Calls("HeldObjectMatrices")[1].r[1], 1u);
  EXPECT_EQ(log_.Calls("SetPartScaleFactor").back().f[0], 1.0);
}

TEST_F(FrameBench, ThePartScaleFactorIsPutBackAfterTheMatrices) {
  // The original is called so that the factor really changes in memory. It starts at 7, so reading
  // 1 afterwards shows that the update wrote it.
  Double(slots::SetPartScaleFactor, [](PPCContext& c, uint8_t* b) { slots::SetPartScaleFactor.CallOriginal(c, b); });
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kPartScaleFactor, 7.0f);
  WriteU8(kChr + 17, 27);
  WriteU32(kChr + 352, kHeld);
  Update();
  EXPECT_EQ(ReadF32(kPartScaleFactor), 1.0f);
}

// The worn object takes its matrix from the node at +28 of its model record. A further adjustment
// by head and group needs a head from 42 upwards and a group that is not negative, so head 41 and
// group -1 go without it.
TEST_F(FrameBench, WornObjectFollowsItsPartAndOnlyGroupedModelsAreAdjusted) {
  WriteU32(kChr + 472, kWorn);
  WriteU32(kWorn + 0x200 + 28, 7);  // the carrying node
  WriteU32(kNodes + 16, 0x31006000);  // head attachment point
  WriteU32(0x31006000 + 0x800, 0x31007000);  // its state: the head's header
  WriteU32(0x31007000 + 8, 0x31007100);
  WriteU32(0x31007100 + 4, 0x31008000);  // the head's toggle
  WriteU8(0x82F0DF11, 1);
  // The table has 144 bytes for each head, starting at head 42, and 24 for each group in it. Head
  // 45 with group 2 is therefore 3 * 144 + 2 * 24 = 480 bytes from the start.
  const uint32_t e = 0x82729B88 + 144 * (45 - 42) + 24 * 2;
  WriteF32(0x82006EF0, 2.0f);
  WriteF32(e + 4, 1.5f);
  WriteF32(e + 16, 0.5f);
  struct Case {
    uint8_t head;
    int32_t group;
    bool adjusted;
    uint32_t head_switch;
  };
  for (const Case& c : {Case{41, 2, false, 1}, Case{45, -1, false, 1}, Case{45, 0, true, 1}, Case{45, 2, true, 0}}) {
    log_.Clear();
    WriteU8(kChr + 6, c.head);
    group_ = c.group;
    // The switch starts at a value that is neither 0 nor 1, so each case proves that it was
    // written. Group 2 turns it off, and the other cases leave it on.
    WriteU32(0x31008000 + 0x800, 0xEE);
    Update();
    ASSERT_EQ(log_.Count("ModelTakePartMatrices"), 1u);
    EXPECT_EQ(log_.Calls("ModelPartMatrix")[0].r[1], 7u);
    EXPECT_EQ(log_.Count("MatrixMultiply"), c.adjusted ? 1u : 0u) << int(c.head) << " " << c.group;
    EXPECT_EQ(ReadU32(0x31008000 + 0x800), c.head_switch) << int(c.head) << " " << c.group;
  }
  // The row of head 45, group 2: offsets scaled, row scales as they are.
  const auto translation = log_.Calls("MatrixTranslation")[0];
  // The offset from the table is multiplied by the factor set above, 1.5 * 2 = 3, while the row
  // scale 0.5 is passed on as it is.
  EXPECT_EQ(ReadF32(static_cast<uint32_t>(translation.r[0]) + 4), 3.0f);
  EXPECT_EQ(log_.Calls("MatrixScaleRow1")[0].f[0], 0.5);
  EXPECT_EQ(log_.Calls("MatrixMultiply")[0].r[0], kWorn + 0x300);
  EXPECT_EQ(log_.Calls("MatrixCopy")[0].r[1], kWorn + 0x300);
}

// The request dropped here is the 0x0001 bit that CharacterDropAttachedObjects sets. The whole
// child list is dropped before the shot step, and the bit is cleared so that the drop happens
// once.
TEST_F(FrameBench, DropRequestDropsEveryChildThenTheShotStep) {
  WriteU16(kChr + 18, 0x0001);
  WriteU32(kPos + 36, 0x31040000);
  WriteU32(0x31040000 + 40, 0x31040100);
  WriteU32(0x31040100 + 40, 0);
  visible_ = 0;
  Update();
  EXPECT_EQ(log_.Only({"DropObject", "CharacterShotStep"}),
            (std::vector<std::string>{"DropObject", "DropObject", "CharacterShotStep"}));
  EXPECT_EQ(log_.Calls("DropObject")[1].r[0], 0x31040100u);
  EXPECT_EQ(ReadU16(kChr + 18) & 0x0001, 0u);
}

TEST_F(FrameBench, AimBlendMovesByTheStepOverTheCounter) {
  for (uint32_t i = 0; i < 4; ++i) {
    WriteF32(kChr + 320 + 4 * i, 0.0f);
    WriteF32(kChr + 336 + 4 * i, 4.0f * (i + 1));
  }
  WriteU8(kChr + 14, 4);
  // The share is the float step over the counter, 1 / 4, so the first value moves from 0 to 1 of
  // its target 4 and the last from 0 to 4 of 16. The counter itself falls by the integer step,
  // from 4 to 2.
  Call(slots::CharacterBlendAim, {kChr});
  EXPECT_EQ(ReadF32(kChr + 320), 1.0f);
  EXPECT_EQ(ReadF32(kChr + 332), 4.0f);
  EXPECT_EQ(ReadU8(kChr + 14), 2u);
  // At 1 the share is the whole distance, so the value lands on its target. The counter stays at
  // 1, which keeps the division valid in later frames.
  WriteU8(kChr + 14, 1);
  Call(slots::CharacterBlendAim, {kChr});
  EXPECT_EQ(ReadF32(kChr + 332), 16.0f);
  EXPECT_EQ(ReadU8(kChr + 14), 1u);
}

// The root position is saved at +188 before the animation advances, and the new one is written to
// the position afterwards. The refresh must come last, as it depends on the moved position.
TEST_F(FrameBase, AnimateAndMoveFollowsTheRootUnlessItIsHeld) {
  CallLog log;
  log.Watch(*this, {&slots::ModelUpdateRootNode, &slots::ModelGetRootPosition, &slots::AnimAdvance,
                    &slots::PositionLightColour, &slots::PositionRefreshAfterMove});
  Call(slots::CharacterAnimateAndMove, {kChr, 3});
  EXPECT_EQ(log.names(), (std::vector<std::string>{"ModelGetRootPosition", "AnimAdvance", "ModelUpdateRootNode",
                                                   "PositionLightColour", "ModelGetRootPosition",
                                                   "PositionRefreshAfterMove"}));
  EXPECT_EQ(log.Calls("ModelGetRootPosition")[0].r[1], kChr + 188);
  EXPECT_EQ(log.Calls("ModelGetRootPosition")[1].r[1], kPos + 12);
  EXPECT_EQ(log.Calls("AnimAdvance")[0].r[2], 1u);
  log.Clear();
  // With 0x0800 set the animation is not advanced and the position is not refreshed. The root node
  // is brought up to date first and its position read after that.
  WriteU16(kChr + 18, 0x0800);
  Call(slots::CharacterAnimateAndMove, {kChr, 3});
  EXPECT_EQ(log.names(), (std::vector<std::string>{"ModelUpdateRootNode", "ModelGetRootPosition"}));
}

TEST_F(FrameBase, RefreshBoxSpansTheRadiusAndTheFloor) {
  WriteF32(0x82000B90, 0.5f);
  WriteF32(0x82000B80, 3.0f);
  WriteF32(kPos + 12, 10.0f);
  WriteF32(kPos + 16, 2.0f);
  WriteF32(kPos + 20, 20.0f);
  WriteF32(kChr + 172, 1.0f);
  std::vector<float> box;
  CallLog log;
  log.Watch(*this, {&slots::UpdatePositionRooms, &slots::PositionPlacementUpdate, &slots::UpdatePositionRoomsB});
  // The second watch replaces the plain one for this call, because the two corners are passed by
  // address and have to be copied while the call is running.
  log.Watch(*this, slots::PositionPlacementUpdate, [&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 3; ++i) box.push_back(LoadF32(b, c.r4.u32 + 4 * i));
    for (uint32_t i = 0; i < 3; ++i) box.push_back(LoadF32(b, c.r5.u32 + 4 * i));
    box.push_back(static_cast<float>(c.f1.f64));
  });
  Call(slots::PositionRefreshAfterMove, {kChr});
  EXPECT_EQ(log.names(),
            (std::vector<std::string>{"UpdatePositionRooms", "PositionPlacementUpdate", "UpdatePositionRoomsB"}));
  // The first three values are the low corner and the next three the high one. With the radius
  // 0.5, x runs from 9.5 to 10.5 and z from 19.5 to 20.5, and the radius itself follows as the
  // last value.
  EXPECT_EQ(box, (std::vector<float>{9.5f, 0.0f, 19.5f, 10.5f, 5.0f, 20.5f, 0.5f}));
}

}  // namespace
