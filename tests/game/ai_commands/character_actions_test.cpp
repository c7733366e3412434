// Action starters, the animation actions' handlers, the death fade and the
// hit and blast reactions, on one character with recording animation doubles.
#include <cmath>
#include <deque>
#include <limits>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/action_starters.h"
#include "ai_commands/hit_reactions.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "characters/character_slots.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "player_control/player_hits.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/scripted_draws.h"
#include "stage_objects/setup_records.h"
#include "unplaced_values/built_in_block.h"
#include "unplaced_zero.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// Invented guest addresses, one 0x1000 block per record. The largest offset the tests use is kChr
// + 472, so a record cannot run into its neighbour; the objects sit only 0x100 apart because just
// their word at 8 is written.
constexpr uint32_t kChr = 0x30000000, kPos = 0x30001000, kModel = 0x30002000;
constexpr uint32_t kObject0 = 0x30003000, kObject1 = 0x30003100, kOwner = 0x30003200;
constexpr uint32_t kDir = 0x30004000, kFlinchList = 0x30005000, kFallList = 0x30005400;
constexpr uint32_t kBodyPos = 0x30006000;
// Unlike the addresses above this one is not free to choose: the reaction code looks its hit
// groups up here itself, so a test has to fill the table in place.
constexpr uint32_t kHitGroups = 0x82C869A0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One recorded animation start. The capture field is the r9 argument when the start came with a
// capture flag and 2 when it came through AnimStart, which has no such argument, so a test can
// tell the two routes apart.
struct Start {
  uint32_t anim, mirror;
  float start, speed, blend;
  uint32_t capture;
};

// Fixture with one character, its position record and its model in guest memory. Slots called by
// the code under test are replaced with doubles that log into the members below or answer from
// them; a slot without a double runs its real routine. A test may double a slot a second time, and
// its handler then takes the place of the one installed here.
class CharacterActionsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The records refer to each other by address: the character to its position record at 24 and
    // its model at 28, and the position record back to the character at 8.
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteU32(kPos + 8, kChr);
    // A time scale of 1 leaves delays and speeds as given. The delay tests lower it, since the
    // delay is the blend divided by this value.
    WriteF32(kModel + 164, 1.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82003E94, 100.0f);  // delay cap
    WriteF32(0x8200378C, 6.0f);    // starter blend
    // One full turn in radians, which the heading routine adds when a difference of two angles
    // falls below zero.
    WriteF32(0x820019BC, 6.2831855f);
    WriteU32(kObject0 + 8, kOwner);
    WriteU32(kObject1 + 8, kOwner);
    // The double also stores the animation in the model's word at 32, as later code looks there
    // for what is playing. The two-step fall test depends on it: its second step must find the
    // chained animation, or it would chain again and not die.
    Double(slots::AnimStart, [this](PPCContext& c, uint8_t* b) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), 2});
      Store32(b, c.r3.u32 + 32, c.r4.u32);
    });
    Double(slots::AnimStartWithCaptureFlag, [this](PPCContext& c, uint8_t* b) {
      starts_.push_back({c.r4.u32, c.r5.u32, float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), c.r9.u32});
      Store32(b, c.r3.u32 + 32, c.r4.u32);
    });
    Double(slots::AnimSetEndFrame, [this](PPCContext& c, uint8_t*) { ends_.push_back(float(c.f1.f64)); });
    loops_ = &Double(slots::AnimSetLoop);
    // Draws are counted as well as answered, because the number of draws is part of what the tests
    // pin down. In the scripts below a random number takes two draws, joined as (second << 1) +
    // first: 1 then 5 gives 11.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++draws_;
      c.r3.u64 = NextScriptedDraw(random_);
    });
    // Skill blends answer their first bound.
    Double(slots::BlendByCharacterRating, [](PPCContext&, uint8_t*) {});
    // The handlers read members at call time, so a test moves the animation along by assigning
    // current_ and end_ between calls.
    Double(slots::AnimCurrentFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = current_; });
    Double(slots::AnimEndFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = end_; });
    Double(slots::ItemHasFlag, [this](PPCContext& c, uint8_t*) { c.r3.u64 = item_flag_; });
    // Doubles without a handler only record their calls. The pointers are kept so that a test can
    // count them after SetUp has returned.
    kind_checks_ = &Double(slots::ObjectModelKindCheck);
    releases_ = &Double(slots::ReleaseAttachedObject);
    drops_ = &Double(slots::CharacterDropAttachedObjects);
    kills_ = &Double(slots::AnnouncePlayerEvent);
    Double(slots::CharacterAlertWitnesses);
    Double(slots::AnimationRateForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  }
  // Puts an object address in each hand, with 0 for an empty one. The poses depend on whether
  // none, one or both are set, and with one on which hand it is.
  void Hold(uint32_t h0, uint32_t h1) {
    WriteU32(kChr + 352, h0);
    WriteU32(kChr + 356, h1);
  }
  uint8_t Action() const { return ReadU8(kChr + 7); }
  // The delay is a signed byte, so its cap of 100 matters: an uncapped 200 would read back here as
  // -56.
  int8_t Delay() const { return static_cast<int8_t>(ReadU8(kChr + 8)); }

  // Starts and end frames are logged in call order and pile up over a test. A test that makes
  // several calls clears them, or indexes past the earlier entries.
  std::vector<Start> starts_;
  std::vector<float> ends_;
  std::deque<uint32_t> random_;
  int draws_ = 0;
  // By default the animation is at frame 0 of 10, so a step handler does not see it as ended until
  // a test says so.
  float current_ = 0, end_ = 10;
  uint32_t item_flag_ = 0;
  CallRecorder *loops_ = nullptr, *kind_checks_ = nullptr, *releases_ = nullptr, *drops_ = nullptr,
               *kills_ = nullptr;
};

TEST_F(CharacterActionsTest, FirstActionStandsWithTheDelayScaledByTheTimeScale) {
  // Half speed doubles the delay: the blend of 10 divided by 0.5 is the 20 expected below.
  WriteF32(kModel + 164, 0.5f);
  Hold(kObject0, kObject1);  // two objects: the generic stand with a random mirror
  random_ = {1, 5, 0, 3};    // countdown (5 << 1) + 1 = 11; mirror from the second draw's low bit
  // A leftover value, so that the zero expected afterwards can only come from the call.
  WriteU32(kChr + 64, 9);
  Call(slots::CharacterInitFirstAction, {kChr}, {10.0});
  EXPECT_EQ(Action(), 1);
  EXPECT_EQ(Delay(), 20);
  EXPECT_EQ(ReadU32(kChr + 60), 2u);
  EXPECT_EQ(ReadU32(kChr + 64), 0u);
  // The drawn countdown of 11 shows up here on top of 180.
  EXPECT_EQ(ReadU32(kChr + 68), 191u);
  EXPECT_EQ(draws_, 4);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7FFDCu);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].blend, 10.0f);  // the blend given, not the scaled delay
  EXPECT_EQ(loops_->count(), 1u);
  // The generic stand loops and gets no end frame of its own, in contrast to the one-handed pose,
  // which sets one.
  EXPECT_TRUE(ends_.empty());
  EXPECT_EQ(ReadU8(kChr + 14), 10);  // the reset ran
  // One check for each held object.
  EXPECT_EQ(kind_checks_->count(), 2u);
}

// The delay is the blend over the time scale, capped at the image's 100.
TEST_F(CharacterActionsTest, FirstActionDelayStopsAtItsCap) {
  // 10 / 0.2 is 50, 10 / 0.1 is exactly the cap, and 10 / 0.05 would be 200 and is cut to 100. The
  // script is refilled in each pass because every call uses up its four draws.
  for (const auto& [scale, delay] : {std::pair{0.2f, 50}, {0.1f, 100}, {0.05f, 100}}) {
    WriteF32(kModel + 164, scale);
    Hold(kObject0, kObject1);
    random_ = {1, 5, 0, 3};
    Call(slots::CharacterInitFirstAction, {kChr}, {10.0});
    EXPECT_EQ(Delay(), delay) << scale;
  }
}

TEST_F(CharacterActionsTest, StandingWithOneObjectUsesTheOneHandedPoseAndNoDraw) {
  // With only the second hand filled the pose is mirrored. The side follows from the hand, which
  // is why no random number is drawn.
  Hold(0, kObject1);
  WriteF32(0x820030B0, 33.0f);
  Call(slots::CharacterAnimForAction, {kChr}, {4.0});
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C77DD8u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(ends_, std::vector<float>{33.0f});
  EXPECT_EQ(draws_, 0);
  // The same single object now falls back to the generic stand, and the two draws for its mirror
  // appear. The counter was 0 before, so 2 is this call's share alone.
  item_flag_ = 1;  // an item without one-handed poses
  starts_.clear();
  Call(slots::CharacterAnimForAction, {kChr}, {4.0});
  EXPECT_EQ(starts_[0].anim, 0x82C7FFDCu);
  EXPECT_EQ(draws_, 2);
}

