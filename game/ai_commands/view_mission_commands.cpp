// Commands that steer the player view (scripted cameras, cut-scenes, fades),
// test the view state, end the mission and raise the signal words other
// code polls.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/view_mission_globals.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "ai_commands/text_panel_words.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "tb_pch/signed_words.h"
#include "ai_commands/upper_calls.h"
#include "active_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Lets scripts run the player's view and the end of a mission through shared global words. The
// camera commands store their source and parameters first and then switch the view to scripted
// mode, so the values are in place when the view update is called. Cut-scene commands take and
// release a set of locks on the player and the game. Tests read view, player, panel or objective
// state and pass the result to AiCondition. Calls into the player's code go through the tables of
// upper calls, which must be filled before these commands run.
constexpr uint32_t kViewModeScripted = 7;
constexpr uint32_t kViewModeScriptedEnd = 8;
constexpr int32_t kMissionOver = 1;
constexpr int32_t kMissionFading = 2;
constexpr int32_t kTextPanelFinished = 2;

// Locks of a cut-scene, one bit per holder word.
constexpr uint32_t kCutSceneFlagsA = 0x2;
// Equal bit values here do not clash, since each constant applies to a different flag word.
constexpr uint32_t kCutSceneFlagsB = 0x4;
constexpr uint32_t kCutSceneFlagsC = 0x2;
constexpr uint32_t kCutSceneGlobalFlags = 0x2;
constexpr uint32_t kCutSceneGameFlags = 0x10;
// Keep bits of 0xD7: each leaves one lock off.
constexpr uint8_t kKeepGlobalFlags = 0x1;
constexpr uint8_t kKeepFlagsC = 0x2;
constexpr uint8_t kKeepGameFlags = 0x4;


// Pad numbers from kBoundPadBase up index a second table with larger entries. Pad 2 lies at table
// + 88, while kBoundPadBase + 2 lies at that table + 136. The answer is 0 while the table is not
// loaded.
uint32_t pad_record(const uint8_t* base, uint32_t pad) {
  const bool bound = pad >= static_cast<uint32_t>(kBoundPadBase);
  const uint32_t table = Load32(base, bound ? kSetupBoundPadsWord : kSetupPadsWord);
  if (table == 0) return 0;
  return bound ? table + 68u * (pad - kBoundPadBase) : table + 44u * pad;
}

// Tests on the current player fail while there is none.
const PlayerRecord* current_player(uint8_t* base) {
  // Callers must test for null before reading a field; the tests below do so with a
  // short-circuiting condition.
  return CurrentPlayerAddress(base) != 0 ? &CurrentPlayerRecord(base) : nullptr;
}

void view_update(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  AiCommandsCallsUp().player_view_update.Call(ctx, base, static_cast<int32_t>(mode));
}

AiNext view_state_intro(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t state = slots::GetControlStateWord.Call(ctx, base);
  // States 1 and 2 both count as the intro, while view_state_path accepts only 3.
  return AiCondition(run, ctx, base, state == 1 || state == 2);
}

AiNext view_state_path(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, slots::GetControlStateWord.Call(ctx, base) == 3);
}

AiNext alt_control(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, slots::GetAltControlMode.Call(ctx, base) == 1);
}

AiNext end_mission(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Without a hold the mission ends at once. With one, a request is left in a word instead, and a
  // request already there is not overwritten.
  if (LoadS32(base, kMissionEndHold) == 0) {
    AiCommandsCallsUp().end_mission_to_front_end.Call(ctx, base);
  } else if (LoadS32(base, kMissionEndRequest) == 0) {
    StoreS32(base, kMissionEndRequest, 1);
  }
  return AiAdvance(run, 1);
}

AiNext scripted_camera_end(AiRun& run, PPCContext& ctx, uint8_t* base) {
  view_update(ctx, base, kViewModeScriptedEnd);
  return AiAdvance(run, 1);
}

AiNext camera_on_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Stored before the view update, which is called with nothing but the mode. A pad table that is
  // not loaded stores 0.
  Store32(base, kScriptCameraPad, pad_record(base, AiOperand16(base, run, 1)));
  view_update(ctx, base, kViewModeScripted);
  return AiAdvance(run, 3);
}

