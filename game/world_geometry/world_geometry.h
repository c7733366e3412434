#pragma once
// World geometry queries and the draw-list pass.
#include "tb_pch.h"

namespace tb {
// Fraction of the last line test's line that was reached (f32).
inline constexpr uint32_t kLineReachFraction = 0x82F65318;
}  // namespace tb

// (f1 fraction 0..1): the stage's environment record blended between its two entries.
TB_DECLARE_GUEST(DrawPassHelper5036, 0x82117F10)
// (): the frame's scene parameter block for the stage; draws nothing.
TB_DECLARE_GUEST(SetStageSceneParams, 0x82118168)
// (stage, 0): draw-pass update of the front end's set-up.
TB_DECLARE_GUEST(DrawPassStageUpdate, 0)
TB_DECLARE_GUEST(DrawPassWorldUpdate, 0)
TB_DECLARE_GUEST(DrawPassFrameReset, 0)
// () -> the draw-pass state record; +8, +9, +10 the clear colour.
TB_DECLARE_GUEST(DrawPassStateRecord, 0x82117908)
TB_DECLARE_GUEST(DrawPassForPlayer, 0x82117788)
// (entry index, -1).
TB_DECLARE_GUEST(DrawListEntryStep, 0x82114428)
TB_DECLARE_GUEST(ScenePassModelStep, 0x82117338)
// (pass word).
TB_DECLARE_GUEST(SceneEnvironmentPass, 0x82112DD0)
// () -> f1 the current environment entry's value.
TB_DECLARE_GUEST(EnvironmentCurrentValue, 0x821130E0)
// () -> f1 the environment float.
TB_DECLARE_GUEST(EnvironmentFloat, 0x82113110)
// (byte) -> the draw pass's word chosen by it.
TB_DECLARE_GUEST(DrawPassSelectWord70, 0x821131A8)
TB_DECLARE_GUEST(DrawPassSelectWord74, 0x82113160)
// (byte) -> the sky scene resource when the byte is 0, else 0.
TB_DECLARE_GUEST(DrawPassWord78IfClear, 0x82113188)

// Collision queries of the stage's room geometry (ground plane x, z).
namespace tb {
// g_LineTestHitPosition: the position at which the last line test stopped, 0 none.
inline constexpr uint32_t kLineTestHitPositionWord = 0x82F65314;
}  // namespace tb
// () -> none: forgets the last recorded hit.
TB_DECLARE_GUEST(ClearCollisionResult, 0x8210F8F0)
// (triangle word address, start x, start z, end x, end z, band 1, band 2,
// float 3, float 4, kind mask in the stack slot of position 10) -> non-zero
// when clear; the word ends on the line's last triangle.
TB_DECLARE_GUEST(CollisionLineTest, 0x82112020)
// (triangle word address, x, z, radius, band 1, band 2, kind mask) -> negative
// when nothing lies within the radius, else a hit index.
TB_DECLARE_GUEST(CollisionLineTestHit, 0x821126C0)
// (a, b) -> 1 with the last hit's edge written to a and b, else 0.
TB_DECLARE_GUEST(GetCollisionResult, 0x82110500)

// Queries of the player's moves.
// (start, direction, result: three floats each): the line's hit point on
// the last result's edge.
TB_DECLARE_GUEST(CollisionHitPoint, 0)
// (triangle, f1 x, f2 z) -> f1 the triangle's plane height there.
TB_DECLARE_GUEST(CollisionTriangleTest, 0x821108B0)
// (triangle word address, f1 x, f2 z, f3 radius, f4 top) -> 0 or more when
// the column stands against something.
TB_DECLARE_GUEST(PlayerMoveCollisionProbe, 0x82110378)
// (triangle word address, f1 x, f2 z, f3 radius, r7 two-word result) ->
// negative when nothing blocks.
TB_DECLARE_GUEST(PlayerMoveCollisionQuery, 0x8210FEC0)
// (position block, f1 x, f2 z, f3 radius, f4 top, f5 bottom, r9 kind) ->
// negative when nothing is touched, else the edge is the last result.
TB_DECLARE_GUEST(CollisionSweepTest, 0)
// (triangle, f1 x, f2 z) -> 1 when the point lies in the triangle.
TB_DECLARE_GUEST(PointInFloorTriangle, 0)

