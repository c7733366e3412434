// The stage states' share of the stage objects: which characters set off
// proximity items, and the stops of the two states' sounds.
#include <vector>

#include "world_records/world_records.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/character_notice.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Runs the proximity pass and the state stops for real, while doubles stand in for the characters'
// positions, the item step and the sound state. The x given to each position is the slot's index,
// so the list in triggered_at names the characters that set off items, in order.
class StageStatesBench : public WorldBench {
 protected:
  static constexpr uint32_t kSlots = kFixture + 0x30000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(kChrSlotsWord, kSlots);
    Double(slots::CharacterSlotCount, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_count; });
    // Each character's reference point is its slot index in x.
    reference = &Double(slots::CharacterReferencePoint, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, static_cast<float>((c.r3.u32 - kSlots) / kCharacterRecordSize));
      StoreF32(b, c.r4.u32 + 4, 0.5f);
      StoreF32(b, c.r4.u32 + 8, -2.0f);
    });
    // r3 points at the three floats the reference double wrote. Only x is recorded; y and z are
    // checked here, so a pass that mixed up the components would fail at the call.
    trigger = &Double(slots::ObjectFloatStep, [this](PPCContext& c, uint8_t* b) {
      triggered_at.push_back(LoadF32(b, c.r3.u32));
      EXPECT_FLOAT_EQ(LoadF32(b, c.r3.u32 + 4), 0.5f);
      EXPECT_FLOAT_EQ(LoadF32(b, c.r3.u32 + 8), -2.0f);
    });
    Double(slots::GetSoundState, [this](PPCContext& c, uint8_t*) {
      const uint32_t asked = c.r3.u32;
      c.r3.u64 = 0;
      for (uint32_t s : playing)
        if (s == asked) c.r3.u64 = 1;
    });
    log.Watch(*this, {&slots::StopSound});
  }
  // Writes the word at 28, nonzero while the slot is in use, and the flags at 18, where 0x0200 is
  // the bit that lets a character set off items.
  void Character(int index, uint32_t in_use, uint16_t flags) {
    const uint32_t chr = CharacterSlotAddress(base(), index);
    WriteU32(chr + 28, in_use);
    WriteU16(chr + 18, flags);
  }
  std::vector<uint32_t> Stopped() const {
    std::vector<uint32_t> v;
    for (const RecordedCall& c : log.Calls("StopSound")) v.push_back(static_cast<uint32_t>(c.r[0]));
    return v;
  }

  uint32_t slot_count = 0;
  std::vector<uint32_t> playing;
  std::vector<float> triggered_at;
  CallRecorder* reference = nullptr;
  CallRecorder* trigger = nullptr;
  CallLog log;
};

TEST_F(StageStatesBench, OnlyFlaggedCharactersInUseSetOffProximityItemsWhateverStateARuns) {
  slot_count = 5;
  Character(0, 0x1000, 0x0200);  // flagged
  Character(1, 0x1000, 0x0100);  // another flag only
  Character(2, 0, 0x0200);       // free slot
  Character(3, 0x1000, 0xFFFF);  // flagged among others
  Character(4, 0x1000, 0x0000);
  // In use and flagged, but index 5 is not below the count of 5, so a walk one slot too long would
  // add 5.0 to the list.
  Character(5, 0x1000, 0x0200);  // past the slot count
  for (int32_t state_a : {0, 5}) {
    SCOPED_TRACE(state_a);
    WriteU32(kStageStateA, static_cast<uint32_t>(state_a));
    triggered_at.clear();
    Call(slots::CharacterProximityTriggers);
    EXPECT_EQ(triggered_at, (std::vector<float>{0.0f, 3.0f}));
  }
  // Slots 0 and 3 still qualify, so the empty result comes from the count alone.
  slot_count = 0;
  triggered_at.clear();
  Call(slots::CharacterProximityTriggers);
  EXPECT_TRUE(triggered_at.empty());
}

TEST_F(StageStatesBench, AFlaggedCharacterSetsOffOnlyTheArmedItemsWithinReach) {
  // The item step has to run for real here, since the test reads the items' timers and not
  // triggered_at, which stays empty.
  rex::ClearDouble(slots::ObjectFloatStep);
  // The value is compared with a squared distance: 1.9 off in x gives 3.61 and sets the item off,
  // 2.0 gives exactly 4 and does not.
  WriteF32(kImageProximityTrigger, 4.0f);
  slot_count = 1;
  Character(0, 0x1000, 0x0200);  // at (0, 0.5, -2)
  struct Item {
    uint32_t object;
    float x;
    int16_t timer, after;
  };
  // Squared distance 4 is not below the trigger; only armed items (timer 1) go.
  const Item items[] = {{kFixture + 0x1000, 1.9f, 1, 0}, {kFixture + 0x1200, 2.0f, 1, 1},
                        {kFixture + 0x1400, 0.0f, 5, 5}};
  for (uint32_t i = 0; i < 3; ++i) {
    WriteU32(kArmedProximityItems + 4 * (i + 1), items[i].object);  // slot 0 stays free
    WriteF32(items[i].object + 88, items[i].x);
    WriteF32(items[i].object + 92, 0.5f);
    WriteF32(items[i].object + 96, -2.0f);
    // The third item sits at distance 0 with timer 5, so its unchanged timer shows that reach
    // alone is not enough.
    WriteU16(items[i].object + 130, static_cast<uint16_t>(items[i].timer));
  }
  Call(slots::CharacterProximityTriggers);
  for (const Item& item : items)
    EXPECT_EQ(static_cast<int16_t>(ReadU16(item.object + 130)), item.after) << item.x;
}

