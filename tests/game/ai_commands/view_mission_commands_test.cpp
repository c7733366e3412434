/*
 * Checks the AI commands that drive the view and the mission: conditions on intro, fades and
 * objectives, mission end, cut-scene locks, screen fades and scripted cameras. Each test writes
 * globals or player fields, runs a command list on character 0, then reads back the globals or the
 * calls caught by doubles. Globals persist between the lists of one test, so later steps often
 * build on what earlier ones left behind.
 */
#include <functional>
#include <string>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_bench.h"
#include "ai_commands/view_mission_globals.h"
#include "player_control/player_control.h"
#include "player_control/end_mission.h"
#include "player_control/hud_messages.h"
#include "player_control/pad_response.h"
#include "player_control/player_update.h"
#include "player_control/view_update.h"
#include "player_control/view_panes.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"

namespace tb::test {
namespace {

class ViewMissionCommandsTest : public AiBench {
 protected:
  static constexpr uint32_t kPads = 0x32510000;
  static constexpr uint32_t kBoundPads = 0x32520000;
  static constexpr uint32_t kTag = 0x32530000;

  void SetUp() override {
    AiBench::SetUp();
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kSetupBoundPadsWord, kBoundPads);
    // The angle scale of 0.1 is what the camera test multiplies its angle operands by, so 30
    // arrives as 3.0.
    WriteF32(kUnitLevel, 1.0f);
    WriteF32(kViewAngleScale, 0.1f);
    views_ = &Double(slots::PlayerViewUpdate);
  }

  // Records the calls of a double in order, with their first two arguments.
  void Trace(rex::GuestFunctionSlot& slot, const std::string& name, bool two_arguments) {
    // The name is captured by value because the double runs long after this call has returned. All
    // traced doubles append to the one string, which is how the order across different routines
    // can be compared.
    Double(slot, [this, name, two_arguments](PPCContext& c, uint8_t*) {
      trace += name + "(" + std::to_string(c.r3.u32);
      if (two_arguments) trace += "," + std::to_string(c.r4.u32);
      trace += ") ";
    });
  }
  void RunList(AiList l) {
    // The yield ends the character's run for this pass, so callers list only the commands they
    // care about.
    Give(0, l.Yield().End());
    Run();
  }
  CallRecorder& views() { return *views_; }
  PlayerRecord& Player() { return View<PlayerRecord>(base(), kPlayer); }

  std::string trace;

