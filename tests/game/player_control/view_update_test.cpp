/*
 * Drives PlayerViewUpdate through its mode numbers on guest memory and checks the mode that ends
 * up stored, the screen fade and the calls made to neighbouring routines. The fixture builds one
 * player with a body, fills in constants the routine reads, and puts doubles in place of its
 * callees; these record arguments or answer from fixture fields. A test sets guest words and those
 * fields, calls Enter, then reads memory and the recorders. Memory and call counts carry over from
 * one Enter to the next within a test, so later counts include earlier calls and the order of
 * steps matters.
 */
#include <cstring>

#include "effects/effects.h"
#include "active_objects/pending_entries.h"
#include "effects/explosions.h"
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "unplaced_values/built_in_block.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "player_control/pad_control.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "player_control/player_control.h"
#include "player_control/clear_point.h"
#include "player_control/player_angles.h"
#include "player_control/view_steps.h"
#include "player_control/view_update.h"

namespace tb::test {
namespace {

// Each block has its own address, so a pointer argument seen by a recorder tells which object was
// passed.
constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kRecord2 = 0x40110000;
constexpr uint32_t kBody = 0x40104000;
constexpr uint32_t kCharacter = 0x40105000;
constexpr uint32_t kBodyModel = 0x40106000;
constexpr uint32_t kAltRecord = 0x40107000;
constexpr uint32_t kPath = 0x40230000;

// The doubles that capture this read players_, stage_, menu_a_ and found_ at the moment of the
// call, so a test can change the answers between two Enter calls.
class ViewUpdateTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(1, 2, 3, 0x7000).Body(kBody, kBodyModel);
    // The body reaches its character through the word at +8; a zero there stands for a body
    // without one.
    WriteU32(kBody + 8, kCharacter);
    WriteF32(kViewZero, 0.0f);
    WriteF32(kViewUnit, 1.0f);
    // This 30 is the duration both fade helpers expect.
    WriteF32(kConst4184, 30.0f);
    WriteF32(kMpStartAngle, 12.0f);
    WriteF32(kMpStartZoomStart, 45.0f);
    // Differs from the usual 1.0, so the replay test can tell that the animation speed really
    // comes from this word.
    WriteF32(kViewUnitSpeed, 0.5f);
    // Deliberately not the real ratio: with the offset of 180 and a yaw of 30 the replay's root
    // angle becomes 2 * (180 - 30) = 300, easy to follow by hand.
    WriteF32(kDegreesToRadians, 2.0f);
    WriteF32(kHeadingOffset, 180.0f);
    // Two different radii show which search was run: 7 around the player's body, 9 around a
    // controlled object.
    WriteF32(kPlayerSearchRadius, 7.0f);
    WriteF32(kAltSearchRadius, 9.0f);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::ReadWord3788, [this](PPCContext& c, uint8_t*) { c.r3.u64 = menu_a_; });
    Double(slots::ReadViewStateWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    environment_ = &Double(slots::SelectStageViewRange);
    body_step_ = &Double(slots::PlayerBodyModelStep);
    anim_start_ = &Double(slots::AnimStart);
    end_frame_ = &Double(slots::AnimSetEndFrame);
    hands_ = &Double(slots::HandStartAction);
    // The replay must hand this animation and the mirrored flag below back to AnimStart, where
    // they are checked as r[1] and r[2].
    Double(slots::AnimCurrentAnimation, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5150; });
    Double(slots::AnimMirrored, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::PlayerAngleStep);
    Double(slots::ViewOrientStep);
    Double(slots::PlayerViewPositionStep);
    root_position_ = &Double(slots::ModelSetRootPosition);
    root_angle_ = &Double(slots::ModelSetRootAngle);
    collision_ = &Double(slots::FindClearPointAround, [this](PPCContext& c, uint8_t*) { c.r3.u64 = found_; });
    front_end_ = &Double(slots::RequestFrontEndStage);
    // Arguments 9 and 10 travel on the guest stack, so they are copied while the call runs and the
    // context still points at the caller's frame.
    explosion_ = &Double(slots::StartExplosion, [this](PPCContext& c, uint8_t* b) {
      explosion_stack_ = {StackArgument(b, c, 9), StackArgument(b, c, 10)};
    });
    remove_ = &Double(slots::RemoveCharacterFromWorld);
    interact_ = &Double(slots::PlayerBodyRoomUpdate);
    // The double has to move the current-player word itself; otherwise a loop over the players
    // would keep writing to the same record.
    select_ = &Double(slots::SelectCurrentPlayer, [](PPCContext& c, uint8_t* b) {
      Store32(b, kCurrentPlayerWord, c.r3.u32 == 0 ? kRecord : kRecord2);
    });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void Enter(int32_t mode) { Call(slots::PlayerViewUpdate, {static_cast<uint32_t>(mode)}); }
  int32_t Mode() { return static_cast<int32_t>(ReadU32(kViewMode)); }
  // Black at full level now, going from 1 to 0 over the duration.
  void ExpectFadeInFromBlack(const PlayerRecord& p) {
    EXPECT_FLOAT_EQ(p.tint_alpha, 1.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_duration, 30.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_alpha[0], 1.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_alpha[1], 0.0f);
  }
  // The reverse: clear at the start, time at 0, and a target level of 1.
  void ExpectFadeToBlack(const PlayerRecord& p) {
    EXPECT_FLOAT_EQ(p.tint_alpha, 0.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_time, 0.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_duration, 30.0f);
    EXPECT_FLOAT_EQ(p.tint_fade_alpha[1], 1.0f);
    EXPECT_EQ(p.tint_colour[0], 0);
  }