TEST_F(CharacterActionsTest, ReturnToStandFromAHeldPosePlaysTheRestOfThePose) {
  // Action 2 is the hold pose. The model is set up as if that pose were playing mirrored, and the
  // return must go on with the same animation and the same side from frame 12 to frame 40, not
  // draw a new mirror.
  WriteU8(kChr + 7, 2);
  WriteU32(kModel + 32, 0x82C7EA3C);
  WriteU8(kModel + 36, 1);
  WriteF32(0x82006FD0, 12.0f);
  WriteF32(0x82006FCC, 40.0f);
  Call(slots::CharacterReturnToStand, {kChr});
  EXPECT_EQ(Action(), 1);
  EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
  EXPECT_EQ(ReadU32(kChr + 44), 1u);
  EXPECT_EQ(Delay(), 0);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7EA3Cu);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 12.0f);
  EXPECT_EQ(ends_, std::vector<float>{40.0f});
  EXPECT_EQ(loops_->count(), 0u);  // no standing animation yet
  EXPECT_EQ(draws_, 2);
}

TEST_F(CharacterActionsTest, PlayAnimationStoresItsFlagsAndRefusesNumbersWithoutAnAnimation) {
  // Entry 7 holds an animation address. Entry 8 holds 1, which is not an animation and makes the
  // number invalid although it lies inside the table.
  WriteU32(kAiAnimationTable + 4 * 7, 0x82C00000);
  WriteU32(kAiAnimationTable + 4 * 8, 1);
  // This bit records that the special sound of a played animation has had its turn. A new start
  // must clear it, or the sound would stay silent the next time the animation plays.
  WriteU32(kChr + 20, 0x02000000);
  // The arguments after the character are the number, the start frame, the end frame, the flags
  // and the blend. An end of 0xFFFFFFFF sets no end frame, so ends_ stays empty, and the 12 serves
  // both as blend and as delay.
  Call(slots::CharacterStartPlayAnimation, {kChr, 7, 3, 0xFFFFFFFF, 0x15, 12});
  EXPECT_EQ(Action(), 3);
  EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
  EXPECT_EQ(Delay(), 12);
  EXPECT_EQ(ReadU32(kChr + 20), 0u);
  EXPECT_EQ((std::vector<uint32_t>{ReadU32(kChr + 44), ReadU32(kChr + 48), ReadU32(kChr + 52), ReadU32(kChr + 56)}),
            (std::vector<uint32_t>{0, 1, 0, 1}));
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C00000u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 3.0f);
  EXPECT_EQ(starts_[0].blend, 12.0f);
  EXPECT_TRUE(ends_.empty());
  // Three ways to have no animation: an entry that holds none, the first number past the table,
  // and one far beyond it. A refusal must come before anything is changed, so the action stays 1
  // and the start count does not grow.
  for (uint32_t number : {8u, kAiAnimationTableEntries, 0xFFFFu}) {
    WriteU8(kChr + 7, 1);
    Call(slots::CharacterStartPlayAnimation, {kChr, number, 0, 5, 0, 0});
    EXPECT_EQ(Action(), 1) << number;
  }
  EXPECT_EQ(starts_.size(), 1u);
  // Flag 0x20 scales the model's root by the image's factor.
  auto& scales = Double(slots::AnimSetRootScale);
  // The expected root scale is the model's own 2.0 times the factor 0.75, which is 1.5. The call
  // without bit 0x20 comes first to show that the other flags leave the scale alone.
  WriteF32(kModel + 184, 2.0f);
  WriteF32(0x820030B4, 0.75f);
  Call(slots::CharacterStartPlayAnimation, {kChr, 7, 3, 0xFFFFFFFF, 0x01, 12});
  EXPECT_EQ(scales.count(), 0u);
  Call(slots::CharacterStartPlayAnimation, {kChr, 7, 3, 0xFFFFFFFF, 0x21, 12});
  ASSERT_EQ(scales.count(), 1u);
  EXPECT_EQ(scales.last().r[0], kModel);
  EXPECT_EQ(float(scales.last().f[0]), 1.5f);
}

TEST_F(CharacterActionsTest, ReactionDrawsTwiceForTheEndAndTwiceForTheMirror) {
  // The first pair gives (1 << 1) + 0 = 2, which picks the end frame 21. The second gives (0 << 1)
  // + 1 = 1, a mirrored start. The order of the pair matters: here the first draw carries the
  // mirror, while the stand takes it from the second.
  random_ = {0, 1, 1, 0};  // k = 2 mod 3 = 2; mirror 1
  WriteF32(0x82003DA0, 21.0f);
  Call(slots::CharacterStartReaction, {kChr});
  EXPECT_EQ(Action(), 18);
  EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
  EXPECT_EQ(draws_, 4);
  EXPECT_EQ(starts_[0].anim, 0x82C7DD04u);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(ends_, std::vector<float>{21.0f});
}

TEST_F(CharacterActionsTest, DisarmedPoseLetsGoOfHeldObjectsOnlyWhenThereAreAny) {
  Hold(kObject0, kObject1);
  Call(slots::CharacterStartDisarmedPose, {kChr});
  EXPECT_EQ(Action(), 16);
  EXPECT_EQ(Delay(), 16);
  EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
  ASSERT_EQ(releases_->count(), 2u);
  // The second hand is let go before the first.
  EXPECT_EQ(releases_->calls[0].r[0], kObject1);
  EXPECT_EQ(releases_->calls[0].r[1], 2u);
  EXPECT_EQ(ReadU16(kChr + 18) & 1, 1);
  EXPECT_EQ(starts_[0].anim, 0x82C7C304u);
  // The character is in action 16 by now, and starting it again must not restart the animation.
  Call(slots::CharacterStartDisarmedPose, {kChr});  // already disarmed: untouched
  EXPECT_EQ(starts_.size(), 1u);

  // Back to a state that accepts the pose, with the let-go bit cleared. With empty hands a
  // different animation plays and the bit must stay clear.
  WriteU8(kChr + 7, 1);
  WriteU16(kChr + 18, 0);
  Hold(0, 0);
  Call(slots::CharacterStartDisarmedPose, {kChr});
  EXPECT_EQ(starts_[1].anim, 0x82C7C180u);
  EXPECT_EQ(ReadU16(kChr + 18) & 1, 0);
  // The general drop ran once for each pose taken, with full and with empty hands; the refused
  // call in between added none.
  EXPECT_EQ(drops_->count(), 2u);

  // One hand holding: only its object is let go, no empty hand's.
  for (const auto& [h0, h1] : {std::pair{kObject0, 0u}, std::pair{0u, kObject1}}) {
    WriteU8(kChr + 7, 1);
    releases_->calls.clear();
    Hold(h0, h1);
    Call(slots::CharacterStartDisarmedPose, {kChr});
    ASSERT_EQ(releases_->count(), 1u) << h0 << " " << h1;
    EXPECT_EQ(releases_->calls[0].r[0], h0 != 0 ? h0 : h1);
  }
}

// Command 0x21's guarded start: a free character takes the pose, a dying one does not.
TEST_F(CharacterActionsTest, TheGuardedStartOfCommand21TakesTheDisarmedPose) {
  // Action 7 is where a deferred hit waits for its animation to end. The starter answers 0 and
  // leaves it there, so the pending reaction is not lost.
  WriteU8(kChr + 7, 7);
  EXPECT_EQ(Call(slots::TryStartAction16, {kChr}).u32(), 0u);
  EXPECT_EQ(Action(), 7);
  WriteU8(kChr + 7, 1);
  EXPECT_EQ(Call(slots::TryStartAction16, {kChr}).u32(), 1u);
  EXPECT_EQ(Action(), 16);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7C180u);  // empty hands: the backing animation
}

TEST_F(CharacterActionsTest, SidestepAnimationBySideAndHeldHand) {
  WriteF32(0x82007004, 4.0f);
  WriteF32(0x82007000, 30.0f);
  Hold(0, kObject1);  // m = 1 without a draw
  random_ = {0, 0};   // c = 0
  // The single object in the second hand settles the mirror, so the only two draws are those that
  // choose the variant. Start and end frame are read from the two constants set above.
  Call(slots::CharacterStartSidestep, {kChr, 1});
  EXPECT_EQ(Action(), 12);
  EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
  EXPECT_EQ(draws_, 2);
  EXPECT_EQ(starts_[0].anim, 0x82C7C5BCu);
  EXPECT_EQ(starts_[0].mirror, 1u);
  EXPECT_EQ(starts_[0].start, 4.0f);
  EXPECT_EQ(ends_, std::vector<float>{30.0f});
}

TEST_F(CharacterActionsTest, HandlersEndAtTheEndFrameAndANaNFrameCountsAsEnded) {
  Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBodyPos; });
  auto& stands = Double(slots::CharacterReturnToStand);
  struct Case {
    rex::GuestFunctionSlot* handler;
    float current, end;
    size_t stands;
  };
  // The NaN rows fix the form of the comparison. A handler has to ask whether the frame is not
  // below the end; asking whether it is at or past the end is false for NaN on either side and
  // would leave the character stuck in the action.
  for (const Case& k : {Case{&slots::CharacterSidestepStep, 5, 10, 0}, Case{&slots::CharacterSidestepStep, 10, 10, 1},
                        Case{&slots::CharacterSidestepStep, kNaN, 10, 1}, Case{&slots::CharacterAction22Step, 3, kNaN, 1},
                        Case{&slots::CharacterPlayAnimationStep, 11, 10, 1}}) {
    stands.calls.clear();
    current_ = k.current;
    end_ = k.end;
    Call(*k.handler, {kChr});
    EXPECT_EQ(stands.count(), k.stands) << k.current << " " << k.end;
  }
  // The hold flag keeps action 3 past its end; the throttle still refills the delay.
  stands.calls.clear();
  // current_ and end_ still hold 11 and 10 from the last row, so the animation is over and only
  // the hold flag at 48 prevents the return to standing.
  WriteU32(kChr + 48, 1);
  WriteU32(kChr + 56, 1);
  random_ = {1, 1};  // (1 << 1) + 1 = 3 -> 14 + 3
  Call(slots::CharacterPlayAnimationStep, {kChr});
  EXPECT_EQ(stands.count(), 0u);
  EXPECT_EQ(Delay(), 17);
}

