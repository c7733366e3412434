#pragma once
// Player support and held items.
#include "players/record_accessors.h"
#include "tb_pch.h"

namespace tb {
// The aim sprite's texture record (32 x 32), also the menu cursor.
inline constexpr uint32_t kAimSprite = 0x83066D08;
}  // namespace tb

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST(ModelPoolUpdateStep, 0x820A5390)  // also known as FrontEndEffectStep, WorldEffectRecordsStep
// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST(HeldItemStageSetupA, 0x820ADB18)
// Stage set-up of the current player: held items, spawn, models.
TB_DECLARE_GUEST(HeldItemStageSetupB, 0x820ADBE0)
TB_DECLARE_GUEST(PlayerSpawnSetup, 0x820AFC48)
TB_DECLARE_GUEST(PlayerModelStageSetup, 0x820AF470)
// (hand 0 or 1).
TB_DECLARE_GUEST(HandIdleState9Step, 0x820A74A0)  // also known as ScenePassLeafStep
TB_DECLARE_GUEST(HandsDrawPass, 0x820AA748)
// (hand): places the hand's item before the camera, builds its model's part
// matrices and node states and starts its firing visuals.
TB_DECLARE_GUEST(HeldItemDraw, 0x820A9090)
// (hand): objects a firing hand throws or launches, by drawn item code.
TB_DECLARE_GUEST(HandThrowObject, 0x820A8248)
TB_DECLARE_GUEST(HandLaunchObject, 0x820A8818)
TB_DECLARE_GUEST(HandLaunchTimedObject, 0x820A7A90)
TB_DECLARE_GUEST(HandLaunchSpinningObject, 0x820A7E50)
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)
TB_DECLARE_GUEST(ModelPoolDrawStep, 0x820A5500)  // also known as SceneOverlayStep

