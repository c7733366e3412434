// The hooks in the replay of other consoles' events: a remote shot's sound
// of the item in hand 0, and a hidden armour's value handed to the nearest
// player within reach.
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class RemoteFireSound : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40100000, kBody = 0x40120000, kProperties = 0x40130000;
  static constexpr uint32_t kSlotWord = 0x40140000, kSound = 0x40200000;
  static constexpr int32_t kItem = 5;
  void SetUp() override {
    GuestBench::SetUp();
    plays_ = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = started_;
      c.r11.u64 = 0;  // callees may use any register
      c.f1.f64 = 0;
    });
    places_ = &Double(slots::SetSoundPosition);
    Double(slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x40300000 ? 1 : 0; });
    stops_ = &Double(slots::StopSound);
    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    InstallFunctionTable();
    WriteU32(kSlotWord, kPlayer);
    WriteU32(kPlayer + 428, kBody);
    WriteU32(kPlayer + 2344, kItem);
    auto& entry = items::ItemEntry(base(), kItem);
    entry.uses_default = 1;
    entry.properties = kProperties;
    WriteU16(kProperties + 38, 261);
  }
  RecordedCall Fire() {
    PPCContext& c = ctx();
    c.r3.u64 = kSlotWord;
    c.r11.u64 = 0x1234;
    c.f1.f64 = 2.5;
    Call(slots::RemoteFireSoundHook, {kSlotWord});
    EXPECT_EQ(c.r11.u64, 0x1234u) << "registers come back as they were";
    EXPECT_EQ(c.f1.f64, 2.5);
    return plays_->calls.empty() ? RecordedCall{} : plays_->last();
  }
  CallRecorder *plays_ = nullptr, *places_ = nullptr, *stops_ = nullptr;
  uint32_t mode_ = 3, started_ = kSound;
};

TEST_F(RemoteFireSound, TheHandZeroItemsSoundPlaysAtTheBodyAfterTheOldOnesStop) {
  WriteU32(kPlayer + 2812, 0x40300000);  // still playing
  WriteU32(kPlayer + 2816, 0x40310000);  // finished
  const RecordedCall play = Fire();
  ASSERT_EQ(plays_->count(), 1u);
  EXPECT_EQ(play.r[1], 261u);
  EXPECT_EQ(play.r[2], kPlayer + 2816) << "the handle is kept in the second slot";
  EXPECT_EQ(play.r[5], 5217u);
  ASSERT_EQ(stops_->count(), 1u);
  EXPECT_EQ(stops_->last().r[0], 0x40300000u);
  ASSERT_EQ(places_->count(), 1u);
  EXPECT_EQ(places_->last().r[0], kSound);
  EXPECT_EQ(places_->last().r[1], kBody + 12);
  // Sounds not placed, or none started: nothing placed.
  mode_ = 2;
  Fire();
  mode_ = 3;
  started_ = 0;
  Fire();
  EXPECT_EQ(places_->count(), 1u);
}