// An ended flinch, or action 11, 18 or 19, stands the character again or
// takes its first action (by the animation that ended), and lets it look
// around; the flinch and action 11 note where the player's body is first.
// Until the end nothing of this happens; the flinch alerts its witnesses
// (as a quiet one) every step.
TEST_F(CharacterActionsTest, EndedOneAnimationActionsStandOrTakeTheFirstActionAndLookAround) {
  // The animation that ended decides the way out. After the kneeling one a flinch leads to the
  // first action; after another it leads to a plain return to stand.
  constexpr uint32_t kOtherAnim = 0x82C7E000, kKneelAnim = 0x82C7D214;
  Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBodyPos; });
  // The note copies these: the body's position to 216, 220 and 224 of the character, the word at
  // 24 to 228, and the game time to 212.
  WriteF32(kBodyPos + 12, 11.0f);
  WriteF32(kBodyPos + 16, 12.0f);
  WriteF32(kBodyPos + 20, 13.0f);
  WriteU32(kBodyPos + 24, 0x4321);
  WriteU32(kGameTime, 777);
  WriteF32(0x82003F18, 0.25f);
  WriteF32(kConstB88, 0.5f);
  auto& stands = Double(slots::CharacterReturnToStand);
  auto& firsts = Double(slots::CharacterInitFirstAction);
  auto& alerts = Double(slots::CharacterAlertWitnesses);
  struct Case {
    rex::GuestFunctionSlot* handler;
    uint32_t anim;
    float current;
    size_t stands;
    float first;  // the first action's blend, 0 for none
    bool notes, alerts;
  };
  const float kNone = 0;
  int row = 0;
  // Each handler has at least one row at frame 10 of 10 and one at frame 9. The two blend
  // constants differ, 0.25 and 0.5, so a handler that reads the wrong one is caught.
  for (const Case& k : {Case{&slots::CharacterFlinchStep, kKneelAnim, 10, 0, 0.25f, true, true},
                        Case{&slots::CharacterFlinchStep, kOtherAnim, 10, 1, kNone, true, true},
                        Case{&slots::CharacterFlinchStep, kKneelAnim, 9, 0, kNone, false, true},
                        Case{&slots::CharacterAction11Step, kOtherAnim, 10, 0, 0.5f, true, false},
                        Case{&slots::CharacterAction11Step, kOtherAnim, 9, 0, kNone, false, false},
                        Case{&slots::CharacterAction18Step, kAction18Anim, 10, 0, 0.25f, false, false},
                        Case{&slots::CharacterAction18Step, tb::action::kTurnReactionAnim, 10, 0, 0.25f, false, false},
                        Case{&slots::CharacterAction18Step, kKneelAnim, 10, 1, kNone, false, false},
                        Case{&slots::CharacterAction18Step, kAction18Anim, 9, 0, kNone, false, false},
                        Case{&slots::CharacterAction19Step, kOtherAnim, 10, 1, kNone, false, false},
                        Case{&slots::CharacterAction19Step, kOtherAnim, 9, 0, kNone, false, false}}) {
    ++row;
    stands.calls.clear();
    firsts.calls.clear();
    alerts.calls.clear();
    // A filler pattern instead of zeros, so that a field left untouched can be told from one
    // written as 0.
    for (uint32_t at = 212; at < 232; at += 4) WriteU32(kChr + at, 0xA5A5A5A5);
    for (uint32_t at = 56; at < 76; at += 4) WriteU32(kChr + at, 0xA5A5A5A5);
    WriteU32(kModel + 32, k.anim);
    current_ = k.current;
    end_ = 10;
    Call(*k.handler, {kChr});
    const bool ended = k.current >= 10;
    SCOPED_TRACE(::testing::Message() << "row " << row);
    EXPECT_EQ(stands.count(), k.stands);
    ASSERT_EQ(firsts.count(), k.first != kNone ? 1u : 0u);
    if (k.first != kNone) {
      EXPECT_EQ(firsts.last().r[0], kChr);
      EXPECT_EQ(float(firsts.last().f[0]), k.first);
    }
    if (k.stands != 0) {
      EXPECT_EQ(stands.last().r[0], kChr);
    }
    // Looking around sets this word to 1 and nothing beside it; the neighbours at 60 and 68 must
    // keep the filler.
    EXPECT_EQ(ReadU32(kChr + 64), ended ? 1u : 0xA5A5A5A5u) << "look around";
    EXPECT_EQ(ReadU32(kChr + 60), 0xA5A5A5A5u);
    EXPECT_EQ(ReadU32(kChr + 68), 0xA5A5A5A5u);
    EXPECT_EQ(ReadU32(kChr + 212), k.notes ? 777u : 0xA5A5A5A5u) << "when the player was noted";
    if (k.notes) {
      EXPECT_EQ(ReadF32(kChr + 216), 11.0f);
      EXPECT_EQ(ReadF32(kChr + 220), 12.0f);
      EXPECT_EQ(ReadF32(kChr + 224), 13.0f);
      EXPECT_EQ(ReadU32(kChr + 228), 0x4321u);
    } else {
      EXPECT_EQ(ReadU32(kChr + 216), 0xA5A5A5A5u);
      EXPECT_EQ(ReadU32(kChr + 228), 0xA5A5A5A5u);
    }
    // The alert does not wait for the end: the flinch row at frame 9 expects it although it
    // expects no other effect.
    ASSERT_EQ(alerts.count(), k.alerts ? 1u : 0u);
    if (k.alerts) {
      EXPECT_EQ(alerts.last().r[0], kChr);
      EXPECT_EQ(alerts.last().r[1], 0u);
    }
  }
}

// Action 19 starts stage state A from its cue frame on, each step.
TEST_F(CharacterActionsTest, ActionNineteenStartsStageStateAFromItsCueFrame) {
  auto& states = Double(slots::StartStageStateA);
  Double(slots::CharacterReturnToStand);
  WriteF32(kObjectUseCue, 4.0f);
  end_ = 10;
  // The cue frame itself counts, so 4.0 starts the state and 3.5 does not. Frame 5.0 starts it
  // again, as there is no latch. All three lie before the end at 10.
  for (const auto& [current, starts] : {std::pair{3.5f, 0u}, std::pair{4.0f, 1u}, std::pair{5.0f, 1u}}) {
    states.calls.clear();
    current_ = current;
    Call(slots::CharacterAction19Step, {kChr});
    EXPECT_EQ(states.count(), starts) << current;
  }
}