  uint32_t players_ = 1, stage_ = 3, menu_a_ = 0, found_ = 1;
  CallRecorder *environment_, *body_step_, *anim_start_, *end_frame_, *hands_, *root_position_,
      *root_angle_, *collision_, *front_end_, *explosion_, *remove_, *interact_, *select_;
  std::array<uint32_t, 2> explosion_stack_{};
};

// With no intro record mode 1 becomes 3, and with no path mode 3 becomes 4, all within one Enter.
// The second half supplies the record and the path, so that each mode can hold.
TEST_F(ViewUpdateTest, IntroFallsBackToThePathAndThenToPlay) {
  // One word per hand: item 5 for hand 0, item 6 for hand 1.
  WriteU32(kStartHandItems, 5);
  WriteU32(kStartHandItems + 4, 6);
  // Nonzero beforehand, so the zeros checked after Enter prove that the words were cleared.
  WriteU32(kViewSequencePending, 1);
  WriteU32(kMissionEndState, 1);
  Enter(1);  // no intro record, no path
  EXPECT_EQ(Mode(), 4);
  EXPECT_EQ(ReadU32(kViewSequencePending), 0u);
  EXPECT_EQ(ReadU32(kMissionEndState), 0u);
  ASSERT_EQ(environment_->count(), 1u);  // mode 3's, with the intro flag 0
  EXPECT_EQ(environment_->last().r[1], 0u);
  ExpectFadeInFromBlack(player());
  EXPECT_EQ(body_step_->count(), 0u);
  // Hand 1 first; mode 3 cleared the fade flag so play did not fade again.
  ASSERT_EQ(hands_->count(), 2u);
  EXPECT_EQ(hands_->calls[0].r[0], 1u);
  EXPECT_EQ(hands_->calls[0].r[1], 6u);
  EXPECT_EQ(hands_->calls[1].r[1], 5u);

  WriteU32(kIntroRecord, 0x40220000);
  // Even with an intro record, a nonzero answer here diverts mode 1 to the path, which now exists
  // and so stops the fall at 3.
  menu_a_ = 1;
  WriteU32(kIntroPath, kPath);
  Enter(1);
  EXPECT_EQ(Mode(), 3);
  menu_a_ = 0;
  player().word180 = 7;
  Enter(1);
  EXPECT_EQ(Mode(), 1);
  EXPECT_EQ(environment_->last().r[0], 3u);
  // The intro flag is 1 only when mode 1 itself holds; the fallback above passed 0.
  EXPECT_EQ(environment_->last().r[1], 1u);
  EXPECT_EQ(player().word180, 0u);
}

