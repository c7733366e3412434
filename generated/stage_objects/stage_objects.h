#pragma once
// Stage set-up records and object hits.
#include "tb_pch.h"

// Empties the active list and the rooms for a new stage.
TB_DECLARE_GUEST(ResetActiveWorld, 0x820CFED8)
// (stage) -> the stage's objects created from its set-up records.
TB_DECLARE_GUEST(SetupRecord, 0x820D24C8)
// (stage) -> the created objects taken out of play.
TB_DECLARE_GUEST(RemoveSetupObjects, 0x820D0848)
// (sound slot, address of three floats): the sound plays at that point.
TB_DECLARE_GUEST(SetSoundPositionForward, 0x820DD8D8)
// (bits, clear): the game flag word; clear 0 sets the bits.
TB_DECLARE_GUEST(ChangeGameFlagBits, 0x820DF8B0)
// (address of three floats): stage state B starts at that position.
TB_DECLARE_GUEST(StartStageStateB, 0x820DF5C0)
// The stage countdown: f1 time, a running word.
TB_DECLARE_GUEST(SetStageCountdownTime, 0)
TB_DECLARE_GUEST(GetStageCountdownTime, 0)
TB_DECLARE_GUEST(SetStageCountdownRunning, 0)
TB_DECLARE_GUEST(GetStageCountdownRunning, 0)
// (asset number) -> 1 when the asset was loaded now.
TB_DECLARE_GUEST(AssetLoadOnce, 0x820D03E8)

// (): the current player's shared bit and sound 229.
TB_DECLARE_GUEST(SetPlayerBitAndPlaySound, 0x820DC7F8)
// (position, point list, count, f1 radius) -> non-zero when the circle
// touches the outline.
TB_DECLARE_GUEST(PointAreaTest, 0)

// Once per frame, after the first player's world walk: the stage states.
TB_DECLARE_GUEST(StageStateTick, 0x820DFC68)

// Object placement: the rooms an object lies in, from its model's box.
// (object).
TB_DECLARE_GUEST(PlaceObject, 0x820D0458)
// (position, minimum corner, maximum corner, f1 radius): rewrites its rooms.
TB_DECLARE_GUEST(PositionPlacementUpdate, 0x820CEDF8)
// (model header) -> the data of its box node, 0 when none is near the top.
TB_DECLARE_GUEST(ModelInstanceQuery, 0x820D4A60)

// Placement geometry tests on ground-plane outlines of (x, z) float pairs.
// (point, vertices, count) -> 1 inside or on the border, else 0.
TB_DECLARE_GUEST(PointInOutline, 0x820CE060)
// (vertices A, count A, vertices B, count B) -> 1 when an edge of A separates B.
TB_DECLARE_GUEST(PolygonEdgeSeparates, 0x820D7910)
// (door position) -> its opening class bits.
TB_DECLARE_GUEST(DoorOpeningClass, 0)
// (position, out rectangle of four floats) -> 1 when a room gave one.
TB_DECLARE_GUEST(PositionRoomBounds, 0)
// (record left out, start, end, kind mask, out hit A, out hit B, room word
// list) -> 1 when a thing of the rooms was hit; the nearest is reported.
TB_DECLARE_GUEST(SegmentHitsRoomThings, 0)

// Ramped motion: (value address, speed address, f1 target, f2 acceleration,
// f3 deceleration, f4 largest speed), once per tick of the frame step.
TB_DECLARE_GUEST(RampToTarget, 0)
TB_DECLARE_GUEST(RampAngleToTarget, 0)

// Object hand-over, sequences and small steps.
// (object, character) -> 0 when the hand is taken, else 1.
TB_DECLARE_GUEST(PutObjectInCharacterHand, 0)
// (sequence block, index): a built-in sequence from its start.
TB_DECLARE_GUEST(SelectBuiltinSequence, 0x820D8760)
// (item code, room): arrival conditions of that item in that room are met.
TB_DECLARE_GUEST(MarkArrivalConditions, 0)
// (release record): its sounds stopped, back to the pool.
TB_DECLARE_GUEST(FreeReleaseRecord, 0x820D4870)

