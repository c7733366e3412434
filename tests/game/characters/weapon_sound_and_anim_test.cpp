/*
 * Drives two guest character routines, the weapon sound step and the random animation pick, on a
 * character laid out in guest memory, with the routines they call replaced by recording doubles.
 * For sound, the fixture links the character to two held objects and their owners, and each run
 * rewrites the pacing state, calls the step and returns the ordered names of the calls it made.
 * The tests then compare that order, the recorded arguments and the words left in the character.
 * The animation test varies hands, item flag and selectors, and checks which record is started and
 * whether it is mirrored.
 */
#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "game_items/items.h"
#include "game/characters/character_bench.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "game_state.h"
#include "image_constants.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kObject0 = 0x3000F000, kObject1 = 0x3000F100, kOwner0 = 0x3000F200, kOwner1 = 0x3000F400;
constexpr uint32_t kSlotA = 0x3100A000, kSlotB = 0x3100B000, kNewSlot = 0x3100C000;

class WeaponSoundTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    WriteU32(kChr + 352, kObject0), WriteU32(kChr + 356, kObject1);
    WriteU32(kObject0 + 8, kOwner0), WriteU32(kObject1 + 8, kOwner1);
    // The code is a signed byte: 0xF3 is 243, and 243 - 256 = -13. A negative code in hand 1 shows
    // up any read that fails to sign-extend.
    WriteU8(kOwner0 + 128, 0x21), WriteU8(kOwner1 + 128, 0xF3);  // item codes 33 and -13
    // Now is tick 1000 throughout; the next_tick values and Started() are measured against it.
    WriteU32(kGameTime, 1000);
    // This word and the next come back as the fourth and first arguments of PlaySoundEffect.
    WriteU32(kEffectsBankWord, 0x3300000);
    WriteU32(kAudioEngineRecordWord, 0x3400000);
  }
  // The defaults let a sound start: the flag is clear, tick 999 is already past at time 1000, and
  // both handles are empty.
  struct Setup {
    uint32_t gap = 5;
    uint32_t sound = 0x1234;
    uint16_t flags18 = 0;
    int32_t next_tick = 999;
    uint32_t handles[2] = {0, 0};
    uint32_t states[2] = {0, 0};
  };
  // Runs the step for hand 1; answers the log of guest calls.
  std::vector<std::string> Step(const Setup& s, uint32_t play) {
    // All pacing inputs are written again on each run, so no case inherits a tick, flag or handle
    // from the one before.
    WriteU16(kChr + 18, s.flags18);
    WriteU32(kChr + 380, static_cast<uint32_t>(s.next_tick));
    WriteU32(kChr + 368, s.handles[0]), WriteU32(kChr + 372, s.handles[1]);
    log_.Clear();
    // The doubles put junk in the high bits: a gap of 0 is answered as 0x100 and sound 0 as
    // 0xABCD0000, so the step must keep only the low byte and the low halfword. PlaySoundEffect
    // stores the new slot through its third argument, as the step reads its handle from there
    // afterwards. The setup is captured by copy because the doubles can outlast this call.
    log_.Watch(*this, {&slots::ItemSoundByte, &slots::ItemSoundNumber, &slots::GetSoundState, &slots::StopSound,
                       &slots::PlaySoundEffect, &slots::SetSoundPositionForward},
               {{"ItemSoundByte", [s](PPCContext& c, uint8_t*) { c.r3.u64 = 0x100 | s.gap; }},
                {"ItemSoundNumber", [s](PPCContext& c, uint8_t*) { c.r3.u64 = 0xABCD0000 | s.sound; }},
                {"GetSoundState", [s](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kSlotA ? s.states[0] : s.states[1]; }},
                {"PlaySoundEffect", [](PPCContext& c, uint8_t* b) { Store32(b, c.r5.u32, kNewSlot); }}});
    Call(slots::CharacterWeaponSoundStep, {kChr, 1, play});
    // The two item lookups happen even when nothing plays, so they are left out of the order and
    // counted separately in Pacing.
    std::vector<std::string> names;
    for (const auto& n : log_.names()) {
      if (n != "ItemSoundByte" && n != "ItemSoundNumber") names.push_back(n);
    }
    return names;
  }
  // A start leaves two marks: the next tick, 1000 + 5 = 1005 for the default gap, and bit 0x8000
  // at +18.
  bool Started(uint32_t gap = 5) const { return ReadU32(kChr + 380) == 1000 + gap && (ReadU16(kChr + 18) & 0x8000) != 0; }
  CallLog log_;
};

