#pragma once
// The player view: view modes and their cameras (stage intro, intro path,
// death replay, scripted camera, multiplayer start), the per-player view
// frame with the death sequence, HUD messages and blink texts, the hit
// effects, the in-game menu sequence, the hold-flag words and the body model.
#include "world_records/character_record.h"
#include "ai_commands/view_mission_globals.h"  // the scripted camera and mission words
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/record_accessors.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// --- globals with known image addresses ---
// The view modes' path clock: the current step of the path (its points are
// the scripted path's, kPathPoints) and the time within it.
inline constexpr uint32_t kIntroPath = kPathPoints;       // CameraPathPoint steps, 0 = none
inline constexpr uint32_t kIntroPathStep = 0x824240B8;    // s32
inline constexpr uint32_t kIntroPathTime = 0x82F1F930;    // f32
inline constexpr uint32_t kGlobalPlayerFlags = 0x82F1F968;  // hold bits; hides the blink text
inline constexpr uint32_t kFrameStamp = 0x82F1F41C;     // s32 stage clock

// --- globals whose image addresses are not known yet (placeholders) ---
// A view mode's end, which the camera step raises and the player update
// advances on: one word with kViewModeAdvance.
inline constexpr uint32_t kViewSequencePending = frame::kViewModeAdvance;
inline constexpr uint32_t kViewFadeInFromBlack = kUnplacedBase + 0xF3F704;
inline constexpr uint32_t kIntroRecord = kUnplacedBase + 0xF3F70C;     // CameraSpot, 0 = none
inline constexpr uint32_t kDeathReplayCount = kUnplacedBase + 0xF3F718;
inline constexpr uint32_t kViewSearchPoint = 0x82F1F460;  // three floats
inline constexpr uint32_t kViewLookAtObject = 0x82F1F1AC;
inline constexpr uint32_t kViewMpStartValueA = kUnplacedBase + 0xF3F750;      // angle, degrees
inline constexpr uint32_t kMpStartRateA = kUnplacedBase + 0xF3F754;
inline constexpr uint32_t kMpStartValueB = kUnplacedBase + 0xF3F758;      // distance
inline constexpr uint32_t kMpStartRateB = kUnplacedBase + 0xF3F75C;
inline constexpr uint32_t kHudMessageParam = kUnplacedBase + 0xF3F760;
inline constexpr uint32_t kIntroBodyAnimIndex = kUnplacedBase + 0xF3F768;
inline constexpr uint32_t kAltControlPlacement = kUnplacedBase + 0xF3F76C;
// The start items that entering play hands out are the ones the stage's
// player set-up list chose (hand 0, hand 1): nothing else writes them, so a
// word of its own would leave a one-player game empty-handed.
inline constexpr uint32_t kStartHandItems = life::kStartItemHand0;
static_assert(life::kStartItemHand1 == kStartHandItems + 4);
inline constexpr uint32_t kBodyRemoved = kUnplacedBase + 0xF3F778;
inline constexpr uint32_t kMessageInsetWord = kUnplacedBase + 0xF3F784;
inline constexpr uint32_t kMenuTimeStep = kUnplacedBase + 0xF3F7B8;       // f32

