#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/shot_hit_list.h"
#include "active_objects/shot_records.h"
#include "game_items/items.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kListShot = 0x40200000;
constexpr uint32_t kListSurface = 0x40201000;
constexpr uint32_t kListPoint = 0x40201040;
constexpr uint32_t kListThing = 0x40202000;  // thing n at + 80 n

class ShotHitListTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kShotOrigin, 0.0f);
    WriteF32(kListShot + 52, 1000.0f);
    Double(slots::ItemPropertyFlagByte, [this](PPCContext& c, uint8_t*) {
      items_asked_.push_back(c.r3.u32);
      c.r3.u64 = limit_;
    });
  }
  void Stack(unsigned position, uint32_t v) {
    rex::Store64(base(), StackArgumentSlot(kStackBase + kStackSize - rex::kGuestStackTopReserve, position), v);
  }
  // Adds a hit on thing n.
  void Add(unsigned n, float depth, bool stop, bool ending = false) {
    Stack(kShotHitDetailPosition, 0xD0 + n);
    Stack(kShotHitStopPosition, stop ? 1 : 0);
    Stack(kShotHitEndingPosition, ending ? 1 : 0);
    Stack(kShotHitPointPosition, kListPoint);
    ASSERT_FALSE(Call(slots::AddShotHit, {kListShot, Thing(n), 1, 1, 0, kListSurface, 40 + n, 0}, {depth}).stopped);
  }
  static uint32_t Thing(unsigned n) { return kListThing + 80 * n; }
  const ShotHitEntry& Slot(unsigned k) { return View<ShotHitEntry>(base(), ShotHitAddress(kListShot, k)); }
  // The thing numbers in the slots, -1 for a free slot, up to the last used.
  std::vector<int> Slots() {
    std::vector<int> out;
    for (unsigned k = 0; k < kShotHitSlots; ++k) {
      const uint32_t p = Slot(k).position.get();
      out.push_back(p == 0 ? -1 : static_cast<int>((p - kListThing) / 80));
    }
    while (!out.empty() && out.back() == -1) out.pop_back();
    return out;
  }
  float Limit() { return ReadF32(kListShot + 52); }

  uint32_t limit_ = 1;
  std::vector<uint32_t> items_asked_;
};

TEST_F(ShotHitListTest, EntryHoldsEveryArgument) {
  WriteU32(kListShot + 24, 23);
  for (uint32_t o = 0; o < 32; o += 4) WriteU32(kListSurface + o, 0x11110000 + o);
  for (uint32_t o = 0; o < 16; o += 4) WriteF32(kListPoint + o, 1.5f + o);  // a word past the point
  Stack(kShotHitDetailPosition, 0xDE7A11);
  Stack(kShotHitStopPosition, 0);
  Stack(kShotHitEndingPosition, 0);
  Stack(kShotHitPointPosition, kListPoint);
  ASSERT_FALSE(Call(slots::AddShotHit, {kListShot, Thing(3), 99, 110, 5, kListSurface, 17, 0x5EC1A1}, {8.5}).stopped);
  const ShotHitEntry& e = Slot(0);
  EXPECT_EQ(e.depth.get(), 8.5f);
  EXPECT_EQ(e.position.get(), Thing(3));
  EXPECT_EQ(e.kind.get(), 110);
  EXPECT_EQ(e.reserved.get(), 5);
  for (uint32_t o = 0; o < 32; o += 4) EXPECT_EQ(ReadU32(ShotHitAddress(kListShot, 0) + 16 + o), 0x11110000 + o);
  EXPECT_EQ(e.part.get(), 17u);
  EXPECT_EQ(e.special.get(), 0x5EC1A1u);
  EXPECT_EQ(e.detail.get(), 0xDE7A11u);
  EXPECT_EQ(e.stop.get(), 0);
  EXPECT_EQ(e.point[0].get(), 1.5f);
  EXPECT_EQ(e.point[1].get(), 5.5f);
  EXPECT_EQ(e.point[2].get(), 9.5f);
  EXPECT_EQ(Slot(1).depth.get(), 0.0f);  // the point's three words only
  EXPECT_EQ(Limit(), 1000.0f);     // a non-stopping hit leaves the limit
  EXPECT_TRUE(items_asked_.empty());  // and never asks for the item's limit
}