AiNext camera_on_tag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t tag = slots::FindTagRecord.Call(ctx, base, AiOperand8(base, run, 1));
  // An unknown tag skips the whole six-byte command and leaves the current camera as it is.
  if (tag == 0) return AiAdvance(run, 6);
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindSetupRecordIndex.Call(ctx, base, tag)));
  if (index < 0) return AiAdvance(run, 6);
  // The tag holds its camera spot as a signed distance in records from the tag itself. From index
  // 40, a stored 0xFFFD means -3 and gives 37; read unsigned it would give 65573.
  const int32_t spot_index = index + static_cast<int16_t>(Load16(base, tag + 6));
  const uint32_t spot = slots::SetupRecordByIndex.Call(ctx, base, static_cast<int32_t>(spot_index));
  Store32(base, kScriptCameraSetup, spot);
  // The scripted cameras share these words, so the pad of an earlier command is cleared when a
  // spot takes over.
  Store32(base, kScriptCameraPad, 0);
  Store32(base, kScriptCameraParamA, AiOperand16(base, run, 2));
  Store32(base, kScriptCameraParamB, AiOperand16(base, run, 4));
  view_update(ctx, base, kViewModeScripted);
  return AiAdvance(run, 6);
}

AiNext cut_scene_start(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t keep = AiOperand8(base, run, 1);
  AiCommandsCallsUp().change_current_player_flags_b.Call(ctx, base, kCutSceneFlagsB, 0u);
  AiCommandsCallsUp().change_current_player_flags_a.Call(ctx, base, kCutSceneFlagsA, 0u);
  // A set keep bit leaves that lock off. With keep 5 (0x1 and 0x4), only the flags C lock of these
  // three is taken. The A and B changes above and the loss of player control below happen whatever
  // the byte says.
  if ((keep & kKeepFlagsC) == 0) AiCommandsCallsUp().set_current_player_flags_c.Call(ctx, base, kCutSceneFlagsC);
  if ((keep & kKeepGlobalFlags) == 0) AiCommandsCallsUp().set_global_player_flags.Call(ctx, base, kCutSceneGlobalFlags);
  if ((keep & kKeepGameFlags) == 0) slots::ChangeGameFlagBits.Call(ctx, base, kCutSceneGameFlags, 0u);
  StoreS32(base, kPlayerControlActive, 0);
  return AiAdvance(run, 2);
}

// Releases every lock without regard to the keep byte, because the start command does not record
// which ones it took. A flag that was already set before the cut-scene is therefore cleared too.
AiNext cut_scene_end(AiRun& run, PPCContext& ctx, uint8_t* base) {
  AiCommandsCallsUp().change_current_player_flags_b.Call(ctx, base, kCutSceneFlagsB, 1u);
  AiCommandsCallsUp().change_current_player_flags_a.Call(ctx, base, kCutSceneFlagsA, 1u);
  AiCommandsCallsUp().clear_current_player_flags_c.Call(ctx, base, kCutSceneFlagsC);
  AiCommandsCallsUp().clear_global_player_flags.Call(ctx, base, kCutSceneGlobalFlags);
  slots::ChangeGameFlagBits.Call(ctx, base, kCutSceneGameFlags, 1u);
  StoreS32(base, kPlayerControlActive, 1);
  return AiAdvance(run, 1);
}

// Tint set to black at one alpha, then faded toward the other.
template <bool kToBlack>
AiNext fade(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Once the mission is fading out, a script's fade is ignored so that it does not replace the
  // mission's own, but the list still moves on.
  if (LoadS32(base, kMissionEndState) != kMissionFading) {
    const double zero = ImageFloat(base, kConstA80), unit = ImageFloat(base, kUnitLevel);
    // The tint sets the starting alpha and must come before the fade that leads away from it. To
    // black runs from zero to full, and the other form from full to zero.
    AiCommandsCallsUp().set_view_tint.Call(ctx, base, 0u, 0u, 0u, kToBlack ? zero : unit);
    AiCommandsCallsUp().start_view_tint_alpha_fade.Call(ctx, base, ImageFloat(base, kConst4184),
                                                        kToBlack ? unit : zero);
  }
  return AiAdvance(run, 1);
}

AiNext no_fade_runs(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const PlayerRecord* player = current_player(base);
  return AiCondition(run, ctx, base,
                     player != nullptr && player->tint_fade_duration.get() < ImageFloat(base, kConstA80));
}

AiNext view_vector(AiRun& run, PPCContext&, uint8_t* base) {
  // The operand bytes are signed, so 0xFF means -1 and each axis runs from -128 to 127. The middle
  // component is set to zero.
  StoreF32(base, kAiViewVector, static_cast<int8_t>(AiOperand8(base, run, 1)));
  StoreF32(base, kAiViewVector + 4, ImageFloat(base, kConstA80));
  StoreF32(base, kAiViewVector + 8, static_cast<int8_t>(AiOperand8(base, run, 2)));
  return AiAdvance(run, 3);
}