// Services of the pad control and the player's moves.
// (hand) -> f1 the float +536 of the hand's block.
TB_DECLARE_GUEST(HandFloatAt2872, 0x820A4378)
// (fire request): the per-frame hand logic of the current player.
TB_DECLARE_GUEST(HandsUpdate, 0x820AD538)
// (amount, side): steps the stance +416 within 0..2; the side byte locks a
// toggled low stance.
TB_DECLARE_GUEST(ChangeStanceLevel, 0x820B0000)
// () -> the player value an object pass reads first; (id, f1 value): held
// slots 1 and 2, a new id taken once the old one has gone quiet.
TB_DECLARE_GUEST(ObjectPlayerValue, 0x820B0828)
TB_DECLARE_GUEST(ObjectPlayerLeafB, 0x820B0888)
TB_DECLARE_GUEST(ObjectPlayerLeaf, 0x820B0938)
// () -> f1 the in-game menu's progress by the mode word.
TB_DECLARE_GUEST(MenuPlayerLeaf, 0x820B1738)
// (f1 length, f2 target): starts the transition from the queried source.
TB_DECLARE_GUEST(AiPlayerTransitionSetup, 0x820B20B8)
// Item selection from the pad; D replaces an item that has gone.
TB_DECLARE_GUEST(PadItemCycleA, 0x820A7058)
TB_DECLARE_GUEST(PadItemCycleB, 0x820A7150)
TB_DECLARE_GUEST(PadItemCycleC, 0x820A7230)
TB_DECLARE_GUEST(PadItemCycleD, 0x820A7340)
// Rate ramps of the current player: A (f1 direction) the pitch rate +620,
// B (f1 amount) +8512, D (f1 amount, f2 scale) +8516; C (f1 direction) -> f1.
TB_DECLARE_GUEST(PadResponseCurveA, 0x820B1AD8)
TB_DECLARE_GUEST(PadResponseCurveB, 0x820B1C48)
TB_DECLARE_GUEST(PadResponseCurveC, 0x820B1DB8)
TB_DECLARE_GUEST(PadResponseCurveD, 0x820B1E28)
// (f1 view field): starts a view-field ramp toward it.
TB_DECLARE_GUEST(StartZoomRamp, 0x820B14D0)  // also known as PadOptionLeaf
// (): the zoom ramp toward the current zoom step.
TB_DECLARE_GUEST(PlayerActionHelperC, 0x820B1548)
// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST(ViewAngleBlendStep, 0x820B1650)  // also known as PlayerViewportSelect
TB_DECLARE_GUEST(ViewAngleBlendRunning, 0x820B1628)  // also known as PauseOverlayAnimRunning
// (bits, clear) on player flag word B.
TB_DECLARE_GUEST(ChangeCurrentPlayerFlagsB, 0x820A64C0)
// (triangle, f1 x, f2 z) -> f1 the ground height there.
TB_DECLARE_GUEST(AltControlProbe, 0x820B2588)
// (value) -> +4252 of the current player.
TB_DECLARE_GUEST(SetCurrentPlayerWord4252, 0x820A4530)
// Crosshair steps: A (f1 x, f2 y, f3 speed limit), B (f1 x, f2 y).
TB_DECLARE_GUEST(PadAimHelperA, 0x820A47D8)
TB_DECLARE_GUEST(PadAimHelperB, 0x820A4828)
// (f1, f2 target, f3 crosshair factor, f4 hands factor).
TB_DECLARE_GUEST(CrosshairAimUpdate, 0x820A4578)
// (item, amount); (item) -> pool count; (hand) -> loaded rounds.
TB_DECLARE_GUEST(GiveAmmoForItem, 0x820AABB0)
TB_DECLARE_GUEST(GetAmmoCountForItem, 0x820A5620)
TB_DECLARE_GUEST(GetHandLoadedRounds, 0x820A55C8)
// (): the steered object's mount point, turned by its heading.
TB_DECLARE_GUEST(AltControlMountPoint, 0x820B0A20)  // also known as PlayerAimMatrix
// (out vector): the steered object's aim direction.
TB_DECLARE_GUEST(AltControlAimDirection, 0x820B1048)  // also known as AltControlDirection
// (target point, line-test word, floor-triangle word out, f1 angle) -> 1 when
// the player may stand there while it drives an object.
TB_DECLARE_GUEST(PlayerBodyPoseProbe, 0x820B0F50)
// (position, room word, segment out a, segment out b, f1 heading) -> non-zero
// when the steered object's footprint is free there.
TB_DECLARE_GUEST(AltFootprintClear, 0x820B0CC8)  // also known as PlayerBodyPoseStep
// (player): the body object's rooms after a move.
TB_DECLARE_GUEST(PlayerBodyRoomUpdate, 0x820B1130)  // also known as PlayerObjectInteract
// (index, unused, out point, out ahead point, f1 time): the scripted path;
// the intro path camera knows it as IntroCameraPathPoint (eye, target).
TB_DECLARE_GUEST(PlayerPathPoint, 0x820B05E0)
// () -> f1 the pitch in radians.
TB_DECLARE_GUEST(CurrentPlayerPitchRadians, 0x820B3D08)


