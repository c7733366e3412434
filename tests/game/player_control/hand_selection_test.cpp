/*
 * Drives the hand request routine and the four item cycle routines against a player record laid
 * out in guest memory, then checks the hand words they leave behind. The fixture points the player
 * at an eight-entry inventory and puts doubles in place of the player count and the list scan.
 * Tests set the held, previous and state words of the two hands, make the call, and compare either
 * the raw words or the pair from Requested(). The step down the inventory runs for real unless a
 * test installs RecordNextUsable().
 */
#include <cstdint>
#include <utility>
#include <vector>

#include "players/item_lists.h"
#include "players/present_players.h"
#include "player_control/inventory.h"
#include "player_control/hand_selection.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "stage_objects/player_items.h"

namespace tb::test {
namespace {

constexpr uint32_t kSelectPlayer = 0x40300000;
constexpr uint32_t kSelectPool = 0x40310000;

// Hand block words by offset.
constexpr uint32_t kHeld = 8, kPrevious = 16, kCounter = 40, kState = 44, kQueued = 48, kIncoming = 68,
                   kDeadline = 72, kPending = 76, kTag = 80;
// The two hand blocks lie 936 bytes apart, starting 2336 bytes into the player record, so the held
// item of hand 1 is at 2336 + 936 + 8 = 3280.
uint32_t HandAt(uint32_t hand, uint32_t offset) { return kSelectPlayer + 2336 + 936 * hand + offset; }

// One recorded search: a and b are the items the two in/out pointers held on entry, third and
// fourth the plain register arguments after them.
struct SearchCall {
  int32_t a, b;
  uint32_t third, fourth;
};

class HandSelectionTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kSelectPlayer).Slot(0).Current();
    PlayerRecord& p = View<PlayerRecord>(base(), kSelectPlayer);
    p.inventory_pool = kSelectPool;
    p.inventory_count = 8;
    // Entries are 20 bytes long and their first word starts at -1, so no entry shows an item code
    // until a test gives one.
    for (uint32_t i = 0; i < 8; ++i) WriteU32(kSelectPool + 20 * i, 0xFFFFFFFF);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::ScanPlayerItemList, [this](PPCContext& c, uint8_t* b) {
      // The inputs must be recorded before the stores below, because the results go back through
      // the same two pointers.
      scans_.push_back({int32_t(Load32(b, c.r3.u32)), int32_t(Load32(b, c.r4.u32)), c.r5.u32, c.r6.u32});
      Store32(b, c.r3.u32, uint32_t(scan_result_.first));
      Store32(b, c.r4.u32, uint32_t(scan_result_.second));
    });
  }
  void Set(uint32_t hand, uint32_t offset, int32_t value) { WriteU32(HandAt(hand, offset), uint32_t(value)); }
  int32_t Get(uint32_t hand, uint32_t offset) { return int32_t(ReadU32(HandAt(hand, offset))); }
  void Hold(int32_t a, int32_t b) {
    Set(0, kHeld, a);
    Set(1, kHeld, b);
  }
  // The item each hand was asked to change to (its held item when none).
  std::pair<int32_t, int32_t> Requested() {
    const auto one = [&](uint32_t h) { return Get(h, kPending) != 0 ? Get(h, kIncoming) : Get(h, kHeld); };
    return {one(0), one(1)};
  }
  // Puts a recording double in place of the step down the list.
  void RecordNextUsable(std::pair<int32_t, int32_t> result) {
    // The result is captured by value because the double runs after this method has returned.
    Double(slots::InventoryNextUsable, [this, result](PPCContext& c, uint8_t* b) {
      downs_.push_back({int32_t(Load32(b, c.r3.u32)), int32_t(Load32(b, c.r4.u32)), c.r5.u32, 0});
      Store32(b, c.r3.u32, uint32_t(result.first));
      Store32(b, c.r4.u32, uint32_t(result.second));
    });
  }

  uint64_t players_ = 2;
  std::pair<int32_t, int32_t> scan_result_{0, 0};
  std::vector<SearchCall> scans_, downs_;
};

TEST_F(HandSelectionTest, RequestRecordsAChangeOnlyForANewItem) {
  Set(0, kHeld, 4);
  Set(0, kCounter, 100);
  Set(0, kDeadline, 3);
  // The third argument ends up in kTag when a request is accepted, which is how the cycle routines
  // mark their requests.
  Call(slots::RequestHandItem, {0, 4, 1});  // already held: nothing
  EXPECT_EQ(Get(0, kQueued), 0);
  EXPECT_EQ(Get(0, kPending), 0);
  EXPECT_EQ(Get(0, kDeadline), 3);
  Call(slots::RequestHandItem, {0, 7, uint32_t(-1)});
  EXPECT_EQ(Get(0, kQueued), 5);
  EXPECT_EQ(Get(0, kIncoming), 7);
  EXPECT_EQ(Get(0, kPending), 1);
  EXPECT_EQ(Get(0, kTag), -1);
  EXPECT_EQ(Get(0, kDeadline), 3);  // no change running yet
}