TEST_F(RemoteFireSound, NothingPlaysWhenItsConditionsFail) {
  struct Case {
    const char* what;
    uint32_t at, value;
  } cases[] = {
      {"no player", kSlotWord, 0},
      {"the game paused", kGamePausedWord, 1},
      {"the player's pause word", kPlayer + 8260, 1},
      {"a sound past 261", kProperties + 38, 262},
      {"no property record", static_cast<uint32_t>(items::kItemTable + 56 * kItem + 12), 0},
      {"an item without the flag word", static_cast<uint32_t>(items::kItemTable + 56 * kItem + 8), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t kept = ReadU32(c.at);
    if (c.at == kProperties + 38) WriteU16(c.at, static_cast<uint16_t>(c.value));
    else WriteU32(c.at, c.value);
    Fire();
    EXPECT_EQ(plays_->count(), 0u);
    if (c.at == kProperties + 38) WriteU16(c.at, 261);
    else WriteU32(c.at, kept);
  }
  Fire();
  EXPECT_EQ(plays_->count(), 1u) << "the fixture itself plays";
}

// Item 0 is an item like any other; a negative item holds nothing.
TEST_F(RemoteFireSound, TheFirstItemPlaysItsSoundAndNoItemNone) {
  auto& first = items::ItemEntry(base(), 0);
  first.uses_default = 1;
  first.properties = kProperties + 0x100;
  WriteU16(kProperties + 0x100 + 38, 7);
  for (auto [item, sound] : {std::pair{0, 7u}, {-1, 0u}, {kItem, 261u}}) {
    SCOPED_TRACE(item);
    plays_->calls.clear();
    WriteU32(kPlayer + 2344, static_cast<uint32_t>(item));
    Fire();
    ASSERT_EQ(plays_->count(), sound != 0 ? 1u : 0u);
    if (sound != 0) {
      EXPECT_EQ(plays_->last().r[1], sound);
    }
  }
}

class RespawnPickup : public GuestBench {
 protected:
  static constexpr uint32_t kObject = 0x40400000;
  // The armour's place, each axis its own, and the lift a body's y is measured over.
  static constexpr float kPlace[3] = {4.0f, 6.0f, -2.0f};
  static constexpr float kLift = 1.5f;
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstB90, kLift);
    WriteF32(kConst3F0C, 1000.0f);  // the nearest is looked for closer than this
    WriteF32(kConst371C, 100.0f);   // and taken only within this
    auto& o = View<ObjectRecord>(base(), kObject);
    o.kind = 21;
    for (uint32_t k = 0; k < 3; ++k) o.place[k] = kPlace[k];
    WriteF32(kObject + 132, 37.5f);
  }
  uint32_t Player(uint32_t i, float x) {
    const uint32_t p = 0x40500000 + 0x10000 * i, body = p + 0x8000;
    WriteU32(kPlayerRecords + 4 * i, p);
    WriteU32(p + 428, body);
    // x along the x axis from the armour, the body's y the lift above it.
    WriteF32(body + 12, kPlace[0] + x);
    WriteF32(body + 16, kPlace[1] + kLift);
    WriteF32(body + 20, kPlace[2]);
    WriteF32(p + 488, 0.0f);
    return p;
  }
};

TEST_F(RespawnPickup, TheNearestPlayerWithinReachTakesTheArmour) {
  const uint32_t far = Player(0, 60.0f), near = Player(2, -40.0f);
  Call(slots::RespawnPickupHook, {kObject});
  EXPECT_EQ(ReadF32(near + 488), 37.5f);
  EXPECT_EQ(ReadF32(far + 488), 0.0f);
  struct Case {
    const char* what;
    float x;
    uint8_t kind;
    float taken;
  } cases[] = {
      {"at the reach", 100.0f, 21, 37.5f},
      {"past the reach", 100.5f, 21, 0.0f},
      {"not an armour", 1.0f, 20, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteU32(kPlayerRecords + 8, 0);
    const uint32_t only = Player(0, c.x);
    View<ObjectRecord>(base(), kObject).kind = c.kind;
    Call(slots::RespawnPickupHook, {kObject});
    EXPECT_EQ(ReadF32(only + 488), c.taken);
  }
}

TEST_F(RespawnPickup, TheFirstOfTwoAtTheSameDistanceAndNoneWithoutPlayers) {
  Call(slots::RespawnPickupHook, {kObject});  // no player: nothing to touch
  const uint32_t first = Player(1, 10.0f), second = Player(3, -10.0f);
  Call(slots::RespawnPickupHook, {kObject});
  EXPECT_EQ(ReadF32(first + 488), 37.5f);
  EXPECT_EQ(ReadF32(second + 488), 0.0f);
}

// Each of the four players is weighed, the last too, and half a unit nearer
// is nearer; a record past the four, nearer still, is no player's.
TEST_F(RespawnPickup, TheLastOfTheFourIsWeighedAndARecordPastThemIsNot) {
  const uint32_t first = Player(0, 10.0f), last = Player(3, -9.5f), past = Player(4, 0.0f);
  Call(slots::RespawnPickupHook, {kObject});
  EXPECT_EQ(ReadF32(last + 488), 37.5f);
  EXPECT_EQ(ReadF32(first + 488), 0.0f);
  EXPECT_EQ(ReadF32(past + 488), 0.0f);
}

}  // namespace
}  // namespace tb::test