// A character counts where its position record stands.
TEST_F(StageStatesBench, ACharacterSetsOffItemsFromWhereItStands) {
  // Without the double the position comes through the slot: the word at 24 leads to a record with
  // x, y and z at 12, 16 and 20. The trigger double stays in place, so y and z must again be 0.5
  // and -2.
  rex::ClearDouble(slots::CharacterReferencePoint);
  slot_count = 2;
  Character(0, 0x1000, 0x0200);
  Character(1, 0x1000, 0x0200);
  for (int i = 0; i < 2; ++i) {
    const uint32_t position = kFixture + 0x2000 + 0x100 * static_cast<uint32_t>(i);
    WriteU32(CharacterSlotAddress(base(), i) + 24, position);
    WriteF32(position + 12, 7.0f + static_cast<float>(i));
    WriteF32(position + 16, 0.5f);
    WriteF32(position + 20, -2.0f);
  }
  Call(slots::CharacterProximityTriggers);
  EXPECT_EQ(triggered_at, (std::vector<float>{7.0f, 8.0f}));
}

TEST_F(StageStatesBench, StageTickSetsOffProximityItemsAfterTheTimerAndBeforeTheEventBitsClear) {
  slot_count = 3;
  Character(1, 0x1000, 0x0200);
  Character(2, 0x1000, 0x0100);
  WriteU32(kTimerRunning, 1);
  WriteF32(kTimer, 10.0f);
  // One step takes the timer from 10 to 8, so reading 8 inside the trigger shows that the timer
  // has already moved, while the bits still reading 0x4 shows that they are cleared later.
  WriteF32(0x82F1E720, 2.0f);  // frame step
  WriteU32(kDetonatePlayerBits, 0x4);
  std::vector<std::pair<float, uint32_t>> seen;  // timer and event bits at each trigger
  // Replaces the bench's trigger double so that both words are sampled during the call; after the
  // tick their order could no longer be told.
  Double(slots::ObjectFloatStep, [&](PPCContext& c, uint8_t* b) {
    triggered_at.push_back(LoadF32(b, c.r3.u32));
    seen.emplace_back(LoadF32(b, kTimer), Load32(b, kDetonatePlayerBits));
  });
  Call(slots::StageStateTick);
  EXPECT_EQ(triggered_at, (std::vector<float>{1.0f}));
  EXPECT_EQ(seen, (std::vector<std::pair<float, uint32_t>>{{8.0f, 0x4u}}));
  EXPECT_EQ(ReadU32(kDetonatePlayerBits), 0u);
  // The position is asked for once, for slot 1; the character with the wrong flag is passed over
  // before that.
  EXPECT_EQ(reference->count(), 1u);
}

TEST_F(StageStatesBench, StateBStopsOnlyAPlayingSoundAndLeavesItsWords) {
  struct Case {
    const char* name;
    uint32_t handle;
    bool playing;
    std::vector<uint32_t> stopped;
  };
  const Case cases[] = {
      {"no sound", 0, false, {}},
      {"ended sound", 0x4000, false, {}},
      {"playing sound", 0x4000, true, {0x4000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    playing = c.playing ? std::vector<uint32_t>{c.handle} : std::vector<uint32_t>{};
    WriteU32(kBSound, c.handle);
    WriteU32(kStateB, 1);
    Call(slots::StopStageStateB);
    EXPECT_EQ(Stopped(), c.stopped);
    EXPECT_EQ(ReadU32(kBSound), c.handle);
    EXPECT_EQ(ReadU32(kStateB), 1u);
  }
}

// The unload's stop with both states' own stops behind it: the alarm ends
// and both sounds stop, state A's first; the handle words stay.
TEST_F(StageStatesBench, StoppingBothEndsStateAAndStopsBothSoundsInOrder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> playing, stopped;
  };
  // The vectors are compared element by element, so the first case also fixes the order. In the
  // others one handle is still set but its sound has ended, and it must not be stopped.
  const Case cases[] = {{"both playing", {0x4008, 0x4010}, {0x4008, 0x4010}},
                        {"state A silent", {0x4010}, {0x4010}},
                        {"state B silent", {0x4008}, {0x4008}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    WriteU32(kStageStateA, 500);
    WriteU32(kStateASound, 0x4008);
    WriteU32(kBSound, 0x4010);
    playing = c.playing;
    Call(slots::StopStageStates);
    EXPECT_EQ(Stopped(), c.stopped);
    EXPECT_EQ(ReadU32(kStageStateA), 0u);
    EXPECT_EQ(Call(slots::StageStateAActive).u32(), 0u);
    EXPECT_EQ(ReadU32(kStateASound), 0x4008u);
    EXPECT_EQ(ReadU32(kBSound), 0x4010u);
  }
}

}  // namespace
