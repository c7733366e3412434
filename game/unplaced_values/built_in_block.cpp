#include "unplaced_values/built_in_block.h"

#include <bit>
#include <numbers>

#include "active_objects/active_objects.h"
#include "active_objects/body_extent.h"
#include "active_objects/fly_camera.h"
#include "active_objects/hand_firing.h"
#include "active_objects/machines.h"
#include "active_objects/object_update.h"
#include "active_objects/proximity.h"
#include "active_objects/shot_records.h"
#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/model_display.h"
#include "front_end_lobby/network_front.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/mission_pages.h"
#include "front_end_menus/options_draws.h"
#include "front_end_menus/presentation.h"
#include "matchmaking/remote_placement.h"
#include "net_replication/player_motion.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "player_control/player_view.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_records/world_records.h"
#include "image_constants.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace tb {
namespace {

constexpr UnplacedKind kGiven = UnplacedKind::kGiven, kChosen = UnplacedKind::kChosen;

constexpr BuiltInValue F(uint32_t address, float value, UnplacedKind kind = kChosen) {
  return {address, std::bit_cast<uint32_t>(value), kind};
}
constexpr BuiltInValue W(uint32_t address, uint32_t value, UnplacedKind kind = kChosen) {
  return {address, value, kind};
}
constexpr uint32_t Setting(size_t offset) { return kModelDisplaySettings + static_cast<uint32_t>(offset); }

constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// docs/unplaced_words.md gives every entry with its reason (the comment
// above it).
constexpr BuiltInValue kValues[] = {
    // Player control: a stick's full tilt is 80 (the pad layer's range); at
    // full tilt the look turns by 3 degrees a tick in a 60-degree view field;
    // the walk takes the stick's speed whole.
    F(kStickFullScale, 80.0f),
    F(kLookGain, 0.05f),
    // The look stick's axial dead zone: 10 of 80 each side, the port's own
    // look's inner dead zone (an eighth); the moves of layouts 1 and 3 get
    // the 15 of the others. The radial dead zone reaches full tilt at 80
    // and starts at 10, where its scale is 0 (the "- 10" of its ramp), so
    // the aim's look starts from rest; the view auto-centres once the pitch
    // is 10 degrees off either way.
    F(kLookDeadZoneHalf, 10.0f),
    F(kLookDeadZoneLow, -10.0f),
    W(kLayoutMoveDeadZone, 15),
    W(kLookFullScale, 80),
    F(kRadialLookThreshold, 10.0f),
    F(kPitchUpperTolerance, 10.0f),
    // While aiming, the look's gain rises from the radial dead zone's edge
    // to the walk's full-forward edge (70), half linear, half squared.
    F(kAimInnerRadius, 10.0f),
    F(kAimOuterRadius, 70.0f),
    F(kAimMinimumGain, 0.5f),
    // The crosshair (-1..1 across the view): while aiming the look stick
    // places it, full tilt (80) at the edge, whatever the display option (at
    // 0 it stayed in the middle); otherwise it goes to the auto-aim's target
    // closing a quarter of the gap a tick. The sway words stay 0 (no sway):
    // the stick's turn and the held direction's have opposite signs, so
    // which way a trailing crosshair goes is not known.
    F(kCrosshairStickScale, 1.0f / 80.0f),
    F(kCrosshairOptionFactor1, 1.0f),
    F(kCrosshairOptionFactor2, 1.0f),
    F(kCrosshairSpeedLimit, 0.75f),
    // Layouts 1 and 3 pitch with their stick as the others do (at 0 not at
    // all).
    F(kLayoutPitchFactor, 1.0f),
    // The pitch takes the look's rate as it is (the same 3 degrees a tick as
    // the turn); the auto-centre (the same word as the slow digital turn,
    // given) returns the view at half that, so it ends (at 0 it never did,
    // and the player could not pitch again); a held direction turns as a
    // full tilt.
    F(kManualPitchStep, 1.0f),
    F(kSlowDigitalTurn, 0.5f),
    F(kDigitalTurnAmount, 1.0f),
    F(kWalkFactor, 1.0f),
    // The run after three seconds of full forward (given): at most half as
    // fast again as the walk (the multiplier runs from 1 up to it), reached
    // over a second. At 0 the player stopped once the run set in.
    F(kRunRampRate, 0.5f / 60.0f),
    F(kRunMaximum, 1.5f),
    // The player's rise onto higher ground: each tick closes half the gap
    // (the start scale undoes the end scale, so a resting height stays).
    F(kRiseSmoothPre, 2.0f),
    F(kRiseSmoothDecay, 0.5f),
    F(kRiseSmoothPost, 0.5f),
    // Its fall: 0.125 units a tick squared, a character's height (60) in some
    // 31 ticks, half a second; the same under the modifier, for want of
    // another value. The height moves by the mean of the old and new speeds
    // (given), and a landing's speed is that of a fall of the height dropped.
    F(kPlayerGravity, 0.125f),
    F(kGravityModified, 0.125f),
    F(kMovesUnitSpeed, 0.5f, kGiven),
    F(kImpactFactor, 0.25f),
    // The landing dip: a landing faster than 2 (a drop of 16, more than a
    // step) dips the view; below 6 (a drop of 144) the dip speed stays at the
    // -2 it reaches there. The dip speed is held 15 ticks (given), then
    // recovers by 0.1 a tick; the dip value keeps 0.8 of itself a tick, and
    // the eye goes down by half of it: some 5 units on a hard landing, back
    // within a second. At 0 a landing never dipped the view.
    F(kLandingSpeed, -2.0f),
    F(kHardLandingSpeed, -6.0f),
    F(kLandingDipFactor, -0.5f),
    F(kMovesMpStartValueA, -2.0f),
    F(kDipRecover, -0.1f),
    F(kDipDecay, 0.8f),
    F(kDipViewScale, 0.5f),
    // The move probe's height band from the floor: from a step (10) to a
    // character's height (60).
    F(kHeightLead, 60.0f),
    F(kTestSpan, 10.0f),
    // The start view of a match ends once its camera is nearer than 2 units.
    F(kMpStartEndDistance, 2.0f),
    // The look-ahead's level view: a pitch of 0 (the pitch's own level).
    F(kLevelPitch, 0.0f),
    // The world's up is +y: heights are y (given). At 0 the edge push's
    // normal was the normalised zero vector.
    F(kImageUpVector + 4, 1.0f, kGiven),
    // The player's body at its model's own scale (at 0 it was not seen in
    // the intro and death views), replaying the view's animation at the
    // animation's own speed (the unit speed; at 0 it stood still).
    F(kBodyScale, 1.0f),
    F(kViewUnitSpeed, 1.0f),
    // The hand's tilt: at least 6 ticks, the arm's 20 ticks at a frame a
    // tick, the tilt 6 ticks ahead of it.
    F(kMinimumTiltLength, 6.0f),
    F(kArmTimeScale, 1.0f),
    F(kDefaultArmDuration, 20.0f),
    F(kTiltLeadTime, 6.0f),
    // The body shot (hit kind 15) counts in full.
    F(kHitKind15Factor, 1.0f),
    // A distance level runs from the near level up to 255 at the far
    // distance, as it is 255 past it; at 0 it was 0 (the nearest) at every
    // distance inside the far one.
    F(kImageDistanceLevelScale, 255.0f),
    // A double's zero (given by its use: the separating-edge test's zero).
    W(kDoubleZero, 0, kGiven),
    W(kDoubleZero + 4, 0, kGiven),
    // No body is forced on the characters: the override's rest value, -1
    // (given: any other replaces every character's body; at 0 every guard
    // took body 0).
    W(kForcedBodyNumber, 0xFFFFFFFFu),
    // So do the player's hits by characters, the two kinds that become a body
    // shot and kind 8: at 0 no guard's shot ever hurt the player.
    F(kPlayerHitFactor, 1.0f),
    F(kHitKind200Factor, 1.0f),
    F(kHitKind201Factor, 1.0f),
    F(kHitKind8Factor, 1.0f),
    // A script's damage command deals what the object has left and a little
    // more, in full: at 0 it dealt none and a scripted destruction never came.
    F(kDamageMargin, 1.0f),
    F(kAiDamageScale, 1.0f),
    // An absent character is far (given) beyond any distance a command's
    // 16-bit operand gives: at 0 it was always near.
    F(kAbsentDistance, 1.0e9f),
    // The walk cycles' travel: the root channel's values are world units at
    // the model's own scale (the root motion takes them as they are); at 0 a
    // guard's side walk expected to arrive never and kept walking.
    F(kTravelScale, 1.0f),
    // A guard's attack steps play at their animations' own speed whatever
    // the skill: at 0 they never moved on and the guard froze mid-attack.
    F(kStepRateLow, 1.0f),
    F(kStepRateHigh, 1.0f),
    // A character turns toward its target by up to 3 degrees a tick at a
    // factor of 1, as the player's look at full tilt: at 0 no guard ever
    // turned to face the player.
    F(kTurnScale, 3.0f * std::numbers::pi_v<float> / 180.0f),
    // A guard's walk to a point or along its route ends, or moves on to the
    // next pad, once its last step passes within 20 of it (a third of a
    // character's height, more than a tick's walk); at 0 only a step through
    // the very point counted, and a guard could walk past its pads for good.
    F(kArrivalRadius, 20.0f),
    // The guard's side walk: 50 to 150 to one side, the 32-bit draw scaled
    // to a fraction (given), at the walk cycle's own speed, done within 20
    // of the point. At 0 the walk took "forever" ticks at speed 0.
    F(kSideWalkDistance, 100.0f),
    F(kSideWalkDistance + 4, 0.5f),
    F(kSideWalkDistance + 8, 0x1p-32f, kGiven),
    F(kSideWalkSpeed, 1.0f),
    F(kSideWalkReach, 20.0f),
    // The automatic gun. Its set-up angles are whole degrees, its range in
    // the stage's units. It sees the player in the half turn in front, looks
    // around at up to about a degree a tick, tracks with 0.005 radians a tick
    // per tick up to its own top speed, sways once in its 120-tick memory
    // within half its aim tolerance. The tolerance by distance band, far to
    // near: the same width seen nearer is a wider angle. Its bullet goes
    // 4000 as the player's; at full rate a twentieth of a hit a frame within
    // 200, the item's damage whole; a mark one unit off the wall; the barrel
    // spins up in half a second. At 0 the gun never came on target, never
    // turned, and its shots never reached the player.
    F(kGunAngleA, std::numbers::pi_v<float> / 180.0f),
    F(kGunRateB, 1.0f),
    F(kImageGunWindowLow, -std::numbers::pi_v<float> / 2),
    F(kImageGunWindowHigh, std::numbers::pi_v<float> / 2),
    F(kImageGunLookYawAccel, 0.001f),
    F(kImageGunLookYawTop, 0.02f),
    F(kImageGunLookPitchAccel, 0.001f),
    F(kImageGunLookPitchTop, 0.01f),
    F(kImageGunTrackAccel, 0.005f),
    F(kImageGunSwayRate, kTurn / 120.0f),
    F(kImageGunSwaySize, 0.5f),
    F(kAimSpreadValues, 0.02f),
    F(kAimSpreadValues + 4, 0.04f),
    F(kAimSpreadValues + 8, 0.06f),
    F(kAimSpreadValues + 12, 0.1f),
    F(kAimSpreadValues + 16, 0.2f),
    F(kImageGunShotRange, 4000.0f),
    F(kImageGunHitRate, 0.05f),
    F(kImageGunHitDistance, 200.0f),
    F(kImageGunDamage, 1.0f),
    F(kImageGunPullBack, 1.0f),
    F(kImageGunSpinUp, 0.02f),
    F(kImageGunSpinTop, 0.6f),
    F(kImageGunSpinDecay, 0.95f),
    F(kImageGunSpinFloor, 0.01f),
    // The alarm camera sees 30 degrees either side of its facing (the
    // player's own view field is 60), raises the alarm after a second in
    // sight (times the difficulty's factor), and sweeps at 0.0005 radians a
    // tick per tick, braking where v squared times the brake is the way left:
    // 1 / (2 x 0.0005) stops it on its target. At 0 it saw the player only
    // dead ahead and never swept.
    F(kImageCameraViewLow, -std::numbers::pi_v<float> / 6),
    F(kImageCameraViewHigh, std::numbers::pi_v<float> / 6),
    F(kImageCameraSightTime, 60.0f),
    F(kImageCameraSweepAccel, 0.0005f),
    F(kImageCameraBrake, 1000.0f),
    // A character hears at the stage's own distances.
    F(kSetupHearingScale, 1.0f),
    // A bullet is traced 4000 units, past any room's walls.
    F(kShotRange, 4000.0f),
    F(kShotFarDepth, 4000.0f),
    // The player takes a thing within 50 units on the ground and 100 above or
    // below, seen from a height of 20.
    F(kPickupReachNear, 50.0f * 50.0f),
    F(kPickupReachNearLow, -100.0f),
    F(kPickupReachNearHigh, 100.0f),
    F(kPickupLineHeight, 20.0f),
    // A thrown object falls as the player does (0.125 a tick squared), its
    // height moving by the mean of the old and new speeds (given: the two
    // speeds' sum times this); a 32-bit random number scaled to a fraction
    // (given). Its turn to rest runs at its own rate to the end (at 0 the
    // rate died after a tick and the object never came to rest), and a slide
    // slower than a hundredth of a unit a tick stops (at 0 a damped slide
    // crept on for good).
    F(kImageGravity, 0.125f),
    F(kImageAveraging, 0.5f, kGiven),
    F(kImageRandomScale, 0x1p-32f, kGiven),
    F(kImageBlendDecay, 1.0f),
    F(kImageStopLow, -0.01f),
    F(kImageStopHigh, 0.01f),
    // Hits count in full on whole objects and on kinds 13 and 6, a camera's
    // lens too (at 0 no shot ever damaged an object, and cameras could not
    // be shot down).
    F(kDamageScaleK, 1.0f),
    F(kKind13DamageFactor, 1.0f),
    F(kKind6DamageFactor, 1.0f),
    F(kLensDamageFactor, 1.0f),
    // The shot code's view origin: depths and the view axis are measured
    // from 0 (given: its box tests take the axis through x = y = 0).
    W(kShotOrigin, 0, kGiven),
    // The melee strike reaches 50 in front, as the player's hand takes a
    // thing within 50, item 17 twice that, among the things within 150 of
    // the eye (at 0 no strike ever met anyone).
    F(kMeleeReach, 50.0f),
    F(kMeleeLongReach, 100.0f),
    F(kMeleeDepthLimit, 150.0f),
    // The take's second window (a stance of 60 or more) is the first's: at 0
    // the player took nothing in that stance.
    F(kPickupReachFar, 50.0f * 50.0f),
    F(kPickupReachFarLow, -100.0f),
    F(kPickupReachFarHigh, 100.0f),
    // A spawned record's orientation is the identity, its place and damage
    // 0 (given: the released template's one and zero words).
    F(kSpawnDiagonal, 1.0f, kGiven),
    W(kSpawnFill, 0, kGiven),
    // A wheel turns by the distance its contact moved over its radius
    // (given: the factor's product is that angle once it is 1), rolling
    // without slip; at 0 wheels never turned.
    F(kImageVehicleSpinFactor, 1.0f, kGiven),
    // A rotor object's root animation plays at its own speed (at 0 rotor
    // objects hung still).
    F(kImageRotorSpecialSpeed, 1.0f),
    F(kImageRotorNormalSpeed, 1.0f),
    // The ellipse strip's vertices come in mirrored pairs: its angle runs
    // over a half turn to close the ellipse (given).
    F(kEllipseAngleSpan, std::numbers::pi_v<float>, kGiven),
    // The move probe meets the placed things' outlines too: with 0 the line
    // tests' kind mask is empty and the player walks through shut doors.
    W(kProbeKindSwitch, 1),
    // A stage's positions in its own units; hits count in full.
    F(kSetupPositionScale, 1.0f),
    F(kDifficultyHitScale, 1.0f),
    // The options page's two volume rows at y 52 and 96, labels at x 64,
    // each bar 10 high 20 below its label: above the page's option rows,
    // which start two row steps below the row base (140 with the synthetic
    // game's base of 92 and step of 24), the second row where the update's
    // first band ends (its 96). A level runs 0..32767 (given), its
    // fraction of the bar filled; the bar is white, opaque where filled,
    // faint over the rest, and its two parts make the whole bar.
    F(options::kVolumeRowY, 52.0f),
    F(options::kVolumeRowY + 4, 96.0f),
    F(options::kVolumeLabelX, 64.0f),
    F(options::kVolumeSliderYOffset, 20.0f),
    F(options::kVolumeSliderHeight, 10.0f),
    F(options::kVolumeFraction, 1.0f / 32767.0f, kGiven),
    F(options::kSliderGrey, 1.0f),
    F(options::kSliderFilledAlpha, 1.0f),
    F(options::kSliderRestAlpha, 0.25f),
    F(options::kSliderFullScale, 1.0f),
    // The view fades and the stage scripts' countdowns: the countdown runs in
    // ticks (its display takes 60 a second) and a fade lasts this long, one
    // second; the scripts' countdown operands are seconds. At 0 every fade
    // ended at once and a scripted countdown expired on its first tick.
    F(kConst4184, 60.0f),
    // The main menu's item texts start at x 100, a row takes hits 24 high.
    W(fe::kMainMenuTextX, 100),
    W(fe::kMainMenuHitHeight, 24),
    // Screen 10's slider track runs from x 55 to 355 (given) and fills from
    // 55 to the right: a full slider fills the track's 300 units.
    F(fe::kCustomFillWidth, -300.0f),
    // The objectives are lettered (given), from A; at 0 every label was an
    // empty text that measured no height, and all objectives were drawn on
    // the first one's line.
    W(fe::kObjectiveLabelText, 0x00410000),
    W(fe::kObjectiveLabel, fe::kObjectiveLabelText),
    // Screen 36's second paragraph starts 115 below the top plus the first's
    // height (given): the first starts at 100, a line's gap before the second.
    F(options::kInfoParagraphY, 100.0f),
    // The set-up hub (screen 15): its eight rows 20 apart below its title
    // (y 95), from y 120 to 280 in the 330-high view, its split-screen picker
    // at the labels' column (x 57). At 0 the rows crossed the title.
    W(mp::kSetupListTop, 100),
    F(mp::kSplitPickerX, 57.0f),
    // Screen 18's stick steps a player's row once pushed past half its full
    // tilt (80); at 0 any tremor stepped it.
    F(mp::kMenuStickThresholdX, 40.0f),
    F(mp::kMenuStickThresholdY, 40.0f),
    // Screen 21's grid of the four players: the set-up screens' content area,
    // from the labels' x (57) and the summary's first row (115), 300 wide as
    // the slider track and 150 high, above the prompts.
    W(mp::kTeamGridRect, 57),
    W(mp::kTeamGridRect + 4, 115),
    W(mp::kTeamGridRect + 8, 300),
    W(mp::kTeamGridRect + 12, 150),
    // The player cards, two rows of two above the lobby's status (its middle
    // at y 96, two lines reach up to 82): each card's name from the left of
    // a name area of 85 beside a portrait area of 30, from x 76 and 76
    // apart, room for the lobby's state tag (the port's, in the names' size:
    // NOT READY is some 66 wide) that ends just left of the name it tags,
    // the second card's portrait ending short of the START box; the names in
    // the menus' units (a text scale of 1), the second row 20 lower. Present
    // players' frames are light, open places darker, the two teams warm and
    // cool; the pointer's card gets a faint box a margin of 2 round its
    // name. An open place is named "OPEN". At 0 no card was drawn, and no
    // screen named its players.
    F(mp::kPlayerCardLayout, -20.0f),
    W(mp::kPlayerCardLayout + 4, 0xE0B8A0FF),
    W(mp::kPlayerCardLayout + 8, 0x8C7060FF),
    W(mp::kPlayerCardLayout + 12, 0xA8C0E0FF),
    W(mp::kPlayerCardLayout + 16, 0x60708CFF),
    W(mp::kPlayerCardLayout + 20, 0xE8DCC0FF),
    W(mp::kPlayerCardLayout + 24, 0x8C8474FF),
    F(mp::kPlayerCardLayout + 28, 2.0f),
    F(mp::kPlayerCardLayout + 32, 0.0f),
    F(mp::kPlayerCardLayout + 36, 85.0f),
    F(mp::kPlayerCardLayout + 40, 30.0f),
    F(mp::kPlayerCardLayout + 44, 20.0f),
    F(mp::kPlayerCardLayout + 48, 20.0f),
    F(mp::kPlayerCardLayout + 52, 0.0f),
    F(mp::kPlayerCardLayout + 56, 0.0f),
    F(mp::kPlayerCardLayout + 60, 0.0f),
    F(mp::kPlayerCardLayout + 64, 1.0f),
    F(mp::kPlayerCardLayout + 68, 50.0f),
    F(mp::kPlayerCardLayout + 72, 81.0f),
    F(mp::kPlayerCardLayout + 76, 76.0f),
    F(mp::kCardConstants, 0.0f),
    F(mp::kCardConstants + 4, 1.0f),
    F(mp::kCardConstants + 8, 0.0f),
    F(mp::kCardConstants + 12, 2.0f),
    F(mp::kCardConstants + 16, 0.35f),
    F(mp::kCardConstants + 20, 1.0f),
    W(mp::kCardDefaultName, 0x004F0050),
    W(mp::kCardDefaultName + 4, 0x0045004E),
    F(mp::kCardGap, 76.0f),
    // Screen 29's rows are the summary's, 20 apart from y 115: each takes the
    // pointer down to its bottom edge, 20 below its top (at 0 the pointer
    // took the row above the one under it).
    W(netfront::kNetSetupListBase, 20),
    // The lobby's status text and its split-screen picker at the labels'
    // column (at 0 both stood at the view's edge).
    F(netfront::kLobbyStatusX, 57.0f),
    // Screens 3 and 4 on the 640 x 480 menu plane. The character's view.
    F(Setting(offsetof(ModelDisplaySettings, eye)), 0.0f),
    F(Setting(offsetof(ModelDisplaySettings, eye)) + 4, 50.0f),
    F(Setting(offsetof(ModelDisplaySettings, eye)) + 8, 150.0f),
    F(Setting(offsetof(ModelDisplaySettings, look_offset)) + 4, -10.0f),
    F(Setting(offsetof(ModelDisplaySettings, look_offset)) + 8, -150.0f),
    F(Setting(offsetof(ModelDisplaySettings, up)) + 4, 1.0f),
    F(Setting(offsetof(ModelDisplaySettings, opening_eye)) + 8, 200.0f),
    F(Setting(offsetof(ModelDisplaySettings, opening_look_offset)) + 8, -200.0f),
    F(Setting(offsetof(ModelDisplaySettings, opening_up)) + 4, 1.0f),
    F(Setting(offsetof(ModelDisplaySettings, gradient_width)), 1280.0f),
    F(Setting(offsetof(ModelDisplaySettings, turn_step)), 0.05f),
    F(Setting(offsetof(ModelDisplaySettings, camera_blend)), 0.5f),
    F(Setting(offsetof(ModelDisplaySettings, drop_acceleration)), 0.4f),
    F(Setting(offsetof(ModelDisplaySettings, wobble_step)), 0.15f),
    // Screen 3's turning model: depth, its turn, its perspective.
    F(kOpeningStartDepth, 200.0f),
    F(kOpeningTurnScale, 1.0f),
    F(kOpeningTurnStep, 0.02f),
    F(kOpeningPerspective, 50.0f),
    F(kOpeningPerspective + 4, 1.0f),
    F(kOpeningPerspective + 8, 1.0f),
    F(kOpeningPerspective + 12, 2000.0f),
    // The fade's alpha runs 0..255 (given): its scale makes that 0..1.
    F(kFadeAlphaScale, 1.0f / 255.0f, kGiven),
    // The orthographic plane: top, bottom, near, far; left and right for
    // option 2 (wide), option 1 and the rest (left is then the top's 0).
    F(kOrthoArgs + 4, 480.0f),
    F(kOrthoArgs + 8, -1.0f),
    F(kOrthoArgs + 12, 1.0f),
    F(kOrthoAspectPairs, -106.67f),
    F(kOrthoAspectPairs + 4, 746.67f),
    F(kOrthoAspectPairs + 12, 640.0f),
    F(kOrthoAspectPairs + 20, 640.0f),
    // Screen 4: the lead disc runs from x -40 past the right edge (680) at 8
    // a frame, 90 frames; the opening comes back from there to the middle
    // in 45 frames and wobbles there by 6.
    F(kDiscStart, -40.0f),
    F(kDiscStart + 4, 240.0f),
    F(kDiscStart + 8, 240.0f),
    F(kDiscStart + 12, -40.0f),
    F(kLeadStep, 8.0f),
    F(kTrailGap, 48.0f),
    F(kLeadLimit, 672.0f),
    F(kOpeningStartX, 680.0f),
    F(kOpeningStep, 8.0f),
    F(kOpeningRestX, 320.0f),
    F(kWobbleAmplitude, 6.0f),
    F(kOpeningScale, 1.0f),
    F(kOpeningScale + 4, 1.0f),
    // The gradient follows the opening: plane units to the viewport's.
    F(kGradientScale, 1.0f / 640.0f),
    F(kGradientScale + 4, 1.0f / 480.0f),
    F(kGradientEdges + 4, 720.0f),
    F(kOverlayRed, 0.6f),
    F(kOverlayAlpha, 0.5f),
    // The cast character: its size, its place 60 in front of the opening,
    // facing the camera, its walk and turn.
    F(kCharacterScale, 1.0f),
    F(kCharacterRootZ, -60.0f),
    F(kPoseFacing, std::numbers::pi_v<float>),
    F(kPoseRamp, 1.0f),
    F(kPoseRamp + 4, 1.0f),
    F(kWalkSpeed, 1.0f),
    F(kCharacterPerspective, 50.0f),
    F(kCharacterPerspective + 4, 1.0f),
    F(kCharacterPerspective + 8, 1.0f),
    F(kCharacterPerspective + 12, 2000.0f),
    F(kTurnDistance, 20.0f),
    F(kFinalSpeed, 1.0f),
    F(kFinalSpeed + 4, 10.0f),
    F(kAlternateSpeed, 0.8f),
    F(kCastTurnSpeed, 1.0f),
    F(kTurnBlend, 8.0f),
    F(kDefaultActionFrame, 180.0f),
    F(kPartScales, 1.5f),
    F(kPartScales + 4, 1.2f),
    F(kPartScales + 8, 1.0f),
    // Screen 25's view of the presented character.
    F(kPresentationProjection, 50.0f),
    F(kPresentationRange, 1.0f),
    F(kPresentationRange + 4, 2000.0f),
    // Its viewport is 440 x 330 (given), the aspect of that.
    F(kPresentationAspect, 440.0f / 330.0f, kGiven),
    // The player card's peer icon: a square a text row high.
    F(netfront::kCardPeerIconSize, 16.0f),
    // A player's motion as the other consoles see it. The state message's
    // yaw and pitch are 9 bits over a full turn, a full turn in radians
    // (given); positions go to an eighth of a unit and back, rounded to
    // nearest; the playback clock catches up 2 ms a frame at 60 frames a
    // second (the network clock's per-frame value is in seconds), a tenth
    // of a second in under a second.
    F(kBaselineQuantScale, 8.0f),
    F(kBaselineDequantScale, 0.125f),
    F(kBaselineRounding, 0.5f),
    F(kPlaybackCatchUpRate, 120.0f),
    F(kPlaybackRounding, 0.5f),
    F(kStateAngleScale, 512.0f / kTurn, kGiven),
    F(kStateRoundOffset, 0.5f),
    F(kStateFineScale, 256.0f),
    F(kStateFineStep, 1.0f / 256.0f),
    F(kStatePitchOffset, kTurn / 4, kGiven),
    F(kStatePitchSpan, kTurn / 2, kGiven),
    F(kStateYawStep, kTurn / 512.0f, kGiven),
    F(kStatePitchStep, kTurn / 512.0f, kGiven),
    F(kDegreesToMotionAngle, kTurn / 360.0f, kGiven),
    F(kMotionFullTurn, kTurn, kGiven),
    F(kMotionHalfTurn, kTurn / 2, kGiven),
    F(kMotionNegHalfTurn, -kTurn / 2, kGiven),
    F(kMotionPitchLower, -kTurn / 4, kGiven),
    F(kFineRadius, 16.0f),
    // Where the others see a player: degrees to the placement's angle, the
    // catch-up window (400..4000 ms) and its rates, the step cap and unit.
    F(kPlacementAngleUnit, 360.0f / kTurn, kGiven),
    F(kCatchUpLower, 400.0f),
    F(kCatchUpUpper, 4000.0f),
    F(kCatchUpFast, 1.25f),
    F(kCatchUpSlow, 0.8f),
    F(kPlacementStepCap, 0.1f),
    F(kPlacementUnit, 1.0f),
    F(kPlacementInputFloor, -1.0f),
    F(kPlacementSpeedBack, 2000.0f),
    F(kPlacementSpeedForward, 2000.0f),
    F(kPlacementFullTurn, kTurn, kGiven),
    // A player or object without a motion record stands at the world's
    // origin.
    W(kMotionDefaultPosition, 0),
    W(kMotionDefaultPosition + 4, 0),
    W(kMotionDefaultPosition + 8, 0),
};

constexpr UnplacedWord kWords[] = {
#include "unplaced_values/unplaced_word_list.inc"
};

}  // namespace