TEST_F(ViewUpdateTest, IntroPathShowsTheBodyPlayingItsIntroAnimation) {
  WriteU32(kIntroPath, kPath);
  WriteU32(kIntroBodyAnimIndex, 1);
  // Rows are 16 bytes, so index 1 starts at +16: animation, start frame, end frame and speed, four
  // bytes each.
  const uint32_t row = kIntroBodyAnimTable + 16;
  WriteU32(row, 0xA000);
  WriteF32(row + 4, 3.0f);
  WriteF32(row + 8, 0.0f);  // no end frame
  WriteF32(row + 12, 0.75f);
  WriteU32(kViewFadeInFromBlack, 1);
  Enter(3);
  EXPECT_EQ(Mode(), 3);
  EXPECT_EQ(ReadU32(kIntroPathStep), 1u);
  EXPECT_EQ(ReadU32(kViewFadeInFromBlack), 0u);
  // The body fades in toward full level from its character's byte.
  EXPECT_FLOAT_EQ(player().body_fade_to, 1.0f);
  EXPECT_EQ(body_step_->count(), 1u);
  ASSERT_EQ(anim_start_->count(), 1u);
  EXPECT_EQ(anim_start_->last().r[0], kBodyModel);
  EXPECT_EQ(anim_start_->last().r[1], 0xA000u);
  EXPECT_DOUBLE_EQ(anim_start_->last().f[0], 3.0);
  EXPECT_DOUBLE_EQ(anim_start_->last().f[1], 0.75);
  EXPECT_EQ(end_frame_->count(), 0u);
  EXPECT_EQ(ReadU8(kCharacter + 7), 23);
  // A nonzero end frame is what brings the AnimSetEndFrame call; the zero above made none.
  WriteF32(row + 8, 9.0f);
  Enter(3);
  ASSERT_EQ(end_frame_->count(), 1u);
  EXPECT_DOUBLE_EQ(end_frame_->last().f[0], 9.0);
  // A body left without a character (no free slot) has nothing to set.
  WriteU32(kBody + 8, 0);
  Enter(3);
  Enter(5);
  // Modes 3 and 5 write character bytes such as +7 and +23. Through a null character pointer these
  // would land at guest addresses 7 and 23, so both must still be 0.
  EXPECT_EQ(ReadU8(7), 0);
  EXPECT_EQ(ReadU8(23), 0);
}

// On stage 54 the fade has both ends black and no duration, so the screen never clears. The second
// Enter covers an ordinary stage with two players, where the view range is selected by play
// itself.
TEST_F(ViewUpdateTest, PlayOnStage54StaysBlackAndAMenuSequenceWithholdsTheStartItems) {
  stage_ = 54;
  player().menu_state = 5;
  Enter(4);
  const PlayerRecord& p = player();
  EXPECT_FLOAT_EQ(p.tint_alpha, 1.0f);
  EXPECT_FLOAT_EQ(p.tint_fade_duration, 0.0f);
  EXPECT_FLOAT_EQ(p.tint_fade_alpha[1], 1.0f);
  EXPECT_EQ(hands_->count(), 0u);
  EXPECT_EQ(environment_->count(), 0u);  // one player
  players_ = 2;
  stage_ = 3;
  // A half level that neither kind of fade starts from, so any fade would overwrite it visibly.
  player().tint_alpha = 0.5f;
  Enter(4);
  EXPECT_FLOAT_EQ(player().tint_alpha, 0.5f);  // no fade asked for
  EXPECT_EQ(environment_->count(), 1u);
}