TEST_F(WeaponSoundTest, PlaysIntoTheFirstFreeHandleAtThePosition) {
  const auto calls = Step({}, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"PlaySoundEffect", "SetSoundPositionForward"}));
  // Hand 1 leads through +356 to kObject1 and kOwner1, hence -13 and not 33.
  EXPECT_EQ(log_.Calls("ItemSoundByte")[0].r[0], static_cast<uint32_t>(-13));
  const RecordedCall p = log_.Calls("PlaySoundEffect")[0];
  // The handle address is +368 although hand 1 plays: handles are taken by which is free, not by
  // hand.
  EXPECT_EQ((std::vector<uint64_t>{p.r[0], p.r[1] & 0xFFFFFFFF, p.r[2], p.r[3], p.r[4], p.r[5]}),
            (std::vector<uint64_t>{0x3400000, 0x1234, kChr + 368, 0x3300000, kConst3C80, 4949}));
  const RecordedCall at = log_.Calls("SetSoundPositionForward")[0];
  EXPECT_EQ((std::vector<uint64_t>{at.r[0], at.r[1]}), (std::vector<uint64_t>{kNewSlot, kPos + 12}));
  EXPECT_TRUE(Started());
}

TEST_F(WeaponSoundTest, Pacing) {
  struct Case {
    const char* what;
    Setup setup;
    uint32_t play;
    std::vector<std::string> calls;
    bool started;
  };
  const std::vector<std::string> play = {"PlaySoundEffect", "SetSoundPositionForward"};
  Setup flagged;
  flagged.flags18 = 0x8000;
  Setup tick_now;
  tick_now.next_tick = 1000;
  // Blocked twice over, by the flag and by tick 5000, so only the zero gap can let it play; the
  // new tick is then 1000 + 0.
  Setup no_gap = flagged;
  no_gap.gap = 0;
  no_gap.next_tick = 5000;
  // A nonzero handle counts as taken even when its state is 0; the state only decides whether
  // StopSound is called.
  Setup both_busy;
  both_busy.handles[0] = kSlotA, both_busy.handles[1] = kSlotB;
  both_busy.states[0] = 1, both_busy.states[1] = 0;
  Setup second_free;
  second_free.handles[0] = kSlotA, second_free.states[0] = 2;
  // With the second handle emptied there is just one state to query, and a free handle is at hand,
  // so only sound 0 prevents the start.
  Setup silent = both_busy;
  silent.sound = 0;
  silent.handles[1] = 0;
  const Case cases[] = {
      {"only reads without play", both_busy, 0, {}, false},
      {"a sound was started and the item has a gap", flagged, 1, {}, false},
      {"next tick equal to now still blocks", tick_now, 1, {}, false},
      {"no gap ignores flag and tick", no_gap, 1, play, true},
      {"both handles taken: stops the playing one, starts nothing",
       both_busy, 1, {"GetSoundState", "StopSound", "GetSoundState"}, false},
      {"second handle used when the first is taken",
       second_free, 1, {"GetSoundState", "StopSound", "PlaySoundEffect", "SetSoundPositionForward"}, true},
      {"sound 0 only stops", silent, 1, {"GetSoundState", "StopSound"}, false},
  };
  for (const Case& c : cases) {
    const uint32_t tick_before = static_cast<uint32_t>(c.setup.next_tick);
    EXPECT_EQ(Step(c.setup, c.play), c.calls) << c.what;
    EXPECT_EQ(Started(c.setup.gap), c.started) << c.what;
    // A run that starts nothing must leave the tick and flag untouched, even if it stopped a
    // sound.
    if (!c.started) {
      EXPECT_EQ(ReadU32(kChr + 380), tick_before) << c.what;
      EXPECT_EQ(ReadU16(kChr + 18), c.setup.flags18) << c.what;
    }
    EXPECT_EQ(log_.Count("ItemSoundByte") + log_.Count("ItemSoundNumber"), 2u) << c.what;
  }
  // The stopped handle words stay as they were; the second handle got the new slot.
  EXPECT_EQ(ReadU32(kChr + 368), kSlotA);
}