// Rooms around a placed thing. (ground word, minimum corner, maximum corner,
// room words, address of their count, limit, x, z, radius in f1..f3): adds
// the rooms around that place, never more than the limit.
TB_DECLARE_GUEST(PlacementCollisionQuery, 0)
// (minimum corner, maximum corner, room words, address of their count,
// limit): adds the rooms the box reaches.
TB_DECLARE_GUEST(PlacementGeometryTest, 0)
// (room, out rectangle of four floats) -> non-zero when the room has one.
TB_DECLARE_GUEST(DrawPassHelper7709, 0x82113040)
// (room, hidden).
TB_DECLARE_GUEST(SetRoomHiddenBit, 0x821143F8)
// (triangle word in/out, f1 x0, f2 z0, f3 x1, f4 z1) -> non-zero when the
// walk reached the end point.
TB_DECLARE_GUEST(CollisionWalkTrianglesPlain, 0x8210F7C8)
// (out a, out b, out contact record of four points).
TB_DECLARE_GUEST(PlayerShotCollisionTest, 0x8210FEF8)

// (triangle) -> a text describing its collision values, for diagnostics.
TB_DECLARE_GUEST(CollisionDebugReport, 0)
// (point, f1 extra distance) -> 1 when the point lies within the player's view distance.
TB_DECLARE_GUEST(DrawPassHelper1686, 0x821182F0)
// (f1 fraction): the stage's two draw settings blended and applied.
TB_DECLARE_GUEST(BlendDrawSettings, 0)

// () -> f0 the view distance, f1 its square.
TB_DECLARE_GUEST(DrawPassFloatAndSquare, 0x82117918)
// (room, room) -> non-zero when the rooms see each other.
TB_DECLARE_GUEST(CollisionCallbackFilter, 0x82113788)
// (stage, intro flag).
TB_DECLARE_GUEST(SelectStageEnvironment, 0)

// Stage set-up services.
// () -> the current environment's set-up header for few / many players, 0 none.
TB_DECLARE_GUEST(EnvironmentWord24, 0)
TB_DECLARE_GUEST(EnvironmentWord28, 0)
// (point A, point B) -> f1 the placement value of the segment.
TB_DECLARE_GUEST(DrawPassModelPlacement, 0)
// (room A, room B, point A, point B) -> the portal between the rooms, negative none.
TB_DECLARE_GUEST(DrawPassDebugStep, 0x82117110)
// (portal, out plane of four floats).
TB_DECLARE_GUEST(DrawPassFlagUpdate, 0x82113F88)
// (floor triangle, out three colour bytes).
TB_DECLARE_GUEST(FloorTriangleColour, 0x82110AC8)

// Searches and sweeps of the walking characters.
// (start triangle, guest address of a test (triangle) -> non-zero found) ->
// the first triangle in breadth-first order that passes, 0 within its limit.
TB_DECLARE_GUEST(CollisionHelperForActions, 0x821103C0)
// (start triangle, f1/f2 start x/z, f3/f4 end x/z, r6 target triangle word
// address, r9 room list, r10 its capacity) -> the number of rooms written, 0
// when the walk does not end on the target (a target word of 0 receives the
// triangle reached).
TB_DECLARE_GUEST(CollisionCallbackQuery, 0x82111E60)
// (ground triangle, f1/f2 start x/z, f3/f4 end x/z, r8 kind mask) -> the
// position record of an object in the swept volume, or 0.
TB_DECLARE_GUEST(CollisionVolumeTest, 0x821124B8)

// Room walks and cell search of things in flight.
// (from, to, current rooms, out rooms, out word list, count address, capacity).
TB_DECLARE_GUEST(DrawPassHelper6958, 0x821159B8)
// (end of a word list, limit) -> words appended.
TB_DECLARE_GUEST(StageSetupDrawPassStep, 0x82113740)
// (point, room bytes, 0) -> the cell under the point, 0 none.
TB_DECLARE_GUEST(CollisionPathTest411, 0x821117B0)
// (f1..f8 the (x, z) ends of two segments) -> non-zero when they cross.
TB_DECLARE_GUEST(CollisionTrianglesNearPoint, 0x8210EED0)
// (f1..f4 a line, f5 px, f6 pz) -> f1 signed distance of the point.
TB_DECLARE_GUEST(StageSetupGeometryStepB, 0x8210F828)
// (f1..f4) -> f1 distance of the two points.
TB_DECLARE_GUEST(Distance2D, 0x8210F880)
// (f1..f4 a segment, f5 px, f6 pz) -> non-zero when the foot lies on it.
TB_DECLARE_GUEST(StageSetupGeometryStepA, 0x8210F898)
// () -> the draw pass's depth record, 0 none.
TB_DECLARE_GUEST(DrawPassStateWord, 0x821183A0)
// (&x, &y, &z, f1 search value) -> the room word at the point.
TB_DECLARE_GUEST(FindRoomAtPoint, 0x82111CA0)
// (number) -> the number printed into the next of the pass's rotating text
// buffers.
TB_DECLARE_GUEST(DrawPassTextDebug, 0x821134B0)
// (step +1 or -1): the next stage that the present players can play, in
// that direction through the stage table, asked for.
TB_DECLARE_GUEST(DebugStepStage, 0x821131D0)
