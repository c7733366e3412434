#pragma once
// The AI's routines and tables that the character code calls and reads: the
// tick, the first action, the reactions to hits and shots, the id and pad
// lookups, body loading, the stage start's resets and measures. Built by the
// AI commands (ai_commands/) and declared here, in the lowest folder that
// calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Animations that AI lists name by number: one AnimationData word per number
// (1 marks a number without an animation).
inline constexpr uint32_t kAiAnimationTable = 0x82B0DAC0;
// Entries of that table (the image's table length).
inline constexpr uint32_t kAiAnimationTableEntries = 1024;
inline constexpr uint32_t kWalkCycleTravel = 0x83062BD0;  // g_WalkCycleTravel: nine floats
// The step table of the animation-sequence action (72-byte attack entries).
inline constexpr uint32_t kAnimStepTable = 0x82C89FC8;
inline constexpr uint32_t kFirstActionStarted = 0x00000001;  // flags20
inline constexpr uint32_t kAiFactors = 0x82C86D40;           // four floats
inline constexpr uint32_t kWalkB = 0x82C7BE2C;
inline constexpr uint32_t kWalkA = 0x82C8004C;

}  // namespace tb

// (record, hit direction, r5 unused, r6 hit location, r7 weapon item code,
// f1 the hit's bearing from the facing): flinch or fall.
TB_DECLARE_GUEST_SIGNED(CharacterReactToHit, 0x821286B8, void(uint32_t, uint32_t, float, int32_t, uint32_t))
// (record) -> f1 the distance to the current player's body.
TB_DECLARE_GUEST(AiDistanceToPlayer, 0x82126378)
// (running character, pad) -> the pad, 9000 standing for the own pad.
TB_DECLARE_GUEST_SIGNED(AiPadNumber, 0x821263D8, uint32_t(uint32_t, uint32_t))
// (character): first action, timer, AI delay, the list and the action's handler.
TB_DECLARE_GUEST(CharacterTick, 0x8212FFE8)
TB_DECLARE_GUEST_SIGNED(ResetAiGlobals, 0x821309A8, void())
// (body entry, loader argument) -> 1 when the body was loaded now.
TB_DECLARE_GUEST_SIGNED(EnsureBodyModelLoaded, 0x82135EA8, uint32_t(int32_t, uint32_t))
// --- animation measures ---
// First stage: hit-group counts, table measures and the walk-cycle travel.
TB_DECLARE_GUEST(AnimationMeasuresSetup, 0x82130548)
// (character): the shots asked for by flags of +18 are fired.
TB_DECLARE_GUEST_SIGNED(CharacterShotStep, 0x8212E1C8, void(uint32_t))
// (character, shot start point, its room word) -> 1 when the line reaches the target's room.
TB_DECLARE_GUEST(CharacterLineOfFireClear, 0x8212C908)
