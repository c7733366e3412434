#pragma once
// Player support and held items. The routines of this folder that folders
// below it call are declared in the lowest of them, in the headers included
// here.
#include "active_objects/player_calls.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/player_calls.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/pad_response.h"
#include "player_control/player_support_calls.h"
#include "players/record_accessors.h"
#include "stage_objects/player_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The aim sprite's texture record (32 x 32), also the menu cursor.
inline constexpr uint32_t kAimSprite = 0x83066D08;
}  // namespace tb

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST(ModelPoolUpdateStep, 0x820A5390)  // also known as FrontEndEffectStep, WorldEffectRecordsStep
// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST(HeldItemStageSetupA, 0x820ADB18)
// Stage set-up of the current player: held items and models (the spawn is
// PlayerSpawnSetup).
TB_DECLARE_GUEST(HeldItemStageSetupB, 0x820ADBE0)
TB_DECLARE_GUEST(PlayerModelStageSetup, 0x820AF470)
// (hand): places the hand's item before the camera, builds its model's part
// matrices and node states and starts its firing visuals.
TB_DECLARE_GUEST(HeldItemDraw, 0x820A9090)
// (hand): objects a firing hand throws or launches, by drawn item code.
TB_DECLARE_GUEST(HandThrowObject, 0x820A8248)
TB_DECLARE_GUEST(HandLaunchObject, 0x820A8818)
TB_DECLARE_GUEST(HandLaunchTimedObject, 0x820A7A90)
TB_DECLARE_GUEST(HandLaunchSpinningObject, 0x820A7E50)

// () -> the player value an object pass reads first; (id, f1 value): held
// slots 1 and 2, a new id taken once the old one has gone quiet.
TB_DECLARE_GUEST(ObjectPlayerValue, 0x820B0828)
TB_DECLARE_GUEST(ObjectPlayerLeafB, 0x820B0888)
TB_DECLARE_GUEST(ObjectPlayerLeaf, 0x820B0938)
// () -> f1 the in-game menu's progress by the mode word.
TB_DECLARE_GUEST(MenuPlayerLeaf, 0x820B1738)
// (f1 length, f2 target): starts the transition from the queried source.
TB_DECLARE_GUEST(AiPlayerTransitionSetup, 0x820B20B8)

// (f1 speed ratio, f2 side offset)
TB_DECLARE_GUEST(ViewSwayStep, 0x820AEB80)
// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST(StartViewAnimation, 0x820AF258)
TB_DECLARE_GUEST(PickIdleSwayTarget, 0x820AE560)
// (offset)
TB_DECLARE_GUEST(SmoothViewOffset, 0x820AE800)
// () -> f1 player +700
TB_DECLARE_GUEST(PlayerSwayIntensity, 0x820B3CD0)  // also known as CurrentPlayerFloat700
// () -> f1
TB_DECLARE_GUEST(PlayerViewBarAmount, 0x820B1940)
TB_DECLARE_GUEST(GameSetupValueIsTwo, 0x820B2CB8)
// (f1 target, f2 duration)
TB_DECLARE_GUEST(StartZoomRampTimed, 0x820B14A0)  // also known as StartPauseOverlayAnim

// (f1 speed): picks the slow or fast motion cycle; (f1 x) sets its speed.
TB_DECLARE_GUEST(CycleAnimSelect, 0x820AF0B0)  // also known as ChooseViewAnimation
TB_DECLARE_GUEST(CycleAnimSetSpeed, 0x820AF2B8)  // also known as RampViewAnimationSpeed
// (hand): the hand's next random sway control point.
TB_DECLARE_GUEST(HandRandomSlotRefill, 0x820A6B98)  // also known as HandSwayNextPoint
// (f1 factor); (forward, up): the smoothing of the view vectors.
TB_DECLARE_GUEST(SetViewSmoothing, 0x820AEAB8)
TB_DECLARE_GUEST(SmoothViewVectors, 0x820AE8E0)
// () -> the address of the current player's position before the move (+1328).
TB_DECLARE_GUEST(CurrentPlayerSubRecord1328, 0x820B3E00)
// (index) -> the spawn pad there, 0 past the pads; () -> the pad count.
TB_DECLARE_GUEST(GetSpawnPad, 0x820AF838)  // also known as GetIndexedPlayerState
TB_DECLARE_GUEST(GetSpawnPadCount, 0x820AF868)  // also known as GetIndexedPlayerCount

// (animation, first frame, end frame, out three s32): the root's travel.
TB_DECLARE_GUEST(AnimRootTravel, 0x820AF3C8)

// (): the ammunition group of hand 0 on an in-game menu page.
TB_DECLARE_GUEST(MenuHudPanelDraw, 0x820A6270)
// (icon, -, -, -, mirror, -, -, colour 0, stack colours 1..3; f1 x, f2 mode,
// f3 y, f4 vertical offset): a texture record centred on x.
TB_DECLARE_GUEST(HudIconDraw, 0x820A56C0)
// (counter) -> that 32-bit counter of the current statistics record.
TB_DECLARE_GUEST(GetStatisticCounter, 0x820A6670)

namespace tb {
inline constexpr uint32_t kPieceGravity = 0x82003744;
inline constexpr uint32_t kHandThrowSpeed = 0x820037D0;  // also the timed object's
inline constexpr uint32_t kMotionTable = 0x82423E0C;  // two 24-byte entries
inline constexpr uint32_t kLandSoundWord = 0x82F1E8C0;
// The wide printf formats of the HUD's counts (one integer) and of a clock,
// minutes and seconds.
inline constexpr uint32_t kHudNumberFormat = 0x8200376C;
inline constexpr uint32_t kClockFormat = 0x82003774;

}  // namespace tb

// The item table's accessors and the item statistics.
// (item) -> f1 a statistic of the item screens, from the item's table entry.
TB_DECLARE_GUEST(ItemFloatAt20, 0x820A4248)
TB_DECLARE_GUEST(ItemFloatAt24, 0x820A4260)
TB_DECLARE_GUEST(ItemFloatAt28, 0x820A4278)
TB_DECLARE_GUEST(ItemFloatAt32, 0x820A4290)
TB_DECLARE_GUEST(ItemFloatAt36, 0x820A42A8)
TB_DECLARE_GUEST(ItemFloatAt44, 0x820A4330)
TB_DECLARE_GUEST(ItemFloatAt48, 0x820A4348)
TB_DECLARE_GUEST(ItemFloatAt52, 0x820A4360)
// (item) -> the text of one of the entry's text ids.
TB_DECLARE_GUEST(ItemTextAt16, 0x820A42C0)
TB_DECLARE_GUEST(ItemTextAt18, 0x820A42D8)
TB_DECLARE_GUEST(ItemTextAt42, 0x820A42F0)
TB_DECLARE_GUEST_SIGNED(ItemNameText, 0x820A4308, uint32_t(uint32_t))
// (item, ignored) -> f1 one image float for every item.
TB_DECLARE_GUEST(MenuConstantFloat, 0x820A4320)
// (hand, direction) -> the item the hand shows.
TB_DECLARE_GUEST(HandDisplayedItem, 0x820A6F10)
// () -> counter 7 of the current statistics record.
TB_DECLARE_GUEST(GetEndScreenWord, 0x820A6888)

// Hand item selection: (hand, item, tag) records a change request.
TB_DECLARE_GUEST(RequestHandItem, 0x820A6F70)  // also known as HandRequestItem
