/*
 * Runs single character commands, bytes 0x23 to 0x3F, against doubled game routines and checks
 * whether they jump and what they hand to those routines. A test sets fields of the character
 * records or words in guest memory, fixes the doubles' answers, then either asks Jumps for the
 * outcome of one command or runs a short list with Steps. State carries over from one check to the
 * next within a test, so the order of the writes matters. The sight command 0x32 has a fixture of
 * its own because its outcome depends on many constants and routines.
 */
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "command_bench.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "player_control/footprint.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "world_records/world_records.h"
#include "game_state.h"

namespace tb::test {
namespace {

class StateTestCommandsTest : public AiCommandBench {};

TEST_F(StateTestCommandsTest, ConditionsJumpOnTheirRoutine) {
  // One command byte paired with the routine whose answer decides its jump. takes_character marks
  // the routines whose first argument is checked to be the running character's record.
  struct Case {
    uint8_t byte;
    rex::GuestFunctionSlot* routine;
    bool takes_character;
  };
  const Case cases[] = {
      {0x2F, &slots::AiActionFinished, true},     {0x32, &slots::AiPlayerSightCheck, true},
      {0x36, &slots::StageStateAActive, false},   {0x37, &slots::StageStateAActive, false},
      {0x38, &slots::StageFloat35CTest, false}, {0x3C, &slots::CharacterCanSeePlayer, true},
      {0x3D, &slots::AiPlayerReachable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    uint64_t answer = 1;
    // The double reads answer at the time of the call, so setting the variable to 0 further down
    // flips the result without installing a second double.
    CallRecorder& routine = Double(*c.routine, Answer(answer));
    EXPECT_TRUE(Jumps(c.byte, {B(9)}));
    if (c.takes_character) {
      EXPECT_EQ(routine.last().r[0], Slot(0));
    }
    answer = 0;
    EXPECT_FALSE(Jumps(c.byte, {B(9)}));
  }
  // Never-holding conditions.
  Double(slots::TryGoToPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // The routine doubled above answers 1, so a jump here would show that the command lets that
  // answer through.
  EXPECT_FALSE(Jumps(0x27, {B(9)}));
  EXPECT_FALSE(Jumps(0x2B, {B(9)}));
}

TEST_F(StateTestCommandsTest, FieldTestsStampsAndRandomByte) {
  EXPECT_FALSE(Jumps(0x39, {B(9)}));
  Chr().flags18 = 0x0002;
  EXPECT_TRUE(Jumps(0x39, {B(9)}));
  EXPECT_FALSE(Jumps(0x3A, {B(9)}));  // -1: nobody seen
  // 0 is a valid entry, so the command has to test for a non-negative value and not for a nonzero
  // one. The check of 0x3B below shows that the second entry is tested apart from the first.
  Chr().noticed[0] = 0;
  EXPECT_TRUE(Jumps(0x3A, {B(9)}));
  EXPECT_FALSE(Jumps(0x3B, {B(9)}));
  Chr().noticed[1] = 3;
  EXPECT_TRUE(Jumps(0x3B, {B(9)}));
  WriteU32(kGameTime, 5000);
  // The second number is the byte offset of a time stamp in the character record. A stamp counts
  // while it is less than 600 ticks old: at time 5000, stamp 4401 is 599 old and jumps, while 4400
  // is 600 old and does not.
  for (const auto& [byte, field] : {std::pair<uint8_t, uint32_t>{0x3E, 212}, {0x3F, 240}}) {
    SCOPED_TRACE(int(byte));
    WriteU32(Slot(0) + field, 0);
    EXPECT_FALSE(Jumps(byte, {B(9)}));
    WriteU32(Slot(0) + field, 5000 - 599);
    EXPECT_TRUE(Jumps(byte, {B(9)}));
    WriteU32(Slot(0) + field, 5000 - 600);
    EXPECT_FALSE(Jumps(byte, {B(9)}));
    // Early in the stage a stamp of 0 is still no sighting; one of 1 is.
    WriteU32(kGameTime, 300);
    // At time 300 a stamp of 0 would be 300 ticks old and inside the window, so age alone cannot
    // rule it out. The value 0 itself has to mean that nothing was stamped.
    WriteU32(Slot(0) + field, 0);
    EXPECT_FALSE(Jumps(byte, {B(9)}));
    WriteU32(Slot(0) + field, 1);
    EXPECT_TRUE(Jumps(byte, {B(9)}));
    // Puts the clock back so that the second field starts from the same time as the first.
    WriteU32(kGameTime, 5000);
  }
  // 0x33: (second x 2 + low bit of first) in a byte; 0x34/0x35 strict.
  std::vector<uint32_t> draws = {0x0003, 0x1281};
  // Hands out the prepared numbers in order. There must be one for each call, since front on an
  // empty vector is undefined.
  Double(slots::RandomInt, [&draws](PPCContext& c, uint8_t*) {
    c.r3.u64 = draws.front();
    draws.erase(draws.begin());
  });
  Steps(AiList().Cmd(0x33).Yield().End());
  // 0x1281 doubled is 0x2502, the low bit of 0x0003 adds 1 to give 0x2503, and the byte keeps
  // 0x03.
  EXPECT_EQ(Chr().random_byte, 0x03);
  EXPECT_FALSE(Jumps(0x34, {B(3), B(9)}));
  EXPECT_TRUE(Jumps(0x34, {B(4), B(9)}));
  EXPECT_FALSE(Jumps(0x35, {B(3), B(9)}));
  EXPECT_TRUE(Jumps(0x35, {B(2), B(9)}));
  // At the ends of the byte range a strict comparison can never hold: nothing is below 0 and
  // nothing is above 255.
  Chr().random_byte = 0;
  EXPECT_FALSE(Jumps(0x34, {B(0), B(9)}));
  Chr().random_byte = 255;
  EXPECT_FALSE(Jumps(0x35, {B(255), B(9)}));
}

TEST_F(StateTestCommandsTest, OtherCharactersMarksAndAbsence) {
  // The operand is one higher than the index used by Chr, so 2 marks Chr(1). The number 77 names
  // nobody and has to be passed over quietly.
  Steps(AiList().Cmd(0x23, {B(2)}).Cmd(0x23, {B(77)}).Yield().End());
  EXPECT_EQ(Chr(1).flags18.get(), 0x0020);
  // A record without a position counts as absent, so the mark must not be written to it.
  Chr(2).position = 0;
  Steps(AiList().Cmd(0x23, {B(3)}).Yield().End());
  EXPECT_EQ(Chr(2).flags18.get(), 0);
  // 0x30 and 0x31 jump when the character is gone.
  Double(slots::CharacterIsDown, [](PPCContext& c, uint8_t* b) {
    const int8_t a = View<CharacterRecord>(b, c.r3.u32).action;
    c.r3.u64 = a == 4 || a == 5;
  });
  EXPECT_TRUE(Jumps(0x30, {B(77), B(9)}));
  EXPECT_FALSE(Jumps(0x30, {B(2), B(9)}));
  Chr(1).action = 5;
  EXPECT_TRUE(Jumps(0x30, {B(2), B(9)}));
  EXPECT_TRUE(Jumps(0x31, {B(77), B(9)}));
  // Character 2 still has action 5 here, which made 0x30 jump, yet 0x31 stays put. Of the cases
  // tried, 0x31 holds just for the number that names nobody.
  EXPECT_FALSE(Jumps(0x31, {B(2), B(9)}));
  CallRecorder& start = Double(slots::StartStageStateA);
  CallRecorder& stop = Double(slots::StopStageStateA);
  // The second 0x26 calls the stop routine again, so the command does not first ask whether the
  // state is already off.
  Steps(AiList().Cmd(0x25).Cmd(0x26).Cmd(0x26).Yield().End());
  EXPECT_EQ(start.count(), 1u);
  EXPECT_EQ(stop.count(), 2u);
}

// The in-game menu's step silences the alarm a list raised and leaves it
// running: the AI's test of it holds after the pause until a list ends it.
TEST_F(StateTestCommandsTest, AnAlarmOutlastsThePause) {
  WriteU32(kStateASound, 0x4020);
  Double(slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x4020; });
  CallRecorder& stop_sound = Double(slots::StopSound);
  Steps(AiList().Cmd(0x25).Yield().End());
  Call(slots::PlayerLoopSoundStep);
  ASSERT_EQ(stop_sound.count(), 1u);
  EXPECT_EQ(stop_sound.last().r[0], 0x4020u);
  // The sound has been stopped by now, so this jump shows that the command reads the alarm's own
  // state and not whether its sound is playing.
  EXPECT_TRUE(Jumps(0x37, {B(9)}));
  Steps(AiList().Cmd(0x26).Yield().End());
  EXPECT_FALSE(Jumps(0x37, {B(9)}));
}

TEST_F(StateTestCommandsTest, MovesTowardThePlayerAndCharacters) {
  uint64_t planned = 1;
  CallRecorder& go = Double(slots::CharacterGoToPosition, Answer(planned));
  // Pairs each byte with the mode expected as the fourth argument. The modes do not rise with the
  // bytes: 0x28 passes 1, 0x29 passes 0 and 0x2A passes 2.
  const std::pair<uint8_t, uint32_t> to_player[] = {{0x28, 1}, {0x29, 0}, {0x2A, 2}};
  for (const auto& [byte, mode] : to_player) {
    EXPECT_TRUE(Jumps(byte, {B(9)}));
    // The destination goes over as the address of the body's position, while the next argument is
    // the value of the word at offset 24.
    EXPECT_EQ(go.last().r[1], kBody + 12);
    EXPECT_EQ(go.last().r[2], ReadU32(kBody + 24));
    EXPECT_EQ(go.last().r[3], mode);
  }
  const std::pair<uint8_t, uint32_t> to_character[] = {{0x2C, 1}, {0x2D, 0}, {0x2E, 2}};
  for (const auto& [byte, mode] : to_character) {
    EXPECT_TRUE(Jumps(byte, {B(3), B(9)}));
    EXPECT_EQ(go.last().r[1], Position(2) + 12);
    EXPECT_EQ(go.last().r[3], mode);
  }
  // Remembers the count so that the refusals below, by an unknown number, a missing model, the
  // movement gate and action 7, can be shown to happen before the routine is called.
  const size_t calls = go.count();
  EXPECT_FALSE(Jumps(0x2C, {B(77), B(9)}));
  Chr(2).model = 0;
  EXPECT_FALSE(Jumps(0x2C, {B(3), B(9)}));
  WriteU32(kAiMovementGate, 10);
  EXPECT_FALSE(Jumps(0x28, {B(9)}));
  WriteU32(kAiMovementGate, 9);
  Chr().action = 7;
  EXPECT_FALSE(Jumps(0x28, {B(9)}));
  EXPECT_EQ(go.count(), calls);
  Chr().action = 1;
  planned = 0;  // no route: no jump
  EXPECT_FALSE(Jumps(0x28, {B(9)}));
}

TEST_F(StateTestCommandsTest, ActionFinishedAndObjectUse) {
  // The sign of speed picks the end that counts as finished: frame 0 when playing backward, the
  // end frame 20 when playing forward. Both variables are read on each call, so the checks below
  // just reassign them.
  double speed = -1, frame = 5;
  Double(slots::AnimSpeed, AnswerFloat(speed));
  Double(slots::AnimCurrentFrame, AnswerFloat(frame));
  Double(slots::AnimEndFrame, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20; });
  EXPECT_TRUE(Jumps(0x2F, {B(9)}));  // standing, no turn
  WriteU32(Slot(0) + 56, 1);
  EXPECT_FALSE(Jumps(0x2F, {B(9)}));
  Chr().action = kActionAnimation;
  EXPECT_FALSE(Jumps(0x2F, {B(9)}));  // backward from frame 5
  frame = 0;
  EXPECT_TRUE(Jumps(0x2F, {B(9)}));
  speed = 1;
  EXPECT_FALSE(Jumps(0x2F, {B(9)}));
  frame = 20;
  EXPECT_TRUE(Jumps(0x2F, {B(9)}));
  // Frame and speed stay as they were, so the different answers for actions 14 and 9 come from the
  // action alone.
  Chr().action = 14;
  EXPECT_TRUE(Jumps(0x2F, {B(9)}));
  Chr().action = 9;
  EXPECT_FALSE(Jumps(0x2F, {B(9)}));
  Chr().action = 1;

  // 0x24: the own number stands for 9000; a negative one names no object.
  const uint32_t object = 0x32570000;
  // Number 12 is the one that finds an object. The jump then needs a nonzero state test and an
  // action that allows it; the final count of 1 shows that the refused attempts started nothing.
  CallRecorder& find = Double(slots::FindActiveObjectByNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 12 ? 0x32570000 : 0; });
  uint64_t state = 1;
  Double(slots::ObjectStateTest, Answer(state));
  CallRecorder& use = Double(slots::StartAction19);
  EXPECT_FALSE(Jumps(0x24, {W(9000), B(9)}));
  EXPECT_EQ(find.count(), 0u);
  Chr().own_pad = 12;
  EXPECT_TRUE(Jumps(0x24, {W(9000), B(9)}));
  EXPECT_EQ(use.last().r[0], Slot(0));
  EXPECT_FALSE(Jumps(0x24, {W(13), B(9)}));
  state = 0;
  EXPECT_FALSE(Jumps(0x24, {W(12), B(9)}));
  state = 1;
  Chr().action = 7;
  EXPECT_FALSE(Jumps(0x24, {W(12), B(9)}));
  EXPECT_EQ(use.count(), 1u);
  (void)object;
}

TEST_F(StateTestCommandsTest, PlayerReachableStraightOrAroundACorner) {
  Place(0, 1, 0, 2, 1);
  PlaceBody(7, 0, 9, 3);
  uint64_t walked = 1;
  CallRecorder& walk = Double(slots::CollisionWalkTilesPlain, Answer(walked));
  Double(slots::ClearCollisionResult);
  // Supplies the two corner candidates, recognisable by their first floats, 11 and 22.
  Double(slots::GetCollisionResult, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r3.u32, 11);
    StoreF32(b, c.r4.u32, 22);
  });
  uint32_t clear_corner = 22;
  // Calls the way clear for the corner whose first float equals clear_corner. With 22 the first
  // corner fails and the second passes, hence two calls; 33 matches neither.
  CallRecorder& legs = Double(slots::CharacterTwoLegClear, [&clear_corner](PPCContext& c, uint8_t* b) {
    c.r3.u64 = LoadF32(b, c.r6.u32) == static_cast<float>(clear_corner);
  });
  EXPECT_FALSE(Jumps(0x3D, {B(9)}));  // the walk arrives: no corner test
  EXPECT_EQ(walk.last().f[0], 1.0);
  EXPECT_EQ(walk.last().f[3], 9.0);
  EXPECT_EQ(legs.count(), 0u);
  walked = 0;
  EXPECT_TRUE(Jumps(0x3D, {B(9)}));  // via the second corner
  ASSERT_EQ(legs.count(), 2u);
  EXPECT_EQ(legs.last().r[0], Slot(0));
  EXPECT_EQ(legs.last().r[1], Position(0) + 12);
  EXPECT_EQ(legs.last().r[4], kBody + 12);
  EXPECT_EQ(legs.last().r[5], ReadU32(kBody + 24));
  EXPECT_EQ(legs.last().r[6], 0u);
  clear_corner = 33;
  EXPECT_FALSE(Jumps(0x3D, {B(9)}));
}

