// A sound at the current player is placed at the player's body only in a
// split game with placed sounds; otherwise it plays as the game asked.
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class SoundAtPlayer : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40100000, kSecond = 0x40110000, kBody = 0x40120000;
  void SetUp() override {
    GuestBench::SetUp();
    plays_ = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = sound_;
      if (view_lost_while_playing_) mode_ = 2;
    });
    places_ = &Double(slots::SetSoundPosition);
    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    WriteU32(kPlayerRecords, kPlayer);
    WriteU32(kPlayerRecords + 4, kSecond);
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 2308, 0x00A00000);  // the second view
    WriteU32(kPlayer + 428, kBody);
  }
  CallRecorder* plays_ = nullptr;
  CallRecorder* places_ = nullptr;
  uint32_t mode_ = 3;
  uint32_t sound_ = 0x40200000;
  bool view_lost_while_playing_ = false;
};

TEST_F(SoundAtPlayer, PlacedInASplitGameAndPlainOtherwise) {
  WriteU32(0x824203AC, 1);
  auto r = Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
  EXPECT_EQ(ReadU32(0x824203AC), 0u) << "the hit sound's flag is cleared";
  EXPECT_EQ(plays_->last().r[0], 0x83064000u) << "the game's own arguments";
  EXPECT_EQ(plays_->last().r[1], 68u);
  EXPECT_EQ(plays_->last().r[3], 0x83064100u);
  EXPECT_EQ(plays_->last().r[4], 0x820036A8u);
  EXPECT_EQ(plays_->last().r[5], 5217u);
  ASSERT_EQ(places_->count(), 1u);
  EXPECT_EQ(places_->last().r[1], kBody + 12);
  EXPECT_EQ(r.u32(), 0x40200000u);
  struct Case {
    const char* what;
    uint32_t mode, second, corner;
  } cases[] = {{"sounds not placed", 2, kSecond, 0x00A00000}, {"one player", 3, 0, 0x00A00000},
               {"the first view", 3, kSecond, 0}};
  for (const auto& c : cases) {
    mode_ = c.mode;
    WriteU32(kPlayerRecords + 4, c.second);
    WriteU32(kPlayer + 2308, c.corner);
    r = Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
    EXPECT_EQ(places_->count(), 1u) << c.what;
    EXPECT_EQ(r.u32(), 0x40200000u) << c.what;
  }
  // No current player: nothing is read through the null record, even where
  // its words would name a second view and a body.
  WriteU32(kPlayerRecords + 4, kSecond);
  WriteU32(kCurrentPlayerWord, 0);
  WriteU32(2308, 0x00A00000);
  WriteU32(428, kBody);
  r = Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
  EXPECT_EQ(places_->count(), 1u) << "no current player";
  EXPECT_EQ(r.u32(), 0x40200000u);
  EXPECT_EQ(Call(slots::HitSoundOverrideActive).u32(), 0u);
  WriteU32(0x824203AC, 1);
  EXPECT_EQ(Call(slots::HitSoundOverrideActive).u32(), 1u);
  // A view of its own whose left edge is the first view's: placed too.
  WriteU32(kCurrentPlayerWord, kPlayer);
  WriteU32(kPlayer + 2308, 0x000000A0);
  Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
  EXPECT_EQ(places_->count(), 2u) << "a view below the first";
}

// Either routine: a sound that did not start is not placed, and one whose
// player lost the view while it started plays where the engine put it.
TEST_F(SoundAtPlayer, ASoundThatDidNotStartOrLostItsViewIsNotPlaced) {
  WriteU8(kBody + 15, 2);
  for (const rex::GuestFunctionSlot* routine : {&slots::PlaySoundAtCurrentPlayer, &slots::PlayNetworkHitSound}) {
    SCOPED_TRACE(routine->name());
    sound_ = 0;
    EXPECT_EQ(Call(*routine, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 4601}).u32(), 0u);
    sound_ = 0x40200000;
    view_lost_while_playing_ = true;
    EXPECT_EQ(Call(*routine, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 4601}).u32(), 0x40200000u);
    view_lost_while_playing_ = false;
    mode_ = 3;
  }
  EXPECT_EQ(places_->count(), 0u);
}

// A network hit in a split game with placed sounds plays the hurt voice of
// the body's head, each set in turn, at the body; otherwise the game's sound
// plays unplaced and the hit flag is cleared.
TEST_F(SoundAtPlayer, ANetworkHitPicksTheHeadsHurtVoice) {
  constexpr uint32_t kVoices = 0x82729038, kCounterA = 0x83062BF4, kCounterB = 0x83062BF8;
  auto hit = [&] { return Call(slots::PlayNetworkHitSound, {0x83064000, 68, 0x40300000, 0x83064100, 0x820036A8, 4601}); };
  WriteU8(kBody + 15, 2);
  WriteU8(kVoices + 36 * 2, 0);  // head 2: the first set
  WriteU8(kVoices + 36 * 5, 1);  // head 5: the second set
  struct Case {
    uint8_t head;
    uint32_t counter, before, after, id;
  } cases[] = {{2, kCounterA, 0, 1, 14},  {2, kCounterA, 1, 2, 15},   {2, kCounterA, 2, 0, 13},
               {2, kCounterA, 7, 0, 13},  {5, kCounterB, 0, 1, 135},  {5, kCounterB, 23, 24, 158},
               {5, kCounterB, 24, 0, 134}};
  for (const Case& c : cases) {
    WriteU8(kBody + 15, c.head);
    WriteU32(c.counter, c.before);
    WriteU32(0x824203AC, 0);
    const auto r = hit();
    EXPECT_EQ(ReadU32(c.counter), c.after) << c.before;
    EXPECT_EQ(plays_->last().r[0], 0x83064000u) << "the engine as the game passed it";
    EXPECT_EQ(plays_->last().r[1], c.id) << c.before;
    EXPECT_EQ(plays_->last().r[2], 0u) << "no handle word";
    EXPECT_EQ(plays_->last().r[3], 0x83064100u) << "the bank as the game passed it";
    EXPECT_EQ(plays_->last().r[4], 0x820036A8u) << "the caller's file";
    EXPECT_EQ(plays_->last().r[5], 4601u) << "the caller's line";
    EXPECT_EQ(ReadU32(0x824203AC), 1u);
    EXPECT_EQ(places_->last().r[1], kBody + 12);
    EXPECT_EQ(r.u32(), 0x40200000u);
  }
  EXPECT_EQ(places_->count(), std::size(cases));
  EXPECT_EQ(Call(slots::HitSoundOverrideActive).u32(), 1u);

  const uint32_t counter = ReadU32(kCounterB);
  for (uint32_t m : {2u, 4u}) {
    mode_ = m;
    WriteU32(0x824203AC, 1);
    hit();
    EXPECT_EQ(plays_->last().r[1], 68u) << "the game's own sound, mode " << m;
    EXPECT_EQ(plays_->last().r[2], 0x40300000u);
    EXPECT_EQ(plays_->last().r[4], 0x820036A8u);
    EXPECT_EQ(plays_->last().r[5], 4601u);
    EXPECT_EQ(ReadU32(0x824203AC), 0u);
  }
  mode_ = 3;
  WriteU32(kPlayerRecords + 4, 0);  // one player
  hit();
  WriteU32(kPlayerRecords + 4, kSecond);
  WriteU32(kPlayer + 428, 0);  // no body
  hit();
  EXPECT_EQ(plays_->last().r[1], 68u);
  EXPECT_EQ(ReadU32(kCounterB), counter);
  EXPECT_EQ(places_->count(), std::size(cases));
}

}  // namespace
}  // namespace tb::test