// A player's copy has none of the records: no random animation starts.
TEST_F(CharacterBench, WithoutTheRecordsNoRandomAnimationStarts) {
  UnplacedNotes notes;
  // The halfword at +4 of the records is left unwritten here, unlike in the next test, which fills
  // it and expects a start.
  auto& start = Double(slots::AnimStart);
  Double(slots::RandomInt);
  Call(slots::CharacterRandomAnim, {kChr, 1u, 0u});
  EXPECT_EQ(start.count(), 0u);
  EXPECT_TRUE(notes.Named("kRandomAnimRecords"));
}

TEST_F(CharacterBench, RandomAnimationByWhatIsHeld) {
  WriteU32(kObject0 + 8, kOwner0), WriteU32(kObject1 + 8, kOwner1);
  WriteU8(kOwner0 + 128, 0x21), WriteU8(kOwner1 + 128, 0xF3);
  WriteF32(kConst3C6C, 0.5f), WriteF32(kConst3C70, 8.0f);
  for (uint32_t row = 0; row < 8; ++row) WriteU16(kRandomAnimRecords + 72 * row + 4, 20);  // a block file's records
  struct Case {
    const char* what;
    uint32_t hand0, hand1;
    bool flag;
    int32_t selector_a;
    uint32_t selector_b;
    unsigned row;
    uint32_t mirror;
    size_t draws;
  };
  // With both hands full or both empty, two numbers are drawn and the second gives the mirror: 3
  // is odd, so 1. With one hand full nothing is drawn; the item flag is asked for instead, and the
  // mirror is 1 for hand 1 and 0 for hand 0.
  const Case cases[] = {
      {"both hands, G1", kObject0, kObject1, false, 2, 1, 0, 1, 2},
      {"no hands, G2", 0, 0, false, 1, 0, 1, 1, 2},
      {"no hands, G3", 0, 0, false, 7, 0, 2, 1, 2},
      {"hand 1 with flag, G4", 0, kObject1, true, 1, 3, 3, 1, 0},
      {"hand 0 with flag, G5", kObject0, 0, true, 0, 3, 4, 0, 0},
      {"hand 0 without flag, H1", kObject0, 0, false, 2, 0, 5, 0, 0},
      {"hand 1 without flag, H2", 0, kObject1, false, 1, 3, 6, 1, 0},
      {"hand 0 without flag, H3", kObject0, 0, false, 9, 3, 7, 0, 0},
  };
  for (const Case& c : cases) {
    WriteU32(kChr + 352, c.hand0), WriteU32(kChr + 356, c.hand1);
    // Restarts for each case, so the draws are again 2 and then 3.
    uint32_t draw = 0;
    // First draw even, second odd: the mirror comes from the second one.
    auto& random = Double(slots::RandomInt, [&draw](PPCContext& x, uint8_t*) { x.r3.u64 = draw++ == 0 ? 2 : 3; });
    auto& flag = Double(slots::ItemHasFlag, [&c](PPCContext& x, uint8_t*) { x.r3.u64 = c.flag; });
    auto& start = Double(slots::AnimStart);
    Call(slots::CharacterRandomAnim, {kChr, static_cast<uint32_t>(c.selector_a), c.selector_b});
    EXPECT_EQ(random.count(), c.draws) << c.what;
    // Stops the test here if nothing started, since last() needs a recorded call.
    ASSERT_EQ(start.count(), 1u) << c.what;
    const RecordedCall& s = start.last();
    // Records are 72 bytes apart, so row 4 is expected at kRandomAnimRecords + 288.
    EXPECT_EQ((std::vector<uint64_t>{s.r[0], s.r[1], s.r[2]}),
              (std::vector<uint64_t>{kModel, kRandomAnimRecords + 72 * c.row, c.mirror}))
        << c.what;
    EXPECT_EQ((std::vector<double>{s.f[0], s.f[1], s.f[2]}), (std::vector<double>{0, 0.5, 8})) << c.what;
    // No draws means exactly one hand is full, and the flag query must carry that hand's item
    // code.
    if (c.draws == 0) {
      ASSERT_EQ(flag.count(), 1u);
      EXPECT_EQ(flag.last().r[1], 0x100u);
      EXPECT_EQ(flag.last().r[0], c.hand1 ? static_cast<uint32_t>(-13) : 33u) << c.what;
    }
  }
}

}  // namespace
