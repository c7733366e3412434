#pragma once
// Player control and view: the per-player update and its services. The
// routines of this folder that folders below it call are declared in the
// lowest of them, in the headers included here.
#include "game_pads/player_calls.h"
#include "image_constants.h"
#include "players/record_accessors.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Stage set-up of the current player; the players' sounds at stage unload.
TB_DECLARE_GUEST_SIGNED(PlayerStageSetup, 0x820BFF40, void())
TB_DECLARE_GUEST_SIGNED(PlayerBodyStageSetup, 0x820BF4A8, void())
TB_DECLARE_GUEST_SIGNED(PlayerSoundsStop, 0x820BFD90, void())
// (motion record, &position, room): the player's 84-byte motion record.
TB_DECLARE_GUEST_SIGNED(InitPlayerPlacement, 0x820B0998, void(uint32_t, uint32_t, uint32_t))  // also known as PlayerStateQuery0998
// (): the two-slot message queue and the global player flags emptied.
TB_DECLARE_GUEST_SIGNED(ResetStageMessages, 0x820B45D0, void())
// (): the HUD message state reset at stage set-up (the player's +4736 and
// +4740, the message ring); its caller knew it as PlayerStageResetWords.
TB_DECLARE_GUEST_SIGNED(ResetPlayerMessages, 0x820B40E8, void())

// The per-frame update of the current player and its services.
// The update of the scripted view modes: the buttons as the pad control
// takes them, and the look stick.
TB_DECLARE_GUEST_SIGNED(PlayerUpdateOne, 0x820BDAC8,
                        void(uint32_t, uint32_t, uint32_t held, uint32_t previous, float look_x, float look_y))
// The interactive update, which hands its pad values on to PadControl.
TB_DECLARE_GUEST_SIGNED(PlayerControlStep, 0x820BC030, tb::PadStepCall)
TB_DECLARE_GUEST_SIGNED(MessageQueueStep, 0x820B4270, void())
TB_DECLARE_GUEST_SIGNED(AdvanceViewMode, 0x820B68F0, void())
// () -> 0 or 161
TB_DECLARE_GUEST_SIGNED(PlayerViewportLeft, 0x820B2D60, uint64_t())  // also known as GameSetupPlayerStepA
TB_DECLARE_GUEST_SIGNED(PlayerUpdatePostStep, 0x820B2308, void())
// (f1 duration, f2 end level)
TB_DECLARE_GUEST_SIGNED(StartPlayerBodyFade, 0x820B2290, void(float, float))  // also known as PlayerBodyKindQuery
// (position, out1, out2) -> 1 accepted, 0 refused with the hit copied out;
// also known as PlayerTryMoveTo, the move's straight try.
TB_DECLARE_GUEST_SIGNED(TryPlayerPosition, 0x820B7D78, uint32_t(uint32_t, uint32_t, uint32_t))
// (area index): the origin of the player's area.
TB_DECLARE_GUEST_SIGNED(ViewMatrixNodeStep, 0x820B30E8, void(uint32_t))

// Services of the update built elsewhere.
// (): the phase timer of the two blink texts (60 / 240 ticks); also known
// as ShortMessageQueueStep.
TB_DECLARE_GUEST_SIGNED(BlinkTextTimerStep, 0x820B46A8, void())
TB_DECLARE_GUEST_SIGNED(PlayerActionInputStep, 0x820B8738, void())
// The alternate control mode's heading, motion and controlled-object
// phases of the control step, built with that mode.
TB_DECLARE_GUEST_SIGNED(AltControlHeadingPhase, 0, void())
TB_DECLARE_GUEST_SIGNED(AltControlMotionPhase, 0, double())
TB_DECLARE_GUEST_SIGNED(AltControlObjectPhase, 0, void())
// Inside a match: (player number) -> 1 when the player is down and out of
// play (a local game, or game type 1 with two or more against it); () -> 1
// while the in-game counter is above 0.
TB_DECLARE_GUEST_SIGNED(PlayerEliminatedCheck, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(InGameCounterPositive, 0, uint32_t())
// (r7 victim's player index, r8 death flag; f1 health loss, f2 armour loss,
// f3, f4 direction x, z): a hit another console reported.
TB_DECLARE_GUEST_SIGNED(PlayerTakeNetworkHit, 0x820BF2E0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float, float, float, float))
// (): the current player dies.
TB_DECLARE_GUEST_SIGNED(PlayerDeath, 0x820BEBD0, void())  // also known as PlayerHitCore
// (property, byte) -> 1 when the property's value has that low byte.
TB_DECLARE_GUEST_SIGNED(PropertyValueByteEquals, 0x820AF7E8, uint32_t(uint32_t, uint32_t))

namespace tb {

inline constexpr uint32_t kProbeRadiusB = kConst3CB4;
// The in-game counter (s32); its image place is not known.
inline constexpr uint32_t kInGameCounter = kUnplacedBase + 0xF63004;
inline constexpr uint32_t kImpulseDecay = 0x82003CB8;
inline constexpr uint32_t kBodyPoseList = 0x824240D4;  // words ended by 0
inline constexpr uint32_t kMenuLevel = 0x82424198;  // f32, scaled and limited on opening
inline constexpr uint32_t kAltSeatOffset = 0x82F1F19C;  // f32 x, y, z
inline constexpr uint32_t kFloatClock = 0x82F1F8A4;  // f32
inline constexpr uint32_t kAltAimSmoothed = 0x82F1F900;  // f32
inline constexpr uint32_t kPathPoints = 0x82F1F934;
inline constexpr uint32_t kBodyPoseCount = 0x82F1F948;  // entries of the one-off table
inline constexpr uint32_t kViewCycleCount = 0x82F1F94C;  // s32
inline constexpr uint32_t kPlayerSetupStage = 0x82F1F950;
inline constexpr uint32_t kPlayerDiedFlag = 0x82F60FD4;  // s32
inline constexpr uint32_t kReadoutTextWord = 0x83063B10;
inline constexpr uint32_t kMessageTextWord = 0x83063B14;

// The two alternating blink texts: the AI queues them, the timer flips
// them, the view frame's message panel draws the current one.
inline constexpr uint32_t kBlinkTextTicks = 0x824241A8;   // s32 left in this phase, negative = none
inline constexpr uint32_t kBlinkTexts = 0x82F1F1C0;       // 2 x 302 bytes of 16-bit characters
inline constexpr uint32_t kBlinkTextBytes = 302;
inline constexpr uint32_t kBlinkTextIndex = 0x82F1F960;   // s32, the text shown, 0 or 1
inline constexpr uint32_t kBlinkTextPhases = 0x82F1F964;  // s32, phases still to show

}  // namespace tb


// () -> 0 during the results countdown, else the player's menu word or its
// health-display countdown being set.
TB_DECLARE_GUEST_SIGNED(PlayerMenuShowing, 0x8213B1C0, uint32_t())