 private:
  CallRecorder* views_ = nullptr;
};

TEST_F(ViewMissionCommandsTest, ConditionsOnTheViewAndTheSignals) {
  // The doubles capture these by reference, so a case changes what the engine reports just by
  // assigning to the variable.
  uint32_t state = 0, alt = 0, complete = 0;
  Double(slots::GetControlStateWord, [&](PPCContext& c, uint8_t*) { c.r3.u64 = state; });
  Double(slots::GetAltControlMode, [&](PPCContext& c, uint8_t*) { c.r3.u64 = alt; });
  Double(slots::AllObjectivesComplete, [&](PPCContext& c, uint8_t*) { c.r3.u64 = complete; });
  // Cases run in order and nothing is reset between them. Each condition therefore has a row that
  // sets the opposite value, such as death_state 2 and then 0, so a result cannot come from
  // leftovers.
  struct Case {
    const char* what;
    std::function<void()> set;
    uint8_t byte;
    bool jumps;
  } cases[] = {
      {"intro 1", [&] { state = 1; }, 0xCE, true},
      {"intro 2", [&] { state = 2; }, 0xCE, true},
      {"intro 3", [&] { state = 3; }, 0xCE, false},
      {"path 3", [&] { state = 3; }, 0xCF, true},
      {"path 4", [&] { state = 4; }, 0xCF, false},
      {"alternate 1", [&] { alt = 1; }, 0xD1, true},
      {"alternate 2", [&] { alt = 2; }, 0xD1, false},
      {"no fade", [&] { Player().tint_fade_duration = -1.0f; }, 0xDC, true},
      {"fade runs", [&] { Player().tint_fade_duration = 0.0f; }, 0xDC, false},
      {"player down", [&] { Player().death_state = 2; }, 0xEB, true},
      {"player up", [&] { Player().death_state = 0; }, 0xEB, false},
      {"panel finished", [&] { WriteU32(kTextPanelState, 2); }, 0xF0, true},
      {"panel rolling", [&] { WriteU32(kTextPanelState, 1); }, 0xF0, false},
      {"objectives", [&] { complete = 1; }, 0xF1, true},
      {"objectives open", [&] { complete = 0; }, 0xF1, false},
      {"hits blocked", [&] { WriteU32(kAiLatchWordA, 5); }, 0xF3, true},
      {"hits taken", [&] { WriteU32(kAiLatchWordA, 0); }, 0xF3, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(Jumps(c.byte, {B(9)}), c.jumps);
  }
  // Without a current player the player tests fail.
  Player().death_state = 2;
  // Both fields are put back to values that made the conditions jump above, so the missing player
  // is the only reason left for them to fail.
  Player().tint_fade_duration = -1.0f;
  WriteU32(kCurrentPlayerWord, 0);
  EXPECT_FALSE(Jumps(0xEB, {B(9)}));
  EXPECT_FALSE(Jumps(0xDC, {B(9)}));
}

TEST_F(ViewMissionCommandsTest, MissionEndAndItsSignals) {
  CallRecorder& ends = Double(slots::EndMissionToFrontEnd);
  // While the hold is set, 0xD2 only records a request, and repeating it leaves the request at 1.
  // Once the hold is cleared the command ends the mission itself.
  WriteU32(kMissionEndHold, 1);
  RunList(AiList().Cmd(0xD2).Cmd(0xD2));
  EXPECT_EQ(ends.count(), 0u);
  EXPECT_EQ(ReadU32(kMissionEndRequest), 1u);
  WriteU32(kMissionEndHold, 0);
  RunList(AiList().Cmd(0xD2));
  EXPECT_EQ(ends.count(), 1u);

  RunList(AiList().Cmd(0xEA).Cmd(0xEC).Cmd(0xEF).Cmd(0xF9));
  EXPECT_EQ(ReadU32(kMissionEndState), 1u);
  EXPECT_EQ(ReadU32(kAiLatchWordA), 1u);
  EXPECT_EQ(ReadU32(kTextPanelState), 1u);
  EXPECT_EQ(ReadU32(kAiLatchWordC), 1u);
  EXPECT_FALSE(Jumps(0xF0, {B(9)}));  // 0xEF alone never finishes the panel
  // 0xEA raises the state to 1 but must not pull a mission end that has already reached 2 back
  // down.
  WriteU32(kMissionEndState, 2);
  RunList(AiList().Cmd(0xEA));
  EXPECT_EQ(ReadU32(kMissionEndState), 2u);

  CallRecorder& explosions = Double(slots::StartTimedPlayerEffect);
  RunList(AiList().Cmd(0xF6));
  ASSERT_EQ(explosions.count(), 1u);
  EXPECT_EQ(explosions.last().r[0], 0u);
}

TEST_F(ViewMissionCommandsTest, CutSceneLocksAndTheirRelease) {
  Trace(slots::ChangeCurrentPlayerFlagsA, "A", true);
  Trace(slots::ChangeCurrentPlayerFlagsB, "B", true);
  Trace(slots::SetCurrentPlayerFlagsC, "C+", false);
  Trace(slots::ClearCurrentPlayerFlagsC, "C-", false);
  Trace(slots::SetGlobalPlayerFlags, "G+", false);
  Trace(slots::ClearGlobalPlayerFlags, "G-", false);
  Trace(slots::ChangeGameFlagBits, "F", true);
  WriteU32(kPlayerControlActive, 1);
  RunList(AiList().Cmd(0xD7, {B(0)}));
  EXPECT_EQ(trace, "B(4,0) A(2,0) C+(2) G+(2) F(16,0) ");
  EXPECT_EQ(ReadU32(kPlayerControlActive), 0u);
  trace.clear();
  // Operand bits name locks to leave out. 7 drops the C, G and F calls; 5 has bit 1 clear and
  // C+(2) returns, so bit 1 governs the C lock. The B and A calls are made whatever the operand.
  RunList(AiList().Cmd(0xD7, {B(7)}));
  EXPECT_EQ(trace, "B(4,0) A(2,0) ");
  trace.clear();
  RunList(AiList().Cmd(0xD7, {B(5)}));
  EXPECT_EQ(trace, "B(4,0) A(2,0) C+(2) ");
  trace.clear();
  // The release takes no operand and undoes the full set, so it does not depend on which locks the
  // last 0xD7 applied.
  RunList(AiList().Cmd(0xD8));
  EXPECT_EQ(trace, "B(4,1) A(2,1) C-(2) G-(2) F(16,1) ");  // also the locks 0xD7 kept off
  EXPECT_EQ(ReadU32(kPlayerControlActive), 1u);
}

TEST_F(ViewMissionCommandsTest, FadesStartFromBlackOrToBlack) {
  CallRecorder& tints = Double(slots::SetViewTint);
  CallRecorder& fades = Double(slots::StartViewTintAlphaFade);
  RunList(AiList().Cmd(0xDA));
  ASSERT_EQ(tints.count(), 1u);
  // Or-ing the three colour arguments gives zero only if each of them is zero, that is, black.
  EXPECT_EQ(tints.last().r[0] | tints.last().r[1] | tints.last().r[2], 0u);
  EXPECT_EQ(tints.last().f[0], 0.0);
  EXPECT_EQ(fades.last().f[0], 2.0);  // the stage float scale is the duration
  EXPECT_EQ(fades.last().f[1], 1.0);
  RunList(AiList().Cmd(0xDB));
  EXPECT_EQ(tints.last().f[0], 1.0);
  EXPECT_EQ(fades.last().f[1], 0.0);
  // With the mission end at 2 neither fade command touches the view, so the counts stay at the 2
  // reached above.
  WriteU32(kMissionEndState, 2);
  RunList(AiList().Cmd(0xDA).Cmd(0xDB));
  EXPECT_EQ(tints.count(), 2u);
  EXPECT_EQ(fades.count(), 2u);
}

// The fade through the real tint routines: the current player's tint goes
// black at once and its opacity fades while the colour stays.
TEST_F(ViewMissionCommandsTest, AFadeFromBlackSetsTheCurrentPlayersTint) {
  // Start values that are neither black nor transparent give the checks meaning: starting the fade
  // before setting the tint would leave 0.25 in tint_fade_alpha[0] instead of 0.
  for (int k = 0; k < 3; ++k) Player().tint_colour[k] = 200;
  Player().tint_alpha = 0.25f;
  RunList(AiList().Cmd(0xDA));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Player().tint_colour[k].get(), 0);
    EXPECT_EQ(Player().tint_fade_colour[k][0].get(), 0);
    EXPECT_EQ(Player().tint_fade_colour[k][1].get(), 0);
  }
  EXPECT_EQ(Player().tint_fade_time.get(), 0.0f);
  EXPECT_EQ(Player().tint_fade_duration.get(), 2.0f);
  EXPECT_EQ(Player().tint_fade_alpha[0].get(), 0.0f);  // from the black tint just set
  EXPECT_EQ(Player().tint_fade_alpha[1].get(), 1.0f);
}