// The current player's ground, view position and view orientation.
// (a, b, c, start triangle, start point m)
TB_DECLARE_GUEST(PlayerGroundStep, 0x820B00A8)
// (f1 speed base, f2 speed, f3 side offset)
TB_DECLARE_GUEST(ViewOrientStep, 0x820B23B0)  // also known as ViewShakeStep
// (f1 speed ratio, f2 side offset)
TB_DECLARE_GUEST(ViewSwayStep, 0x820AEB80)
// (animation, mirror, f1 start, f2 speed)
TB_DECLARE_GUEST(StartViewAnimation, 0x820AF258)
TB_DECLARE_GUEST(PickIdleSwayTarget, 0x820AE560)
// (offset)
TB_DECLARE_GUEST(SmoothViewOffset, 0x820AE800)
// () -> f1 player +700
TB_DECLARE_GUEST(PlayerSwayIntensity, 0x820B3CD0)  // also known as CurrentPlayerFloat700
// (): the eye over the ground and the body at the player; the view modes'
// update and the death replay know it as AltControlStep.
TB_DECLARE_GUEST(PlayerViewPositionStep, 0x820B2608)
// Pane geometry and the view tint of the current player.
TB_DECLARE_GUEST(PlayerPaneWidth, 0x820B2CE8)  // also known as PlayerViewportWidth
TB_DECLARE_GUEST(PlayerPaneHeight, 0x820B2DE8)  // also known as PlayerViewportHeight
TB_DECLARE_GUEST(PlayerPaneTop, 0x820B2EE8)  // also known as PlayerViewportTop
// () -> f1
TB_DECLARE_GUEST(PlayerViewBarAmount, 0x820B1940)
TB_DECLARE_GUEST(GameSetupValueIsTwo, 0x820B2CB8)
// (c1, c2, c3, f1 opacity); (unused, c1, c2, c3, f1 duration, f2 opacity).
TB_DECLARE_GUEST(SetViewTint, 0x820B2028)  // also known as AiPlayerQueryA
TB_DECLARE_GUEST(StartViewTintFade, 0x820B2050)  // also known as PlayerParamBlendStart
TB_DECLARE_GUEST(PlayerUpdatePreStep, 0x820B2130)
// (f1 target, f2 duration)
TB_DECLARE_GUEST(StartZoomRampTimed, 0x820B14A0)  // also known as StartPauseOverlayAnim

// Services of the update built elsewhere.
TB_DECLARE_GUEST(PlayerExplosionStep, 0x820B29E0)
TB_DECLARE_GUEST(PlayerAngleStep, 0x820B2878)
TB_DECLARE_GUEST(EndMissionToFrontEnd, 0x820AE4D0)
// (hand, item)
TB_DECLARE_GUEST(ChangeHandItem, 0x820A7508)
TB_DECLARE_GUEST(PlayerLoopSoundStep, 0x820B19A0)
// () -> f1 the motion animation's phase
TB_DECLARE_GUEST(PlayerControlModelStep, 0x820AF2E0)
// (f1 phase, f2 speed, f3 sway blend, f4 turn rate)
TB_DECLARE_GUEST(HandSwayStep, 0x820A76E8)
TB_DECLARE_GUEST(PlayerFootprintUpdate, 0x820B3F80)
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
// (target position or 0, f1 value): the aim help's vertical and horizontal
// targets, a new one taken only once the last was held 30 ticks.
TB_DECLARE_GUEST(AimTargetVertical, 0)
TB_DECLARE_GUEST(AimTargetHorizontal, 0)
// () -> the index into the spawn pads for the current player.
TB_DECLARE_GUEST(PlayerSpawnPointPick, 0x820AF878)
// (index) -> the spawn pad there, 0 past the pads; () -> the pad count.
TB_DECLARE_GUEST(GetSpawnPad, 0x820AF838)  // also known as GetIndexedPlayerState
TB_DECLARE_GUEST(GetSpawnPadCount, 0x820AF868)  // also known as GetIndexedPlayerCount
// (): one kill by the current player in the statistics.
TB_DECLARE_GUEST(AnnouncePlayerEvent, 0x820A66B0)
// (): the second statistics counter.
TB_DECLARE_GUEST(BumpStatisticCounter27, 0x820A6688)  // also known as ItemInfoFlagTest
// (item, counter): one hit of the item in the mission statistics.
TB_DECLARE_GUEST(BumpItemStatistic, 0x820A6610)

// Services of the player code that the AI commands call.
// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST(StartViewTintAlphaFade, 0)
// (ammo type) -> the pool plus the rounds loaded in hands that use it.
TB_DECLARE_GUEST(AiHandItemQuery, 0x820AAA28)
// () -> the statistics counter +108 of the current player.
TB_DECLARE_GUEST(GetStatisticsWord108, 0x820A66A0)
// (animation, first frame, end frame, out three s32): the root's travel.
TB_DECLARE_GUEST(AnimRootTravel, 0x820AF3C8)
// (origin out, direction out): origin zero, direction the unit view ray
// through the current player's aim point.

