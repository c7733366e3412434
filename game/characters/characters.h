#pragma once
// Characters: the character code's words and tables (the record itself is in
// world_records/character_record.h) and the routines that the
// character tick, the action handlers and the AI interpreter share (line
// checks, movement against the world, routes and rating blends).
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "world_records/character_record.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kExtraCharacterSlots = 10;  // slots beyond the stage's set-up characters

// Image constants of the character code (floats).
inline constexpr uint32_t kCharNearWidthFactor = kUnplacedBase + 0x3C04;  // band half-width at a move's start
inline constexpr uint32_t kCharFarWidthFactor = kUnplacedBase + 0x3C08;   // band half-width at a move's end
inline constexpr uint32_t kActionEndMargin = kUnplacedBase + 0x3C40;      // frames before an animation's end
inline constexpr uint32_t kEarlyStopAnimations = kUnplacedBase + 0x3C50;  // first of four 72-byte entries

// Section addresses of the loaded stage set-up data: +0 waypoints (16-byte
// records led by a pad number), +24 pads (44-byte records, position first).
inline constexpr uint32_t kWaypointRecordSize = 16;
inline constexpr uint32_t kPadRecordSize = 44;
inline constexpr uint32_t kActionAnimEntrySize = 72;
struct Waypoint {
  be<int32_t> pad;         // negative ends the list
  be<uint32_t> neighbours;  // +4 waypoint numbers, a negative one ends them
  uint8_t unknown8[8];
};
static_assert(offsetof(Waypoint, neighbours) == 4 && sizeof(Waypoint) == kWaypointRecordSize);
// A route of the stage data: the waypoints a patrol walks.
struct CharacterRoute {
  be<uint32_t> points;  // waypoint numbers, a negative one ends them
  uint8_t number;       // +4
  uint8_t flags;        // +5 bit 0 circular
  be<uint16_t> count;   // +6
};
static_assert(offsetof(CharacterRoute, flags) == 5 && offsetof(CharacterRoute, count) == 6 && sizeof(CharacterRoute) == 8);

// Command 0x11 and the watcher scan.
inline constexpr uint32_t kEngageDistanceSq = kUnplacedBase + 0x3C60;  // float
inline constexpr int32_t kEngageQuietTicks = 180;
inline constexpr int32_t kWatcherTestsPerCall = 4;

// Aim points, wall crossings and object-free rooms.
inline constexpr uint32_t kAimHeightFactor = 0x82003C68;  // float

// Weapon sounds and random animations.
inline constexpr uint32_t kWeaponSoundLine = 4949;
inline constexpr uint16_t kFiringSoundStarted = 0x8000;    // flag of +18
// Animation records G1..G5 then H1..H3, 72 bytes apart.
inline constexpr uint32_t kRandomAnimRecords = kUnplacedBase + 0x3D00;
inline constexpr uint32_t kRandomAnimRecordSize = 72;

// Shot impact on characters.
inline constexpr uint32_t kHitKindEffectTable = kUnplacedBase + 0x3E40;  // 44-byte entries, key -1 ends
inline constexpr uint32_t kImpactEffectList = 0x82004000;    // +4 kinds, +10 s16 count
inline constexpr uint32_t kBodyPartNameList = kUnplacedBase + 0x4010;    // name pointers, 0 ends
inline constexpr uint32_t kHitMarkSlots = 7;
inline constexpr int32_t kHitKindHeldObject = 100;
inline constexpr int32_t kHitKindAttachedObject = 110;

// Collision kind masks of the line checks.
inline constexpr uint32_t kCorridorKindMask = 0x1F;
inline constexpr uint32_t kSightKindMask = 0x113;

