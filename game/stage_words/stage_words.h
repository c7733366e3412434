#pragma once
// The stage words and their neighbours in the game state block: the current
// and next stage, the pause word, the difficulty, the match clocks. The main
// loop owns them; the world, objects, characters, players, audio, draw
// passes, menus and the network read them, so they stand below all of them,
// each read or written by one accessor.
#include "game_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb::game_main {

inline constexpr int32_t kFrontEndStage = 90;

// Stage words.
inline constexpr uint32_t kNextStage = 0x82423DFC;          // s32, negative: no request
inline constexpr uint32_t kCurrentStage = 0x82423E00;       // s32
inline constexpr uint32_t kFrameStepOverride = 0x82423E04;  // s32, positive: next step
inline constexpr uint32_t kMissionComplete = 0x82F1F0F9;  // byte

// The game state block that every stage set-up resets.
struct GameStateBlock {
  be<int32_t> loaded_stage;      // 0x82F1E704
  be<uint32_t> word_708;
  be<int32_t> pause;             // 0x82F1E70C
  be<int32_t> frame_step;        // 0x82F1E710
  be<float> frame_step_float;    // 0x82F1E714
  be<int32_t> game_time;         // 0x82F1E718
  be<int32_t> run_frame_count;   // 0x82F1E71C
  be<float> frame_step_float_b;  // 0x82F1E720
  be<int32_t> difficulty;        // 0x82F1E724
  be<uint32_t> words_728[3];
  be<int32_t> match_time;         // 0x82F1E734
  be<uint32_t> countdown_sound;   // 0x82F1E738
  be<float> match_time_seconds;   // 0x82F1E73C
  be<int32_t> match_time_b;       // 0x82F1E740
  be<float> match_time_b_seconds; // 0x82F1E744
  be<uint32_t> word_748;
  be<float> float_74c;
};
static_assert(offsetof(GameStateBlock, difficulty) == 0x20);
static_assert(offsetof(GameStateBlock, match_time_seconds) == 0x38);
static_assert(offsetof(GameStateBlock, float_74c) == 0x48);

}  // namespace tb::game_main

namespace tb {
// Words of the game state block that the logic step advances and the port's
// hooks read (the pause word stops the X-track timers).
inline constexpr uint32_t kPauseWord = 0x82F1E70C;       // non-zero while paused
inline constexpr uint32_t kDifficulty = 0x82F1E724;      // s32 0..3
inline constexpr uint32_t kMatchTime = 0x82F1E734;       // s32 ticks since the stage started
inline constexpr uint32_t kCountdownSound = 0x82F1E738;  // sound slot, 0 = none
inline constexpr uint32_t kMatchSeconds = 0x82F1E73C;    // f32
inline constexpr uint32_t kMatchTimeB = 0x82F1E740;      // s32
inline constexpr uint32_t kMatchSecondsB = 0x82F1E744;   // f32

// The frames a stage switch has waited; the byte the frame draw sets while paused.
inline constexpr uint32_t kSwitchDelayCounter = 0x82F1F108;
inline constexpr uint32_t kRenderPausedByte = 0x82F1F0F8;
}  // namespace tb

// Stage words and neighbours: single loads and stores.
TB_DECLARE_GUEST_SIGNED(StageSwitchInProgress, 0x820AE0D8, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetFrameStepOverride, 0x820AE0F8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(FrameStepOverride, 0x820AE108, int32_t())
TB_DECLARE_GUEST_SIGNED(FrameFlagByte, 0x820AE310, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetNextStage, 0x820AE350, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentStage, 0x820AE360, int32_t())
TB_DECLARE_GUEST_SIGNED(IsFrontEndStage, 0x820AE370, uint32_t())
TB_DECLARE_GUEST_SIGNED(MissionCompleteFlag, 0x820AE388, uint32_t())  // also known as FrameFlagByte2
TB_DECLARE_GUEST_SIGNED(RequestFrontEndStage, 0x820AE4C0, void())
TB_DECLARE_GUEST_SIGNED(SetPauseWord, 0x8209F578, void(uint32_t))  // also known as SetGameWordE70C
TB_DECLARE_GUEST_SIGNED(PauseWord, 0x8209F588, int32_t())  // also known as GameWordE70C
TB_DECLARE_GUEST_SIGNED(CurrentDifficulty, 0x8209F598, int32_t())
TB_DECLARE_GUEST_SIGNED(SetCurrentDifficulty, 0x8209F5A8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(MatchTimeSeconds, 0x8209F5B8, double())
TB_DECLARE_GUEST_SIGNED(MatchTimeBSeconds, 0x8209F5C8, double())