TEST_F(ViewUpdateTest, ReplayPutsThePlayerBackWhereItDiedAndSearchesAViewPoint) {
  PlayerRecord& p = player();
  // Counting bytes make a shifted or shortened copy fail the comparison.
  for (uint32_t i = 0; i < kPlayerPositionBlockBytes; ++i) p.saved_position_block[i] = static_cast<uint8_t>(i);
  // These two values must come out in the body at +24 and +12, and 0x6000 also as r[4] of the view
  // point search.
  View<be<uint32_t>>(base(), kRecord + 1372) = 0x6000;
  View<be<float>>(base(), kRecord + 1376) = 40.0f;
  p.death_yaw = 30.0f;
  p.death_pitch = -10.0f;
  WriteU32(kAltControlMode, 1);
  WriteU8(kCharacter + 8, 5);  // the body's AI was waiting
  Enter(5);
  EXPECT_EQ(Mode(), 5);
  EXPECT_EQ(std::memcmp(&p.floor_triangle, p.saved_position_block, kPlayerPositionBlockBytes), 0);
  EXPECT_FLOAT_EQ(p.yaw, 30.0f);
  EXPECT_FLOAT_EQ(p.pitch, -10.0f);
  EXPECT_EQ(ReadU32(kAltControlMode), 0u);
  EXPECT_FLOAT_EQ(ReadF32(kBody + 12), 40.0f);
  EXPECT_EQ(ReadU32(kBody + 24), 0x6000u);
  ASSERT_EQ(anim_start_->count(), 1u);
  EXPECT_EQ(anim_start_->last().r[1], 0x5150u);
  EXPECT_EQ(anim_start_->last().r[2], 1u);
  EXPECT_DOUBLE_EQ(anim_start_->last().f[1], 0.5);
  EXPECT_EQ(ReadU8(kCharacter + 7), 24);
  EXPECT_EQ(ReadU8(kCharacter + 8), 0);  // and runs again on the next tick
  // Only the lowest bit is checked; the other bits of this byte are left open.
  EXPECT_EQ(ReadU8(kCharacter + 23) & 1, 1);
  EXPECT_EQ(root_position_->last().r[1], kBody + 12);
  EXPECT_DOUBLE_EQ(root_angle_->last().f[0], 2.0 * (180.0 - 30.0));
  ASSERT_EQ(collision_->count(), 1u);
  const RecordedCall& c = collision_->last();
  EXPECT_EQ(c.r[0], kBody);
  EXPECT_EQ(c.r[1], kRecord + 1260);
  EXPECT_EQ(c.r[3], kRecord + 1460);
  EXPECT_EQ(c.r[4], 0x6000u);
  EXPECT_DOUBLE_EQ(c.f[0], 7.0);
  // found_ is 1, so the search succeeds and the stage goes on.
  EXPECT_EQ(front_end_->count(), 0u);
  ExpectFadeInFromBlack(p);
}

// With the values the port supplies, the replayed body plays its animation
// at the animation's own speed.
TEST_F(ViewUpdateTest, TheReplayedBodyPlaysAtTheBuiltInUnitSpeed) {
  // Has to follow SetUp, since it replaces the 0.5 written there; the speed expected below is
  // therefore 1.0.
  ApplyBuiltInBlock(base());
  Enter(5);
  ASSERT_EQ(anim_start_->count(), 1u);
  EXPECT_DOUBLE_EQ(anim_start_->last().f[1], 1.0);
}

// A nonzero placement word makes the replay work on the controlled object's record instead of the
// player's body.
TEST_F(ViewUpdateTest, ReplayOfAControlledObjectBlowsItUpAndNoViewPointEndsTheStage) {
  WriteU32(kAltControlPlacement, 1);
  WriteU32(kAltControlRecord, kAltRecord);
  WriteU32(kAltRecord + 24, 0x8000);
  Enter(5);
  EXPECT_EQ(anim_start_->count(), 0u);  // the player stays where it is
  // The search starts from the object and writes nothing into the player's record: r[1] and r[3]
  // are both the object's own position at +12.
  EXPECT_EQ(collision_->last().r[0], kAltRecord);
  EXPECT_EQ(collision_->last().r[1], kAltRecord + 12);
  EXPECT_EQ(collision_->last().r[3], kAltRecord + 12);
  EXPECT_DOUBLE_EQ(collision_->last().f[0], 9.0);
  ASSERT_EQ(explosion_->count(), 1u);
  const RecordedCall& e = explosion_->last();
  EXPECT_EQ(e.r[0], kAltRecord);
  EXPECT_EQ(e.r[2], 0x8000u);
  EXPECT_EQ(e.r[3], 13u);
  EXPECT_EQ(e.r[6], kAltRecord + 48);
  EXPECT_EQ(explosion_stack_, (std::array<uint32_t, 2>{0xFFFFFFFFu, 0}));  // id word, then the peer byte

  found_ = 0;
  Enter(5);
  EXPECT_EQ(front_end_->count(), 1u);
  // Still the one from the first Enter: a failed search ends the stage without a second explosion.
  EXPECT_EQ(explosion_->count(), 1u);
}

