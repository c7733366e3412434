#pragma once
// Stage set-up records and object hits.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
// The sound placement and the model pass's calls stand with their callers
// (the two headers above).

// Empties the active list and the rooms for a new stage.
TB_DECLARE_GUEST_SIGNED(ResetActiveWorld, 0x820CFED8, void())
// (stage) -> the stage's objects created from its set-up records.
TB_DECLARE_GUEST_SIGNED(StageObjectSetup, 0x820D24C8, void(uint32_t))  // also known as SetupRecord
// (stage) -> the created objects taken out of play.
TB_DECLARE_GUEST_SIGNED(RemoveSetupObjects, 0x820D0848, void())
// (bits, clear): the game flag word; clear 0 sets the bits.
TB_DECLARE_GUEST_SIGNED(ChangeGameFlagBits, 0x820DF8B0, void(uint32_t, uint32_t))
// (address of three floats): stage state B starts at that position.
TB_DECLARE_GUEST_SIGNED(StartStageStateB, 0x820DF5C0, void(uint32_t))
// The stage timer: f1 time, a running word.
TB_DECLARE_GUEST_SIGNED(SetStageFloat380, 0x820DF8F0, void(double))
TB_DECLARE_GUEST_SIGNED(GetStageFloat380, 0x820DF900, double())
TB_DECLARE_GUEST_SIGNED(SetStageWord37C, 0x820DF910, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetStageWord37C, 0x820DF920, uint64_t())
// (asset number) -> 1 when the asset was loaded now.
TB_DECLARE_GUEST_SIGNED(AssetLoadOnce, 0x820D03E8, uint32_t(int32_t))

// (): the current player's shared bit and sound 229.
TB_DECLARE_GUEST_SIGNED(SetPlayerBitAndPlaySound, 0x820DC7F8, void())
// (position, point list, count, f1 radius) -> non-zero when the circle
// touches the outline.
TB_DECLARE_GUEST_SIGNED(CircleTouchesOutline, 0x820D7D78, uint32_t(uint32_t, uint32_t, uint32_t, int32_t, float))  // also known as PolygonReachTest

// Once per frame, after the first player's world walk: the stage states.
TB_DECLARE_GUEST_SIGNED(StageStateTick, 0x820DFC68, void())

// Object placement: the rooms an object lies in, from its model's box.
// (object).
TB_DECLARE_GUEST_SIGNED(PlaceObject, 0x820D0458, void(uint32_t))
// (position, minimum corner, maximum corner, f1 radius): rewrites its rooms.
TB_DECLARE_GUEST_SIGNED(PositionPlacementUpdate, 0x820CEDF8, void(uint32_t, uint32_t, uint32_t, double))
// (position, shot): the bullet tested against a drawn object's model; hits
// go to the shot's list.
TB_DECLARE_GUEST_SIGNED(ShotVersusObject, 0x820DB2F0, void(uint32_t, uint32_t))
// (model header) -> the data of its box node, 0 when none is near the top.
TB_DECLARE_GUEST_SIGNED(ModelInstanceQuery, 0x820D4A60, uint32_t(uint32_t))