// Action 23 plays to its split frame; ended there it starts the
// continuation from the split at the animation's speed and sets its end;
// past the split it stands once that ends. Without its split (a player's
// copy) this is logged once.
TEST_F(CharacterActionsTest, ActionTwentyThreeContinuesFromItsSplitThenStands) {
  auto& stands = Double(slots::CharacterReturnToStand);
  Double(slots::AnimSpeed, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  {
    // The message appears once per run, so its memory is cleared first, in case an earlier test
    // used it up, and again afterwards so that the next test starts fresh.
    ResetUnplacedZeroForTesting();
    LogCapture log;
    current_ = 3;
    end_ = 3;
    Call(slots::CharacterAction23Step, {kChr});
    EXPECT_TRUE(log.Contains("kAction23Split")) << "no split";
    ResetUnplacedZeroForTesting();
  }
  WriteF32(kAction23Split, 6.0f);
  WriteF32(kAction23Blend, 7.0f);
  WriteF32(kAction23End, 30.0f);
  struct Case {
    float current, end;
    bool continues;
    size_t stands;
  };
  // With the split at 6, ending at 5 continues the action and ending at 6 already stands the
  // character up: the split frame belongs to the second part. The rows with an end of 10 and a
  // frame below it do nothing.
  for (const Case& k : {Case{5, 10, false, 0}, Case{5, 5, true, 0}, Case{6, 10, false, 0}, Case{6, 6, false, 1},
                        Case{12, 10, false, 1}}) {
    starts_.clear();
    ends_.clear();
    stands.calls.clear();
    current_ = k.current;
    end_ = k.end;
    LogCapture log;
    Call(slots::CharacterAction23Step, {kChr});
    EXPECT_FALSE(log.Contains("kAction23Split"));
    SCOPED_TRACE(::testing::Message() << k.current << " " << k.end);
    EXPECT_EQ(stands.count(), k.stands);
    ASSERT_EQ(starts_.size(), k.continues ? 1u : 0u);
    if (k.continues) {
      EXPECT_EQ(starts_[0].anim, kAction23Continuation);
      EXPECT_EQ(starts_[0].mirror, 0u);
      // The continuation begins at the split value and not at the frame reached, which was 5 in
      // this row.
      EXPECT_EQ(starts_[0].start, 6.0f);
      EXPECT_EQ(starts_[0].speed, 1.5f);
      EXPECT_EQ(starts_[0].blend, 7.0f);
      EXPECT_EQ(ends_, std::vector<float>{30.0f});
    } else {
      EXPECT_TRUE(ends_.empty());
    }
  }
}

// The special sound of a played animation: from its frame on, once, and on
// an even step only when the player is nearer than its distance.
TEST_F(CharacterActionsTest, TheSpecialSoundPlaysOnceWhenThePlayerIsNear) {
  constexpr uint32_t kSpecialSoundAnim = 0x82C83830;
  float distance = 0;
  Double(slots::AiDistanceToPlayer, [&](PPCContext& c, uint8_t*) { c.f1.f64 = distance; });
  auto& sounds = Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x55; });
  Double(slots::SetSoundPositionForward);
  Double(slots::CharacterReturnToStand);
  WriteF32(0x82006F30, 3.0f);
  WriteF32(0x82003B3C, 50.0f);
  WriteU32(kModel + 32, kSpecialSoundAnim);
  struct Case {
    float current, distance;
    int32_t step;
    uint32_t flags;
    size_t sounds;
  };
  // Around the one row that plays, each other row breaks a single condition: a frame before 3, a
  // distance of exactly 50, an odd step, or the bit that says the turn has passed.
  for (const Case& k : {Case{2.5f, 10, 2, 0, 0}, Case{3, 49.5f, 2, 0, 1}, Case{3, 50, 2, 0, 0}, Case{3, 10, 3, 0, 0},
                        Case{3, 10, 2, 0x02000000, 0}}) {
    sounds.calls.clear();
    // Bit 0x10 has nothing to do with the sound and must survive the update of the flags word.
    WriteU32(kChr + 20, k.flags | 0x10);
    WriteU32(kRunFrameCount, static_cast<uint32_t>(k.step));
    current_ = k.current;
    end_ = 10;
    distance = k.distance;
    Call(slots::CharacterPlayAnimationStep, {kChr});
    SCOPED_TRACE(::testing::Message() << k.current << " " << k.distance << " " << k.step);
    ASSERT_EQ(sounds.count(), k.sounds);
    if (k.sounds) {
      EXPECT_EQ(sounds.last().r[1], 257u);
      EXPECT_EQ(sounds.last().r[5], 4642u);
    }
    // The bit is set from frame 3 on even when the sound did not play. In the rows with distance
    // 50 or step 3 the chance is used up, and the sound will not follow on a later step.
    EXPECT_EQ(ReadU32(kChr + 20), (k.current >= 3 ? 0x02000000u : k.flags) | 0x10);
  }
}

// The hold pose: with one object in a hand that allows it, the rise pose on
// that hand's side; otherwise the starter pose with a drawn mirror. Each at
// the skill's speed to its own end frame; the skill here answers the mean of
// its bounds.
TEST_F(CharacterActionsTest, TheHoldPoseRisesOnTheSideOfTheOneObjectOrTakesTheStarterPose) {
  // The mean shows that both bounds are passed: (1.25 + 2.5) / 2 is 1.875. The fixture's own
  // double would answer the first bound and hide a wrong second one.
  auto& skills = Double(slots::BlendByCharacterRating, [](PPCContext& c, uint8_t*) { c.f1.f64 = (c.f1.f64 + c.f2.f64) / 2; });
  WriteF32(0x82000A84, 1.25f);
  WriteF32(0x82003720, 2.5f);
  WriteF32(0x82006FD4, 21.0f);
  WriteF32(0x82006FD8, 22.0f);
  WriteF32(kConst378C, 6.0f);
  struct Case {
    uint32_t h0, h1, flag, draw;
    uint32_t anim, mirror;
    float end;
  };
  // In the first row the script would give mirror 0 but 1 is expected, so the rise pose takes its
  // side from the hand. In the third the item's flag forbids the pose and the drawn 1 decides.
  for (const Case& k : {Case{0, kObject1, 0, 0, 0x82C78958, 1, 21.0f}, Case{kObject0, 0, 0, 0, 0x82C78958, 0, 21.0f},
                        Case{kObject0, 0, 1, 1, 0x82C7EA3C, 1, 22.0f}, Case{kObject0, kObject1, 0, 0, 0x82C7EA3C, 0, 22.0f},
                        Case{0, 0, 0, 1, 0x82C7EA3C, 1, 22.0f}}) {
    starts_.clear();
    ends_.clear();
    Hold(k.h0, k.h1);
    item_flag_ = k.flag;
    random_ = {0, k.draw};  // the mirror is the second draw's low bit
    // Leftover values, so that action 2 and delay 0 must both have been written by the call.
    WriteU8(kChr + 7, 9);
    WriteU8(kChr + 8, 9);
    Call(slots::CharacterStartHoldPose, {kChr});
    SCOPED_TRACE(::testing::Message() << k.h0 << " " << k.h1 << " " << k.flag);
    EXPECT_EQ(Action(), 2);
    EXPECT_EQ(Delay(), 0);
    EXPECT_EQ(ReadU8(kChr + 14), 10) << "the reset ran";
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0].anim, k.anim);
    EXPECT_EQ(starts_[0].mirror, k.mirror);
    EXPECT_EQ(starts_[0].start, 0.0f);
    EXPECT_EQ(starts_[0].speed, 1.875f);
    EXPECT_EQ(starts_[0].blend, 6.0f);
    EXPECT_EQ(ends_, std::vector<float>{k.end});
    ASSERT_EQ(skills.count(), 1u);
    EXPECT_EQ(skills.last().r[0], kChr);
    // Cleared at the end of the pass because this recorder lives outside the loop; otherwise the
    // count of one would fail in the second row.
    skills.calls.clear();
  }
}

TEST_F(CharacterActionsTest, FallChainsTheKneelingFallThenDies) {
  WriteU8(kChr + 7, 4);
  // A fall has two impact frames, at 48 and 52. The first is -1, which means no impact, so
  // reaching frame 10 makes a sound for the second only.
  WriteF32(kChr + 48, -1.0f);
  WriteF32(kChr + 52, 10.0f);
  WriteF32(0x820019B4, -1.0f);
  WriteU32(0x83062BFC, 10);
  auto& sounds = Double(slots::PlaySoundEffect);
  Double(slots::SetSoundPositionForward);
  Double(slots::AnimMirrored, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::AnimRampSpeed);
  current_ = 10;
  end_ = 10;
  // The kneeling fall is playing and has ended. That is the case that chains a second animation,
  // while any other ended fall means death, as the second call shows.
  WriteU32(kModel + 32, 0x82C7D214);
  WriteU16(0x82C7D494 + 4, 20);
  Call(slots::CharacterFallStep, {kChr});
  ASSERT_EQ(sounds.count(), 1u);  // only the second impact
  EXPECT_EQ(sounds.calls[0].r[1], 133u);
  EXPECT_EQ(ReadU32(0x83062BFC), 0u);
  EXPECT_EQ(Action(), 4);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7D494u);
  // AnimMirrored answers 0 and the chained start is mirrored: it takes the opposite side of the
  // animation before it.
  EXPECT_EQ(starts_[0].mirror, 1u);
  Call(slots::CharacterFallStep, {kChr});  // the second animation ends: dead
  EXPECT_EQ(Action(), 5);
  // Death starts with a negative timer. The fade step takes that as not yet begun and sets it to
  // 0, the state the next test begins from.
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kChr + 44)), -1);
  // The frame is still 10 on the second step, yet no further sound came: an impact that has
  // sounded is spent.
  EXPECT_EQ(sounds.count(), 1u);
}

TEST_F(CharacterActionsTest, DeathFadeEndsInTheRemoveRequestAndTheHookCanHoldTheBody) {
  uint32_t hold = 0;
  Double(slots::tb_corpse_linger, [&hold](PPCContext& c, uint8_t*) { c.r3.u64 = hold; });
  WriteU8(kChr + 12, 255);
  // This is -16 as a signed number. It checks that any negative value starts the fade, not only
  // the -1 that the fall leaves.
  WriteU32(kChr + 44, 0xFFFFFFF0u);  // held by the port
  WriteU32(kFrameStep, 1);
  hold = 0x100;  // only the low byte counts
  Call(slots::CharacterDeathStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 44), 0u);  // not held: any negative timer starts at 0
  // While the hook holds the body the timer does not advance, and it stays at the 0 it already
  // had.
  hold = 1;
  Call(slots::CharacterDeathStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 44), 0u);
  hold = 0;
  Call(slots::CharacterDeathStep, {kChr});
  // One frame into the fade the byte at 12 has gone from 255 to 252.
  EXPECT_EQ(ReadU8(kChr + 12), 252);
  // 85 plus a step of 10 takes the timer past the end of the fade. That step asks for removal
  // through bit 0x20 and no longer touches the fade byte, which keeps its 252.
  WriteU32(kChr + 44, 85);
  WriteU32(kFrameStep, 10);
  Call(slots::CharacterDeathStep, {kChr});
  EXPECT_EQ(ReadU32(kChr + 44), 95u);
  EXPECT_EQ(ReadU16(kChr + 18) & 0x20, 0x20);
  EXPECT_EQ(ReadU8(kChr + 12), 252);
}

