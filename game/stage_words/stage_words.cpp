// The stage words and their neighbours in the game state block, each read or
// written by one accessor.
#include "stage_words/stage_words.h"
#include "game_state.h"
#include "tb_pch/signed_words.h"

namespace {

using namespace tb;
using namespace tb::game_main;

// The header's words are the block's fields.
static_assert(kPauseWord == kGameStateBlock + offsetof(GameStateBlock, pause));
// Ties the header's literal address to the struct: 0x82F1E704 + 0x20 = 0x82F1E724. Moving the
// field without the constant stops the build.
static_assert(kDifficulty == kGameStateBlock + offsetof(GameStateBlock, difficulty));
// Derived from the field's offset, 0x82F1E704 + 0x38 = 0x82F1E73C, so it follows the struct if the
// layout changes.
constexpr uint32_t kMatchTimeSeconds = kGameStateBlock + offsetof(GameStateBlock, match_time_seconds);
constexpr uint32_t kMatchTimeBSeconds = kGameStateBlock + offsetof(GameStateBlock, match_time_b_seconds);


}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageSwitchInProgress) {
  // The load is signed, so a zero or negative counter answers 0.
  return LoadS32(base, kSwitchDelayCounter) > 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(SetFrameStepOverride, uint32_t arg1) { Store32(base, kFrameStepOverride, arg1); }

TB_GUEST_SIGNED_FUNCTION(FrameStepOverride) { return LoadS32(base, kFrameStepOverride); }

TB_GUEST_SIGNED_FUNCTION(FrameFlagByte) { return Load8(base, kRenderPausedByte); }

TB_GUEST_SIGNED_FUNCTION(SetNextStage, uint32_t arg1) { Store32(base, kNextStage, arg1); }

TB_GUEST_SIGNED_FUNCTION(CurrentStage) { return LoadS32(base, kCurrentStage); }

TB_GUEST_SIGNED_FUNCTION(IsFrontEndStage) {
  // Tests the current stage, not the requested one: a call to RequestFrontEndStage alone does not
  // change this answer.
  return LoadS32(base, kCurrentStage) == kFrontEndStage ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(MissionCompleteFlag) { return Load8(base, kMissionComplete); }

// Writes the same word as SetNextStage, so the later of the two calls replaces the earlier
// request.
TB_GUEST_SIGNED_FUNCTION(RequestFrontEndStage) { Store32(base, kNextStage, static_cast<uint32_t>(kFrontEndStage)); }

TB_GUEST_SIGNED_FUNCTION(SetPauseWord, uint32_t arg1) { Store32(base, kPauseWord, arg1); }

TB_GUEST_SIGNED_FUNCTION(PauseWord) { return LoadS32(base, kPauseWord); }

TB_GUEST_SIGNED_FUNCTION(CurrentDifficulty) { return LoadS32(base, kDifficulty); }

// Stores the value without clamping; keeping it within 0..3 is up to the caller.
TB_GUEST_SIGNED_FUNCTION(SetCurrentDifficulty, uint32_t arg1) { Store32(base, kDifficulty, arg1); }

TB_GUEST_SIGNED_FUNCTION(MatchTimeSeconds) { return LoadF32(base, kMatchTimeSeconds); }

TB_GUEST_SIGNED_FUNCTION(MatchTimeBSeconds) { return LoadF32(base, kMatchTimeBSeconds); }