// During a change every request pushes the deadline; the same code changes
// nothing else, a new one replaces the incoming item without queueing.
TEST_F(HandSelectionTest, RequestDuringAChangePushesTheDeadline) {
  struct Case {
    int32_t state;
    uint64_t players;
    int32_t item, deadline, incoming, tag;
  };
  // With the counter at 100 the deadline becomes 113 for two or three players and 117 for one.
  // Item 7 is already incoming, so its tag stays 0; item 9 replaces it and brings tag 1. States 5
  // and 6 both count as a running change.
  for (const Case& c : {Case{5, 2, 7, 113, 7, 0}, Case{5, 1, 7, 117, 7, 0}, Case{6, 1, 9, 117, 9, 1},
                        Case{5, 3, 9, 113, 9, 1}}) {
    // All the words are set again for each case, since an earlier request leaves its deadline,
    // item and tag in the same block.
    Set(1, kState, c.state);
    Set(1, kCounter, 100);
    Set(1, kIncoming, 7);
    Set(1, kTag, 0);
    Set(1, kQueued, 0);
    Set(1, kPending, 0);
    players_ = c.players;
    Call(slots::RequestHandItem, {1, uint32_t(c.item), 1});
    EXPECT_EQ(Get(1, kDeadline), c.deadline) << c.state << " " << c.players << " " << c.item;
    EXPECT_EQ(Get(1, kIncoming), c.incoming);
    EXPECT_EQ(Get(1, kTag), c.tag);
    EXPECT_EQ(Get(1, kQueued), 0);
  }
}

// The item a routine starts from, by the hand's state and the tag of the
// pending request: B's own tag is negative, C's and D's positive.
TEST_F(HandSelectionTest, SelectionStartsFromTheBaseItem) {
  struct Case {
    int32_t state, tag;
    int32_t base_b, base_cd;
  };
  // Item 4 is held and 9 is incoming, so each expected base tells which word was read. In state 5
  // a tag of the opposite sign makes the routine fall back to 4, while tag 0 or its own sign gives
  // 9. State 6 gives 9 whatever the tag, and state 2 gives 4.
  for (const Case& c : {Case{5, 1, 4, 9}, Case{5, 0, 9, 9}, Case{5, -1, 9, 4}, Case{6, 1, 9, 9}, Case{6, -1, 9, 9},
                        Case{2, 1, 4, 4}}) {
    const auto hands = [&] {
      for (uint32_t h = 0; h < 2; ++h) {
        Set(h, kHeld, 4);
        Set(h, kState, c.state);
        Set(h, kIncoming, 9);
        Set(h, kTag, c.tag);
      }
    };
    hands();
    downs_.clear();
    scans_.clear();
    RecordNextUsable({4, 4});
    Call(slots::PadItemCycleB);
    ASSERT_EQ(downs_.size(), 1u);
    EXPECT_EQ(downs_[0].a, c.base_b) << c.state << " " << c.tag;
    EXPECT_EQ(downs_[0].b, c.base_b);
    // B's request may have overwritten the incoming item and the tag, so both hands are restored
    // before D runs on the same case.
    hands();
    // The result has to differ from the start, or D would take it as nothing found and step back
    // down the list instead.
    scan_result_ = {c.base_cd + 1, 0};  // something after the start
    Call(slots::PadItemCycleD);
    ASSERT_EQ(scans_.size(), 1u);
    EXPECT_EQ(scans_[0].a, c.base_cd) << c.state << " " << c.tag;
    EXPECT_EQ(scans_[0].b, c.base_cd);
  }
}

// B runs with the real step down the list and real requests.
TEST_F(HandSelectionTest, CycleBStepsDownTheInventoryAndReturnsFromTheHighGroup) {
  for (uint32_t code : {3u, 5u}) Call(slots::GiveInventoryItem, {code});
  // The pair makes (3, 3) the entry below 5, so one step has to change both hands.
  Call(slots::GiveInventoryPair, {3, 3});
  Hold(5, 0);
  Call(slots::PadItemCycleB);
  EXPECT_EQ(Requested(), std::make_pair(3, 3));
  EXPECT_EQ(Get(0, kTag), -1);
  EXPECT_EQ(Get(1, kTag), -1);

  // Requested() prefers the incoming item while kPending is set, so a request left from the
  // previous step would hide the new held items.
  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  // Item 40 is in the high group, so B goes back to the previous pair (5, 2) rather than stepping
  // down.
  Hold(40, 0);
  Set(0, kPrevious, 5);
  Set(1, kPrevious, 2);
  Call(slots::PadItemCycleB);
  EXPECT_EQ(Requested(), std::make_pair(5, 2));
}

