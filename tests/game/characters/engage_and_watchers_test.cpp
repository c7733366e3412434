/*
 * Runs three character routines on prepared guest records: the test that may start an attack in
 * place, the scan that tells other characters about the caller, and the point a character has
 * reached along its move. The attack and travel tests go through tables of cases in which the
 * action byte at +7 and a few fields decide the result. The watcher tests share a six-slot array
 * and follow the scan through its recorded sight tests. Its progress is kept at +44 of the
 * caller's record, so the order of the calls matters there.
 */
#include "game_frame/game_frame.h"
#include "game/characters/character_bench.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "characters/character_creation.h"

namespace {

using namespace tb;
using namespace tb::test;

using Vec = std::vector<float>;
constexpr uint32_t kBody = 0x30008000;
constexpr uint32_t kArray = 0x31000000;
constexpr uint32_t kPositions = 0x32000000;

TEST_F(CharacterBench, EngageTestOfCommand11) {
  // The limit is stored squared, so 25 stands for a distance of 5. A body exactly 5 away passes,
  // while 4.9 gives 24.01 and is too close.
  WriteF32(kEngageDistanceSq, 25.0f);
  Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
  struct Case {
    const char* what;
    int8_t action;
    uint32_t flags20;
    uint32_t hand0, hand1;
    int32_t ticks_since;
    float body_dx;  // player body at the character plus (dx, 0, 0)
    uint32_t result;
    // The number of hand lookups shows the order of the checks: a refused action asks for no hand,
    // while a refusal for time or distance comes after the hands were asked.
    size_t hand_calls;
  };
  const Case cases[] = {
      {"action 5", 5, 0x200, 1, 1, 500, 10, 0, 0},
      {"action 6 without 0x200", 6, 0, 1, 1, 500, 10, 0, 0},
      {"action 6 with 0x200", 6, 0x200, 1, 0, 500, 10, 1, 1},
      {"hand 1 asked only when hand 0 is empty", 1, 0, 0, 1, 500, 10, 1, 2},
      {"unarmed", 1, 0, 0, 0, 500, 10, 0, 2},
      {"exactly 180 ticks", 1, 0, 1, 0, 180, 10, 0, 1},
      {"181 ticks", 1, 0, 1, 0, 181, 10, 1, 1},
      {"exactly at the engage distance", 1, 0, 1, 0, 500, 5, 1, 1},
      {"too close", 1, 0, 1, 0, 500, 4.9f, 0, 1},
  };
  for (const Case& c : cases) {
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU32(kChr + 20, c.flags20);
    auto& hands = Double(slots::CharacterHeldItemUse,
                         [&c](PPCContext& x, uint8_t*) { x.r3.u64 = x.r4.u32 == 0 ? c.hand0 : c.hand1; });
    auto& start = Double(slots::CharacterStartAttackInPlace);
    WriteU32(kGameTime, static_cast<uint32_t>(-100));  // the clock's sign does not matter
    // The elapsed time is a difference, so negative clock values work: -100 - (-600) = 500 ticks.
    WriteU32(kChr + 200, static_cast<uint32_t>(-100 - c.ticks_since));
    WriteVec(kBody + 12, 10 + c.body_dx, 2, 20);
    EXPECT_EQ(Call(slots::AiCommand11Step, {kChr}).u32(), c.result) << c.what;
    EXPECT_EQ(hands.count(), c.hand_calls) << c.what;
    ASSERT_EQ(start.count(), c.result) << c.what;
    // The start call is checked for its arguments only when the case expects one, since last()
    // needs a recorded call.
    if (c.result) {
      EXPECT_EQ((std::vector<uint64_t>{start.last().r[0], start.last().r[1]}), (std::vector<uint64_t>{kChr, 0}));
    }
  }
}

// Six slots: 0, 1, 2, 4 and 5 in use and near, 3 free; the caller is slot 0.
class WatcherTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    // This is a squared distance as well: slot 4 at 4 units is inside the limit of 10, and slot 5
    // at 11 units is outside.
    WriteF32(kConst3C64, 100.0f);
    WriteU32(kChrSlotsWord, kArray);
    Double(slots::CharacterSlotCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 6; });
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t rec = kArray + i * kCharacterRecordSize, pos = kPositions + 80 * i;
      WriteU32(rec + 28, i == 3 ? 0 : kModel);
      WriteU32(rec + 24, pos);
      WriteVec(pos + 12, 1.0f * i, 0, 0);
      WriteU16(rec + 280, 0), WriteU16(rec + 282, 0);
    }
    WriteVec(kPositions + 80 * 5 + 12, 11, 0, 0);  // slot 5 just outside the notice distance
    // The caller's id is what a watcher stores, so 0x1234 in another record means that this
    // character noticed the caller.
    WriteU16(kArray, 0x1234);
    WriteU32(kPositions + 24, 0x777);
    sight_ = &Double(slots::CharacterCanSeePoint, [](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 != kArray + 2 * kCharacterRecordSize;  // slot 2 looks away
    });
  }
  std::vector<uint64_t> Watchers() const {
    std::vector<uint64_t> w;
    // Each sight test receives the watcher's record address, which is turned back into a slot
    // number here.
    for (const auto& c : sight_->calls) w.push_back((c.r[0] - kArray) / kCharacterRecordSize);
    return w;
  }
  CallRecorder* sight_ = nullptr;
};