// Character creation, bodies and spawning.
inline constexpr uint32_t kNextCharacterIdWord = 0x82C86CE4;     // g_NextCharacterId
inline constexpr uint32_t kCharacterTimeScaleWord = 0x830612D8;  // g_CharacterTimeScale, f32
inline constexpr uint32_t kCharPutOnGround = 0x00000001;         // flag of +20
inline constexpr uint16_t kCharDropRequest = 0x0001;             // flag of +18
inline constexpr uint32_t kSpawnReserveSlots = 2;  // free slots a spawn never takes
// Head and body lists of the game data, each ended by a negative word.
inline constexpr uint32_t kCyclingHeadList = 0x82C8A988;  // heads handed out in turn
inline constexpr uint32_t kCyclingHeadCountWord = 0x83062CC4;
inline constexpr uint32_t kCyclingHeadNextWord = 0x83062CD0;
inline constexpr uint32_t kFixedHeadList = 0x82C8A974;  // one head per stage
inline constexpr uint32_t kFixedHeadCountWord = 0x83062CC8;
inline constexpr uint32_t kFixedHeadPickWord = 0x83062CD4;
inline constexpr uint32_t kRandomBodyList = 0x82C8A8C8;  // the stage's random body
inline constexpr uint32_t kRandomBodyCountWord = 0x83062CC0;
inline constexpr uint32_t kRandomBodyPickWord = kUnplacedBase + 0x1062CD8;
inline constexpr uint32_t kForcedBodyNumber = kUnplacedBase + 0x9800;  // s32, -1 none
inline constexpr int32_t kForcedBodyDefaultHead = 78;
inline constexpr uint32_t kPlacementTolerance = kUnplacedBase + 0x9804;  // float
inline constexpr uint32_t kSetupHearingScale = kUnplacedBase + 0x9808;   // float
inline constexpr uint32_t kNoGroundFormat = kUnplacedBase + 0x9810;      // text
// Set-up flags of a character set-up record (+20) and what they set in +20.
inline constexpr uint32_t kSetupHeadPartOn = 0x0001;
inline constexpr uint32_t kSetupHeadPartRandom = 0x0002;
inline constexpr uint32_t kSetupMayBeCloned = 0x0004;
inline constexpr uint32_t kSetupNoDamage = 0x0008;
inline constexpr uint32_t kCharMayBeCloned = 0x00000002;
inline constexpr uint32_t kCharNoDamage = 0x00000010;
inline constexpr uint32_t kCharNoSpawnHere = 0x00000008;
inline constexpr uint32_t kSpawnAnySpot = 0x10;  // spawn flag: seen spots allowed

// A guard's entry of the stage's set-up list.
struct GuardSetup {
  uint8_t unknown0[4];
  be<uint16_t> id;           // +4
  be<uint16_t> pad;          // +6 where it stands
  be<uint16_t> body;         // +8, 0xFFFF the stage's random body
  be<uint16_t> ai_list;      // +10
  be<uint16_t> own_pad;      // +12
  be<uint16_t> target_id;    // +14
  be<uint16_t> hearing;      // +16 times the set-up hearing scale
  be<uint16_t> sight;        // +18
  be<uint16_t> flags;        // +20 kSetup* above
  be<uint16_t> head;         // +22, negative picks one for the body
  be<uint32_t> character;    // +24 the record made from it
};
static_assert(offsetof(GuardSetup, flags) == 20 && offsetof(GuardSetup, character) == 24);

// An attack animation entry of the game data (72 bytes; the attack tables
// and the step table of action 10): frames unless said otherwise.
struct AttackAnimEntry {
  be<uint32_t> animation;     // +0, 0 ends a table
  be<float> turn_until;       // +4 the character turns toward its target up to it; a step's end
  be<float> root_turn;        // +8 per frame
  be<float> heading_offset;   // +12 radians, full turn minus it when mirrored
  be<float> start_frame;      // +16
  be<float> end_frame;        // +20 set when not below 0.0; a step's hand-over or early stop
  be<float> fire_from;        // +24
  be<float> fire_until;       // +28 also the end of a re-fired cycle
  be<float> single_from;      // +32 negative: no single-shot window
  be<float> loop_frame;       // +36 not above 0.0: none
  be<float> aim_from;         // +40
  be<float> aim_until;        // +44
  be<float> pitch_max, pitch_min;  // +48
  be<float> yaw_max, yaw_min;      // +56
  be<float> pitch_scale_up, pitch_scale_down;  // +64 for positive and for negative angles
};
static_assert(sizeof(AttackAnimEntry) == kActionAnimEntrySize && offsetof(AttackAnimEntry, heading_offset) == 12 &&
              offsetof(AttackAnimEntry, end_frame) == 20 && offsetof(AttackAnimEntry, loop_frame) == 36 &&
              offsetof(AttackAnimEntry, pitch_max) == 48 && offsetof(AttackAnimEntry, yaw_max) == 56 &&
              offsetof(AttackAnimEntry, pitch_scale_down) == 68);