TEST_F(ShotHitListTest, StoppingHitsKeepToTheItemsLimit) {
  WriteU32(kListShot + 24, 7);
  Add(0, 10, true);  // the only one allowed: the limit drops to it
  EXPECT_EQ(Limit(), 10.0f);
  EXPECT_EQ(items_asked_, (std::vector<uint32_t>{7}));
  Add(1, 4, false);
  Add(2, 12, false);  // beyond the origin: freed when a stopping hit is displaced
  Add(3, 6, true);
  // The hit at 10 is freed, the limit is the larger of 6 and the origin 0,
  // non-stopping hits deeper than the origin go, the new hit takes slot 0.
  EXPECT_EQ(Slots(), (std::vector<int>{3}));
  EXPECT_EQ(Limit(), 6.0f);

  // Under the limit and not at its last hit, the depth limit stays.
  limit_ = 3;
  Add(4, 2, true);
  EXPECT_EQ(Limit(), 6.0f);
  Add(5, 1, true);  // count 2 = limit - 1: the limit drops
  EXPECT_EQ(Limit(), 1.0f);
}

TEST_F(ShotHitListTest, PreviousIsTheMaximumBeforeItsLastRise) {
  limit_ = 3;
  WriteF32(kShotOrigin, 0.5f);
  Add(0, 5, true);
  Add(1, 9, true);
  Add(2, 7, true);
  Add(3, 6, false);  // deeper than previous (5): freed
  Add(4, 3, false);  // kept
  Add(5, 1, true);   // over the limit: slot 1 (depth 9) goes, the limit is max(1, 5)
  EXPECT_EQ(Slots(), (std::vector<int>{0, 5, 2, -1, 4}));
  EXPECT_EQ(Limit(), 5.0f);

  // A limit of 0 with no stopping hit stored frees slot 0 whatever it holds.
  for (unsigned k = 0; k < kShotHitSlots; ++k) WriteU32(ShotHitAddress(kListShot, k) + 4, 0);
  Add(6, 4, false);
  limit_ = 0;
  Add(7, 2, true);
  EXPECT_EQ(Slots(), (std::vector<int>{7}));
  EXPECT_EQ(Limit(), 2.0f);
}

TEST_F(ShotHitListTest, EndingHitsRemoveDeeperHitsExceptForItems18And20) {
  limit_ = 10;
  struct Case {
    int32_t item;
    std::vector<int> slots;
    float limit;
  };
  for (const Case& c : {Case{5, {0, 3}, 5.0f}, Case{18, {0, 1, 2, 3}, 1000.0f}, Case{20, {0, 1, 2, 3}, 1000.0f}}) {
    SCOPED_TRACE(c.item);
    for (unsigned k = 0; k < kShotHitSlots; ++k) WriteU32(ShotHitAddress(kListShot, k) + 4, 0);
    WriteF32(kListShot + 52, 1000.0f);
    WriteU32(kListShot + 24, static_cast<uint32_t>(c.item));
    Add(0, 3, false);
    Add(1, 8, true);
    Add(2, 9, false);
    Add(3, 5, false, true);
    EXPECT_EQ(Slots(), c.slots);
    EXPECT_EQ(Limit(), c.limit);
  }
}

TEST_F(ShotHitListTest, EleventhHitIsDropped) {
  for (unsigned n = 0; n < 11; ++n) Add(n, 1.0f + n, false);
  EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Slot(9).depth.get(), 10.0f);
}

}  // namespace
}  // namespace tb::test