// --- image constants (the zero, one and scale constants are the tree's) ---
inline constexpr uint32_t kViewZero = kConstA80;   // R0
inline constexpr uint32_t kViewUnit = kConstAD8;   // full level or alpha
inline constexpr uint32_t kIntroTextTimeA = kUnplacedBase + 0x5A00;  // also the death body fade
inline constexpr uint32_t kIntroTextTimeB = kUnplacedBase + 0x5A04;
inline constexpr uint32_t kIntroEndTime = kUnplacedBase + 0x5A08;
inline constexpr uint32_t kReplayViewTime = kUnplacedBase + 0x5A0C;
inline constexpr uint32_t kViewPathFadeLead = kUnplacedBase + 0x5A10;
inline constexpr uint32_t kMpStartSpeedUpEnd = kUnplacedBase + 0x5A14;
inline constexpr uint32_t kMpStartSlowDownStart = kUnplacedBase + 0x5A18;
inline constexpr uint32_t kMpStartTurnEnd = kUnplacedBase + 0x5A1C;
inline constexpr uint32_t kMpStartZoomStart = kUnplacedBase + 0x5A20;
inline constexpr uint32_t kMpStartZoomUp = kUnplacedBase + 0x5A24;
inline constexpr uint32_t kMpStartHeightFactor = kUnplacedBase + 0x5A28;
inline constexpr uint32_t kMpStartEndDistance = kUnplacedBase + 0x5A30;
inline constexpr uint32_t kMpStartAngle = kUnplacedBase + 0x5A34;
inline constexpr uint32_t kDeathTintAlpha = kUnplacedBase + 0x5A38;
inline constexpr uint32_t kUnsetValue = kUnplacedBase + 0x5A3C;
inline constexpr uint32_t kAltSearchRadius = kUnplacedBase + 0x5A40;
inline constexpr uint32_t kPlayerSearchRadius = kUnplacedBase + 0x5A44;
inline constexpr uint32_t kViewUnitSpeed = kUnplacedBase + 0x5A48;
inline constexpr uint32_t kHeadingOffset = kUnplacedBase + 0x5A4C;
// The start of the hit, tilt and zoom ramps: the image's zero, which a hit
// stores in the timers the ramps compare with it.
inline constexpr uint32_t kRampStart = kConstA80;
inline constexpr uint32_t kRampOff = kUnplacedBase + 0x5A54;
inline constexpr uint32_t kHitIndexScale = kUnplacedBase + 0x5A58;
inline constexpr uint32_t kAngleWrapThreshold = kUnplacedBase + 0x5A5C;
inline constexpr uint32_t kBodyScale = kUnplacedBase + 0x5A60;
inline constexpr uint32_t kMinimumTiltLength = kUnplacedBase + 0x5A68;
inline constexpr uint32_t kArmTimeScale = kUnplacedBase + 0x5A6C;
inline constexpr uint32_t kDefaultArmDuration = kUnplacedBase + 0x5A74;
inline constexpr uint32_t kTiltLeadTime = kUnplacedBase + 0x5A78;
inline constexpr uint32_t kHitTintTable = kUnplacedBase + 0x5B00;     // 8 x 44 bytes
inline constexpr uint32_t kHitDisplayTable = kUnplacedBase + 0x5C80;  // 8 x 12 bytes
inline constexpr uint32_t kIntroBodyAnimTable = kUnplacedBase + 0x5D00;  // 16-byte rows
inline constexpr uint32_t kMenuSoundSource = kUnplacedBase + 0x5D80;     // source-file text of the menu sounds

// Buttons that skip the intro and the replay views.
inline constexpr uint32_t kIntroSkipButtons = 0xF030;
inline constexpr uint32_t kReplaySkipButtons = 0xF000;
inline constexpr uint32_t kRespawnButtons = 0xB000;

// Entries of the stage's set-up list the player set-up reads, after their
// kind word: a spawn pad, an item or ammunition gift, an intro view and the
// entries of one word.
struct SetupSpawnPadEntry {
  be<uint32_t> kind;
  be<uint32_t> pad;       // +4 pad number
  be<int32_t> selector;   // +8 the set-up selector it belongs to
};
struct SetupGiftEntry {
  be<uint32_t> kind;
  be<uint32_t> first;     // +4 item, or ammunition type
  be<uint32_t> second;    // +8 second item (negative none), or amount
  be<int32_t> selector;   // +12
};
struct SetupIntroEntry {
  be<uint32_t> kind;
  be<uint32_t> place[5];  // +4 integers scaled to floats in place
  uint8_t unknown24[4];
  be<uint32_t> title;     // +28 text id in the high half, then the text
  be<uint32_t> subtitle;  // +32, 0 none
  be<uint32_t> next;      // +36 the intro entry list
};
struct SetupWordEntry {
  be<uint32_t> kind;
  be<uint32_t> value;  // +4
};
static_assert(offsetof(SetupSpawnPadEntry, selector) == 8 && offsetof(SetupWordEntry, value) == 4 &&
              offsetof(SetupGiftEntry, first) == 4 && offsetof(SetupGiftEntry, selector) == 12 && offsetof(SetupIntroEntry, title) == 28 &&
              offsetof(SetupIntroEntry, next) == 36);