TEST_F(ViewMissionCommandsTest, ScriptedCameras) {
  // Pad 10001 resolves to entry 1 of the bound pads, 68 bytes into the table. 0xD4 then asks for
  // view 7 and 0xD3 for view 8.
  RunList(AiList().Cmd(0xD4, {W(10001)}).Cmd(0xD3));
  EXPECT_EQ(ReadU32(kScriptCameraPad), kBoundPads + 68u);
  ASSERT_EQ(views().count(), 2u);
  EXPECT_EQ(views().calls[0].r[0], 7u);
  EXPECT_EQ(views().calls[1].r[0], 8u);

  // 0xD5: the camera spot stands the tag's offset after the tag's record.
  WriteU16(kTag + 6, 0xFFFE);  // -2
  // Captured by reference, so the same double can later report a record that is not found.
  int32_t index = 5;
  Double(slots::FindTagRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 3 ? kTag : 0; });
  Double(slots::FindSetupRecordIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(index); });
  Double(slots::SetupRecordByIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x33000000 + c.r3.u32; });
  WriteU32(kScriptCameraSetup, 0x55);
  // Tag 4 has no record, and in the next list tag 3 has one but its index is -1. Either failure
  // must leave the camera globals and the view alone.
  RunList(AiList().Cmd(0xD5, {B(4), W(1), W(2)}));
  index = -1;
  RunList(AiList().Cmd(0xD5, {B(3), W(1), W(2)}));
  EXPECT_EQ(ReadU32(kScriptCameraSetup), 0x55u);
  EXPECT_EQ(ReadU32(kScriptCameraPad), kBoundPads + 68u);
  EXPECT_EQ(views().count(), 2u);
  index = 5;
  // Index 5 plus the tag's offset -2 gives record 3. The last operand is read unsigned, so 0xFFFF
  // is stored as 65535 and not -1. The mark after it is reached only if the command's full length
  // is skipped.
  RunList(AiList().Cmd(0xD5, {B(3), W(1), W(0xFFFF)}).Cmd(0x86, {B(4)}));
  EXPECT_EQ(Chr().counter_b, 4);  // advanced by six
  EXPECT_EQ(ReadU32(kScriptCameraSetup), 0x33000003u);
  // Choosing a setup record clears the pad, so only one of the two camera sources is set at a
  // time.
  EXPECT_EQ(ReadU32(kScriptCameraPad), 0u);
  EXPECT_EQ(ReadU32(kScriptCameraParamA), 1u);
  EXPECT_EQ(ReadU32(kScriptCameraParamB), 0xFFFFu);
  EXPECT_EQ(views().count(), 3u);

  // 0xEE: the camera circles a pad.
  RunList(AiList().Cmd(0xEE, {W(0xFFFF), W(0xFFF6), W(30), W(12), W(0x8000), W(0x8000)}).Cmd(0x86, {B(5)}));
  EXPECT_EQ(Chr().counter_b, 5);
  EXPECT_EQ(ReadF32(kScriptCameraValueA), 65535.0f);
  EXPECT_EQ(ReadF32(kScriptCameraValueB), -10.0f);
  EXPECT_EQ(ReadF32(kScriptCameraValueC), 30.0f * 0.1f);
  EXPECT_EQ(ReadU32(kScriptCameraWord), 12u);
  EXPECT_EQ(ReadF32(kScriptCameraValueD), -32768.0f);
  EXPECT_EQ(ReadF32(kScriptCameraValueE), 32768.0f * 0.1f);
  // Circling a point uses neither source, so the setup record left by 0xD5 has to be cleared as
  // well.
  EXPECT_EQ(ReadU32(kScriptCameraPad), 0u);
  EXPECT_EQ(ReadU32(kScriptCameraSetup), 0u);
  EXPECT_EQ(views().last().r[0], 7u);

  // 0xE5: signed bytes.
  RunList(AiList().Cmd(0xE5, {B(0x80), B(0x7F)}));
  EXPECT_EQ(ReadF32(kAiViewVector), -128.0f);
  EXPECT_EQ(ReadF32(kAiViewVector + 4), 0.0f);
  EXPECT_EQ(ReadF32(kAiViewVector + 8), 127.0f);
}

}  // namespace
}  // namespace tb::test