// Object routines of the stage code that the world calls.
// (position): frees the object's release record or carrier slot.
TB_DECLARE_GUEST(ReleaseObjectLinks, 0x820D5430)
// (object) -> the data of its model's box node, 0 when none.
TB_DECLARE_GUEST(ObjectModelQuery, 0x820D4AC0)
// (box data, matrix) -> f1 one bound of the rotated box.
TB_DECLARE_GUEST(BoxMinX, 0x820D3978)
TB_DECLARE_GUEST(BoxMaxX, 0x820D39E0)
TB_DECLARE_GUEST(BoxMinY, 0x820D3A48)
TB_DECLARE_GUEST(BoxMaxY, 0x820D3AB0)
TB_DECLARE_GUEST(BoxMinZ, 0x820D3B18)
TB_DECLARE_GUEST(BoxMaxZ, 0x820D3B80)
// (position, on).
TB_DECLARE_GUEST(SetObjectEnabled, 0x820DB5A0)
// (position, out vertices, out count, out top, out bottom).
TB_DECLARE_GUEST(ObjectCollisionData, 0x820DB5D0)
// (model instance): the object's model nodes let go before the model returns.
TB_DECLARE_GUEST(ObjectModelNodesStep, 0x820DC5F0)
// Segment hit tests of one thing; non-zero when nearer than the nearest so far.
TB_DECLARE_GUEST(ObjectSegmentHit, 0)
TB_DECLARE_GUEST(CharacterSegmentHit, 0)
TB_DECLARE_GUEST(PlayerBodySegmentHit, 0)
// (value, -, speed, f1 target, f2 acceleration, f3 braking, f4 limit): moves
// a value toward a target once per tick.
TB_DECLARE_GUEST(SpeedApproachStep, 0x820D6F30)
// (held object, 0/1): the firing display of the object's model.
TB_DECLARE_GUEST(ObjectModelKindCheck, 0x820DCE70)
// (angle address, f1 target, f2 acceleration, f3 deceleration, f4 top rate,
// r5 rate address): one rate-limited step of the angle toward the target.
TB_DECLARE_GUEST(ObjectPartUpdate, 0x820D7060)
// (object) -> the model group of an object (a worn object's kind).
TB_DECLARE_GUEST(ObjectModelGroup, 0)
// (): stage state A starts unless it already runs.
TB_DECLARE_GUEST(StartStageStateA, 0)

// Services of the object set-up that the AI commands call.
// (f1 distance) -> volume 0..32767.
TB_DECLARE_GUEST(SoundVolumeForDistance, 0)
// (set-up record) -> its index in the stage's list, -1 absent.
TB_DECLARE_GUEST(FindSetupRecordIndex, 0x820D02F8)
// (index) -> the set-up record at that place, 0 past the end.
TB_DECLARE_GUEST(SetupRecordByIndex, 0x820D0288)
// (part record, entry 0..51) -> the part shows that display entry.
TB_DECLARE_GUEST(SetObjectPartDisplay, 0)
// (object): steps of its model geometry, its word +236 and its sounds.
TB_DECLARE_GUEST(ObjectFrameGeometry, 0x820DD278)
TB_DECLARE_GUEST(ObjectWord236Step, 0)
TB_DECLARE_GUEST(ObjectStopSounds, 0)
// (character, hand): the held object is marked for removal.
TB_DECLARE_GUEST(SetHeldObjectFlag, 0)
// (object position): its linked record follows it.
TB_DECLARE_GUEST(ObjectLinkStep, 0)
// (owner character, model number, item code, object flags) -> the position
// record of a new object held by the owner, 0 when none could be made.
TB_DECLARE_GUEST(SpawnObjectForOwnerForward, 0)
