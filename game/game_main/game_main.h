#pragma once
// The game's main function and its frame drivers: start-up, the frame loop,
// the stage-switch runner with the game's frame update, stage unload, stage
// start and set-up, and the accessors of the stage words.
#include "stage_words/stage_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb::game_main {

// Stage words the main loop alone reads.
inline constexpr uint32_t kStageSwitchDelay = 0x82423E08;   // s32, image data
inline constexpr uint32_t kPostSwitchCounter = 0x82F1F10C;
inline constexpr uint32_t kStagePlayerCountWord = 0x82F1F104;

// The stage set-up record.
inline constexpr uint32_t kStageSetupRecord = 0x82420474;  // +0 float

// Main loop globals.
inline constexpr uint32_t kFrameCounter = 0x8308851C;
inline constexpr uint32_t kFixedStepByte = 0x82F0CBA5;
inline constexpr uint32_t kRandomSoundByte = 0x82F0CBA7;
inline constexpr uint32_t kStartupResourceWord = 0x830884CC;

// Image constants of the main loop.
inline constexpr uint32_t kMainFontName = 0x8201B1C4;
inline constexpr uint32_t kSecondFontName = 0x8201B198;
inline constexpr uint32_t kStartupResourceName = 0x8201B164;
inline constexpr uint32_t kMainSourceTag = 0x8201B150;
// Import word holding the kernel record whose word +16 is a running count.
inline constexpr uint32_t kTickCountRecordImport = 0x820005D8;

// Values the frame loop keeps from pass to pass.
struct MainLoopClock {
  uint64_t last_frame_time = 0;
  uint64_t now = 0;
};

// The main function's halves, for its own loop: the start-up (which ends by
// taking the loop's first times) and one pass of the loop.
MainLoopClock GameMainStartUp(PPCContext& ctx, uint8_t* base);
void GameMainPass(PPCContext& ctx, uint8_t* base, MainLoopClock& clock);

}  // namespace tb::game_main

// Never returns: start-up, then one pass per displayed frame.
TB_DECLARE_GUEST(GameMain, 0x821898D0)

// (step, f1 frame time): a pending stage switch, or the game's frame update.
TB_DECLARE_GUEST(FrameUpdateRunner, 0x820AE3F0)
// (step, f1 frame time)
TB_DECLARE_GUEST(GameFrameUpdate, 0x820AE250)
TB_DECLARE_GUEST_SIGNED(UnloadStage, 0x8209F4E0, void())

// Stage start: the one-time start-up ending with the first stage, the start
// of g_CurrentStage, and the stage set-up (stage in r3).
TB_DECLARE_GUEST_SIGNED(FirstStageStart, 0x820AE398, void())
TB_DECLARE_GUEST_SIGNED(StageStart, 0x820AE118, void())
TB_DECLARE_GUEST(StageSetup, 0x8209F5D8)
TB_DECLARE_GUEST(StageSetupBody, 0x8209F5F4)