TEST_F(CharacterActionsTest, TargetHeadingsFromCharactersPadsAndFixedHeadings) {
  constexpr uint32_t kOther = 0x30008000, kOtherPos = 0x30008400, kPads = 0x30009000;
  WriteU32(kOther + 24, kOtherPos);
  // The numbers are chosen so that the offset from the asker is simple: 4 - 1 = 3 and 6 - 2 = 4,
  // the vector expected further down.
  WriteF32(kOtherPos + 12, 4.0f), WriteF32(kOtherPos + 20, 6.0f);
  WriteU32(kOtherPos + 24, 0xAAAA);
  WriteF32(kPos + 12, 1.0f), WriteF32(kPos + 20, 2.0f);
  WriteU32(kSetupSections + 24, kPads);
  // Pad records are 44 bytes long, with the word handed out through the last argument at 40.
  WriteU32(kPads + 44 * 3 + 40, 0xBBBB);
  Double(slots::FindCharacterById, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 42 ? kOther : 0; });
  Double(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 9000 ? 0xFFFFFFFF : c.r4.u32; });
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
  std::vector<std::pair<float, float>> vectors;
  Double(slots::AngleOfVector2, [&vectors](PPCContext& c, uint8_t*) {
    vectors.push_back({float(c.f1.f64), float(c.f2.f64)});
    c.f1.f64 = 1.0;
  });
  constexpr uint32_t kRoom = 0x3000A000;
  // The result is the address of the position itself and not a copy, so it can be compared with
  // the record's address plus 12.
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 4, 42, kRoom}).u32(), kOtherPos + 12);
  EXPECT_EQ(ReadU32(kRoom), 0xAAAAu);
  // An unknown character gives the asker's own position, so a caller gets a usable address in this
  // case too.
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 4, 7, kRoom}).u32(), kPos + 12);  // not found: the asker
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 8, 3, kRoom}).u32(), kPads + 44 * 3);
  EXPECT_EQ(ReadU32(kRoom), 0xBBBBu);
  // The last pad of the pad table and the first of the bound pads.
  constexpr uint32_t kBoundPads = 0x3000C000;
  WriteU32(kSetupSections + 28, kBoundPads);
  WriteU32(kBoundPads + 40, 0xCCCC);
  // Number 10000 starts the second table from its first record, while 9999 still indexes the first
  // one. Both sides of the border are checked because an error of one would read from the wrong
  // table.
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 8, 10000, kRoom}).u32(), kBoundPads);
  EXPECT_EQ(ReadU32(kRoom), 0xCCCCu);
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 8, 9999, kRoom}).u32(), kPads + 44 * 9999);
  EXPECT_EQ(Call(slots::ActionTargetPosition, {kChr, 8, 9000, kRoom}).u32(), kPos + 12);  // no own pad
  // Through the real heading routine: 1.0 - 2.0 wraps by a full turn.
  const CallResult h = Call(slots::ActionTargetHeading, {kChr, 4, 42});
  EXPECT_FLOAT_EQ(h.f32(), 1.0f - 2.0f + 6.2831855f);
  EXPECT_EQ(vectors.back(), (std::pair<float, float>{3.0f, 4.0f}));
  // A fixed heading is its number times this factor: 10 x 0.5 = 5, less the root angle of 2,
  // leaves 3. With bit 0x02 added the answer is 0 instead.
  WriteF32(0x8200414C, 0.5f);
  EXPECT_FLOAT_EQ(Call(slots::ActionTargetHeading, {kChr, 0x10, 10}).f32(), 3.0f);
  EXPECT_EQ(Call(slots::ActionTargetHeading, {kChr, 0x12, 10}).f32(), 0.0f);
}

TEST_F(CharacterActionsTest, TurningArrivesWhenTheApproachReachesTheHeading) {
  constexpr uint32_t kPoint = 0x3000B000, kRate = 0x3000B100;
  WriteF32(kRate, 0.7f);
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  // The approach double writes the new angle through its first argument. With the target heading
  // at 1.5, this variable decides whether the turn arrives.
  float step_to = 1.5f;
  auto& approach = Double(slots::ObjectPartUpdate, [&step_to](PPCContext& c, uint8_t* b) { StoreF32(b, c.r3.u32, step_to); });
  auto& set = Double(slots::ModelSetRootAngle);
  WriteF32(0x82006F98, 2.0f), WriteF32(0x82006F9C, 3.0f), WriteF32(0x82000BF4, 0.5f);
  WriteF32(kModel + 164, 2.0f);
  EXPECT_EQ(Call(slots::CharacterTurnToPoint, {kChr, kPoint, 2, kRate}).u32(), 1u);
  // Arriving also clears the turning rate, so that the next turn does not start with the speed of
  // this one.
  EXPECT_EQ(ReadF32(kRate), 0.0f);
  EXPECT_EQ(approach.last().f[0], 1.5);
  EXPECT_EQ(approach.last().f[1], 4.0);  // acceleration x time scale
  EXPECT_EQ(approach.last().f[2], 2.0);
  EXPECT_EQ(approach.last().f[3], 6.0);
  EXPECT_EQ(approach.last().r[2], kRate);
  EXPECT_EQ(set.last().f[0], 1.5);
  // Stopping at 1.25, short of 1.5, answers 0 and keeps the rate for the next step. The root angle
  // is set in this case as well, since that is how the model turns bit by bit.
  step_to = 1.25f;
  WriteF32(kRate, 0.7f);
  EXPECT_EQ(Call(slots::CharacterTurnToPoint, {kChr, kPoint, 2, kRate}).u32(), 0u);
  EXPECT_EQ(ReadF32(kRate), 0.7f);
  EXPECT_EQ(set.last().f[0], 1.25);
}

// Adds the hit tables, a health of 10 and a hit direction of (1, 2, 3). Both lists hold a single
// entry, so whichever number is drawn the animation is known and a test need only check how many
// draws were made.
class HitReactionTest : public CharacterActionsTest {
 protected:
  void SetUp() override {
    CharacterActionsTest::SetUp();
    // Group 0: key 3 with one flinch and one fall; the table ends after it.
    WriteU32(kHitGroups, 3);
    // A group has its fall list at 28 and its flinch list at 36, each followed by its count. The
    // next group starts at 44, where the key 0xFFFFFFFF ends the table.
    WriteU32(kHitGroups + 28, kFallList);
    WriteU32(kHitGroups + 32, 1);
    WriteU32(kHitGroups + 36, kFlinchList);
    WriteU32(kHitGroups + 40, 1);
    WriteU32(kHitGroups + 44, 0xFFFFFFFF);
    WriteU32(kFlinchList, 0x82C11000);
    // An end of -1 stands for the last frame, one less than the frame count: the 31 written below
    // gives an end at 30.
    WriteF32(kFlinchList + 8, -1.0f);  // the animation's own last frame
    WriteF32(kFlinchList + 12, 1.5f);
    WriteU16(0x82C11000 + 4, 31);
    WriteU32(kFallList, 0x82C12000);
    WriteF32(kFallList + 8, 25.0f);
    WriteU32(kFallList + 16, 1);
    // The two impact frames of the fall. The reaction copies them to 48 and 52 of the character,
    // where the fall step looks for them.
    WriteF32(kFallList + 20, 7.0f);
    WriteF32(kFallList + 24, 9.0f);
    WriteF32(0x82002ECC, -1.0f);  // no wall fall
    WriteF32(0x820036D4, 100.0f);
    WriteF32(0x82003864, 2.0f);
    WriteF32(0x82002FF0, 0.0f);
    WriteF32(0x82000F40, 0.0f);  // second-skill blend leaves a
    WriteF32(kChr + 256, 10.0f);
    WriteF32(kDir, 1.0f), WriteF32(kDir + 4, 2.0f), WriteF32(kDir + 8, 3.0f);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::ItemPropertyForCharacter, [this](PPCContext& c, uint8_t*) { c.f1.f64 = knock_; });
    WriteU32(kGameTime, 500);
  }
  // The damage is stored as the total already taken, because the reaction does not add to it but
  // only compares it with the health at 256. The hit comes from bearing 1.0.
  void React(float damage, int32_t location = 3) {
    WriteF32(kChr + 252, damage);
    ctx().f1.f64 = 1.0;
    Call(slots::CharacterReactToHit, {kChr, kDir, 0, static_cast<uint32_t>(location), 5}, {1.0});
  }
  uint32_t players_ = 1;
  float knock_ = 0.5f;
};

TEST_F(HitReactionTest, BelowHealthFlinchesFromTheLocationsGroup) {
  random_ = {0, 0};
  React(4.0f, 99);  // no group for 99: group 0
  EXPECT_EQ(Action(), 6);
  // The time of the flinch is kept, and the second hit below is recognised by it: the game time is
  // still 500, so that start captures no new pose.
  EXPECT_EQ(ReadU32(kChr + 48), 500u);
  EXPECT_EQ(draws_, 2);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C11000u);
  EXPECT_EQ(starts_[0].speed, 1.5f);
  EXPECT_EQ(starts_[0].capture, 1u);
  EXPECT_EQ(ends_, std::vector<float>{30.0f});
  React(4.0f);  // a second hit in the same tick keeps the pose as blend source
  EXPECT_EQ(starts_[1].capture, 0u);
  EXPECT_EQ(kills_->count(), 0u);
}