// Sets up a character facing along +x that sees the player by default, so that a test can break
// one condition at a time. The doubles read scaled_ and seen_ when called, which lets a test
// change them by plain assignment.
class PlayerSightTest : public AiCommandBench {
 protected:
  void SetUp() override {
    AiCommandBench::SetUp();
    WriteF32(kConstA80, 0);
    WriteF32(0x82007064, 60);   // cone: below 60 or above 300
    WriteF32(0x82007068, 300);
    WriteF32(0x820036E8, 1);
    WriteF32(0x82004564, 0);
    WriteF32(0x82007060, 0);    // odds 0 unless a case sets them
    WriteF32(0x8200374C, 30);
    WriteF32(0x8200705C, 330);
    WriteF32(0x820036D0, 180);
    WriteF32(0x82007058, 0);
    Chr().sight_range = 100;
    Double(slots::ModelRootStateValue, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
    // Facing along +x: the angle is that of (x, z) from +x, in degrees.
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) {
      double a = std::atan2(c.f2.f64, c.f1.f64) * 180.0 / 3.14159265358979;
      // atan2 gives negative angles below the axis. Adding 360 turns -10 into 350, which the cone
      // accepts as above 300.
      c.f1.f64 = a < 0 ? a + 360 : a;
    });
    // The real cutoff routine: the check compares with its squared result.
    WriteF32(tb::kViewCutoffDistance, 1000);
    draws_ = &Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    Double(slots::ReduceByCharacterRating, [this](PPCContext& c, uint8_t*) { c.r3.u64 = scaled_; });
    sight_ = &Double(slots::CharacterCanSeePlayer, Answer(seen_));
    // Late enough that a player_note of 0 lies far outside the 600-tick window and the full check
    // runs.
    WriteU32(kGameTime, 10000);
  }
  // With 0 the divisor is 0 + 1, and any number modulo 1 is 0, so the odds pass unless a test
  // changes this.
  uint64_t scaled_ = 0;
  uint64_t seen_ = 1;
  CallRecorder* draws_ = nullptr;
  CallRecorder* sight_ = nullptr;
};