TEST_F(ViewUpdateTest, ReplayWithNoClearPointAroundTheBodyEndsTheStage) {
  // The real search, with every line from the player blocked at once.
  Double(slots::FindClearPointAround, [](PPCContext& c, uint8_t* b) { slots::FindClearPointAround.CallOriginal(c, b); });
  // A fixed random value keeps the search's tries the same on every run.
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::SetPositionEnabled);
  Double(slots::ClearCollisionResult);
  auto& lines = Double(slots::CollisionLineTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CollisionEdgeCrossing, [](PPCContext& c, uint8_t* b) {  // blocked right at the start
    // Copies the three floats of the start point (r3) to the result (r5), so the crossing lies at
    // distance zero.
    for (uint32_t i = 0; i < 3; ++i) StoreF32(b, c.r5.u32 + 4 * i, LoadF32(b, c.r3.u32 + 4 * i));
  });
  Enter(5);
  // 2048 line tests in all: the search uses up every try before giving up, so an early exit or a
  // changed try count fails here.
  EXPECT_EQ(lines.count(), 128u * 16u);
  EXPECT_EQ(ReadU32(kViewLookAtObject), kBody);
  EXPECT_EQ(front_end_->count(), 1u);
}

// Mode 8 ends as mode 4 whatever the player count; the count decides only about the body.
TEST_F(ViewUpdateTest, EndOfTheScriptedCameraRemovesTheBodyOnlyWithOnePlayer) {
  players_ = 2;
  Enter(8);
  EXPECT_EQ(Mode(), 4);
  EXPECT_EQ(remove_->count(), 0u);
  EXPECT_EQ(hands_->count(), 0u);  // play's entry actions do not run
  players_ = 1;
  Enter(8);
  EXPECT_EQ(remove_->count(), 1u);
  EXPECT_EQ(remove_->last().r[0], kBody);
  // Clearing the character pointer is what keeps the third Enter from removing the same character
  // twice.
  EXPECT_EQ(ReadU32(kBody + 8), 0u);
  EXPECT_EQ(player().body_model, 0u);
  EXPECT_EQ(ReadU32(kBodyRemoved), 1u);
  EXPECT_EQ(interact_->last().r[0], kRecord);
  Enter(8);  // no character left
  EXPECT_EQ(remove_->count(), 1u);
}

TEST_F(ViewUpdateTest, MultiplayerStartAndEveryPlayerToBlack) {
  // Nonzero first, so the reset shows; the 12 and 45 checked below are the start values from
  // SetUp.
  WriteF32(kMpStartRateA, 3.0f);
  Enter(9);
  EXPECT_FLOAT_EQ(ReadF32(kMpStartRateA), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(kViewMpStartValueA), 12.0f);
  EXPECT_FLOAT_EQ(ReadF32(kMpStartValueB), 45.0f);
  EXPECT_EQ(environment_->last().r[1], 0u);

  PlayerRecordBuilder(base(), kRecord2).Slot(1);
  players_ = 2;
  // Starts with the second player current, so the first record can fade only if the code selects
  // it.
  WriteU32(kCurrentPlayerWord, kRecord2);
  Enter(10);
  ExpectFadeToBlack(player());
  ExpectFadeToBlack(View<PlayerRecord>(base(), kRecord2));
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), kRecord);
  // One selection for each of the two players, then a last one that leaves player 0 current.
  ASSERT_EQ(select_->count(), 3u);
  players_ = 0;
  Enter(10);
  EXPECT_EQ(select_->count(), 4u);  // only player 0 made current
}

// Modes 2 and 7 do have entry actions, a fade to black and a body step. The unlisted 42 is stored
// as it is, and the pending word is still cleared.
TEST_F(ViewUpdateTest, OtherModesOnlyStoreTheMode) {
  Enter(2);
  ExpectFadeToBlack(player());
  Enter(7);
  EXPECT_EQ(body_step_->count(), 1u);
  WriteU32(kViewSequencePending, 1);
  Enter(42);
  EXPECT_EQ(Mode(), 42);
  EXPECT_EQ(ReadU32(kViewSequencePending), 0u);
}

}  // namespace
}  // namespace tb::test