inline constexpr uint32_t kHeadVoiceTable = 0x82729038;  // g_BodyModelTable +24
inline constexpr uint32_t kStandOneHanded = 0x82C77DD8;
inline constexpr uint32_t kStandGeneric = 0x82C7FFDC;
inline constexpr uint32_t kPartCallbackCharacter = 0x830612D4;  // g_PartCallbackCharacter
inline constexpr uint32_t kDebugForcedAnim = 0x830612DC;  // six words cleared at stage set-up

}  // namespace tb

// Slots and the record.
// (position): the character leaves the world (sounds, held objects).
TB_DECLARE_GUEST_SIGNED(RemoveCharacterFromWorld, 0x8211DE90, void(uint32_t))
// Routines the frame update installs in model words.
// (main part number, its matrix): adjusts a joint of the character being updated.
TB_DECLARE_GUEST_SIGNED(CharacterPartCallback, 0x8211E318, void(int32_t, uint32_t))
// (animated model, current position, proposed position, height offset) -> 0 refuses the move.
TB_DECLARE_GUEST_SIGNED(CharacterGroundPlacement, 0x82120820, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (record, triangle, start, end, record a free move) -> the triangle at the accepted end, 0 refused.
TB_DECLARE_GUEST_SIGNED(CharacterResolveMove, 0x821204F8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (position) -> f1 the ground height under the character.
TB_DECLARE_GUEST_SIGNED(CharacterGroundHeight, 0x821203F8, double(uint32_t))

// Ground-plane proximity.

// Line checks.
// (position, target, direction) -> 1 when the character's corridor is clear.
TB_DECLARE_GUEST_SIGNED(CharacterLineCheck, 0x82123128, uint32_t(uint32_t, uint32_t, uint32_t))
// (record, point, expected triangle) -> 1 when the line is clear and ends there.
TB_DECLARE_GUEST_SIGNED(CharacterLineCheckToPoint, 0x82122F18, uint32_t(uint32_t, uint32_t, uint32_t))
// (record, side, distance) -> 1 when the side-step corridor is clear.
TB_DECLARE_GUEST_SIGNED(CharacterSideStepClear, 0x82123568, uint32_t(uint32_t, uint32_t, float))
// (record, side, out): the unit vector across the character's facing.
TB_DECLARE_GUEST_SIGNED(CharacterSideVector, 0, void(uint32_t, uint32_t, uint32_t))
// (record, side, out): the unit vector across the line to the player's body.
TB_DECLARE_GUEST_SIGNED(CharacterSideStepDirection, 0x821234D0, uint32_t(uint32_t, uint32_t, uint32_t))

// Movement against the world.
// (record, start, start triangle, end, edge a, edge b, f1 extension, f2
// width, kind mask in the stack slot of position 9) -> 1 clear.
TB_DECLARE_GUEST(CorridorDetourTest, 0x82124E28)
// (a, b, direction): swaps a and b unless b lies on the positive side.
TB_DECLARE_GUEST_SIGNED(OrientSegmentEnds, 0x82124DC0, void(uint32_t, uint32_t, uint32_t))

// Movement and action routines.
// (record in action 15): the next route slot, or a fresh plan from slot 3.
TB_DECLARE_GUEST_SIGNED(CharacterNextGoToWaypoint, 0x82122748, void(uint32_t))
// (record in action 14): the current patrol pad as the point of the mover at +56.
TB_DECLARE_GUEST_SIGNED(CharacterSetRouteTarget, 0x82122908, void(uint32_t))
// (record) -> frames until the route target.
TB_DECLARE_GUEST_SIGNED(CharacterFramesToTarget, 0, int32_t(uint32_t))
// (record, out limit) -> 1 while a hit must wait for the running animation:
// action 7, or action 10 before its frame limit (written to the float).
TB_DECLARE_GUEST_SIGNED(CharacterActionFrameLimit, 0x82121E28, uint32_t(uint32_t, uint32_t))  // also known as CharacterHitMustWait
// (record, f1 a, f2 b) -> f1 a blended toward b by the rating (skill byte +3)
// and the difficulty; the action starters knew it as CharacterLerpBySkill.
TB_DECLARE_GUEST_SIGNED(BlendByCharacterRating, 0x82121140, double(uint32_t, float, float))
// (record, n) -> the part of n the rating keeps; also known as
// CharacterSkillScaleCount.
TB_DECLARE_GUEST_SIGNED(ReduceByCharacterRating, 0x821211C0, int32_t(uint32_t, int32_t))
// (record, f1 amount): lowers the damage taken by the amount scaled by the difficulty rate.
TB_DECLARE_GUEST_SIGNED(AiCommand90Step, 0, void(uint32_t, float))
// (record, f1 amount): health = the amount scaled by the difficulty rate.
TB_DECLARE_GUEST_SIGNED(AiCommand8FStep, 0x8211DE08, void(uint32_t, float))

// Engage test, watchers and travel point.
// (record) -> 1 when the character starts its in-place attack for command 0x11 (also known as
// CharacterAiTargetHelper).
TB_DECLARE_GUEST_SIGNED(AiCommand11Step, 0x82123730, uint32_t(uint32_t))
// (record, kind): nearby characters that can see it note its id.
TB_DECLARE_GUEST_SIGNED(CharacterNotifyWatchers, 0, void(uint32_t, uint32_t))
// (record, out): where the character is along its current straight move.
TB_DECLARE_GUEST_SIGNED(CharacterTravelPoint, 0, void(uint32_t, uint32_t))
// (record, hand) -> the object held in that hand when its item may be used, else 0.
TB_DECLARE_GUEST_SIGNED(CharacterHeldItemUse, 0x821202A0, uint32_t(uint32_t, uint32_t))
// (watcher, point, triangle) -> 1 when the watcher can see the point.
TB_DECLARE_GUEST(CharacterCanSeePoint, 0x82122FC8)

// Geometry and visibility tests.
// (origin, direction, out): where the ray crosses the edge of the last blocked test.
TB_DECLARE_GUEST_SIGNED(CollisionEdgeCrossing, 0x82121C68, void(uint32_t, uint32_t, uint32_t))  // also known as CharacterCollisionResult8602
// (shape, triangle) -> 1 when no object of the triangle's room overlaps the shape.
TB_DECLARE_GUEST_SIGNED(RoomObjectsClear, 0x82122998, uint32_t(uint32_t, uint32_t))  // also known as PointClearOfObjects

// Weapon sound and random animation.
// (record, hand, play): the firing sound of the held item, paced per hand.
TB_DECLARE_GUEST_SIGNED(CharacterWeaponSoundStep, 0x82123DB8, void(uint32_t, uint32_t, uint32_t))
// (record, selector a, selector b): one of eight animations by what it holds.
TB_DECLARE_GUEST_SIGNED(CharacterRandomAnim, 0x82122BE0, void(uint32_t, int32_t, uint32_t))

// Shot impact.
// (position, hit kind, view point, world point): the hit kind's pending effects.
TB_DECLARE_GUEST(SpawnHitKindEffects, 0)
// (out): red, green, blue, alpha of a new hit mark.
TB_DECLARE_GUEST_SIGNED(PickHitMarkColour, 0, void(uint32_t))
// (record, node id) -> the hit kind of the body node.
TB_DECLARE_GUEST_SIGNED(BodyPartHitKind, 0, uint32_t(uint32_t, int32_t))

// Creation and slots.
// (model, start point, -, triangle, AI list, f1 heading) -> the new position, 0 when none.
TB_DECLARE_GUEST_SIGNED(CharacterSpawnPlacement, 0x82120E20, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// (position, model, start point, -, triangle, AI list, f1 heading) -> the position, 0 with no free slot
// (also known as PlaceCharacterInSlot).
TB_DECLARE_GUEST_SIGNED(CreateCharacterRecord, 0x82120B38, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// Stage set-up: ids from 5000, no slots, the AI globals reset (also known as AiFrameStartStep).
TB_DECLARE_GUEST_SIGNED(ResetCharacterGlobals, 0x82120F10, void())
// First-stage start-up: the animation measures worked out.
TB_DECLARE_GUEST_SIGNED(CharacterTablesStartEntry, 0x82120F08, void())
// () -> the number of free slots.
TB_DECLARE_GUEST_SIGNED(CountFreeCharacterSlots, 0x8211DDC0, uint32_t())
// (record): objects attached to it released; the rest drop at the next update.
TB_DECLARE_GUEST_SIGNED(CharacterDropAttachedObjects, 0x8211F190, void(uint32_t))

// Bodies and heads.
// (body, head, body header, head header, keep optional part, model or 0) -> the model, or 0.
TB_DECLARE_GUEST_SIGNED(CreateCharacterModel, 0x82135F20,
                        uint32_t(int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (model, attachment node, head header): the head hung below the node.
TB_DECLARE_GUEST_SIGNED(CharacterModelAttachPart, 0x82118870, void(uint32_t, uint32_t, uint32_t))
// (body) -> a head for it from the stage's lists, -1 when the list is empty.
TB_DECLARE_GUEST(PickHeadForBody, 0x821361E0)
// (body) -> a random head for it, -1 when the list is empty.
TB_DECLARE_GUEST_SIGNED(RandomHeadForBody, 0x82136298, int32_t(int32_t))
// First stage start: the lengths of the head and body lists (the AI
// interpreter's start-up step, AiStartupStep, is this routine).
TB_DECLARE_GUEST_SIGNED(CountHeadLists, 0x82136550, void())
// (f1 scale): every character's time scale ramps there.
TB_DECLARE_GUEST_SIGNED(SetCharacterAnimTimeScale, 0x8211DF88, void(float))  // also known as SetCharacterGlobalFloat
// () -> f1 the last requested scale.
TB_DECLARE_GUEST_SIGNED(CharacterAnimTimeScale, 0x8211E008, double())  // also known as CharacterGlobalFloat
// (body, head, set-up flags) -> the model, or 0.
TB_DECLARE_GUEST(CreateCharacterModelEx, 0x821360F0)
// (body, head, body header, head header, keep) -> a new model, or 0.
TB_DECLARE_GUEST_SIGNED(CreateCharacterModelPlain, 0x821360E8, uint32_t(int32_t, int32_t, uint32_t, uint32_t, uint32_t))

// Drawing and shots.

// Part adjustments.
// (record) -> f1 the facing yaw: root heading plus twist, wrapped.
TB_DECLARE_GUEST_SIGNED(CharacterFacingYaw, 0x82123F28, double(uint32_t))
// (record, hand 0 / 1): one shot of the held object.
TB_DECLARE_GUEST_SIGNED(CharacterShootAt, 0x8212D5F0, void(uint32_t, uint32_t))
// (record, hand, out three floats) -> 1 when the held object's muzzle point was written.
TB_DECLARE_GUEST_SIGNED(CharacterHeldItemPoint, 0x82124468, uint32_t(uint32_t, uint32_t, uint32_t))
// (body, head) -> 1 when the size modifier may change the character.
TB_DECLARE_GUEST_SIGNED(CharacterModifierScaleAllowed, 0x8211E260, uint32_t(int32_t, int32_t))
// (record) -> f1 the flinch envelope.
TB_DECLARE_GUEST(CharacterFlinchEnvelope, 0x8211E1D0)
// (record): a flinch starts unless one runs.
TB_DECLARE_GUEST_SIGNED(CharacterStartFlinch, 0x8211E0E8, void(uint32_t))

// Spawning.
// (body, head, point, triangle, -, AI list, flags, f1 heading) -> the new position, or 0.
// The AI commands know it as SpawnCharacter.
TB_DECLARE_GUEST_SIGNED(SpawnCharacterAt, 0x821272D0, uint32_t(uint32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// (point, triangle) -> 1 when the player cannot see the spot.
TB_DECLARE_GUEST_SIGNED(SpawnPointHidden, 0x82127050, uint32_t(uint32_t, uint32_t))
// (point, triangle word, -, accept seen spots, f1 heading) -> 1 when a free spot was found
// (FindFreeSpotNear of the AI commands).
TB_DECLARE_GUEST_SIGNED(FindSpawnSpot, 0x82127100, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, double))
// (owner, body, head, pad number, AI list, flags) -> the new position, or 0
// (SpawnCharacterAtPad of the AI commands).
TB_DECLARE_GUEST_SIGNED(AiSpawnCharacterAtPad, 0x821273E8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (owner, body, head, character id, AI list, flags) -> the new position, or 0.
TB_DECLARE_GUEST_SIGNED(SpawnCharacterAtCharacter, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Character routines the world calls by position type.
// (character, ticks): the animation advanced with root motion; the position follows the root.
TB_DECLARE_GUEST_SIGNED(CharacterAnimateAndMove, 0x8211E7B0, void(uint32_t, uint32_t))
// (character): the aim values toward their targets.
TB_DECLARE_GUEST_SIGNED(CharacterBlendAim, 0x8211E018, void(uint32_t))

// Action animations, the common action reset, deaths and turning.
// (record, f1 blend): the looping standing animation by what the hands hold.
TB_DECLARE_GUEST_SIGNED(CharacterAnimForAction, 0x82121008, void(uint32_t, float))
// (record, f1 blend): the reaction animation of the player-reaction starter.
TB_DECLARE_GUEST_SIGNED(CharacterStartActionAnimC, 0x821212D0, void(uint32_t, float))
// (record in action 8): the attack animation's end frame from its entry.
TB_DECLARE_GUEST_SIGNED(CharacterAnimEndStep, 0x82121388, void(uint32_t))
// (record, f1 a, f2 b) -> f1 between a and b by the second skill.
TB_DECLARE_GUEST_SIGNED(CharacterLerpBySecondSkill, 0x82121250, double(uint32_t, double, double))
// (record) -> 1 while falling or dead.
TB_DECLARE_GUEST_SIGNED(CharacterIsDown, 0x82123708, uint32_t(uint32_t))
// (record): firing display off, aim targets back to zero over 10 ticks.
TB_DECLARE_GUEST_SIGNED(CharacterResetAction, 0x821240B8, void(uint32_t))
// (record, point, gait, address of the rate float) -> 1 when the facing reached
// the point, the rate then zero (also known as CharacterRootFollow, its gait the mode).
TB_DECLARE_GUEST_SIGNED(CharacterTurnToPoint, 0x82124710, uint32_t(uint32_t, uint32_t, int32_t, uint32_t))
// (record, point) -> f1 the point's heading from the facing, 0..full turn.
TB_DECLARE_GUEST_SIGNED(CharacterHeadingToPoint, 0x82126230, double(uint32_t, uint32_t))
// (position, direction, f1 distance) -> non-zero when the way is clear.
TB_DECLARE_GUEST_SIGNED(CharacterLineClearAlong, 0x821232E0, uint32_t(uint32_t, uint32_t, double))
// (position, f1 heading, f2 limit, f3/f4 height band, r6 mask) -> f1 free distance.
TB_DECLARE_GUEST_SIGNED(CharacterShotLineTest, 0x82121D00, double(uint32_t, uint32_t, uint32_t, uint32_t, double, double, double, double))
// (record): the next cry of the character's voice set.
TB_DECLARE_GUEST_SIGNED(CharacterPlayHitSound, 0x82121F40, void(uint32_t))
// (f1 noise level): every character in hearing range hears the player.
// Also known as PlayerCharacterRelationStep: the pad control passes the
// larger fire accumulator of the hands that fired.
TB_DECLARE_GUEST_SIGNED(AlertCharactersToNoise, 0x82120190, void(float))
// (record, segment block, target point): turns toward the point, the distance in the block.
TB_DECLARE_GUEST_SIGNED(CharacterAdjustRoot, 0x821223B8, void(uint32_t, uint32_t, uint32_t))
// (record, 0 flinch / 1 fall): nearby characters notice.
TB_DECLARE_GUEST_SIGNED(CharacterAlertWitnesses, 0x82123C90, void(uint32_t, uint32_t))
// (record): the first hit on a character that takes no damage alerts it.
TB_DECLARE_GUEST_SIGNED(CharacterAlertOnce, 0, void(uint32_t))
// (record): a hit character notices the player.
TB_DECLARE_GUEST_SIGNED(CharacterNoticesPlayer, 0, void(uint32_t))

// Routines the AI commands of 0x0E..0x78 call.
// (character) -> non-zero when the line to the current player's body is clear.
TB_DECLARE_GUEST_SIGNED(CharacterCanSeePlayer, 0x82122E28, uint32_t(uint32_t))
// (character) -> non-zero when the current player can see the character.
TB_DECLARE_GUEST_SIGNED(PlayerCanSeeCharacter, 0x82123080, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterTwoLegClear, 0x82124CB0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (character, r4) -> the attack in place (action 9; also known as CharacterStartHeldItemAnim) /
// toward side r4 (action 10).
TB_DECLARE_GUEST_SIGNED(CharacterStartAttackInPlace, 0x82121420, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterStartAttackToSide, 0x82121730, void(uint32_t, uint32_t))
// Line clearance for walking: (record, a, a's triangle, b, expected end
// triangle or 0, mask) / (record, a, triangle, b, r7 unused, mask, f1
// half-width) / (record, a, triangle, middle, b, expected or 0, mask) -> 1 when clear.
TB_DECLARE_GUEST_SIGNED(CharacterLineClear, 0x82124A20, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterCorridorClear, 0x82124AD8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (shooter, address of the aim-cone word, address of the player-hit word,
// item code): the player hit-chance accumulator.
TB_DECLARE_GUEST(CharacterShotHitsPlayer, 0x821241B8)
// (f1 squared distance) -> f1 the half-angle of the aim cone.
TB_DECLARE_GUEST_SIGNED(AimConeHalfAngle, 0x82124138, double(double))
// (record): the player's body position and room as last known, with the tick.
TB_DECLARE_GUEST_SIGNED(CharacterNotePlayerPosition, 0x82123330, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterHearPlayer, 0x82123388, void(uint32_t))
// (record, side, f1 distance) -> 1 when the step across the facing is clear.
TB_DECLARE_GUEST_SIGNED(CharacterFacingSideClear, 0x82123690, uint32_t(uint32_t, uint32_t, double))
// (record): the attack animation again from the entry's loop or fire-window frame.
TB_DECLARE_GUEST_SIGNED(CharacterAttackRestartBurst, 0x82124650, void(uint32_t))
// (record) -> 1 when the entry was one of the two that switch to a third and restart.
TB_DECLARE_GUEST_SIGNED(CharacterAttackSwitchBurstEntry, 0x82124580, uint32_t(uint32_t))
// (record): the walk animation by what the hands hold.
TB_DECLARE_GUEST_SIGNED(CharacterStartPatrolWalk, 0x82122D28, void(uint32_t))

// Waypoints and room paths.
// (collision triangle) -> the first waypoint whose pad stands on it, else 0.
TB_DECLARE_GUEST_SIGNED(FindWaypointForTriangle, 0x82122190, uint32_t(uint32_t))
// (collision triangle) -> 1 when a waypoint stands on it: the test of the
// breadth-first search of FindWaypointNearPoint.
TB_DECLARE_GUEST_SIGNED(TriangleHasWaypoint, 0x821221E8, uint32_t(uint32_t))
// (point, start triangle) -> a waypoint near the point, or 0.
TB_DECLARE_GUEST_SIGNED(FindWaypointNearPoint, 0x82122218, uint32_t(uint32_t, uint32_t))
// (record, target point, target triangle) -> 1 when the line to the target
// crosses fewer than 20 rooms, none of them closed.
TB_DECLARE_GUEST_SIGNED(CharacterRoomsOnLineOpen, 0x82122310, uint32_t(uint32_t, uint32_t, uint32_t))

// Routes, go-to waypoints, walking speed and aim angles.
// (record, out three floats, out word): the go-to action's current point and
// its triangle word.
TB_DECLARE_GUEST_SIGNED(CharacterWaypointTarget, 0x82122450, void(uint32_t, uint32_t, uint32_t))
// (record): the go-to action's route state heads for the current point.
TB_DECLARE_GUEST_SIGNED(CharacterSetGoToWaypoint, 0x821226F0, void(uint32_t))
// (record, direction word address, signed steps) -> the route index that
// many steps on; the direction word turns at the ends.
TB_DECLARE_GUEST_SIGNED(RouteStepIndex, 0x821227E8, int32_t(uint32_t, uint32_t, int32_t))
// (record) -> the pad record of the current route point.
TB_DECLARE_GUEST_SIGNED(CharacterRoutePad, 0x821228A0, uint32_t(uint32_t))
// (record) -> f1 the movement speed of the walk or run being played.
TB_DECLARE_GUEST_SIGNED(CharacterAnimMoveSpeed, 0x821224C8, double(uint32_t))
// (record, attack entry or 0, r5/r6 selectors, f1 angle): the aim angle split
// into the parts the animation shows.
TB_DECLARE_GUEST_SIGNED(CharacterApplyAimAngle, 0x82123FF0, void(uint32_t, uint32_t, uint32_t, uint32_t, double))  // also known as CharacterStepHelper6177

// Route steering.
// (record, destination, -, route state): one steering step toward the
// destination: detours, doors, walk animation, turning and speed.
TB_DECLARE_GUEST_SIGNED(CharacterMoveStep, 0x821258F0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (record, start, start triangle, waypoint, out a, out b, f1 run-past, f2
// half-width, kind mask in the stack slot of position 9) -> 1 when the
// corridor and the spot at the waypoint are clear, else 0 with the blocking
// edge in a and b.
TB_DECLARE_GUEST(CharacterCorridorToWaypoint, 0x82125280)
// (record, detour point, side, out point, -, check, destination, route
// state, f1 grazing radius, f2 run-past, kind mask and store selector in the
// stack slots of positions 10 and 11) -> 1 when a point was stored.
TB_DECLARE_GUEST(DetourSideProbe, 0x821256D0)

// BodyModelOf stands with the draw pass that calls it.

TB_DECLARE_GUEST_SIGNED(CharacterDeathStep, 0x82123C20, void(uint32_t))

TB_DECLARE_GUEST_SIGNED(CharacterDisarmedPoseStep, 0x82123AD8, void(uint32_t))


// (coordinate, speed, f1 time step): both advanced under the constant pull.
TB_DECLARE_GUEST(StepUnderConstantPull, 0x82136EC8)

// Loads the body models the stage's head and body lists name.
TB_DECLARE_GUEST_SIGNED(PreloadStageBodies, 0, void())