TEST_F(HitReactionTest, AnEmptyFlinchListGivesNoReaction) {
  // Only the count is set to 0 and the list address stays. The count has to be looked at before a
  // number is drawn, hence no draws at all.
  WriteU32(kHitGroups + 40, 0);
  WriteU8(kChr + 7, 1);
  React(4.0f);
  EXPECT_EQ(Action(), 1);
  EXPECT_TRUE(starts_.empty());
  EXPECT_EQ(draws_, 0);
}

TEST_F(HitReactionTest, DamageAtHealthFallsWithKnockBackAndLetsGo) {
  Hold(kObject0, 0);
  random_ = {0, 0};
  // Damage equal to health is already fatal; the flinch needs it to be strictly below.
  React(10.0f);
  EXPECT_EQ(Action(), 4);
  EXPECT_EQ(ReadF32(kChr + 48), 7.0f);
  EXPECT_EQ(ReadF32(kChr + 52), 9.0f);
  EXPECT_EQ(ends_, std::vector<float>{25.0f});
  EXPECT_EQ(ReadF32(kChr + 56), 1.0f);
  // The knock-back is the hit direction times the item's value of 0.5, so (1, 2, 3) becomes (0.5,
  // 1, 1.5).
  EXPECT_EQ((std::vector<float>{ReadF32(kChr + 64), ReadF32(kChr + 68), ReadF32(kChr + 72)}),
            (std::vector<float>{0.5f, 1.0f, 1.5f}));
  EXPECT_EQ(kills_->count(), 1u);
  ASSERT_EQ(releases_->count(), 1u);
  // The objects are let go with 1 here, whereas the disarmed pose passes 2.
  EXPECT_EQ(releases_->calls[0].r[1], 1u);
  EXPECT_EQ(ReadU16(kChr + 18) & 1, 1);
}

TEST_F(HitReactionTest, AnEmptyFallListStillCountsTheKillButKeepsTheObjects) {
  // Here the address is cleared while the count stays 1, so a missing list must be recognised by
  // its address as well.
  WriteU32(kHitGroups + 28, 0);
  Hold(kObject0, 0);
  WriteU8(kChr + 7, 1);
  // The kill is announced and the general drop runs before the animation is looked for. The held
  // object is let go only once a fall has really started, so none is released here.
  React(12.0f);
  EXPECT_EQ(Action(), 1);
  EXPECT_EQ(kills_->count(), 1u);
  EXPECT_EQ(drops_->count(), 1u);
  EXPECT_EQ(releases_->count(), 0u);
}

TEST_F(HitReactionTest, ALowHitFromInFrontSometimesGivesTheSpecialFlinch) {
  // The window from 0 to 2 contains the bearing 1.0 that React passes.
  WriteF32(0x8200460C, 0.0f);  // the bearing window of the hit (React hits at 1.0)
  WriteF32(0x82004608, 2.0f);
  WriteF32(kConstB88, 4.0f);
  // 41 frames give an end at 40. The start at 4 comes from the second pair of draws, (2 << 1) + 0.
  WriteU16(0x82C7CAE4 + 4, 41);
  // Chance 0 of 5 passes; k = 4 (the last frame); animation A; mirror 0.
  random_ = {0, 0, 0, 2, 0, 1, 0, 0};
  React(4.0f, 7);
  EXPECT_EQ(Action(), 6);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C7CAE4u);
  EXPECT_EQ(starts_[0].start, 4.0f);
  EXPECT_EQ(starts_[0].mirror, 0u);
  EXPECT_EQ(ends_, std::vector<float>{40.0f});
  EXPECT_EQ(draws_, 8);
  // A draw of 3 of 5 takes the location's ordinary flinch (location 7 has no group: group 0).
  random_ = {1, 1, 0, 0};
  // The first pair gives (1 << 1) + 1 = 3, which fails the chance. The second picks from the
  // flinch list, so the ordinary path uses four draws and not eight.
  React(4.0f, 7);
  EXPECT_EQ(starts_.back().anim, 0x82C11000u);
}

TEST_F(HitReactionTest, AFatalHitFromBehindNearAWallFallsAgainstIt) {
  WriteF32(0x82002ECC, 2.0f);  // React's bearing 1.0 counts as from behind
  WriteF32(0x82000BD8, 50.0f);  // probe length
  WriteF32(0x82003D3C, 1.0f);   // the gap between the two probes must lie in (1, 3)
  WriteF32(kConstB88, 3.0f);
  WriteU32(0x82C87DF0, 0x82C13000);
  WriteF32(0x82C87DF0 + 8, 12.0f);
  WriteF32(0x82C87DF0 + 12, 1.25f);
  Double(slots::CharacterExtentForPosition);
  std::vector<float> probes;
  size_t probe = 0;
  // The answers repeat in turn, so the list can be swapped between two reactions as long as each
  // makes an even number of probes. Each reaction here makes two.
  CallRecorder& lines = Double(slots::CharacterShotLineTest, [&](PPCContext& c, uint8_t*) {
    c.f1.f64 = probes[probe++ % probes.size()];
  });
  // The gap is 10 - 8 = 2, inside the open range from 1 to 3. The second case has 11 - 8 = 3, and
  // the border itself no longer counts.
  probes = {10.0f, 8.0f};
  random_ = {0, 0, 0, 0};  // 0 of 20, then fall A
  React(10.0f);
  EXPECT_EQ(Action(), 4);
  EXPECT_EQ(lines.count(), 2u);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C13000u);
  EXPECT_EQ(starts_[0].speed, 1.25f);
  EXPECT_EQ(ends_, std::vector<float>{12.0f});
  EXPECT_EQ(ReadF32(kChr + 36), 3.0f);
  EXPECT_EQ(kills_->count(), 1u);
  // A gap of exactly 3 is no wall: the location's own fall.
  WriteU8(kChr + 7, 1);
  probes = {11.0f, 8.0f};
  random_ = {0, 0, 0, 0};
  React(10.0f);
  EXPECT_EQ(starts_.back().anim, 0x82C12000u);
}

TEST_F(HitReactionTest, APlayersBodyIsLeftAloneWithSeveralPlayers) {
  // The 6 in the first byte of the position record marks a player's body. With two players the
  // reaction returns before it draws or starts anything.
  WriteU8(kPos, 6);
  players_ = 2;
  WriteU8(kChr + 7, 1);
  React(4.0f);
  EXPECT_EQ(Action(), 1);
  EXPECT_EQ(draws_, 0);
}

TEST_F(HitReactionTest, BlastKnocksDownAwayFromThePointWithADirectionChoice) {
  constexpr uint32_t kList = 0x30007000;
  // The way from a direction to an animation has two stages: an 8-byte row with a list address and
  // a count, then a byte in that list which numbers a 28-byte record. The 2 written here leads to
  // the record at 28 x 2.
  WriteU32(0x82C888B0 + 8 * 0, kList);
  WriteU32(0x82C888B0 + 4, 1);
  WriteU8(kList, 2);
  const uint32_t choice = 0x82C885B0 + 28 * 2;
  WriteU32(choice, 0x82C13000);
  WriteF32(choice + 8, 1.25f);
  WriteF32(choice + 12, 3.0f);
  WriteF32(choice + 20, 6.0f);
  WriteF32(choice + 24, -1.0f);
  WriteF32(0x82000ADC, 2.0f);
  Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  float angle = kNaN;  // no direction index before the table
  Double(slots::AngleOfVector2, [&angle](PPCContext& c, uint8_t*) { c.f1.f64 = angle; });
  auto& cries = Double(slots::CharacterPlayHitSound);
  // The character stands at (3, 0) and the blast is at (0, 4), so the way out is (3, -4), with
  // length 5. The push expected below, 6 and -8, keeps that direction.
  WriteF32(kPos + 12, 3.0f);
  WriteF32(kDir, 0.0f), WriteF32(kDir + 4, 0.0f), WriteF32(kDir + 8, 4.0f);  // 3-4-5 away
  WriteF32(kPos + 20, 0.0f);
  ctx().f1.f64 = 5.0;
  const CallResult r = Call(slots::CharacterBlastKnockdown, {kChr, kDir, 0, 1}, {5.0});
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(Action(), 4);
  EXPECT_EQ(ReadF32(kChr + 252), 10.0f);  // damage raised to health
  EXPECT_EQ(ReadF32(kChr + 176), 6.0f);
  EXPECT_EQ(ReadF32(kChr + 184), -8.0f);
  // The record's value at 20 becomes the first impact frame of the fall.
  EXPECT_EQ(ReadF32(kChr + 48), 6.0f);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].anim, 0x82C13000u);
  EXPECT_EQ(starts_[0].start, 3.0f);
  EXPECT_EQ(starts_[0].speed, 1.25f);
  EXPECT_TRUE(ends_.empty());
  EXPECT_EQ(cries.count(), 1u);
  EXPECT_EQ(draws_, 2);
  EXPECT_EQ(ReadU32(kChr + 20) & 0x00200100, 0x00200100u);

  // Falling characters refuse; zero damage on an undamaged one only counts.
  EXPECT_EQ(Call(slots::CharacterBlastKnockdown, {kChr, kDir, 0, 0}, {5.0}).u32(), 0u);
  WriteU8(kChr + 7, 1);
  WriteF32(kChr + 252, 0.0f);
  const uint8_t hits = ReadU8(kChr + 11);
  // With no damage done before and none now the answer is 0 and the action stays, but the hit
  // counter at 11 still goes up by one.
  EXPECT_EQ(Call(slots::CharacterBlastKnockdown, {kChr, kDir, 0, 0}, {0.0}).u32(), 0u);
  EXPECT_EQ(ReadU8(kChr + 11), hits + 1);
  EXPECT_EQ(Action(), 1);
}