// Services of the player view.
// (followed object, centre, ignored object, start, room, f1 least distance)
// -> 0 when no clear floor point is found; the point goes to the view
// search point and the followed object to the view's look-at word.
TB_DECLARE_GUEST(FindClearPointAround, 0x820B0278)  // also known as PlayerViewCollision
// Draw steps of the view frame.
// (): the two gauge strips under a fixed camera; the darkened border that
// opens while the player aims; the sprite at the on-screen aim point.
TB_DECLARE_GUEST(DrawGaugeStrips, 0x820B3338)
TB_DECLARE_GUEST(DrawAimVignette, 0x820B3870)
TB_DECLARE_GUEST(DrawAimPointSprite, 0x820A64F0)
TB_DECLARE_GUEST(PlayerHudDraw, 0x820A5A18)
// (): the ammunition group of hand 0 on an in-game menu page.
TB_DECLARE_GUEST(MenuHudPanelDraw, 0x820A6270)
// (text, x, horizontal mode, y, vertical mode, style): modes 0 end at the
// anchor, 1 begin there, 2 centre on it; style 0 is the menu colour.
TB_DECLARE_GUEST(HudTextLine, 0x820A5828)
// (value, x, horizontal mode, y, vertical mode, style): the value as text.
TB_DECLARE_GUEST(HudNumberText, 0x820A59B8)
// (icon, -, -, -, mirror, -, -, colour 0, stack colours 1..3; f1 x, f2 mode,
// f3 y, f4 vertical offset): a texture record centred on x.
TB_DECLARE_GUEST(HudIconDraw, 0x820A56C0)
// () -> 1 when the front end's split layout word is 3 or 1, else 0.
TB_DECLARE_GUEST(GameSetupValueIsThreeOrOne, 0x820B30A8)
// (counter) -> that 32-bit counter of the current statistics record.
TB_DECLARE_GUEST(GetStatisticCounter, 0x820A6670)
TB_DECLARE_GUEST(ViewFrameRenderHelper, 0x820B1FA0)
TB_DECLARE_GUEST(ViewFrameTextPanel, 0x820B3440)

namespace tb {
// The scrolling text panel: a stage script sets the state to rolling and
// waits for finished; the counter is the scroll position.
inline constexpr uint32_t kTextPanelCounter = 0x82F1F8C4;  // s32
inline constexpr uint32_t kTextPanelState = 0x82F1F8C8;    // s32: kTextPanelRolling, kTextPanelFinished
inline constexpr uint32_t kTextPanelList = 0x82F1F8CC;     // first TextPanelEntry, 0 = none
inline constexpr int32_t kTextPanelRolling = 1;
inline constexpr int32_t kTextPanelFinished = 2;
// One line of the list; the list ends at a line whose two ids are 0.
struct TextPanelEntry {
  be<uint16_t> text[2];  // text ids of columns A and B; 0x5011 = empty column
  struct {
    be<int16_t> x;
    be<int16_t> align;  // 1 right edge at x, 2 centred, else left edge
  } column[2];
};
static_assert(sizeof(TextPanelEntry) == 12);
inline constexpr uint32_t kZoomStepTime = 0x82003718;
inline constexpr uint32_t kShotAspectScale = 0x82003728;
inline constexpr uint32_t kPieceGravity = 0x82003744;
inline constexpr uint32_t kHandThrowSpeed = 0x820037D0;  // also the timed object's
inline constexpr uint32_t kMotionTable = 0x82423E0C;  // two 24-byte entries
inline constexpr uint32_t kLandSoundWord = 0x82F1E8C0;
// The timed explosions around the player: armed by a stage script or an
// object, stepped by the player update.
inline constexpr uint32_t kExplosionStepCount = 0x82F1F190;  // s32
inline constexpr uint32_t kNextExplosionTime = 0x82F1F45C;   // s32 game ticks
inline constexpr uint32_t kTimedExplosionsOn = 0x82F1F8D0;
// The printf format of a clock, minutes and seconds.
inline constexpr uint32_t kClockFormat = 0x82003774;

}  // namespace tb
// (item) -> non-zero when the item takes ammo.
TB_DECLARE_GUEST(ItemAmmoType, 0x820A55E0)