TEST_F(PlayerSightTest, ConeRangeViewDistanceOddsAndTheLineOfSight) {
  PlaceBody(10, 1, 0, 4);
  EXPECT_TRUE(Jumps(0x32, {B(9)}));
  EXPECT_EQ(draws_->count(), 2u);
  EXPECT_EQ(Chr().player_note.get(), 10000);
  EXPECT_EQ(ReadF32(Slot(0) + 216), 10.0f);
  EXPECT_EQ(ReadF32(Slot(0) + 220), 1.0f);
  EXPECT_EQ(ReadU32(Slot(0) + 228), ReadU32(kBody + 24));
  // Seen 599 ticks ago: the line of sight alone, even from behind.
  PlaceBody(-10, 0, 0, 4);
  // This jump stamps the note anew at 10599, which is why the next step adds another 600 to reach
  // the edge of the window.
  WriteU32(kGameTime, 10000 + 599);
  EXPECT_TRUE(Jumps(0x32, {B(9)}));
  EXPECT_EQ(draws_->count(), 2u);
  // 600 ticks: behind the character is outside the cone; no draw.
  WriteU32(kGameTime, 10000 + 599 + 600);
  EXPECT_FALSE(Jumps(0x32, {B(9)}));
  EXPECT_EQ(draws_->count(), 2u);
  const size_t looks = sight_->count();
  // In the cone but past the sight range or past the view distance.
  Chr().player_note = 0;
  // 200 exceeds the sight range of 100. The next placement at 10 is within it but beyond the view
  // distance of 5, so each limit is tested without the other.
  PlaceBody(200, 0, 0, 4);
  EXPECT_FALSE(Jumps(0x32, {B(9)}));
  PlaceBody(10, 0, 0, 4);
  WriteF32(tb::kViewCutoffDistance, 5);
  EXPECT_FALSE(Jumps(0x32, {B(9)}));
  EXPECT_EQ(draws_->count(), 2u);
  EXPECT_EQ(sight_->count(), looks);
  WriteF32(tb::kViewCutoffDistance, 1000);
  // Odds: the draw (3 AND 1) + 2 x 3 = 7 against m = scaled + 1.
  scaled_ = 1;  // m 2: 7 mod 2 fails
  EXPECT_FALSE(Jumps(0x32, {B(9)}));
  EXPECT_EQ(sight_->count(), looks);
  // 7 modulo 7 is 0, which passes. Success also stamps player_note, so it has to be cleared before
  // the next case or the recent sighting would bypass the odds.
  scaled_ = 6;  // m 7: passes
  EXPECT_TRUE(Jumps(0x32, {B(9)}));
  // A scaling of -1 leaves no divisor: the line of sight decides.
  Chr().player_note = 0;
  scaled_ = 0xFFFFFFFF;
  EXPECT_TRUE(Jumps(0x32, {B(9)}));
  seen_ = 0;
  Chr().player_note = 0;
  EXPECT_FALSE(Jumps(0x32, {B(9)}));
  // A failed line of sight must not stamp the note, or the next check would take the short way for
  // a recent sighting.
  EXPECT_EQ(Chr().player_note.get(), 0);
}

}  // namespace
}  // namespace tb::test
