#pragma once
// The frame drivers: the game logic step of one frame, the drawing of one
// frame with its player-views pre-pass and post-processing chains, and the
// present that follows it.
//
// Routines of subsystems whose headers do not declare them yet are reached
// through their guest addresses (listed below); a missing one stops the
// guest call as any missing function does.
#include "game_frame/logic_update.h"
#include "front_end_setup/modifier_selection.h"  // kModifierSwitch, kModifierSelection
#include "game_menus/game_menus.h"  // kFrameTicks
#include "game_frame/render_frame.h"
#include "render_models/render_models.h"
#include "stage_words/stage_words.h"
#include "tb_pch.h"
#include "render_draw/render_draw.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The game state block's words stand with the stage words.

// kFrontEndStage comes from the render models' header.

// --- what the logic step reads ---
inline constexpr uint32_t kMatchTimeLimit = 0x82420478;   // s32 ticks, 0 or less = none
inline constexpr uint32_t kMatchScoreLimit = 0x8242047C;  // s32, 0 or less = none
inline constexpr uint32_t kModifierCount = 80;
inline constexpr uint32_t kStatsKillsOffset = 36;  // + 4 x victim
inline constexpr uint32_t kStatsPlaceOffset = 104;  // u8, 0 = not eliminated

// Player record fields of the death sequence.
inline constexpr uint32_t kPlayerDeathState = 480;
inline constexpr uint32_t kPlayerDeathFloat = 1292;
inline constexpr uint32_t kPlayerDeathStageA = 1356;
inline constexpr uint32_t kPlayerDeathStageB = 1360;

// Image constants of the logic step.
inline constexpr uint32_t kImageCountdownSource = 0x8200326C;  // source-file string
inline constexpr uint32_t kCountdownSourceLine = 886;
inline constexpr uint32_t kCountdownSoundNumber = 161;
inline constexpr uint32_t kTimeWarningText = 45124;
inline constexpr int32_t kTimeWarningTicks = 3600;
inline constexpr int32_t kCountdownTicks = 600;
inline constexpr uint32_t kMusicStateDeaths = 6;
inline constexpr uint32_t kMusicStateAfterDeaths = 1;

// --- the frame's surfaces and figures ---
inline constexpr uint32_t kSceneCopyTexture = 0x830884B8;
inline constexpr uint32_t kPostTargetSurface = 0x830884C0;
inline constexpr uint32_t kFrontBufferTexture = 0x830884C4;
inline constexpr uint32_t kFrameRate = 0x830884D0;          // f32
inline constexpr uint32_t kLowFrameRate = 0x82ED6A44;       // f32
inline constexpr uint32_t kLowFrameRateAge = 0x82ED6A48;    // s32 frames
inline constexpr int32_t kLowFrameRateShown = 120;
inline constexpr uint32_t kSafeFrameByte = 0x82F0CBA4;
inline constexpr uint32_t kRenderModeOwnPresent = 2;
inline constexpr uint32_t kViewFrameOn = 2;
inline constexpr uint32_t kImageSafeLineHalfWidth = 0x82ED6A4C;  // f32
inline constexpr uint32_t kImageSafeAreaFraction = 0x82ED6A50;  // f32
inline constexpr uint32_t kFrameRateTextSize = 20;

// Player record fields of the player's view.
inline constexpr uint32_t kPlayerViewportWidth = 2304;  // u16 each
inline constexpr uint32_t kPlayerViewportHeight = 2306;
inline constexpr uint32_t kPlayerViewportX = 2308;
inline constexpr uint32_t kPlayerViewportY = 2310;
inline constexpr uint32_t kPlayerViewportFloat8 = 4728;  // f32 each
inline constexpr uint32_t kPlayerViewportFloat12 = 4732;
inline constexpr uint32_t kPlayerBodyRecord = 428;

// --- the pre-pass ---
// Position records of the active list.
inline constexpr uint32_t kThingKind = 0;        // u8
inline constexpr uint32_t kThingFlags = 1;       // u8, bit 2: the body is drawn
inline constexpr uint32_t kThingOwner = 8;       // owner record
inline constexpr uint32_t kThingLink = 40;       // the next record towards the head
inline constexpr uint32_t kThingPrePassByte = 76;  // u8, 255 = not drawn in the pre-pass
inline constexpr uint8_t kNotInPrePass = 255;
// Owner records.
inline constexpr uint32_t kOwnerObjectFlags = 12;  // objects: word; bodies: u8 pre-pass byte
inline constexpr uint32_t kOwnerBodyFlags = 20;
inline constexpr uint32_t kOwnerAttached = 472;
inline constexpr uint32_t kObjectHeldStill = 0x04000000;  // the update leaves out movement
inline constexpr uint32_t kBodyNotDrawn = 0x400 | 0x20000000;
inline constexpr uint32_t kBodyFrameUpdate = 0x00800000;

// --- the post-processing chains ---
inline constexpr uint32_t kPostTintShader = 0x82F0DD64;
inline constexpr uint32_t kPostStepShaderA = 0x82F0DEF0;
inline constexpr uint32_t kPostStepShaderB = 0x82F0DEF8;
inline constexpr uint32_t kPostCompositeShader = 0x82F0DF00;
inline constexpr uint32_t kPostVectorFlags = 0x83088518;
inline constexpr uint32_t kStepVectorA1 = 0x830884E8;
inline constexpr uint32_t kStepVectorA2 = 0x830884D8;
inline constexpr uint32_t kStepVectorB1 = 0x83088508;
inline constexpr uint32_t kStepVectorB2 = 0x830884F8;
inline constexpr uint32_t kImageTintVector = 0x82ED6A7C;
inline constexpr uint32_t kImageTintSecondVector = 0x82ED6A6C;
inline constexpr uint32_t kImageTintCompositeVector = 0x82ED6A5C;
inline constexpr uint32_t kImagePlainCompositeVector = 0x82ED6A8C;
inline constexpr uint32_t kImageOverlayColourScale = 0x82ED6A58;  // f32
inline constexpr uint32_t kImageOverlayAlphaScale = 0x82ED6A54;  // f32
inline constexpr uint32_t kImageOverlayColour = 0x8201B148;  // three f64 downwards
inline constexpr uint32_t kTintModifier = 78;
inline constexpr uint32_t kStepModifier = 79;

}  // namespace tb

// (r3 u8 flag, non-zero: the debug menu pauses the game): the scene pass.
TB_DECLARE_GUEST_SIGNED(RenderScene, 0x820AE320, void(uint32_t))
// (): the first drawing of a frame outside the front end, inside a tiled
// frame of its own.
TB_DECLARE_GUEST_SIGNED(PlayerViewsPrePass, 0x82188B48, void())
// (): the twelve game-wide settings that follow the difficulty.
TB_DECLARE_GUEST_SIGNED(ApplyDifficultySettings, 0x8209EEF0, void())
