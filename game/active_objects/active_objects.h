#pragma once
// Doors, active objects, shots and objectives.
#include "stage_objects/active_object_calls.h"
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
// The routines and words of the placed things that lower folders call or read
// are declared with their callers (the four headers above).

// (thing, P, Q, R, out screen point) -> f1 the candidate's rating.
TB_DECLARE_GUEST(AimTargetRating, 0x820CE230)
// (object, f1 damage, point, weapon item code, player index): r3, f1, r5, r6, r7.
TB_DECLARE_GUEST_SIGNED(DamageObject, 0x820E3598, void(uint32_t, float, uint32_t, uint32_t, uint32_t))
// (position, f1 damage, point, weapon item code, player index): the position's
// children, then its owner; the same registers as DamageObject.
TB_DECLARE_GUEST_SIGNED(DamageObjectTree, 0x820E7EB0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// (object, point, player index): breaks the object once its damage passed its limit.
TB_DECLARE_GUEST_SIGNED(ObjectDestructionStep, 0, void(uint32_t, uint32_t, uint32_t))
// (object, f1 level, r5 destroyed): a peer's damage notice applied.
TB_DECLARE_GUEST_SIGNED(RemoteObjectStep, 0x820E16F0, void(uint32_t, float, uint32_t))
// (object): the first destruction for a notice from the network.
TB_DECLARE_GUEST_SIGNED(DestroyObjectRemote, 0, void(uint32_t))
// (object, player index): a resting or attached object turned loose with a
// random speed and spin.
TB_DECLARE_GUEST_SIGNED(LaunchObject, 0, void(uint32_t, uint32_t))
// (position, player index): LaunchObject for what rests on its destroyed object.
TB_DECLARE_GUEST_SIGNED(LaunchObjectsAbove, 0, void(uint32_t, uint32_t))
// () -> a free run-time object record of 132 bytes, 0 when none can be had.
TB_DECLARE_GUEST(TakeSpawnedObjectRecord, 0)
// Shot hits applied to objects.
// (shot record, hit entry): the hit's marker, sound, effect, damage, window
// count, dropped attachments and knock.
TB_DECLARE_GUEST(ShotHitsObject, 0x820E7F68)
// (object, address of a view-space direction): the object turned loose and
// thrown along it.
TB_DECLARE_GUEST_SIGNED(ShotKnockObject, 0, void(uint32_t, uint32_t))

// The per-frame update of active things (UpdateActiveThings, with the scene
// pass's steps).
// (position, mode): 1 release, 2 out of play, 4 to the current player.
TB_DECLARE_GUEST_SIGNED(DeactivatePosition, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CompactRoomLists, 0, void())

// Object removal and release.
// (object, release position, keep place).
TB_DECLARE_GUEST_SIGNED(RemoveObject, 0x820E0138, void(uint32_t, uint32_t, uint32_t))  // RemoveObjectPlain stands with the stage code's calls
// (position, flag): the object leaves its carrier and turns loose.
TB_DECLARE_GUEST_SIGNED(ReleaseAttachedObject, 0x820E0E18, void(uint32_t, uint32_t))
// (position): its owner gets a release record.
TB_DECLARE_GUEST_SIGNED(ObjectReleaseStep, 0x820E00B8, void(uint32_t))
// () -> a prepared release record, 0 when none can be had.
TB_DECLARE_GUEST_SIGNED(TakeReleaseRecord, 0, uint32_t())

// Stage reset of the object code.
TB_DECLARE_GUEST_SIGNED(ObjectsStageReset, 0x820E8688, void())
TB_DECLARE_GUEST_SIGNED(ResetSequenceBlocks, 0x820E8410, void())  // also known as BuildQuadStateTemplates

// Routines of the object code that the world calls and that are built with
// their own areas.
// (position) -> result code of the walk (0 stay .. 5 already left).
TB_DECLARE_GUEST_SIGNED(UpdateActiveObject, 0x820E4080, uint32_t(uint32_t))
// (object): the whirl of a spinning thrown object on two alternating slots.
TB_DECLARE_GUEST_SIGNED(ObjectSoundUpdate, 0x820E0360, void(uint32_t))

// Placed items and the steps of attached objects.
// (position): one frame of the item or prop that owns it, first player's pass only.
TB_DECLARE_GUEST_SIGNED(PlacedItemStep, 0, void(uint32_t))
// (position, explosion type) -> non-zero when an explosion started at its owner.
TB_DECLARE_GUEST(ExplodeObject, 0)
// (position): the thing and everything attached below it, one frame.
TB_DECLARE_GUEST_SIGNED(StepAttachedTree, 0, void(uint32_t))
// The same where the object hangs on a model part: its part matrices too.
TB_DECLARE_GUEST_SIGNED(StepPartAttachedTree, 0, void(uint32_t))
// (position): every object attached below it dropped, deepest first.
TB_DECLARE_GUEST_SIGNED(DropAttachedTree, 0, void(uint32_t))

// (owner character, model number, object flags) -> the attached object, or 0.
TB_DECLARE_GUEST_SIGNED(SpawnObjectAi, 0, uint32_t(uint32_t, int32_t, uint32_t))
// Routines the AI commands of 0x0E..0x78 call.
// (model number, argument byte) -> the new object, 0 none.
TB_DECLARE_GUEST_SIGNED(SpawnObjectFromModel, 0x820E2BE8, uint32_t(int32_t, uint8_t))
// (object, -, impact point, item code, player index, f1 damage): DamageObject
// unless the object ignores direct shots.
TB_DECLARE_GUEST_SIGNED(DamageObjectForward, 0x820E7F50, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// Pick-ups and door use by the current player. Results for DeactivatePosition:
// 0 nothing taken, 1 taken and removed, 4 taken into the inventory.
// (position, show messages).
TB_DECLARE_GUEST_SIGNED(GiveObjectToPlayer, 0x820E1868, uint32_t(uint32_t, uint32_t))
// (position): the walk-over pickup of an object thing (type 1) / a run-time one (type 4).
TB_DECLARE_GUEST(ObjectProximityPickup, 0)
TB_DECLARE_GUEST(ObjectProximityPickupForward, 0)
// (position): the use pickup; (door position) -> 0: the door use.
TB_DECLARE_GUEST_SIGNED(ObjectCollectStep, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(DoorUseStep, 0, uint32_t(uint32_t))

TB_DECLARE_GUEST_SIGNED(PlayerFrameOverlayStep, 0x820CBD58, void())
// (owner, type, item, 0, storage, model record): a run-time object for the owner.
TB_DECLARE_GUEST_SIGNED(SpawnObjectForOwner, 0x820E2DE0, uint32_t(uint32_t, int32_t, uint8_t, uint32_t, uint32_t, uint32_t))

// (need position, need model record, model header) -> the record to fill, or 0.
TB_DECLARE_GUEST(TakeSpawnSlot8, 0)
TB_DECLARE_GUEST(TakeSpawnSlot17, 0)

// (door) -> 1 when none of its blocker objects stands, else 0.
TB_DECLARE_GUEST_SIGNED(DoorLinkCondition, 0, uint32_t(uint32_t))
// (): the current player's carried objects and items dropped into the world.
TB_DECLARE_GUEST_SIGNED(PlayerObjectNetEvent, 0x820E33A0, void())
// (): the game-step walk of the active list: stage-script runners, effect
// variants, and the return of objects held out of play.
TB_DECLARE_GUEST_SIGNED(ActiveThingsRespawnStep, 0x820CF580, void())
// (thing) -> 1 when no present player's body is within the clearance radius.
TB_DECLARE_GUEST_SIGNED(RespawnSpotClear, 0, uint32_t(uint32_t))

// The debug menu's free camera: () placed at the current player's view;
// (f1 axis 0, f2 axis 1, buttons held) one frame of pad control; () the
// frame's view from it; (player index) the camera placed at that player's
// view. The scale of the stage is SetPositionScale, which keeps the
// camera's position (kPositionScaledPoint) in step.
// (out, n, shade): a strip of n vertices across a shaded ellipse.
// The control step is also known as DebugViewStep, the placing as
// FlyCameraToPlayerView and FreeCameraSeed, the view as FlyCameraView.
TB_DECLARE_GUEST_SIGNED(RecordViewPositionMark, 0x820E8C88, void())
TB_DECLARE_GUEST_SIGNED(FlyCameraControl, 0x820E8880, void(double, double, uint32_t))  // (stick x, stick y, buttons held)
// EllipseStripVertices is also known as BuildDiscVertices (the start-up
// sequence's discs).
TB_DECLARE_GUEST_SIGNED(EllipseStripVertices, 0, void(uint32_t, int32_t, int32_t))

namespace tb {
// The free camera's state (32 bytes: frames, position ...), the previous
// buttons word behind it, and its view block (48 bytes of the image's data:
// look, up, scratch, the stage's scale and its factor, the speeds).
inline constexpr uint32_t kFlyCameraState = 0x82F48C14;
inline constexpr uint32_t kFlyCameraPrevButtons = kFlyCameraState + 32;
inline constexpr uint32_t kFlyCameraViewBlock = 0x825C1110;
}  // namespace tb

// (drop id, item code): a peer's drop recreated at the body of the player
// whose index the id's low two bits carry.
TB_DECLARE_GUEST_SIGNED(ApplyRemoteObjectEvent, 0x820E34E0, void(uint32_t, int32_t))

namespace tb {
// Who sent a received item-drop message: the player index of the sending
// console and whether it hosts the session.
struct ItemDropSender {
  int32_t player_index;
  bool hosts;
};
// The receive side of an item-drop message (drop id at +40, item code at
// +44): applied only when the sender may make that drop. A player's own drop
// id carries the sender's index; team-item ids (flag bit 0x04) come from the
// host. Returns whether the drop was applied.
bool ApplyItemDropMessage(PPCContext& ctx, uint8_t* base, uint32_t message, const ItemDropSender& sender);
inline constexpr uint32_t kFlyUnit = kUnplacedBase + 0x10108;
// The damage scale of whole objects (an image float, place not known yet).
inline constexpr uint32_t kDamageScaleK = kUnplacedBase + 0xC400;

// What the player takes on its way (image constants, places not known yet):
// the pitch limit, two windows of the squared ground distance and the height
// over the body, the line of sight's height, the door that counts as shut.
inline constexpr uint32_t kPickupPitchLimit = kUnplacedBase + 0xFC00;
inline constexpr uint32_t kPickupReachNear = kUnplacedBase + 0xFC04;
inline constexpr uint32_t kPickupReachNearLow = kUnplacedBase + 0xFC08;
inline constexpr uint32_t kPickupReachNearHigh = kUnplacedBase + 0xFC0C;
inline constexpr uint32_t kPickupReachFar = kUnplacedBase + 0xFC10;  // second window (word +4888 of 60 or more)
inline constexpr uint32_t kPickupReachFarLow = kUnplacedBase + 0xFC14;
inline constexpr uint32_t kPickupReachFarHigh = kUnplacedBase + 0xFC18;
inline constexpr uint32_t kPickupLineHeight = kUnplacedBase + 0xFC1C;
inline constexpr uint32_t kPickupDoorNearlyClosed = kUnplacedBase + 0xFC20;

}  // namespace tb

// () -> an object near the current player for a used item, or 0.
TB_DECLARE_GUEST_SIGNED(NearbyObjectCheck, 0x820CDE10, uint32_t())

// Hand firing of the current player.
// (hand): the shot, strike or item action of a hand whose fire byte is set.
TB_DECLARE_GUEST_SIGNED(HandFireStep, 0x820CDC70, void(uint32_t))
// (): item 40 completes the use conditions whose object it sees whole.
TB_DECLARE_GUEST_SIGNED(HandItemAction, 0, void())
// (position, root out, x extent out, y extent out) -> 1 when the drawn
// object's root lies in front of the view, with its view-space box extents.
TB_DECLARE_GUEST(ObjectViewExtents, 0)
// (hand, item code): the melee strike of items 1 and 2.
TB_DECLARE_GUEST(HandMeleeStrike, 0x820CD9E8)  // also known as HandFireEffects
// (hand): one traced bullet of the hand's held item.
TB_DECLARE_GUEST(TraceShot, 0x820CD078)

// (owner character, model number, item code, object flags) -> the position
// record of a new object held by the owner, 0 when none could be made.
TB_DECLARE_GUEST_SIGNED(SpawnObjectForOwnerForward, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))

// (point, kind, -, value, f1 speed scale) -> the entry, or 0 when all are in use.
TB_DECLARE_GUEST(RegisterPendingEntry, 0x8213D980)

// (matrix, step matrix, count): the matrix times the step matrix count times.
TB_DECLARE_GUEST_SIGNED(MatrixMultiplyRepeat, 0x82136F00, void(uint32_t, uint32_t, int32_t))

