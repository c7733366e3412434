/*
 * Drives the hand routines through their guest slots and checks the words they leave in the player
 * record, or the register they return. The tests seed fields of a hand, make one call and read the
 * fields back, often for the other hand as well, which has to keep its own. A pending item of -1
 * means none, and the fixture starts both hands that way.
 */
#include <gtest/gtest.h>

#include "game_items/items.h"
#include "held_items_fixture.h"

namespace {

using namespace tb::test::held_items;
namespace slots = tb::slots;

class HandStateTest : public HeldItemsBench {};

TEST_F(HandStateTest, StateWordsOfTheGivenHand) {
  for (uint32_t h : {0u, 1u}) {
    const uint32_t other = 1 - h;
    // Non-zero junk, so that the 0 read after HandStartAction proves that it clears the flag;
    // HandSetState14 below must instead leave 0xBBBB alone.
    WriteU32(HandField(h, kWaitFlag), 0xAAAA);
    Call(slots::HandStartAction, {h, 0x1234});
    EXPECT_EQ(ReadU32(HandField(h, kQueuedState)), 5u);
    EXPECT_EQ(ReadU32(HandField(h, kTargetItem)), 0x1234u);
    EXPECT_EQ(ReadU32(HandField(h, kWaitFlag)), 0u);
    WriteU32(HandField(h, kWaitFlag), 0xBBBB);
    Call(slots::HandSetState14, {h, 0x77});
    EXPECT_EQ(ReadU32(HandField(h, kQueuedState)), 14u);
    EXPECT_EQ(ReadU32(HandField(h, kTargetItem)), 0x77u);
    EXPECT_EQ(ReadU32(HandField(h, kWaitFlag)), 0xBBBBu);
    EXPECT_EQ(ReadU32(HandField(other, kQueuedState)), 0u);
    // Both words go back to 0 because the round for hand 1 expects hand 0's queued state to be 0.
    WriteU32(HandField(h, kQueuedState), 0);
    WriteU32(HandField(h, kTargetItem), 0);
  }
}

TEST_F(HandStateTest, ItemWordsAndSignedByte) {
  SetHandItems(0, 12, -1);
  SetHandItems(1, 20, 31);
  EXPECT_EQ(Call(slots::PlayerHandWord, {0}).s32(), 12);
  EXPECT_EQ(Call(slots::PlayerHandWord, {1}).s32(), 20);
  EXPECT_EQ(Call(slots::HandEffectiveItem, {0}).s32(), 12);
  EXPECT_EQ(Call(slots::HandEffectiveItem, {1}).s32(), 31);
  SetHandItems(1, 20, 0);  // 0 is a pending item too
  EXPECT_EQ(Call(slots::HandEffectiveItem, {1}).s32(), 0);

  // 0xFD is 253 unsigned and -3 signed; comparing all 64 bits of r3 shows that the sign is
  // extended through the whole register, while 0x7F stays positive.
  WriteU8(HandField(1, kShot), 0xFD);
  EXPECT_EQ(static_cast<int64_t>(Call(slots::PlayerHandByte, {1}).r3), -3);
  WriteU8(HandField(0, kShot), 0x7F);
  EXPECT_EQ(Call(slots::PlayerHandByte, {0}).r3, 0x7Fu);
}

TEST_F(HandStateTest, ResetClearsOneHandsSlotWordsAndLocksIt) {
  for (uint32_t h : {0u, 1u}) {
    WriteU32(SlotState(h), 3);
    WriteU32(LoadedItem(h), 7);
    WriteU32(RequestedItem(h), 9);
    WriteU32(SlotLock(h), 0);
    WriteU32(SlotWord(h), 0x40001000 + h);
  }
  Call(slots::HandResetState, {1});
  EXPECT_EQ(ReadU32(SlotState(1)), 0u);
  EXPECT_EQ(ReadU32(LoadedItem(1)), 0u);
  EXPECT_EQ(int32_t(ReadU32(RequestedItem(1))), -1);
  EXPECT_EQ(ReadU32(SlotLock(1)), 1u);
  EXPECT_EQ(ReadU32(SlotState(0)), 3u);  // the other hand keeps its words
  EXPECT_EQ(ReadU32(SlotLock(0)), 0u);
  EXPECT_EQ(Call(slots::HandWord2328, {1}).u32(), 0x40001001u);
  EXPECT_EQ(Call(slots::HandWord2328, {0}).u32(), 0x40001000u);
}

TEST_F(HandStateTest, CommitRequestsTheCurrentItemAndDropsThePending) {
  SetItem(20, Record(0), true, Model(20));
  WriteU32(SlotState(1), 1);
  WriteU32(LoadedItem(1), 7);
  SetHandItems(1, 20, 31);
  Call(slots::CommitHandItem, {1});
  EXPECT_EQ(int32_t(ReadU32(HandField(1, kNextItem))), -1);
  EXPECT_EQ(int32_t(ReadU32(SlotState(1))), -1);
  EXPECT_EQ(ReadU32(RequestedItem(1)), 20u);

  // Nothing pending: no request.
  auto& request = Double(slots::RequestHandItemModel);
  Call(slots::CommitHandItem, {1});
  EXPECT_EQ(request.count(), 0u);
  // Pending 0 is an item, so the commit goes ahead, and the request carries the current item 5
  // rather than the pending 0.
  SetHandItems(0, 5, 0);
  Call(slots::CommitHandItem, {0});
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.last().r[0], 0u);
  EXPECT_EQ(request.last().r[1], 5u);
}

}  // namespace