// Placement geometry tests on ground-plane outlines of (x, z) float pairs.
// (point, vertices, count) -> 1 inside or on the border, else 0.
TB_DECLARE_GUEST_SIGNED(PositionRangeScan, 0x820CE060, uint32_t(uint32_t, uint32_t, uint32_t))
// (vertices A, count A, vertices B, count B) -> 1 when an edge of A separates B.
TB_DECLARE_GUEST_SIGNED(SeparatingEdgeTest, 0x820D7910, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (door position) -> its opening class bits.
TB_DECLARE_GUEST_SIGNED(DoorOpeningClass, 0, uint32_t(uint32_t))
// (position, out rectangle of four floats) -> 1 when a room gave one.
TB_DECLARE_GUEST_SIGNED(RoomRectUnion, 0x820DE940, uint32_t(uint32_t, uint32_t))
// (record left out, start, end, kind mask, out hit A, out hit B, room word
// list) -> 1 when a thing of the rooms was hit; the nearest is reported.
TB_DECLARE_GUEST_SIGNED(SegmentVersusThings, 0x820D6278, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Ramped motion: (value address, speed address, f1 target, f2 acceleration,
// f3 deceleration, f4 largest speed), once per tick of the frame step.
TB_DECLARE_GUEST_SIGNED(RampToTarget, 0, void(uint32_t, uint32_t, float, float, float, float))
// As RampToTarget for an angle: the shorter way round, the result kept in [0, full turn).
TB_DECLARE_GUEST_SIGNED(RampAngleToTarget, 0, void(uint32_t, uint32_t, float, float, float, float))

// Object hand-over, sequences and small steps.
// (object, character) -> 0 when the hand is taken, else 1. Also known as
// ObjectAiStep.
TB_DECLARE_GUEST_SIGNED(PutObjectInCharacterHand, 0, uint32_t(uint32_t, uint32_t))
// (sequence block, index): a built-in sequence from its start; an index past
// the table picks sequence 0. Also known as SetObjectPartDisplay.
TB_DECLARE_GUEST_SIGNED(SelectBuiltinSequence, 0x820D8760, void(uint32_t, uint32_t))  // also known as SelectQuadScript, SetPanelSource
// (item code, room): arrival conditions of that item in that room are met.
TB_DECLARE_GUEST_SIGNED(MarkArrivalConditions, 0, void(uint32_t, uint32_t))
// (release record): its sounds stopped, back to the pool.
TB_DECLARE_GUEST_SIGNED(ReleaseMotionRecord, 0x820D4870, void(uint32_t))

// Vehicle floor fit and the player distance level.
// (object) -> 1 when its four contact nodes found floor: the object is
// tilted onto the floor under them; else 0 and it stands upright.
TB_DECLARE_GUEST_SIGNED(ActiveObjectMotionStep, 0, uint32_t(uint32_t))
// (point, f1 near, f2 far, f3 near level) -> 0..255 by the distance from
// the current player's body.
TB_DECLARE_GUEST_SIGNED(PlayerDistanceLevel, 0, uint32_t(uint32_t, float, float, float))

// Object routines of the stage code that the world calls.
// (position): frees the object's release record or carrier slot.
TB_DECLARE_GUEST_SIGNED(ReleaseObjectLinks, 0x820D5430, void(uint32_t))
// (object) -> the data of its model's box node, 0 when none.
TB_DECLARE_GUEST_SIGNED(ObjectModelQuery, 0x820D4AC0, uint32_t(uint32_t))
// (box data, matrix) -> f1 one bound of the rotated box.
TB_DECLARE_GUEST_SIGNED(BoxMinX, 0x820D3978, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BoxMaxX, 0x820D39E0, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BoxMinY, 0x820D3A48, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BoxMaxY, 0x820D3AB0, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BoxMinZ, 0x820D3B18, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(BoxMaxZ, 0x820D3B80, double(uint32_t, uint32_t))
// (f1..f6 box bounds, r9 matrix, r10 out (x, z) pairs, stack 9 out count).
TB_DECLARE_GUEST(ObjectGeometryMath, 0x820D3BE8)
// (object): its outline rebuilt from its box, matrix and place.
TB_DECLARE_GUEST_SIGNED(ObjectMatrixStep, 0x820D4D08, void(uint32_t))
// (position, on).
TB_DECLARE_GUEST_SIGNED(SetObjectEnabled, 0x820DB5A0, uint32_t(uint32_t, uint32_t))
// (position, out vertices, out count, out top, out bottom).
TB_DECLARE_GUEST_SIGNED(ObjectCollisionData, 0x820DB5D0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (model instance): the object's model nodes let go before the model returns.
TB_DECLARE_GUEST_SIGNED(ObjectModelNodesStep, 0x820DC5F0, void(uint32_t))
// Segment hit tests of one thing; non-zero when nearer than the nearest so far.
TB_DECLARE_GUEST(SegmentVersusObjectTree, 0x820D5DE8)
TB_DECLARE_GUEST(SegmentVersusCharacterModel, 0x820D5F58)
TB_DECLARE_GUEST_SIGNED(SegmentVersusPrism, 0x820D58E0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (value, -, speed, f1 target, f2 acceleration, f3 braking, f4 limit): moves
// a value toward a target once per tick.
TB_DECLARE_GUEST_SIGNED(SpeedApproachStep, 0x820D6F30, void(uint32_t, uint32_t, uint32_t, float, float, float, float))  // also known as ApproachWithSpeed

// (point, triangle, line word, out point, out triangle, f1 height) -> 1 when placed.
TB_DECLARE_GUEST_SIGNED(PlacementGroundLookup, 0x820CFF50,
                        uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (object a, object b) -> a: the two objects made partners.
TB_DECLARE_GUEST_SIGNED(LinkObjectPair, 0x820DCBE8, uint32_t(uint32_t, uint32_t))
// (position, position's point, -, 1, f1 radius) -> non-zero when the sphere is in view.
TB_DECLARE_GUEST_SIGNED(PositionVisibleTest, 0x820DEAE0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, double))  // also known as ObjectMoveStep
// (attached child): detached from its holder and put on the ground.
TB_DECLARE_GUEST_SIGNED(DropObject, 0x820DA640, uint32_t(uint32_t))
// (colour, target colour): each byte an eighth of the way there.
TB_DECLARE_GUEST_SIGNED(BlendColourTowards, 0x820D4C88, void(uint32_t, uint32_t))
// (object position) -> the group 0..5 of its model, -1 for none.
TB_DECLARE_GUEST_SIGNED(ObjectModelGroup, 0x820DCF10, int32_t(uint32_t))
// (character position, hand): the part matrices of the object the hand holds,
// under the character's part that holds it.
TB_DECLARE_GUEST_SIGNED(HeldObjectMatrices, 0x820DCD40, void(uint32_t, uint32_t))  // also known as PlaceHeldItemModel
// (held object, 0/1): the firing display of the object's model.
TB_DECLARE_GUEST_SIGNED(ObjectModelKindCheck, 0x820DCE70, void(uint32_t, uint32_t))
// (angle address, f1 target, f2 acceleration, f3 deceleration, f4 top rate,
// r5 rate address): one rate-limited step of the angle toward the target.
TB_DECLARE_GUEST_SIGNED(ObjectPartUpdate, 0x820D7060, void(uint32_t, uint32_t, uint32_t, float, float, float, float))
// (): stage state A starts unless it already runs.
TB_DECLARE_GUEST_SIGNED(StartStageStateA, 0x820DF4E0, void())
// (): only stage state A's sound stops; the counter goes on. Also known as
// StopStageStateA, which here names the routine at 0x820DF548.
TB_DECLARE_GUEST_SIGNED(StopStageStateASound, 0x820DF500, void())
// (): stage state B's rise, tint, hurt step and loop sound, once per frame.
TB_DECLARE_GUEST(StageStateBTick, 0x820DF6D8)
// (): the stage timer as minutes, seconds and hundredths on the current view;
// the view frame's Part calls it PlayerViewObjectOverlay.
TB_DECLARE_GUEST_SIGNED(StageTimerDisplay, 0x820DF930, void())

// Services of the object set-up that the AI commands call.
// (f1 distance) -> volume 0..32767.
TB_DECLARE_GUEST_SIGNED(ObjectStepWithConstantsA, 0x820DD8A8, uint32_t())
// (set-up record) -> its index in the stage's list, -1 absent.
TB_DECLARE_GUEST_SIGNED(FindSetupRecordIndex, 0x820D02F8, int32_t(uint32_t))
// (index) -> the set-up record at that place, 0 past the end.
TB_DECLARE_GUEST_SIGNED(SetupRecordByIndex, 0x820D0288, uint32_t(int32_t))
// (object): steps of its model geometry, its word +236 and its sounds.
TB_DECLARE_GUEST_SIGNED(ObjectFrameGeometry, 0x820DD278, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectWord236Step, 0x820DD4C8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StopDoorSounds, 0x820DD9B0, void(uint32_t))
// (character, hand): the held object is marked for removal.
TB_DECLARE_GUEST_SIGNED(SetHeldObjectFlag, 0x820DCD10, void(uint32_t, uint32_t))
// (object position): its motion record goes into free flight from the room
// the object stands in.
TB_DECLARE_GUEST_SIGNED(ObjectLinkStep, 0x820D48F8, void(uint32_t))

// Routines the AI commands of 0x0E..0x78 call.
// (): stage state A ends (its counter 0) and its sound stops.
TB_DECLARE_GUEST_SIGNED(StopStageStateA, 0x820DF548, void())
// () -> none: state B's looping sound stopped; its words stay as they are.
TB_DECLARE_GUEST_SIGNED(StopStageStateB, 0x820DF668, void())
// () -> none: both stage states stopped (stage unload).
TB_DECLARE_GUEST_SIGNED(StopStageStates, 0, void())
// () -> none: flagged characters set off armed proximity items near them;
// the per-character step of every stage tick.
TB_DECLARE_GUEST_SIGNED(CharacterProximityTriggers, 0x820DCB78, void())  // also known as StageStateACharacters
TB_DECLARE_GUEST_SIGNED(StageStateAActive, 0x820DF5A0, uint32_t())
// () -> 1 while stage state B's level is above zero.
TB_DECLARE_GUEST_SIGNED(StageFloat35CTest, 0x820DF6B0, uint32_t())
// (object number) -> the object, 0 none.
TB_DECLARE_GUEST_SIGNED(FindActiveObjectByNumber, 0x820D4770, uint32_t(uint32_t))  // also known as FindObjectById
TB_DECLARE_GUEST_SIGNED(ObjectStateTest, 0x820DB380, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateRequestNet, 0x820DF1B8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectDestroyedTest, 0x820D4A28, uint64_t(uint32_t))
// (object) -> 1 for a pick-up kind, else 0.
TB_DECLARE_GUEST_SIGNED(ObjectKindValue, 0x820DADF0, uint32_t(uint32_t))
// (object) -> 1 when shots and damage may touch it, else 0.
TB_DECLARE_GUEST_SIGNED(ObjectHitAllowed, 0x820DAE70, uint32_t(uint32_t))
// (object): its glass pane shattered, the object marked broken.
TB_DECLARE_GUEST_SIGNED(BreakGlassObject, 0x820DAD58, void(uint32_t))
// Shot tests of placed objects, in the current player's view space.
// (position, shot record): the object and what hangs on it, each model the
// shot meets recorded in the shot's hit list.
TB_DECLARE_GUEST(ObjectHitRegion, 0x820DAEF0)
namespace tb {
inline constexpr uint32_t kHitPartMatrices = 0x82F35C60;  // 33 part matrices of the object under test
inline constexpr uint32_t kHitPartMatrixCount = 33;
inline constexpr uint32_t kWindowDoorFamily = 0x825C0DF0;  // model family word of doors with a pane
inline constexpr uint32_t kCameraModelType = 0x825C0DD4;   // model family word of cameras
}  // namespace tb
// (object, request 1 or 2).
TB_DECLARE_GUEST_SIGNED(ObjectStateRequestAi, 0x820DE8C0, void(uint32_t, int32_t))
// (position record of a thing, door object): a closed door at rest takes its
// opening side from where the thing stands.
TB_DECLARE_GUEST_SIGNED(ObjectPairStep, 0x820DF430, void(uint32_t, uint32_t))
// (code) -> a kind-8 object with the code in the world and not in flight, 0
// none; (code, position) -> such an object at or under the position, 0 none.
TB_DECLARE_GUEST_SIGNED(FindKind8ObjectInWorld, 0x820DC8E0, uint32_t(uint8_t))
TB_DECLARE_GUEST_SIGNED(FindKind8ObjectByCode, 0x820DC860, uint32_t(uint8_t, uint32_t))
// (position, door) -> 1 when the position lies on the front side of the door's pad.
TB_DECLARE_GUEST_SIGNED(DoorSideOfPoint, 0x820DF380, uint32_t(uint32_t, uint32_t))
// (object) -> 0 when a door interlocked with it is closed, else 1.
TB_DECLARE_GUEST_SIGNED(DoorLinkOpenTest, 0x820D38F8, uint32_t(uint32_t))
// (origin, direction, point, f1 radius) -> 1 when the ray passes the point within the radius.
TB_DECLARE_GUEST_SIGNED(RayHitsSphere, 0x820D5530, uint32_t(uint32_t, uint32_t, uint32_t, double))  // also known as ObjectSpinStep
// () -> 1 when no bit of the timer hide word is set (the timer is shown).
TB_DECLARE_GUEST_SIGNED(GameFlagsAllClear, 0x820DF8D8, uint32_t())  // also known as HighestGameFlagBit
// Set-up record list walks. Every walk stays inside the list's section.
// (record) -> its size in words (1, logged, for kinds without one).
TB_DECLARE_GUEST_SIGNED(SetupRecordSizeWords, 0x820D0010, uint32_t(uint32_t))
// (position) -> index of the first record whose +16 is that position, or -1.
TB_DECLARE_GUEST_SIGNED(FindSetupRecordIndexB, 0, int32_t(uint32_t))
// (index) -> the record when of an object kind, else 0.
TB_DECLARE_GUEST_SIGNED(ObjectRecordByIndex, 0x820D0600, uint32_t(int32_t))
// (kind) -> records of that kind before the end.
TB_DECLARE_GUEST_SIGNED(CountSetupRecordsOfKind, 0x820D0998, uint32_t(uint8_t))
// (kind, out A, out B, new-record test, model-fit test, fit argument).
TB_DECLARE_GUEST_SIGNED(WalkSetupRecordsForObject, 0x820D0718,
                        uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Object records, positions and model instances.
// (object, model header, position or 0, model instance or 0) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateObjectInstance, 0x820D4DF0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CreateObjectInstanceFresh, 0x820D4FA0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CreateObjectInstanceFromAsset, 0x820D4FB0, uint32_t(uint32_t))
// (object, character, model header, position or 0, instance or 0).
TB_DECLARE_GUEST_SIGNED(CreateAttachedInstance, 0x820DC6B8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TakeAttachmentSlot, 0x820D4968, uint32_t())

// Object creation from set-up records: (stage, object, index).
TB_DECLARE_GUEST_SIGNED(CreateObjectFromSetup, 0x820D0B08, void(uint32_t, uint32_t, int32_t))
// (bound pad, out point): the centre of the pad's box. Also known as
// BoundPadPoint.
TB_DECLARE_GUEST_SIGNED(BoundPadCentre, 0x820D0A00, void(uint32_t, uint32_t))
// (object, point, matrix, triangle, probe point): the object stands on the floor.
TB_DECLARE_GUEST_SIGNED(SeatObjectAlongY, 0x820D5098, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(SeatObjectAlongZ, 0x820D5300)
// (object, point, matrix, floor triangle): matrix, place, triangle and colour (also known as
// MoveObjectToPlacement).
TB_DECLARE_GUEST_SIGNED(SetObjectPose, 0x820D4FD8, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as ObjectSetPlacement, ObjectSetupStep
// (point, room) -> the object whose outline holds the point, 0 none.
TB_DECLARE_GUEST_SIGNED(FindObjectAtPoint, 0x820D47E0, uint32_t(uint32_t, uint8_t))
// (position, out colour): the colour again unless its owner keeps its own (also known as
// ObjectColourRefresh).
TB_DECLARE_GUEST_SIGNED(ObjectLightColourStep, 0x820D4C20, void(uint32_t, uint32_t))

// Set-up handlers of the special kinds: (stage, record, index).
TB_DECLARE_GUEST_SIGNED(SetupDoor, 0x820D1E00, void(uint32_t, uint32_t, int32_t))
TB_DECLARE_GUEST(SetupAimedObject, 0x820D1608)
TB_DECLARE_GUEST_SIGNED(SetupMountedObject, 0x820D19B8, void(uint32_t, uint32_t, int32_t))  // also known as CreateOneQuadObject
TB_DECLARE_GUEST_SIGNED(SetupFourPanelObject, 0x820D1BD0, void(uint32_t, uint32_t, uint32_t))  // also known as CreateFourQuadObject
TB_DECLARE_GUEST_SIGNED(SetupCarriedObject, 0x820D1570, void(uint32_t, uint32_t, int32_t))
// (record, character) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateCarriedObject, 0x820DC768, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetupKind8Item, 0x820D1340, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetupKind13Object, 0x820D1800, void(uint32_t, uint32_t, uint32_t))
// (record, character) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateKind8Extra, 0, uint32_t(uint32_t, uint32_t))
// (record, character, model header, a, b) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateHeldObjectInstance, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (record, model header) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateObjectInstanceType4, 0x820E2A88, uint32_t(uint32_t, uint32_t))

// Doors. (bound pad, out room A, out room B, out point A, out point B).
TB_DECLARE_GUEST_SIGNED(DoorSideRooms, 0x820D1C88, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (door, position, matrix, floor triangle, travel vector, box centre) -> position or 0.
TB_DECLARE_GUEST_SIGNED(CreateDoorInstance, 0x820DD4F8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (door): its portal hidden when it covers one.
TB_DECLARE_GUEST_SIGNED(HideDoorPortal, 0x820DD4E0, void(uint32_t))
// Two empty routines beside the door set-up; they return at once.
TB_DECLARE_GUEST_SIGNED(DoorEmptyRoutineA, 0x820DD4DC, void())
TB_DECLARE_GUEST_SIGNED(DoorEmptyRoutineB, 0x820DD4F4, void())
// (position, out four colour bytes).
TB_DECLARE_GUEST_SIGNED(PositionLightColour, 0x820D4AD0, void(uint32_t, uint32_t))  // also known as ObjectModelBounds

// Geometry routines of the object code.
// (model record, out largest, out smallest, axis 0 x / 1 y / other z); the
// hand code knew it as ModelBoxAxisExtent.
TB_DECLARE_GUEST_SIGNED(ModelAxisExtent, 0x820D43E8, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (view-space centre, x pair, y pair, out corner A, out corner B): A (smaller
// x, larger y), B (larger x, smaller y); also known as ProjectObjectExtents.
TB_DECLARE_GUEST_SIGNED(ProjectExtentToScreen, 0x820D4698, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (out matrix, f1 angle, f2..f4 axis): the turn about the axis.
TB_DECLARE_GUEST_SIGNED(ObjectGeometryLeaf, 0x820D3760, void(uint32_t, double, double, double, double))
// (record) -> f1 its float +12.
TB_DECLARE_GUEST_SIGNED(FloatAt12, 0x820D3970, double(uint32_t))
// (direction, out matrix): the orientation that faces it.
TB_DECLARE_GUEST_SIGNED(OrientationFromVector, 0x820D7460, void(uint32_t, uint32_t))
// (object, point, floor triangle, direction).
TB_DECLARE_GUEST_SIGNED(SetObjectPoseFromDirection, 0x820D75A8, void(uint32_t, uint32_t, uint32_t, uint32_t))

// Door requests and motion. A door's state byte +188: 0 at rest, 1 opening,
// 2 closing, 3 waiting to open until the rest of its ring is shut.
// (door, request 1 open, 2 close, else a state to store).
TB_DECLARE_GUEST_SIGNED(ObjectStateRequest, 0x820DE7D8, void(uint32_t, int32_t))
// (door): the opening starts: sound, room portal, collision of type 8.
TB_DECLARE_GUEST_SIGNED(ObjectStateChange, 0x820DE738, void(uint32_t))
// (door) -> 1 when it moved its open amount (opening or closing).
TB_DECLARE_GUEST_SIGNED(DoorMotionStep, 0x820DEC20, uint32_t(uint32_t))
// (door): the closing sounds of a resting open door.
TB_DECLARE_GUEST_SIGNED(DoorCloseSound, 0x820DDF68, void(uint32_t))
// Door sounds: (door).
TB_DECLARE_GUEST_SIGNED(DoorOpenSound, 0x820DDA18, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DoorOpenedSound, 0x820DE3C8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DoorClosedSound, 0x820DE560, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DoorSoundsFollow, 0x820DD8E0, void(uint32_t))
// (point, f1 near, f2 far) -> level by the nearest player, 1 at or past far.
TB_DECLARE_GUEST_SIGNED(ObjectProximityStep, 0x820DD758, uint32_t(uint32_t, float, float))
// (f1 distance, f2 near, f3 far) -> level 0..0x7fff.
TB_DECLARE_GUEST(SoundLevelAtDistance, 0x820DD6C0)

// Object links and lists.
// (object) -> 1 when no other member of its ring has a greater number.
TB_DECLARE_GUEST_SIGNED(ObjectChainIsHighest, 0x820D8650, uint32_t(uint32_t))
// (position): the doors that kind-19 links name for it get a toggle.
TB_DECLARE_GUEST_SIGNED(RequestLinkedObjectStates, 0x820D3878, void(uint32_t))
// (point): armed proximity items near it go off at their next step (also known as
// ProximityItemTrigger).
TB_DECLARE_GUEST_SIGNED(ObjectFloatStep, 0x820DC950, void(uint32_t))

// Door rings: (door) one tick of motion for its whole ring with the undo
// of a blocked move; (door, out matrix) its world matrix.
TB_DECLARE_GUEST_SIGNED(DoorGroupStep, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectMatrixBuild, 0, void(uint32_t, uint32_t))

// Moves of objects in motion (state bit 0x80, motion record at +108).
// (object, target, out hit point, out normal, keep flag, no-move flag) -> 1 no
// hit, 0 hit, 2 hit with the keep flag.
TB_DECLARE_GUEST_SIGNED(ActiveObjectStepA, 0x820D65E0,
                        uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (object, target, out contact point, out wall normal) -> 1 moved, 0 blocked.
TB_DECLARE_GUEST_SIGNED(ActiveObjectCollisionStep, 0x820D6B60, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (object, three floats): the settling turn toward upright or upside down.
TB_DECLARE_GUEST_SIGNED(ActiveObjectRotateStep, 0x820D70F0, void(uint32_t, uint32_t))
// (object position, parent position, parent model instance, node) -> 1 when hung there.
TB_DECLARE_GUEST_SIGNED(ReattachToParent, 0x820D7648, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))

// Segment tests of one thing, a ray against a sphere and a box node by id.
// (object, start, end, direction, -, view start, view direction, out point,
// f1 length, stack 9 out normal, stack 10 nearest distance) -> 1 when nearer.
TB_DECLARE_GUEST(SegmentVersusObject, 0x820D5C08)
// (object, view start, view direction, out point, out normal, out model, out node) -> 1 on a hit.
TB_DECLARE_GUEST_SIGNED(SegmentVersusObjectModel, 0x820D55C0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (model instance, id) -> its kind-10 node with that id, 0 none.
TB_DECLARE_GUEST_SIGNED(FindBoxNodeById, 0x820D4378, uint32_t(uint32_t, uint32_t))

// Contact of a moved thing with its neighbours.
// (position) -> 1 free, 0 touching.
TB_DECLARE_GUEST_SIGNED(ActiveObjectContactStep, 0x820D7EB0, uint32_t(uint32_t))
// (outline A, count A, outline B, count B) -> 1 when they overlap.
TB_DECLARE_GUEST_SIGNED(OutlinesOverlap, 0x820D7C50, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as PolygonOverlapTest

// (centre, f1 radius) -> 1 inside the draw pass's depth limit.
TB_DECLARE_GUEST_SIGNED(ViewDepthTest, 0x820DEA10, uint32_t(uint32_t, float))

// Model node steps of objects.
// (object) -> its first kind-24 node, 0 none.
TB_DECLARE_GUEST_SIGNED(FindModelNodeKind24, 0x820DA100, uint32_t(uint32_t))
// (model header, node) -> 0 when the header leaves the node out.
TB_DECLARE_GUEST_SIGNED(NodeNotListed, 0x820DA228, uint32_t(uint32_t, uint32_t))
// (object, mode 1..4): the height extent of its position record.
TB_DECLARE_GUEST_SIGNED(ObjectModelNodeStep, 0x820DA2A0, void(uint32_t, uint32_t))

// Pick-up amounts, ammunition, sounds and messages. Messages are 16-bit texts
// of 100 characters; what does not fit is cut.
// (ammo type, amount, sound flag, message flag).
TB_DECLARE_GUEST_SIGNED(ObjectPickupStep, 0x820DBD60, void(int32_t, int32_t, uint32_t, uint32_t))
// (ammunition box) / (weapon object) -> the rounds it gives.
TB_DECLARE_GUEST_SIGNED(ObjectPickupCount, 0x820DBEE8, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(WeaponAmmoCount, 0x820DBFD0, int32_t(uint32_t))
// (ammo type).
TB_DECLARE_GUEST_SIGNED(AmmoPickupSound, 0x820DB9D0, void(int32_t))
// (ammo type, amount): the ammunition line shown.
TB_DECLARE_GUEST_SIGNED(AmmoPickupMessage, 0x820DBCF0, void(uint32_t, uint32_t))
// (buffer, size, ammo type, amount).
TB_DECLARE_GUEST_SIGNED(FormatAmmoMessage, 0x820DBC00, void(uint32_t, int32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(AppendAmmoName, 0x820DB768, void(uint32_t, int32_t, int32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(AppendAmmoUnitText, 0x820DB640, void(uint32_t, int32_t, int32_t, int32_t))  // also known as AmmoQuantityWord
// (buffer, size, item code): the pick-up line of the item.
TB_DECLARE_GUEST_SIGNED(FormatObjectMessage, 0x820DC0F0, void(uint32_t, int32_t, int32_t))
// (item code).
TB_DECLARE_GUEST_SIGNED(PlayItemSound, 0x820DBAE8, void(int32_t))
TB_DECLARE_GUEST_SIGNED(ShowObjectMessage, 0x820DC500, void(uint32_t))
// (a, b) -> 1 when the byte values read through their slot-6 routines agree.
TB_DECLARE_GUEST_SIGNED(PropertyBytesEqual, 0x820D36A8, uint32_t(uint32_t, uint32_t))

// Reach checks of the player's use action; the nearby thing found is kept
// in kNearbyThingWord. (object position) -> 1 always.
TB_DECLARE_GUEST_SIGNED(PlayerObjectRangeCheck, 0x820DB3C8, uint32_t(uint32_t))
// (door position) -> 0 when the door was found (the walk stops), else 1.
// Also known as DoorUseCheck.
TB_DECLARE_GUEST_SIGNED(DoorRangeCheck, 0x820DF060, uint32_t(uint32_t))
// g_NearbyThing (also g_ChosenObject): the position record the reach checks
// chose in the current walk, 0 for none.
inline constexpr uint32_t kNearbyThingWord = 0x82F30388;
// (door, axis mode 0 up / 1 side) -> 0 when the player faces the door, else 1.
TB_DECLARE_GUEST_SIGNED(DoorFacingCheck, 0x820DEF08, uint32_t(uint32_t, uint32_t))
// (door, out a, out b, axis mode): the bearings of the door's two edges from
// the player's eye point, a the smaller.
TB_DECLARE_GUEST_SIGNED(DoorEdgeAngles, 0x820DECF0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (point, -, bound pad, f1 margin) -> 1 when the point lies in the pad's box
// widened by the margin.
TB_DECLARE_GUEST_SIGNED(PointInBoundPad, 0x820D4280, uint32_t(uint32_t, uint32_t, uint32_t, double))

namespace tb {

// Float that turns a distance-level fraction into the level number.
inline constexpr uint32_t kImageDistanceLevelScale = kUnplacedBase + 0xBC00;

inline constexpr uint32_t kPickupClosingText = 0x82003E64;  // 16-bit text
inline constexpr uint32_t kObjectClosingText = kUnplacedBase + 0x10030;  // after a closing lead-in
inline constexpr uint32_t kGeometryAngleUnit = 0x82426054;

}  // namespace tb

// (model, a second, a first, b second, b first): two passes filling a then b.
TB_DECLARE_GUEST_SIGNED(TwoPassObjectStep, 0x820D4658, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Built in random_placement.cpp.
// (vector A, vector B): A a random launch velocity, B a random spin.
TB_DECLARE_GUEST_SIGNED(RandomVectorInRange, 0x82136DA8, void(uint32_t, uint32_t))

// (position, room query, out room word) -> 0 none, 1 found, 2 by position only.
TB_DECLARE_GUEST_SIGNED(FindRoomForPosition, 0x82138120, uint32_t(uint32_t, uint32_t, uint32_t))