// Steps of the in-game menu sequence: (raise) -> f1 tilt duration; the tilt
// ramp; the overlay opening and closing; the arm animation start; the arm ramp.
TB_DECLARE_GUEST(PlayerActionHelperA, 0x820B11B0)
TB_DECLARE_GUEST(PlayerActionHelperB, 0x820B1248)
TB_DECLARE_GUEST(PlayerActionHelperD, 0x820B15C8)
TB_DECLARE_GUEST(PlayerActionHelperE, 0x820B17C0)
TB_DECLARE_GUEST(PlayerActionHelperF, 0x820B1880)

// (vector A, vector B): A := zero, B := the view direction through the aim point.
TB_DECLARE_GUEST(AimRayFromScreenPoint, 0x820A4970)  // also known as ResetVectorAndPlayerMatrix

// () -> the current player's word +4376.
TB_DECLARE_GUEST(GetCurrentPlayerWord4376, 0x820A4238)

// Kill notices: () each, with the player concerned current.
TB_DECLARE_GUEST(DeathCountNotice, 0x820A6940)
TB_DECLARE_GUEST(SelfKillNotice, 0x820A6A38)
TB_DECLARE_GUEST(CarrierKillCount, 0x820A6898)
// (text): the text queued in the second font; (text, font): queued as the
// next on-screen message, or as the current player's own with several players.
TB_DECLARE_GUEST(ShowOnScreenMessage, 0x820B4260)  // also known as ControllerBindingWord, ShowHudMessage, ShowPlayerMessage
TB_DECLARE_GUEST(QueueOnScreenMessage, 0x820B4150)
// (corners out, position, f1 heading): the steered object's four corners.
TB_DECLARE_GUEST(AltFootprintCorners, 0x820B0AE0)
// (room word address, -, -, -, -, kind mask, out a, out b, f1..f4 the
// segment) -> non-zero when the segment is clear; a blocked one goes to the
// outputs when out a is given.
TB_DECLARE_GUEST(FootprintEdgeClear, 0x820B0C28)

// The item table's accessors, the ammunition pool and the item statistics.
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
TB_DECLARE_GUEST(ItemNameText, 0x820A4308)
// (item, ignored) -> f1 one image float for every item.
TB_DECLARE_GUEST(MenuConstantFloat, 0x820A4320)
// (type) -> the pool count; (type) -> the type's capacity; (item) -> the
// capacity of the item's type.
TB_DECLARE_GUEST(GetAmmoCount, 0x820A5590)
TB_DECLARE_GUEST(AmmoTypeAmount, 0x820A55A8)
TB_DECLARE_GUEST(ItemAmmoCapacity, 0x820A5670)
// (item) -> 1 when the ammunition-tested cycling may offer the item.
TB_DECLARE_GUEST(ItemAmmoAvailable, 0x820A7638)
// (type, amount): the pool set to the amount, capped; the hand-held supply
// of hand 0's item goes into its loaded rounds.
TB_DECLARE_GUEST(GivePlayerAmmo, 0x820AA8E8)
// (hand, direction) -> the item the hand shows.
TB_DECLARE_GUEST(HandDisplayedItem, 0x820A6F10)
// () -> counter 7 of the current statistics record.
TB_DECLARE_GUEST(GetEndScreenWord, 0x820A6888)

// Hand item selection: (hand, item, tag) records a change request.
TB_DECLARE_GUEST(RequestHandItem, 0x820A6F70)  // also known as HandRequestItem
// (origin out, direction out, hand): zero origin and the unit view-space
// direction of a shot, spread around the screen aim point.
TB_DECLARE_GUEST(ShotEffectTransform, 0x820A49A0)
// (hand): the firing effect of item 32.
TB_DECLARE_GUEST(HandFireEffectStep, 0x820A8B20)
// Held item model: (model record, header, first node b) shows the one of
// nodes b .. b+5 that matches the current player's outfit.
TB_DECLARE_GUEST(ModelNodeDrawStep, 0x820B3168)