TEST_F(HandSelectionTest, CycleCEntersAndStepsThroughTheHighGroup) {
  Hold(7, 7);
  Call(slots::PadItemCycleC);  // from the low group: item 1 alone
  EXPECT_TRUE(scans_.empty());
  EXPECT_EQ(Requested(), std::make_pair(1, 0));
  EXPECT_EQ(Get(0, kTag), 1);

  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  // Item 1 also counts as the high group, but the scan then starts from 33 in both hands, not from
  // 1. From 40, further down, it starts at the held item itself.
  Hold(1, 0);
  scan_result_ = {40, 0};
  Call(slots::PadItemCycleC);
  ASSERT_EQ(scans_.size(), 1u);
  EXPECT_EQ(scans_[0].a, 33);
  EXPECT_EQ(scans_[0].b, 33);
  EXPECT_EQ(scans_[0].third, 0u);
  // C passes 0 and 1 as the last two scan arguments where D passes 1 and 0.
  EXPECT_EQ(scans_[0].fourth, 1u);
  EXPECT_EQ(Requested(), std::make_pair(40, 0));

  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  Hold(40, 0);
  scan_result_ = {44, 0};
  Call(slots::PadItemCycleC);
  EXPECT_EQ(scans_.back().a, 40);
  EXPECT_EQ(Requested(), std::make_pair(44, 0));
}

TEST_F(HandSelectionTest, CycleDPicksTheNextUsableLowItemOrStepsBack) {
  // One hand in the high group is enough: D returns to (6, 0) without a scan, although the other
  // hand holds a low item.
  Hold(40, 3);
  Set(0, kPrevious, 6);
  Set(1, kPrevious, 0);
  Call(slots::PadItemCycleD);
  EXPECT_EQ(Requested(), std::make_pair(6, 0));
  EXPECT_TRUE(scans_.empty());

  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  // From the pair (29, 29) D goes straight to item 30 once it is owned. The scan count of one
  // after the following step shows that no scan ran here.
  Hold(29, 29);
  Call(slots::GiveInventoryItem, {30});
  Call(slots::PadItemCycleD);
  EXPECT_EQ(Requested(), std::make_pair(30, 0));

  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  Hold(8, 0);
  scan_result_ = {12, 0};
  Call(slots::PadItemCycleD);
  ASSERT_EQ(scans_.size(), 1u);
  EXPECT_EQ(scans_[0].third, 1u);
  EXPECT_EQ(scans_[0].fourth, 0u);
  EXPECT_EQ(Requested(), std::make_pair(12, 0));

  // Nothing usable after (8, 0): the step back starts from (8, 0) again.
  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  Hold(8, 0);
  scan_result_ = {8, 0};
  RecordNextUsable({5, 0});
  Call(slots::PadItemCycleD);
  ASSERT_EQ(downs_.size(), 1u);
  EXPECT_EQ(downs_[0].a, 8);
  EXPECT_EQ(downs_[0].b, 0);
  EXPECT_EQ(downs_[0].third, 1u);
  EXPECT_EQ(Requested(), std::make_pair(5, 0));
}

TEST_F(HandSelectionTest, CycleAReturnsToThePreviousItemsOrScansForward) {
  struct Case {
    int32_t a, b, previous_a, previous_b;
    bool scans;
    std::pair<int32_t, int32_t> scan_from, requested;
  };
  // A high item in either hand sends A back to the previous pair if at least one of the two is
  // nonzero, as (0, 9) is. With (0, 0) to return to, it scans from (0, 0). Two low items scan from
  // where they are, and the previous pair (6, 6) is ignored.
  for (const Case& c : {Case{40, 0, 0, 0, true, {0, 0}, {11, 12}}, Case{40, 0, 6, 0, false, {}, {6, 0}},
                        Case{3, 50, 0, 9, false, {}, {0, 9}}, Case{3, 4, 6, 6, true, {3, 4}, {11, 12}}}) {
    for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
    scans_.clear();
    Hold(c.a, c.b);
    Set(0, kPrevious, c.previous_a);
    Set(1, kPrevious, c.previous_b);
    scan_result_ = {11, 12};
    Call(slots::PadItemCycleA);
    // This must be an ASSERT, since scans_[0] is read below and would not exist if the scan had
    // been left out.
    ASSERT_EQ(scans_.size(), c.scans ? 1u : 0u) << c.a << "," << c.b;
    if (c.scans) {
      EXPECT_EQ(std::make_pair(scans_[0].a, scans_[0].b), c.scan_from);
      EXPECT_EQ(scans_[0].third, 0u);
      EXPECT_EQ(scans_[0].fourth, 0u);
    }
    EXPECT_EQ(Requested(), c.requested) << c.a << "," << c.b;
  }
  // The incoming item of a change counts as held.
  for (uint32_t h = 0; h < 2; ++h) Set(h, kPending, 0);
  scans_.clear();
  Hold(3, 0);
  // State 6 makes the incoming 45 count instead of the held 3, so A returns to the previous item
  // 2. The incoming word is read directly because Requested() looks at it only when kPending is
  // set.
  Set(0, kState, 6);
  Set(0, kIncoming, 45);
  Set(0, kPrevious, 2);
  Set(1, kPrevious, 0);
  Call(slots::PadItemCycleA);
  EXPECT_TRUE(scans_.empty());
  EXPECT_EQ(Get(0, kIncoming), 2);
}

}  // namespace
}  // namespace tb::test
