#pragma once
// The stage words that the main loop keeps (the current and the next stage,
// the mission's end mark) and their accessors with the game state block's
// pause and difficulty words: defined by the main loop, read and set by every
// layer, so declared here below them all.
#include "tb_pch.h"

namespace tb::game_main {

inline constexpr int32_t kFrontEndStage = 90;

inline constexpr uint32_t kNextStage = 0x82423DFC;          // s32, negative: no request
inline constexpr uint32_t kCurrentStage = 0x82423E00;       // s32
inline constexpr uint32_t kFrameStepOverride = 0x82423E04;  // s32, positive: next step
inline constexpr uint32_t kMissionComplete = 0x82F1F0F9;    // byte

}  // namespace tb::game_main

// Stage words and neighbours: single loads and stores.
TB_DECLARE_GUEST(StageSwitchInProgress, 0x820AE0D8)
TB_DECLARE_GUEST(SetFrameStepOverride, 0x820AE0F8)
TB_DECLARE_GUEST(FrameStepOverride, 0x820AE108)
TB_DECLARE_GUEST(FrameFlagByte, 0x820AE310)
TB_DECLARE_GUEST(SetNextStage, 0x820AE350)
TB_DECLARE_GUEST(CurrentStage, 0x820AE360)
TB_DECLARE_GUEST(IsFrontEndStage, 0x820AE370)
TB_DECLARE_GUEST(MissionCompleteFlag, 0x820AE388)  // also known as FrameFlagByte2
TB_DECLARE_GUEST(RequestFrontEndStage, 0x820AE4C0)
TB_DECLARE_GUEST(SetPauseWord, 0x8209F578)  // also known as SetGameWordE70C
TB_DECLARE_GUEST(PauseWord, 0x8209F588)  // also known as GameWordE70C
TB_DECLARE_GUEST(CurrentDifficulty, 0x8209F598)
TB_DECLARE_GUEST(SetCurrentDifficulty, 0x8209F5A8)
TB_DECLARE_GUEST(MatchTimeSeconds, 0x8209F5B8)
TB_DECLARE_GUEST(MatchTimeBSeconds, 0x8209F5C8)