// A camera of the image: the intro record and the scripted camera spots.
struct CameraSpot {
  uint8_t unknown0[4];
  be<float> eye[3];    // +4
  be<float> yaw;       // +16, radians
  be<float> pitch;     // +20, radians
  be<int32_t> pad;     // +24, anchor pad number
  be<uint32_t> text[2];  // +28, intro texts (the second may be 0)
};
static_assert(sizeof(CameraSpot) == 36);

// One step of the intro camera path.
struct CameraPathPoint {
  uint8_t unknown0[4];
  be<uint32_t> flags;     // +4, bit 0 ends the path three steps back
  be<float> offset[3];    // +8
  be<float> curve;        // +20
  be<float> duration;     // +24
  be<int32_t> pad;        // +28, negative = anchor at the player
};
static_assert(sizeof(CameraPathPoint) == 32);

struct IntroBodyAnim {
  be<uint32_t> animation;
  be<float> start_frame;
  be<float> end_frame;
  be<float> speed;
};
static_assert(sizeof(IntroBodyAnim) == 16);

struct HitTintRow {
  uint8_t unknown0[8];
  be<float> hold_time;    // +8
  uint8_t unknown12[4];
  be<float> tint_start;   // +16
  be<float> rise_time;    // +20
  be<float> tint_end;     // +24
  be<float> peak;         // +28
  be<int32_t> colour[3];  // +32
};
static_assert(sizeof(HitTintRow) == 44);

struct HitDisplayRow {
  be<int32_t> start, change, end;
};
static_assert(sizeof(HitDisplayRow) == 12);

// Hold bits of the flag words, by holder.
inline constexpr uint32_t kMenuHoldBit = 1, kHitHoldBit = 4, kScriptHoldBit = 2;

}  // namespace tb

// (buttons, previous buttons, eye, target, up, anchor room, anchor point);
// the scripted update's Part calls it PlayerMovementStep.
TB_DECLARE_GUEST_SIGNED(ViewModeCameraStep, 0x820B6A28, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(RemovePlayerBodyCharacter, 0x820B5EF0)  // also known as DetachPlayerBodyModel
TB_DECLARE_GUEST_SIGNED(PlayerViewFrame, 0x820BF968, void())
TB_DECLARE_GUEST_SIGNED(PlayerMessageDraw, 0, void())
// (): the current blink text on a bar near the view's top, or else, when the
// debug menu asks for it, the player's area, position and heading; the view
// frame's draw list knew it as BlinkTextDraw.
TB_DECLARE_GUEST_SIGNED(ViewFrameMessagePanel, 0x820B4768, void())
TB_DECLARE_GUEST_SIGNED(GetFrameStamp, 0x820B57F8, uint32_t())
TB_DECLARE_GUEST(PlayerBodyModelStep, 0x820B5A38)
// (body object).
TB_DECLARE_GUEST_SIGNED(PlayerBodyDraw, 0x820B5750, void(uint32_t, uint32_t))
// (): the hit tint and hit display of the current player, first in each
// update step; the update's Part calls it PlayerHitEffectsStep, for the hold
// flags the tint sets and clears.
TB_DECLARE_GUEST(PlayerHitEffectsStep, 0x820BBC20)  // also known as PlayerFlagsStep
// (f1 amount): armour from a picked-up object.
TB_DECLARE_GUEST(ObjectPlayerRecordCopy, 0x820B40C0)
// (player, f1 amount): the port's pick-up hook; non-zero leaves the display alone.
TB_DECLARE_GUEST(tb_pick_up, 0)
TB_DECLARE_GUEST_SIGNED(PlayerRespawn, 0x820BF568, void())