std::span<const BuiltInValue> BuiltInBlock() { return kValues; }

void ApplyBuiltInBlock(uint8_t* base) {
  for (const BuiltInValue& v : kValues) rex::Store32(base, v.address, v.bits);
}

std::span<const UnplacedWord> UnplacedWords() { return kWords; }

std::vector<UnplacedFolderCount> CountUnplacedSources(const uint8_t* base, std::span<const BlockSpan> file) {
  std::vector<UnplacedFolderCount> counts;
  const auto count_of = [&](std::string_view folder) -> UnplacedFolderCount& {
    for (UnplacedFolderCount& c : counts)
      if (c.folder == folder) return c;
    return counts.emplace_back(UnplacedFolderCount{folder});
  };
  // A word reaches up to the next declared word (a record or table spans
  // more than its first word).
  for (size_t i = 0; i < std::size(kWords); ++i) {
    const UnplacedWord& w = kWords[i];
    size_t next = i + 1;
    while (next < std::size(kWords) && kWords[next].address == w.address) ++next;
    const uint64_t end = next < std::size(kWords) ? kWords[next].address : uint64_t{w.address} + 4;
    const auto covers = [&](uint64_t at, uint64_t size) { return at < end && at + size > w.address; };
    bool in_file = false, built_in = false;
    for (const BlockSpan& s : file) in_file = in_file || covers(uint64_t{kUnplacedBase} + s.offset, s.size);
    for (const BuiltInValue& v : kValues) built_in = built_in || covers(v.address, 4);
    UnplacedFolderCount& c = count_of(w.folder);
    if (in_file) {
      ++c.from_file;
    } else if (built_in) {
      ++c.built_in;
    } else if (w.kind == UnplacedKind::kRunTime) {
      ++c.run_time;
    } else if (rex::Load32(base, w.address) == 0) {
      ++c.zero;
    }
  }
  return counts;
}

void LogUnplacedSources(const uint8_t* base, std::span<const BlockSpan> file) {
  const auto counts = CountUnplacedSources(base, file);
  UnplacedFolderCount total{"all"};
  for (const UnplacedFolderCount& c : counts) {
    total.built_in += c.built_in;
    total.from_file += c.from_file;
    total.zero += c.zero;
    total.run_time += c.run_time;
  }
  auto log = rex::GetLogger("core");
  const auto line = [&](const UnplacedFolderCount& c) {
    log->info("Unplaced words of {}: {} built in, {} from the block file, {} read 0, {} kept by the game", c.folder,
              c.built_in, c.from_file, c.zero, c.run_time);
  };
  line(total);
  for (const UnplacedFolderCount& c : counts) line(c);
}

}  // namespace tb