// Runs a hit from its entry point. The item is worth 3 damage, the difficulty scale is 2, no
// modifier is active, and the angle doubles give a bearing of 1.0. The reaction behind it is the
// real one unless a test doubles it, so health and hit tables from the base fixture still matter.
class TakeHitTest : public HitReactionTest {
 protected:
  void SetUp() override {
    HitReactionTest::SetUp();
    Double(slots::BumpItemStatistic);
    Double(slots::CharacterNoticesPlayer);
    Double(slots::CharacterAlertOnce);
    Double(slots::ItemPropertyFloat, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
    Double(slots::IsModifierActiveForCurrentPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    WriteF32(kDifficultyHitScale, 2.0f);
    WriteU8(kChr + 7, 1);
  }
};

TEST_F(TakeHitTest, AHitAddsDamageAndReactsThroughTheHitReaction) {
  // A standing character: the real frame limit lets the hit react at once.
  random_ = {0, 0};
  // The last argument decides whether the difficulty scale applies. With 1 the damage is 3 x 2 =
  // 6, below the health of 10, so the character flinches and does not fall.
  const CallResult r = Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 1});
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(ReadF32(kChr + 252), 6.0f);  // 3 x the difficulty scale of one player
  EXPECT_EQ(Action(), 6);                // the real reaction behind it flinched
  EXPECT_EQ(starts_[0].anim, 0x82C11000u);
}

// With the program's own block a body shot (kind 15) counts in full, as a
// hit of another kind does: the item's damage, whole.
TEST_F(TakeHitTest, ABodyShotOfTheBuiltInBlockCountsAsAnyOtherHit) {
  // The block replaces the scale of 2 set in SetUp, which is why 3 is expected although the hit
  // asks for scaling.
  ApplyBuiltInBlock(base());
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CharacterReactToHit);
  for (int32_t kind : {3, 15}) {
    WriteF32(kChr + 252, 0.0f);
    Call(slots::CharacterTakeHit, {kChr, static_cast<uint32_t>(kind), kDir, 5, 1});
    EXPECT_EQ(ReadF32(kChr + 252), 3.0f) << kind;
  }
}

// Kinds 200 and 201 are body shots with a factor of their own first.
TEST_F(TakeHitTest, KindsTwoHundredAndTwoHundredOneAreScaledBodyShots) {
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CharacterReactToHit);
  // Kind 200 gives 3 x 2 x 0.5 x 2 = 6 and kind 201 half of that. The factors are powers of two,
  // so the floats are exact and can be compared for equality.
  WriteF32(kHitKind200Factor, 0.5f);
  WriteF32(kHitKind201Factor, 0.25f);
  WriteF32(kHitKind15Factor, 2.0f);
  for (auto [kind, damage] : {std::pair{15, 12.0f}, {200, 6.0f}, {201, 3.0f}}) {  // 3 x 2 x factor x 2
    WriteF32(kChr + 252, 0.0f);
    Call(slots::CharacterTakeHit, {kChr, static_cast<uint32_t>(kind), kDir, 5, 1});
    EXPECT_EQ(ReadF32(kChr + 252), damage) << kind;
  }
}

TEST_F(TakeHitTest, AHitDuringAnAnimationThatMustFinishIsDeferred) {
  // The double answers that the animation must finish and hands back the frame, 14, through its
  // second argument. The hit then shortens the animation to that frame instead of reacting at
  // once.
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 14.0f);
    c.r3.u64 = 1;
  });
  Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 0});
  EXPECT_EQ(Action(), 7);
  EXPECT_EQ(ReadF32(kChr + 252), 3.0f);  // hits from AI lists are not scaled
  EXPECT_EQ(ends_, std::vector<float>{14.0f});
  // The whole hit is stored in the character: the direction from 44 on, the bearing at 56, the
  // kind at 60 and the item at 64. This is the third part of the direction, 3.
  EXPECT_EQ(ReadF32(kChr + 52), 3.0f);
  EXPECT_EQ(ReadU32(kChr + 60), 3u);
  EXPECT_EQ(ReadU32(kChr + 64), 5u);
  EXPECT_EQ(ReadF32(kChr + 56), 1.0f);
  // The deferred step starts the reaction with the stored hit once the animation ends.
  auto& reactions = Double(slots::CharacterReactToHit);
  current_ = 20;
  end_ = 14;
  Call(slots::CharacterDeferredHitStep, {kChr});
  ASSERT_EQ(reactions.count(), 1u);
  // The direction passed on is the stored copy and not kDir, since the caller's vector need not
  // exist any more when the animation ends.
  EXPECT_EQ(reactions.last().r[1], kChr + 44);
  EXPECT_EQ(reactions.last().r[3], 3u);
  EXPECT_EQ(reactions.last().r[4], 5u);
  EXPECT_EQ(reactions.last().f[0], 1.0);
}

// A hit makes the character hear the nearest present player, and the
// current player is the same afterwards.
TEST_F(TakeHitTest, AHitCharacterHearsTheNearestPlayer) {
  constexpr uint32_t kNear = 0x3000C000, kFar = 0x3000C100;
  // SetUp doubles this routine; removing the double lets the real one run, as the search for the
  // nearest player is what is tested here.
  rex::ClearDouble(slots::CharacterNoticesPlayer);
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CharacterReactToHit);
  uint32_t current = 1;
  Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
  Double(slots::GetCurrentPlayerIndex, [&current](PPCContext& c, uint8_t*) { c.r3.u64 = current; });
  // The body returned depends on the selected player, so the search can only see all three by
  // selecting each in turn. It must therefore put the selection back, which the last check of the
  // test confirms.
  Double(slots::SelectCurrentPlayer, [&current](PPCContext& c, uint8_t*) { current = c.r3.u32; });
  // Player 0 far, player 1 without a body, player 2 near.
  Double(slots::GetPlayerBodyObject, [&current](PPCContext& c, uint8_t*) {
    c.r3.u64 = current == 0 ? kFar : current == 2 ? kNear : 0;
  });
  WriteF32(kPos + 12, 0.0f);
  WriteF32(kFar + 12, 50.0f);
  // Player 2 is about 5.4 away, from offsets 5 and 2, against 50 for player 0. The current player
  // is 1, who has no body, so neither the first nor the current one may win by default.
  WriteF32(kNear + 12, -5.0f);
  WriteF32(kNear + 20, 2.0f);
  WriteU32(kNear + 24, 0x4444);
  WriteU32(tb::kGameTime, 300);
  Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 1});
  EXPECT_NE(ReadU16(kChr + 18) & 0x0002, 0);
  EXPECT_EQ(ReadU32(kChr + 240), 300u);
  EXPECT_EQ(ReadF32(kChr + 216), -5.0f);
  EXPECT_EQ(ReadF32(kChr + 224), 2.0f);
  EXPECT_EQ(ReadU32(kChr + 228), 0x4444u);
  EXPECT_EQ(current, 1u);
}

TEST_F(TakeHitTest, HitsOnPlayersApplyOnlyOnTheMachineThatOwnsThem) {
  WriteU8(kPos, 6);
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CharacterReactToHit);
  auto& player_hits = Double(slots::PlayerTakeHit);
  Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  auto& selects = Double(slots::SelectCurrentPlayer);
  WriteF32(kPlayerHitFactor, 0.5f);
  // The struck player has index 1. While the net value of this machine is 0 the hit belongs to
  // another machine and is dropped; with 1 it is applied.
  uint32_t net_value = 0;
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::CurrentPlayerNetValue, [&net_value](PPCContext& c, uint8_t*) { c.r3.u64 = net_value; });
  Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 0});
  EXPECT_EQ(player_hits.count(), 0u);
  net_value = 1;
  Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 0});
  ASSERT_EQ(player_hits.count(), 1u);
  // The item's 3 times the player factor of 0.5.
  EXPECT_EQ(player_hits.last().f[0], 1.5);
  EXPECT_EQ(player_hits.last().r[3], 0u);
  // The recorder is not cleared between the two hits, so this covers both: select the struck
  // player, then go back to player 0.
  ASSERT_EQ(selects.count(), 2u);
  EXPECT_EQ(selects.calls[0].r[0], 1u);
  EXPECT_EQ(selects.calls[1].r[0], 0u);
  EXPECT_EQ(ReadF32(kChr + 252), 0.0f);  // a player's damage lives in the player record
}