// One call makes at most four sight tests. The free slot 3 is not counted, so the first call ends
// after slot 4 and stores 5, the second tests slot 5 and stores 6, and the third finds nothing
// left.
TEST_F(WatcherTest, ScanResumesInActionsFourAndSix) {
  WriteVec(kPositions + 80 * 5 + 12, 5, 0, 0);  // all five in-use slots near
  WriteU8(kArray + 7, 4);
  WriteU32(kArray + 44, 0);
  Call(slots::CharacterNotifyWatchers, {kArray, 1});
  EXPECT_EQ(Watchers(), (std::vector<uint64_t>{0, 1, 2, 4}));
  EXPECT_EQ(ReadU32(kArray + 44), 5u);
  const RecordedCall& c = sight_->last();
  EXPECT_EQ((std::vector<uint64_t>{c.r[1], c.r[2]}), (std::vector<uint64_t>{kPositions + 12, 0x777}));
  // The second argument chooses the field: 1 stores the caller's id at +282, and 0 stores it at
  // +280.
  EXPECT_EQ(ReadU16(kArray + 1 * kCharacterRecordSize + 282), 0x1234u);
  EXPECT_EQ(ReadU16(kArray + 1 * kCharacterRecordSize + 280), 0u);
  EXPECT_EQ(ReadU16(kArray + 2 * kCharacterRecordSize + 282), 0u);  // could not see it
  Call(slots::CharacterNotifyWatchers, {kArray, 1});
  EXPECT_EQ(Watchers(), (std::vector<uint64_t>{0, 1, 2, 4, 5}));
  EXPECT_EQ(ReadU32(kArray + 44), 6u);
  Call(slots::CharacterNotifyWatchers, {kArray, 1});
  EXPECT_EQ(sight_->count(), 5u);  // at the end until someone resets the index
}

TEST_F(WatcherTest, OtherActionsScanFromSlotZeroAndKeepTheWord) {
  WriteU8(kArray + 7, 1);
  // A value far past the slot count shows that +44 is neither used as a start nor written in this
  // action.
  WriteU32(kArray + 44, 0xABCD);
  Call(slots::CharacterNotifyWatchers, {kArray, 0});
  EXPECT_EQ(Watchers(), (std::vector<uint64_t>{0, 1, 2, 4}));  // slot 5 is too far
  EXPECT_EQ(ReadU32(kArray + 44), 0xABCDu);
  EXPECT_EQ(ReadU16(kArray + 4 * kCharacterRecordSize + 280), 0x1234u);
  EXPECT_EQ(ReadU16(kArray + 4 * kCharacterRecordSize + 282), 0u);
}

TEST_F(CharacterBench, TravelPointAlongTheStraightMove) {
  constexpr uint32_t kPad = 0x30009000;
  WriteVec(kPad, 20, 4, 40);
  Double(slots::CharacterRoutePad, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPad; });
  // The route's target is written through the address in r4, while the patrol target is read from
  // the pad itself.
  Double(slots::CharacterWaypointTarget, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 14), StoreF32(b, c.r4.u32 + 4, 6), StoreF32(b, c.r4.u32 + 8, 24);
  });
  struct Case {
    const char* what;
    int8_t action;
    uint8_t state56, state92;
    float progress, total;
    Vec out;
  };
  // The character stands at (10, 2, 20).
  const Case cases[] = {
      {"patrol, a quarter of the way", 14, 6, 0, 1, 4, {12.5f, 2.5f, 25}},
      {"patrol, progress not below the total", 14, 6, 0, 4, 4, {20, 4, 40}},
      {"patrol in another state", 14, 5, 6, 1, 4, {10, 2, 20}},
      {"route, half way", 15, 0, 6, 2, 4, {12, 4, 22}},
      {"route in another state", 15, 6, 1, 2, 4, {10, 2, 20}},
      {"other action", 3, 6, 6, 1, 4, {10, 2, 20}},
  };
  for (const Case& c : cases) {
    WriteU8(kChr + 7, static_cast<uint8_t>(c.action));
    WriteU8(kChr + 56, c.state56);
    WriteU8(kChr + 92, c.state92);
    // Each action has its own pair of progress and total: +148 and +152 for the route, +112 and
    // +116 for the others.
    const uint32_t at = c.action == 15 ? 148 : 112;
    WriteF32(kChr + at, c.progress), WriteF32(kChr + at + 4, c.total);
    Call(slots::CharacterTravelPoint, {kChr, kOut});
    // A quarter of the way from (10, 2, 20) to (20, 4, 40) is (12.5, 2.5, 25). Progress equal to
    // the total gives the target itself, and a state other than 6 gives the standing position.
    EXPECT_EQ(ReadVec(kOut), c.out) << c.what;
  }
}

}  // namespace