AiNext mission_over(AiRun& run, PPCContext&, uint8_t* base) {
  // Written only from state 0, so a mission already fading out (2) is not put back to 1.
  if (LoadS32(base, kMissionEndState) == 0) StoreS32(base, kMissionEndState, kMissionOver);
  return AiAdvance(run, 1);
}

AiNext player_down(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const PlayerRecord* player = current_player(base);
  return AiCondition(run, ctx, base, player != nullptr && player->death_state.get() != 0);
}

// Raises a word to 1 and does not lower it. The word is a template argument, so each signal gets
// its own command code.
template <uint32_t kWord>
AiNext raise(AiRun& run, PPCContext&, uint8_t* base) {
  StoreS32(base, kWord, 1);
  return AiAdvance(run, 1);
}

AiNext camera_by_values(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The twelve operand bytes hold six 16-bit values at offsets 1, 3, 5, 7, 9 and 11. Heights and
  // angular speed are signed, while the radius and start angle are not: 0xFFFF is -1 at offset 3
  // but 65535 at offset 1.
  const auto s16 = [&](uint32_t at) { return static_cast<float>(static_cast<int16_t>(AiOperand16(base, run, at))); };
  const auto u16 = [&](uint32_t at) { return static_cast<float>(AiOperand16(base, run, at)); };
  const float angle_scale = ImageFloat(base, kViewAngleScale);
  if (angle_scale == 0.0f)
    NoteUnplacedZero(kViewAngleScale, "kViewAngleScale", "a script's camera by values keeps its angles at 0");
  StoreF32(base, kScriptCameraValueA, u16(1));
  StoreF32(base, kScriptCameraValueB, s16(3));
  StoreF32(base, kScriptCameraValueC, s16(5) * angle_scale);
  Store32(base, kScriptCameraWord, AiOperand16(base, run, 7));
  StoreF32(base, kScriptCameraValueD, s16(9));
  StoreF32(base, kScriptCameraValueE, u16(11) * angle_scale);
  // Clearing both records leaves the numbers stored above as the camera's only source.
  Store32(base, kScriptCameraPad, 0);
  Store32(base, kScriptCameraSetup, 0);
  view_update(ctx, base, kViewModeScripted);
  return AiAdvance(run, 13);
}

AiNext text_panel_finished(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Command 0xEF sets this word to 1 and the test waits for 2, a value that no command here
  // writes.
  return AiCondition(run, ctx, base, LoadS32(base, kTextPanelState) == kTextPanelFinished);
}

AiNext objectives_complete(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, slots::AllObjectivesComplete.Call(ctx, base) != 0);
}

AiNext hits_blocked(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Reads the word that command 0xEC raises, so it holds from then on until other code clears it.
  return AiCondition(run, ctx, base, LoadS32(base, kAiLatchWordA) != 0);
}

AiNext player_explosions(AiRun& run, PPCContext& ctx, uint8_t* base) {
  ActiveObjectsCallsUp().start_timed_player_effect.Call(ctx, base, 0u);
  return AiAdvance(run, 1);
}

TB_AI_COMMAND(0xCE, view_state_intro)
TB_AI_COMMAND(0xCF, view_state_path)
TB_AI_COMMAND(0xD1, alt_control)
TB_AI_COMMAND(0xD2, end_mission)
TB_AI_COMMAND(0xD3, scripted_camera_end)
TB_AI_COMMAND(0xD4, camera_on_pad)
TB_AI_COMMAND(0xD5, camera_on_tag)
TB_AI_COMMAND(0xD7, cut_scene_start)
TB_AI_COMMAND(0xD8, cut_scene_end)
TB_AI_COMMAND(0xDA, fade<true>)
TB_AI_COMMAND(0xDB, fade<false>)
TB_AI_COMMAND(0xDC, no_fade_runs)
TB_AI_COMMAND(0xE5, view_vector)
TB_AI_COMMAND(0xEA, mission_over)
TB_AI_COMMAND(0xEB, player_down)
TB_AI_COMMAND(0xEC, raise<kAiLatchWordA>)
TB_AI_COMMAND(0xEE, camera_by_values)
TB_AI_COMMAND(0xEF, raise<kTextPanelState>)
TB_AI_COMMAND(0xF0, text_panel_finished)
TB_AI_COMMAND(0xF1, objectives_complete)
TB_AI_COMMAND(0xF3, hits_blocked)
TB_AI_COMMAND(0xF6, player_explosions)
TB_AI_COMMAND(0xF9, raise<kAiLatchWordC>)

}  // namespace
