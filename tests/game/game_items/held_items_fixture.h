#pragma once
// A current player with two hand blocks, the item table and property
// records, at the player record's own offsets (spelled here apart from the
// code's views, so a wrong offset shows).
#include <cstdint>

#include "game_items/items.h"
#include "support/guest_bench.h"
#include "core_view/view.h"

namespace tb::test::held_items {

inline constexpr uint32_t kPlayer = 0x82E00000;
inline constexpr uint32_t kCurrentPlayerWord = 0x82F1FAAC;
inline constexpr uint32_t kItemTable = 0x82421968;
inline constexpr uint32_t kDefaultProperties = 0x824204D8;
inline constexpr uint32_t kRecords = 0x82D00000;  // property records of the tests
inline constexpr uint32_t kModels = 0x82D80000;   // model records of the tests

// Player record words of a hand's model slot.
inline uint32_t SlotState(uint32_t h) { return kPlayer + 2312 + 4 * h; }
inline uint32_t LoadedItem(uint32_t h) { return kPlayer + 2320 + 4 * h; }
inline uint32_t SlotWord(uint32_t h) { return kPlayer + 2328 + 4 * h; }
inline uint32_t ModelRecord(uint32_t h) { return kPlayer + 2336 + 4 * h; }
inline uint32_t RequestedItem(uint32_t h) { return kPlayer + 8388 + 4 * h; }
inline uint32_t SlotLock(uint32_t h) { return kPlayer + 8400 + 4 * h; }
inline constexpr uint32_t kOwnItem = kPlayer + 8376;
inline constexpr uint32_t kFactor17 = kPlayer + 4412;
inline constexpr uint32_t kFactor40 = kPlayer + 4416;

// Fields of hand h's block, by their offset in the block.
inline constexpr uint32_t kItem = 8;
inline constexpr uint32_t kNextItem = 12;
inline constexpr uint32_t kShot = 20;
inline constexpr uint32_t kQueuedState = 48;
inline constexpr uint32_t kRounds = 52;
inline constexpr uint32_t kTargetItem = 68;
inline constexpr uint32_t kWaitFlag = 76;
inline constexpr uint32_t kPose = 132;
inline constexpr uint32_t kPoseActive = 196;
inline constexpr uint32_t kBob = 456;
inline constexpr uint32_t kRaise = 540;
inline constexpr uint32_t kCycle = 544;
inline constexpr uint32_t kDrawNotice = 548;
inline uint32_t HandField(uint32_t h, uint32_t offset) { return kPlayer + 2336 + 936 * h + offset; }

inline uint32_t ItemEntry(int32_t code) { return kItemTable + 56 * uint32_t(code); }
inline uint32_t Record(uint32_t n) { return kRecords + 0x100 * n; }
inline uint32_t Model(uint32_t n) { return kModels + 0x40 * n; }

class HeldItemsBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kCurrentPlayerWord, kPlayer);
    for (uint32_t h = 0; h < 2; ++h) {
      WriteU32(HandField(h, kNextItem), 0xFFFFFFFF);
      WriteU32(RequestedItem(h), 0xFFFFFFFF);
    }
  }

  // An item with its own property record (or the default one) and a model.
  void SetItem(int32_t code, uint32_t properties, bool uses_default = false, uint32_t model = 0,
               uint32_t model_file = 0) {
    WriteU32(ItemEntry(code) + 0, model);
    WriteU32(ItemEntry(code) + 4, model_file);
    WriteU32(ItemEntry(code) + 8, uses_default ? 1 : 0);
    WriteU32(ItemEntry(code) + 12, properties);
  }

  void SetHandItems(uint32_t h, int32_t current, int32_t pending = -1) {
    WriteU32(HandField(h, kItem), uint32_t(current));
    WriteU32(HandField(h, kNextItem), uint32_t(pending));
  }
  void SetFrameStep(float step) { WriteF32(0x82F1E720, step); }
};

}  // namespace tb::test::held_items
