/*
 * Covers how a hand switches its item model and how that model's files get loaded. A request
 * stores the wanted item and puts the slot in state -1; when another model is loaded,
 * HandLoadItemModel calls count down to -3 before the one that loads, which leaves state 1 and the
 * request back at -1. The slot tests write these words directly, call the routines and check the
 * words again. The second fixture calls LoadItemModel itself and inspects what reaches a recording
 * double of the file loader.
 */
#include <gtest/gtest.h>

#include "character_models/character_models.h"
#include "characters/character_bodies.h"
#include "game_items/items.h"
#include "held_items_fixture.h"

namespace {

using namespace tb::test::held_items;
namespace slots = tb::slots;

class HandSlotTest : public HeldItemsBench {
 protected:
  void SetUp() override {
    HeldItemsBench::SetUp();
    loader = &Double(slots::LoadCharacterModelFiles);
    // Both items have a model record but no model file (the final 0), so a switch can finish
    // without file data.
    for (int32_t code : {7, 9}) SetItem(code, Record(0), true, Model(code), 0);
  }
  // Sets the words without going through the request routine, so a test can start in the middle of
  // a switch.
  void Slot(uint32_t h, int32_t state, int32_t loaded, int32_t requested) {
    WriteU32(SlotState(h), uint32_t(state));
    WriteU32(LoadedItem(h), uint32_t(loaded));
    WriteU32(RequestedItem(h), uint32_t(requested));
  }
  void ExpectSlot(uint32_t h, int32_t state, int32_t loaded, int32_t requested) {
    EXPECT_EQ(int32_t(ReadU32(SlotState(h))), state);
    EXPECT_EQ(int32_t(ReadU32(LoadedItem(h))), loaded);
    EXPECT_EQ(int32_t(ReadU32(RequestedItem(h))), requested);
  }
  tb::test::CallRecorder* loader = nullptr;
};

TEST_F(HandSlotTest, SwitchFromLoadedModelWaitsTwoStepsThenLoads) {
  for (uint32_t h : {0u, 1u}) {
    Slot(h, 1, 7, -1);
    WriteU32(ModelRecord(h), Model(7));
    Call(slots::RequestHandItemModel, {h, 9});
    ExpectSlot(h, -1, 7, 9);
    Call(slots::HandLoadItemModel, {h});
    ExpectSlot(h, -2, 7, 9);
    Call(slots::HandLoadItemModel, {h});
    ExpectSlot(h, -3, 7, 9);
    // The old model stays in place through the whole wait; the record changes only in the step
    // that also sets state 1.
    EXPECT_EQ(ReadU32(ModelRecord(h)), Model(7));
    Call(slots::HandLoadItemModel, {h});
    ExpectSlot(h, 1, 9, -1);
    EXPECT_EQ(ReadU32(ModelRecord(h)), Model(9));
    // Ready: further steps change nothing.
    Call(slots::HandLoadItemModel, {h});
    ExpectSlot(h, 1, 9, -1);
  }
  // Each hand's words are its own.
  EXPECT_EQ(ReadU32(ModelRecord(0)), Model(9));
}

TEST_F(HandSlotTest, EmptySlotLoadsOnFirstStep) {
  // Idle (state 0) is not a switch: a stale request is not loaded.
  Slot(1, 0, 0, 9);
  Call(slots::HandLoadItemModel, {1});
  ExpectSlot(1, 0, 0, 9);
  EXPECT_EQ(ReadU32(ModelRecord(1)), 0u);
  Slot(1, 0, 0, -1);
  Call(slots::RequestHandItemModel, {1, 9});
  ExpectSlot(1, -1, 0, 9);
  // With nothing loaded (0) there is no old model to wait out, so the first step goes from -1
  // straight to 1.
  Call(slots::HandLoadItemModel, {1});
  ExpectSlot(1, 1, 9, -1);
  EXPECT_EQ(ReadU32(ModelRecord(1)), Model(9));
  ExpectSlot(0, 0, 0, -1);
}

TEST_F(HandSlotTest, RequestsDuringASwitch) {
  // Back to the loaded item: the switch is dropped, the stale request stays.
  Slot(0, -2, 7, 9);
  Call(slots::RequestHandItemModel, {0, 7});
  ExpectSlot(0, 1, 7, 9);
  // Towards another item: the count goes on.
  Slot(0, -2, 7, 9);
  Call(slots::RequestHandItemModel, {0, 11});
  ExpectSlot(0, -2, 7, 11);
  // The item already loaded and no switch: nothing.
  Slot(0, 1, 7, -1);
  Call(slots::RequestHandItemModel, {0, 7});
  ExpectSlot(0, 1, 7, -1);
}

TEST_F(HandSlotTest, LockedSlotIgnoresRequestsAndSteps) {
  Slot(0, 1, 7, -1);
  WriteU32(SlotLock(0), 1);
  Call(slots::RequestHandItemModel, {0, 9});
  ExpectSlot(0, 1, 7, -1);
  // At -3 the next step would load item 9, so an unchanged slot here is the lock's doing.
  Slot(0, -3, 7, 9);
  Call(slots::HandLoadItemModel, {0});
  ExpectSlot(0, -3, 7, 9);
  EXPECT_EQ(ReadU32(ModelRecord(0)), 0u);
}

TEST_F(HandSlotTest, ResetIdlesAndLocksTheSlot) {
  Slot(1, -2, 7, 9);
  Call(slots::ResetHandModelSlot, {1});
  ExpectSlot(1, 0, 0, -1);
  EXPECT_EQ(ReadU32(SlotLock(1)), 1u);
  EXPECT_EQ(ReadU32(SlotLock(0)), 0u);
}

TEST_F(HandSlotTest, ModelReady) {
  // The rows fit one rule: ready means state 1, or nothing loaded and nothing requested. So -1, 0,
  // -1 is ready despite its state, and 0, 7, -1 is not.
  const struct {
    int32_t state, loaded, requested;
    uint32_t ready;
  } cases[] = {
      {1, 7, -1, 1},  {0, 0, -1, 1},  {0, 0, 9, 0},   {0, 7, -1, 0},
      {-1, 0, 9, 0},  {-3, 7, 9, 0},  {-1, 0, -1, 1},
      {0, 0, 0, 0},  // item 0 requested is a request
  };
  for (const auto& c : cases) {
    Slot(1, c.state, c.loaded, c.requested);
    EXPECT_EQ(Call(slots::HandModelReady, {1}).u32(), c.ready)
        << c.state << " " << c.loaded << " " << c.requested;
  }
}

TEST_F(HandSlotTest, SlotWordAccessors) {
  WriteU32(ModelRecord(1), 0x12345678);
  WriteU32(SlotWord(0), 0xCAFE);
  WriteU32(SlotWord(1), 0xBEEF);
  WriteU32(kOwnItem, 44);
  EXPECT_EQ(Call(slots::HandModelRecord, {1}).u32(), 0x12345678u);
  EXPECT_EQ(Call(slots::HandSlotWord, {0}).u32(), 0xCAFEu);
  EXPECT_EQ(Call(slots::HandSlotWord, {1}).u32(), 0xBEEFu);
  EXPECT_EQ(Call(slots::CurrentPlayerItemWord).u32(), 44u);
}

class LoadItemModelTest : public HeldItemsBench {
 protected:
  void SetUp() override {
    HeldItemsBench::SetUp();
    loader = &Double(slots::LoadCharacterModelFiles);
  }
  tb::test::CallRecorder* loader = nullptr;
};

TEST_F(LoadItemModelTest, LoadsFilesOfAModelNotLoadedYet) {
  const uint32_t model = Model(3);
  // Distinct words at +0 and +8 show the order they are passed in: +8 comes fourth and +0 fifth.
  WriteU32(model + 0, 0x11110000);
  WriteU32(model + 8, 0x22220000);
  const struct {
    // Item 1 is redirected to the table row of the own item, here 84 or 30, yet the name still
    // depends on the argument: 84 asked for directly gets 0x82003680, but reached through item 1
    // it gets 0x8200367C.
    int32_t item, code;  // code: the table row used
    uint32_t name;
  } cases[] = {
      {12, 12, 0x8200367C},
      {84, 84, 0x82003680},
      {1, 84, 0x8200367C},  // the own item's name follows the argument
      {1, 30, 0x8200367C},
  };
  for (const auto& c : cases) {
    SetItem(c.code, Record(0), true, model, 0x82A00000 + uint32_t(c.code));
    WriteU32(kOwnItem, uint32_t(c.code));
    const size_t before = loader->count();
    EXPECT_EQ(Call(slots::LoadItemModel, {uint32_t(c.item)}).u32(), model);
    ASSERT_EQ(loader->count(), before + 1) << c.item;
    const auto& call = loader->last();
    EXPECT_EQ(call.r[0], model);
    EXPECT_EQ(call.r[1], 0x82A00000 + uint32_t(c.code));
    EXPECT_EQ(call.r[2], c.name) << c.item;
    EXPECT_EQ(call.r[3], 0x22220000u);
    EXPECT_EQ(call.r[4], 0x11110000u);
    SetItem(c.code, 0, false);
  }
}

TEST_F(LoadItemModelTest, LoadsNothingWhenLoadedOrWithoutFiles) {
  SetItem(5, Record(0), true, Model(5), 0x82A00005);
  WriteU32(Model(5) + 40, 1);  // files loaded
  EXPECT_EQ(Call(slots::LoadItemModel, {5}).u32(), Model(5));
  SetItem(6, Record(0), true, Model(6), 0);  // no model file
  EXPECT_EQ(Call(slots::LoadItemModel, {6}).u32(), Model(6));
  SetItem(8, Record(0), true, 0, 0x82A00008);  // no model record
  EXPECT_EQ(Call(slots::LoadItemModel, {8}).u32(), 0u);
  // Return values alone could not show a needless load, since the model record comes back with or
  // without one; this count covers all three calls.
  EXPECT_EQ(loader->count(), 0u);
}

}  // namespace