// A hit on the worn object (kind 110) goes by the object's group: group 5
// is a kind 8 hit, group 3 only sounds (one of three sounds, at the
// character), any other lets the object go and marks the character. A
// character without one takes none of these.
TEST_F(TakeHitTest, AHitOnTheWornObjectGoesByTheObjectsGroup) {
  uint32_t group = 0;
  Double(slots::ObjectModelGroup, [&](PPCContext& c, uint8_t*) { c.r3.u64 = group; });
  auto& sounds = Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x66; });
  auto& placed = Double(slots::SetSoundPositionForward);
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& reactions = Double(slots::CharacterReactToHit);
  WriteF32(kHitKind8Factor, 4.0f);
  struct Case {
    uint32_t worn, group;
    float damage;
    uint32_t sound;
    size_t releases;
    uint32_t answer;
  };
  // Group 5 multiplies the damage, 3 x 4 = 12, and is the only one to react. The last row repeats
  // group 5 without a worn object, where the group must not count.
  for (const Case& k : {Case{kObject0, 5, 12.0f, 0, 0, 1}, Case{kObject0, 3, 0.0f, 72, 0, 1},
                        Case{kObject0, 4, 0.0f, 0, 1, 1}, Case{kObject0, 6, 0.0f, 0, 1, 1}, Case{0, 5, 0.0f, 0, 0, 1}}) {
    sounds.calls.clear();
    placed.calls.clear();
    releases_->calls.clear();
    reactions.calls.clear();
    WriteU32(kChr + 472, k.worn);
    // Bit 0x8000 is an unrelated one that has to survive when bit 0 is set to mark the object as
    // let go.
    WriteU16(kChr + 18, 0x8000);
    WriteF32(kChr + 252, 0.0f);
    WriteU8(kChr + 7, 1);
    group = k.group;
    random_ = {1, 0, 0, 0};
    const CallResult r = Call(slots::CharacterTakeHit, {kChr, 110, kDir, 5, 0});
    SCOPED_TRACE(::testing::Message() << k.worn << " group " << k.group);
    EXPECT_EQ(r.u32(), k.answer);
    EXPECT_EQ(ReadF32(kChr + 252), k.damage);
    ASSERT_EQ(sounds.count(), k.sound != 0 ? 1u : 0u);
    if (k.sound != 0) {
      EXPECT_EQ(sounds.last().r[1], k.sound);
      EXPECT_EQ(sounds.last().r[5], 2721u);
      ASSERT_EQ(placed.count(), 1u);
      EXPECT_EQ(placed.last().r[0], 0x66u);
      // The sound is given the address of the character's position, not the object's.
      EXPECT_EQ(placed.last().r[1], kPos + 12);
    }
    ASSERT_EQ(releases_->count(), k.releases);
    if (k.releases != 0) {
      EXPECT_EQ(releases_->last().r[0], kObject0);
      EXPECT_EQ(releases_->last().r[1], 4u);
    }
    EXPECT_EQ(ReadU16(kChr + 18), k.releases != 0 ? 0x8001u : 0x8000u);
    ASSERT_EQ(reactions.count(), k.group == 5 && k.worn != 0 ? 1u : 0u) << "only a kind 8 hit reacts";
    if (reactions.count() != 0) {
      EXPECT_EQ(reactions.last().r[3], 8u);
    }
  }
}

// A character that ignores hits takes none and alerts once (0); a falling
// or dead one takes none either and answers 1; neither reacts.
TEST_F(TakeHitTest, ACharacterThatIgnoresHitsOrIsDownTakesNoDamage) {
  auto& alerts = Double(slots::CharacterAlertOnce);
  auto& reactions = Double(slots::CharacterReactToHit);
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  struct Case {
    uint8_t action;
    uint32_t flags;
    uint32_t answer;
    size_t alerts;
  };
  // The answers differ on purpose: 0 for a character that ignores hits, 1 for one that is already
  // falling or dead. Only the first is alerted.
  for (const Case& k : {Case{1, 0x10, 0, 1}, Case{4, 0, 1, 0}, Case{5, 0, 1, 0}}) {
    alerts.calls.clear();
    reactions.calls.clear();
    WriteU8(kChr + 7, k.action);
    WriteU32(kChr + 20, k.flags);
    WriteF32(kChr + 252, 0.0f);
    const CallResult r = Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 0});
    SCOPED_TRACE(::testing::Message() << int(k.action) << " " << k.flags);
    EXPECT_EQ(r.u32(), k.answer);
    EXPECT_EQ(alerts.count(), k.alerts);
    if (k.alerts != 0) {
      EXPECT_EQ(alerts.last().r[0], kChr);
    }
    EXPECT_EQ(ReadF32(kChr + 252), 0.0f);
    EXPECT_EQ(reactions.count(), 0u);
    // The latch is set before any of these refusals, so a hit leaves a trace even when it does no
    // damage.
    EXPECT_EQ(ReadU32(kChr + 20), k.flags | 0x00200000u) << "the hit latch is set";
  }
}

// A hit that leaves the damage below zero cuts the action only where the
// frame limit lets it; where not, the character is alerted once and that is all.
TEST_F(TakeHitTest, AHitLeavingTheDamageBelowZeroOnlyAlertsWhereTheActionMayNotBeCut) {
  auto& alerts = Double(slots::CharacterAlertOnce);
  auto& reactions = Double(slots::CharacterReactToHit);
  uint32_t limit = 0;
  auto& limits = Double(slots::CharacterActionFrameLimit, [&](PPCContext& c, uint8_t*) { c.r3.u64 = limit; });
  for (uint32_t answer : {0u, 1u}) {
    alerts.calls.clear();
    limits.calls.clear();
    limit = answer;
    // Starting from -10, the hit's 3 leaves -7. A total below zero never leads to an immediate
    // reaction, whatever the frame limit answers.
    WriteF32(kChr + 252, -10.0f);
    WriteU8(kChr + 7, 1);
    const CallResult r = Call(slots::CharacterTakeHit, {kChr, 3, kDir, 5, 0});
    SCOPED_TRACE(answer);
    EXPECT_EQ(r.u32(), answer);
    EXPECT_EQ(ReadF32(kChr + 252), -7.0f);
    ASSERT_GE(limits.count(), 1u);
    EXPECT_EQ(limits.calls[0].r[0], kChr);
    EXPECT_EQ(alerts.count(), answer == 0 ? 1u : 0u);
    EXPECT_EQ(reactions.count(), 0u);
    EXPECT_EQ(Action(), answer == 0 ? 1 : 7) << "deferred only where it may be cut";
  }
}

// A moving character hit by item 1 takes the damage factor of the side the
// hit came from: the front's inside the inner bounds, the side's between
// them and the outer ones, the back's past those; a standing one, or one
// going at a walk, takes none of them.
TEST_F(TakeHitTest, AMovingCharactersHitByItemOneTakesTheFactorOfItsSide) {
  float bearing = 0;
  Double(slots::CharacterHeadingToPoint, [&](PPCContext& c, uint8_t*) { c.f1.f64 = bearing; });
  Double(slots::CharacterActionFrameLimit, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CharacterReactToHit);
  // The first pair holds the outer bounds and the second the inner ones. Both include their
  // border: -1 and 1 still count as the front, -2 and 2 still as the side.
  WriteF32(kHitBearingBounds, -2.0f);
  WriteF32(kHitBearingBounds + 4, 2.0f);
  WriteF32(kHitBearingBounds + 8, -1.0f);
  WriteF32(kHitBearingBounds + 12, 1.0f);
  // Three different factors make the side readable from the damage: 3 x 10 = 30 from the back, 3 x
  // 20 = 60 from the side, 3 x 30 = 90 from the front. A plain 3 means that none was applied.
  WriteF32(kPlayerHitFactor, 10.0f);
  WriteF32(kHitKind201Factor, 20.0f);
  WriteF32(kHitKind200Factor, 30.0f);
  struct Case {
    uint8_t action, gait, route;
    float bearing, damage;
  };
  for (const Case& k : {Case{2, 0, 0, -2.5f, 30}, Case{2, 0, 0, -2.0f, 60}, Case{2, 0, 0, -1.5f, 60},
                        Case{2, 0, 0, -1.0f, 90}, Case{2, 0, 0, 1.0f, 90}, Case{2, 0, 0, 1.5f, 60},
                        Case{2, 0, 0, 2.0f, 60}, Case{2, 0, 0, 2.5f, 30}, Case{1, 0, 0, 2.5f, 3},
                        Case{15, 0, 1, 2.5f, 3}, Case{15, 1, 0, 2.5f, 30}, Case{14, 0, 0, 2.5f, 3}}) {
    WriteU8(kChr + 7, k.action);
    // For action 15 it is the byte at 89 that decides: with 1 there the back's factor applies,
    // while a 1 at 88 alone leaves the damage at 3.
    WriteU8(kChr + 89, k.gait);
    WriteU8(kChr + 88, k.route);
    WriteF32(kChr + 252, 0.0f);
    bearing = k.bearing;
    LogCapture log;
    Call(slots::CharacterTakeHit, {kChr, 3, kDir, 1, 0});
    EXPECT_EQ(ReadF32(kChr + 252), k.damage) << int(k.action) << " " << int(k.gait) << " " << k.bearing;
    EXPECT_FALSE(log.Contains("kHitBearingBounds"));
  }
  // Without the bounds (a player's copy) that is said once.
  for (uint32_t at = 0; at < 16; at += 4) WriteU32(kHitBearingBounds + at, 0);
  ResetUnplacedZeroForTesting();
  LogCapture log;
  WriteU8(kChr + 7, 2);
  Call(slots::CharacterTakeHit, {kChr, 3, kDir, 1, 0});
  EXPECT_TRUE(log.Contains("kHitBearingBounds"));
  ResetUnplacedZeroForTesting();
}

}  // namespace
