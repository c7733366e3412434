#pragma once
// The game state block: loaded stage, pause word, frame step and its float
// copies, game time. Reset by the stage set-up, advanced by the game logic
// update, read all over the game.

#include <cstdint>

namespace tb {

inline constexpr uint32_t kGameStateBlock = 0x82F1E704;  // first word: the loaded stage, 90 = the front end
inline constexpr uint32_t kFrameStep = 0x82F1E710;  // s32 ticks since the last game step
inline constexpr uint32_t kFrameStepFactor = 0x82F1E714;  // f32, the step as a float for drifts and rates
inline constexpr uint32_t kGameTime = 0x82F1E718;  // s32 ticks
inline constexpr uint32_t kRunFrameCount = 0x82F1E71C;  // s32 game steps
// Set when the front end started the showcase roll from its options menu.
inline constexpr uint32_t kAchievementsRoll = 0x82F6106C;
inline constexpr uint32_t kFrameStepFloat = 0x82F1E720;  // f32, the step as a float for movement and timers
// Non-zero in the game's variant mode, which the set-up, the items, the
// characters' sizes and the menus' layouts follow.
inline constexpr uint32_t kVariantMode = 0x83062CE0;

// The four player records' addresses (0 where a player has none).
inline constexpr uint32_t kPlayerRecords = 0x82F1FA98;

// The loaded stage's pad tables, which the world, the set-up and the AI read.
inline constexpr uint32_t kSetupPadsWord = 0x82F303B8;       // 44-byte pad records
inline constexpr uint32_t kSetupBoundPadsWord = 0x82F303BC;  // 68-byte pad records

}  // namespace tb
