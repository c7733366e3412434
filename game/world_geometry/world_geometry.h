#pragma once
// World geometry queries and the draw-list pass.
#include "render_models/room_pass_calls.h"
#include "tb_pch.h"
#include "world_geometry/collision_tiles.h"
#include "tb_pch/guest_signature.h"
// The routines that the draw passes and the scene pass call are declared
// with them (the two headers above).

// The stage's view range (ViewRangeState and the globals below).
// (stage, alternate view flag): chosen by stage and player count from the
// view range table, else the default view table's entry of the stage.
TB_DECLARE_GUEST(SelectStageViewRange, 0x82117C90)  // also known as DrawPassHelper2098
// (ViewRangeEntry): clip range, fade, fade coefficients and the state.
TB_DECLARE_GUEST_SIGNED(ApplyViewRangeEntry, 0x82117928, void(uint32_t))  // also known as DrawListFloatStep, FloatTwoHook
// (f1 t, 0 the chosen entry, 1 the next one): the blended entry applied.
TB_DECLARE_GUEST(BlendViewRange, 0x82117F10)  // also known as DrawPassHelper5036
// () -> f1 the cutoff distance squared (f0 the distance); GetViewRangeState
// stands with the draw passes that call it.
TB_DECLARE_GUEST_SIGNED(ViewCutoffDistanceSquared, 0x82117918, double())  // also known as DrawPassFloatAndSquare
// (): the view range's fade, distances and colour into the frame's scene
// parameter block; draws nothing.
TB_DECLARE_GUEST_SIGNED(ApplyViewRangeSceneParams, 0x82118168, void())  // also known as SetStageSceneParams
TB_DECLARE_GUEST_SIGNED(DrawRoomsForStage, 0x82117040, void())
TB_DECLARE_GUEST_SIGNED(DrawVisibleRoomsByDepth, 0x82114D90, void())
// The stage's background models (background_pass.cpp): (second-set byte):
// the passes of that set the pass switches turn on; (pass id): the sky and
// environment models in that pass.
TB_DECLARE_GUEST_SIGNED(DrawModelPassesById, 0x8209B478, void(uint8_t))
TB_DECLARE_GUEST_SIGNED(DrawBackgroundPass, 0x8209B240, void(uint32_t))  // also known as DrawWorldPass

// Collision tiles (collision_tiles.h). Floats in f registers in argument
// order; world units at every interface unless a comment says tile units.
// (tile) -> its room byte.
TB_DECLARE_GUEST_SIGNED(TileRoom, 0x82110D78, uint32_t(uint32_t))  // also known as ObjectKindByte
// Plane of a tile's three plane vertices C, A, B.
// (tile, f1 x, f2 z) -> f1 height of the plane there.
TB_DECLARE_GUEST_SIGNED(TileFloorHeight, 0x821108B0, double(uint32_t, float, float))  // also known as CollisionTriangleTest
// (tile, plane edge 0..2, f1 x, f2 z in tile units) -> f1 signed distance,
// positive inside; the Tol form answers 0 for a zero-length edge.
TB_DECLARE_GUEST_SIGNED(PlaneEdgeDistance, 0x8210EAA0, double(uint32_t, uint32_t, float, float))
TB_DECLARE_GUEST_SIGNED(PlaneEdgeDistanceTol, 0x8210ED58, double(uint32_t, uint32_t, float, float))
// (tile, f1 x, f2 z) -> 1 inside the plane triangle (edges count inside).
TB_DECLARE_GUEST_SIGNED(PointInTilePlaneTriangle, 0x8210ECE0, uint32_t(uint32_t, float, float))  // also known as RoomTriangleSearch
// The same within the ground steps' tolerance.
TB_DECLARE_GUEST_SIGNED(PointInTilePlaneTriangleTol, 0x8210EE60, uint32_t(uint32_t, float, float))
// (tile, out three floats): the scaled centroid of the plane triangle.
TB_DECLARE_GUEST_SIGNED(TilePlaneCentroid, 0x8210E710, void(uint32_t, uint32_t))
// (tile, plane vertex 0..2, out three floats): that vertex blended with the centroid.
TB_DECLARE_GUEST_SIGNED(TileCornerPoint, 0x8210E868, void(uint32_t, uint32_t, uint32_t))

// Walks along a segment.
// (address of the start tile word, f1 x0, f2 z0, f3 x1, f4 z1, r8 routine
// called per tile entered (tile, previous, data) or 0, r9 data) -> 1 when the
// end lies in the tile the word then names, 0 at a wall or the tile limit.
TB_DECLARE_GUEST_SIGNED(CollisionWalkTiles, 0x8210F2F0,
                        uint32_t(uint32_t, float, float, float, float, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CollisionWalkTilesPlain, 0x8210F7C8, uint32_t(uint32_t, float, float, float, float))  // also known as CollisionWalkTrianglesPlain
// (f1..f8 segment P then segment E, threshold in the stack slot of
// position 9) -> 1 when both orientation products are below it.
TB_DECLARE_GUEST(SegmentsCrossWalk, 0x8210F0D8)
// (f1..f8 the (x, z) ends of two segments) -> 1 when they cross or touch.
TB_DECLARE_GUEST_SIGNED(SegmentsCross2D, 0x8210EED0, uint32_t(float, float, float, float, float, float, float, float))  // also known as CollisionTrianglesNearPoint

// Breadth-first search of the tiles within a radius.
// (address of the start tile word, f1 x, f2 z, f3 radius, r7 tile routine
// (tile, data), r8 edge routine (tile, edge, f1 distance, f2 distance to the
// edge's first end, -, data) -> non-zero blocks, r9 finish routine (tile
// list, count, data) -> 1 passes a hit over, r10 data) -> 2 hit, 5 more than
// 801 tiles, -2 nothing hit.
TB_DECLARE_GUEST_SIGNED(CollisionRadiusSearch, 0x8210FA18,
                        uint32_t(uint32_t, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t))
// (tile, edge k, f1 x, f2 z in tile units) -> f1 signed distance from the
// edge's line; 1 when the point's foot lies strictly inside the edge.
TB_DECLARE_GUEST_SIGNED(TileEdgeDistance, 0x8210E960, double(uint32_t, uint32_t, float, float))
TB_DECLARE_GUEST_SIGNED(TileEdgeProjectionInside, 0x8210EBE8, uint32_t(uint32_t, uint32_t, float, float))

// Lookups over the whole stream.
// (&x, &y, &z, f1 clearance) -> the tile of the nearest clear reference
// point, written over the point; 0 and the point unchanged when none.
TB_DECLARE_GUEST_SIGNED(SnapPointToTiles, 0x82111CA0, uint32_t(uint32_t, uint32_t, uint32_t, float))  // also known as FindRoomAtPoint
// (sub-id byte, id) -> the first tile with both, 0 none.
TB_DECLARE_GUEST_SIGNED(FindTileById, 0x82110D08, uint32_t(uint32_t, uint32_t))  // also known as RoomEntryById
// (start tile, f1 x0, f2 z0, r6 address of the end tile word (0 = fill it),
// f3 x1, f4 z1, r9 room words, r10 capacity) -> rooms written, 0 when the
// path is blocked or does not end on the end tile.
TB_DECLARE_GUEST_SIGNED(CollectPathRooms, 0x82111E60,
                        uint32_t(uint32_t, float, float, uint32_t, float, float, uint32_t, int32_t))  // also known as CollisionCallbackQuery
// (room, room) -> 1 when a portal joins them.
TB_DECLARE_GUEST_SIGNED(RoomsShareLink, 0x82113788, uint32_t(uint32_t, uint32_t))  // also known as CollisionCallbackFilter

// The last hit and tile labels.
// () -> none: forgets the last recorded hit.
TB_DECLARE_GUEST_SIGNED(ClearCollisionResult, 0x8210F8F0, void())
// (a, b: three floats each) -> 1 with the last hit's edge written to a and b, else 0.
TB_DECLARE_GUEST_SIGNED(GetCollisionResult, 0x82110500, uint32_t(uint32_t, uint32_t))
// (tile, edge k, out a, out b): the edge's two ends in world units.
TB_DECLARE_GUEST_SIGNED(TileEdgeEndpoints, 0x8210F910, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (tile) -> its label text ("p12c3") in the next of eight rotating buffers.
TB_DECLARE_GUEST_SIGNED(TileDebugLabel, 0x8210E480, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(TileDebugLabelB, 0x8210E518, uint32_t(uint32_t))
// (text, out u16 id, out sub-id byte): 0xFFFF, 0xFF when the text is no label.
TB_DECLARE_GUEST_SIGNED(ParseTileLabel, 0x82110B18, void(uint32_t, uint32_t, uint32_t))
// (text) -> the first tile with that label, 0 none.
TB_DECLARE_GUEST_SIGNED(FindTileByLabel, 0x82110C68, uint32_t(uint32_t))  // also known as MenuRoomQuery

// Line and disc tests against walls and placed things.
// (address of the start tile word, f1 x0, f2 z0, f3 x1, f4 z1, f5 top0,
// f6 bottom0, f7 top1, f8 bottom1, kind mask in the stack slot of position
// 10) -> 1 clear, 0 stopped; the word ends on the tile reached.
TB_DECLARE_GUEST_SIGNED(CollisionLineTest, 0x82112020,
                        uint32_t(uint32_t, float, float, float, float, float, float, float, float, uint32_t))
// Per-tile routine of the line walks: (tile, previous, room list record).
TB_DECLARE_GUEST_SIGNED(CollisionCollectRoomInOrder, 0x8210F7D8, void(uint32_t, uint32_t, uint32_t))
// (address of the start tile word, f1 x, f2 z, f3 radius, f4 top, f5 bottom,
// r9 kind mask) -> 2 touched, 5 search overflow (disc test only), -2 clear.
TB_DECLARE_GUEST_SIGNED(CollisionDiscTest, 0x821126C0,
                        uint32_t(uint32_t, float, float, float, float, float, uint32_t))  // also known as CollisionLineTestHit
TB_DECLARE_GUEST_SIGNED(CollisionDiscThingTest, 0x82112A50,
                        uint32_t(uint32_t, float, float, float, float, float, uint32_t))
// (start tile, f1 x0, f2 z0, f3 x1, f4 z1, r8 kind mask) -> the position
// record of the nearest thing whose outline the segment crosses, or 0.
TB_DECLARE_GUEST_SIGNED(CollisionFirstThingOnLine, 0x821124B8, uint32_t(uint32_t, float, float, float, float, uint32_t))  // also known as CollisionVolumeTest
// (point, room bytes ended by 0xFF or 0, out height or 0) -> the highest
// tile floor at or below the point, 0 none.
TB_DECLARE_GUEST_SIGNED(FindFloorTileBelowPoint, 0x821117B0, uint32_t(uint32_t, uint32_t, uint32_t))  // also known as CollisionPathTest411
// Routines of the radius searches: (tile, room list record) -> 0;
// (tile list, count, room list record) -> 1.
TB_DECLARE_GUEST_SIGNED(CollisionCollectRoomOnce, 0x8210FD10, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CollisionCountCall, 0x8210FD78, uint32_t(uint32_t, uint32_t, uint32_t))

// Queries of moves and surfaces.
// (address of the tile word, f1 x, f2 z, f3 radius, r7 16-word result:
// word 0 blocking surface met, word 1 flagged surface met) -> the search's result.
TB_DECLARE_GUEST_SIGNED(PlayerMoveCollisionQuery, 0x8210FEC0, uint32_t(uint32_t, float, float, float, uint32_t))
// (address of the tile word, f1 x, f2 z, f3 radius, f4 height) -> the
// search's result; edges with both ends above the height block.
TB_DECLARE_GUEST_SIGNED(PlayerMoveCollisionProbe, 0x82110378, uint32_t(uint32_t, float, float, float, float))
// (address of the tile word, f1 x, f2 z, f3 radius, r7 room words, r8 address
// of their count, r9 capacity) -> 2 when a wall lies within the radius.
TB_DECLARE_GUEST(CollisionRoomsInRadius, 0x8210FD90)
// (in/out tile word, out tile word, out four points): the quad of the two
// flagged triangles beside the last flagged neighbour.
TB_DECLARE_GUEST_SIGNED(FindFlaggedTileQuad, 0x8210FEF8, void(uint32_t, uint32_t, uint32_t))  // also known as PlayerShotCollisionTest
// (start tile, routine (tile) -> non-zero accepts) -> the first accepted tile
// in breadth-first order, 0 within 350 tiles.
TB_DECLARE_GUEST_SIGNED(FindNearestTileWhere, 0x821103C0, uint32_t(uint32_t, uint32_t))  // also known as CollisionHelperForActions
// (tile, f1 x, f2 z, r6 out three colour bytes).
TB_DECLARE_GUEST_SIGNED(TileColour, 0x82110AC8, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as FloorTriangleColour
// (f1..f4 a line A to B, f5 px, f6 pz) -> f1 signed distance of the point.
TB_DECLARE_GUEST_SIGNED(SignedDistanceToLine, 0x8210F828, double(float, float, float, float, float, float))  // also known as StageSetupGeometryStepB
// (f1..f4) -> f1 distance of the two points.
TB_DECLARE_GUEST_SIGNED(Distance2D, 0x8210F880, double(float, float, float, float))
// (f1..f4 a segment, f5 px, f6 pz) -> 1 when the foot lies strictly inside it.
TB_DECLARE_GUEST_SIGNED(ProjectionInsideSegment, 0x8210F898, uint32_t(float, float, float, float, float, float))  // also known as StageSetupGeometryStepA
TB_DECLARE_GUEST_SIGNED(TileKindFlagCallback, 0x8210FE08, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(NeighbourKindFlagCallback, 0x8210FE40)
TB_DECLARE_GUEST(EdgeAboveHeightCallback, 0x821102E8)

// The stage settings table (collision_tiles.h; the picture record and the
// current stage's floats stand with the draw passes that read them).
// () -> the current stage's one-player and several-player set-up words.
TB_DECLARE_GUEST_SIGNED(CurrentStageWord24, 0x82113120, uint32_t())
TB_DECLARE_GUEST_SIGNED(CurrentStageWord28, 0x82113140, uint32_t())

// The collision view's flood of the tiles round the current player
// (CollisionViewPass stands with the scene pass that runs it).
// (colour, start tile, mark 0 or 1, stack, capacity).
TB_DECLARE_GUEST_SIGNED(CollisionViewFlood, 0x821115A0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (start tile, mark, stack, capacity) -> tiles with a plane of non-zero area.
TB_DECLARE_GUEST(CollisionViewRestoreMarks, 0x82111B38)
// (tile, colour); (tile, edge, next edge, colour).
TB_DECLARE_GUEST_SIGNED(CollisionViewDrawTile, 0x82110D80, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CollisionViewDrawWall, 0x821111B0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// Stage collision set-up.
// (collision header).
TB_DECLARE_GUEST_SIGNED(LoadStageCollision, 0x82111AE8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(IndexCollisionTilesByRoom, 0x8210E520, void())
// (f1 world-to-tile scale).
TB_DECLARE_GUEST_SIGNED(SetWorldScale, 0x821105C0, void(float))

// The draw pass and its neighbours.
// (start, direction, result: three floats each): the line's hit point on
// the last result's edge.
TB_DECLARE_GUEST_SIGNED(CollisionHitPoint, 0, void(uint32_t, uint32_t, uint32_t))

// Rooms around a placed thing. (ground word, minimum corner, maximum corner,
// room words, address of their count, limit, x, z, radius in f1..f3): adds
// the rooms around that place, never more than the limit.
TB_DECLARE_GUEST(PlacementCollisionQuery, 0)
// (minimum corner, maximum corner, room words, address of their count,
// capacity): adds the rooms the box reaches through open portals.
TB_DECLARE_GUEST_SIGNED(GatherRoomsInBox, 0x821149D8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (room, out rectangle of four floats) -> 1 when the room is listed in this
// pass; else 0 and the rectangle filled with 0.
TB_DECLARE_GUEST_SIGNED(GetVisibleRoomRect, 0x82113040, uint32_t(uint32_t, uint32_t))  // also known as DrawPassHelper7709

// (point, f1 radius) -> 1 when the point lies within the view cutoff along
// the current player's view axis, or no view range is active.
TB_DECLARE_GUEST_SIGNED(WithinViewCutoff, 0x821182F0, uint32_t(uint32_t, float))  // also known as DrawPassHelper1686


// Room walks and cell search of things in flight.
// (from, to, current rooms, out rooms, out word list, count address,
// capacity): the rooms at the end of the move and every room passed, byte
// lists ended by 0xFF.
TB_DECLARE_GUEST_SIGNED(TraceRoomsAlongSegment, 0x821159B8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as DrawPassHelper6958
// (word list, capacity) -> the rooms the program listed this pass, words written.
TB_DECLARE_GUEST_SIGNED(AppendProgramRooms, 0x82113740, uint32_t(uint32_t, uint32_t))  // also known as StageSetupDrawPassStep

namespace tb {

// A portal's plane as GetPortalPlane writes it: the normal, then the two
// distance bounds along it.
struct PortalPlane {
  Vec3 normal;
  be<float> low, high;  // +12, +16
};
static_assert(sizeof(PortalPlane) == 20);

// A vertex handed to ImmediateBatchVertex by the debug drawings.
struct DebugVertex {
  be<float> position[3];  // +0
  be<uint16_t> word12[2];  // +12
  be<float> uv[2];        // +16
  be<uint32_t> colour;    // +24 the bytes r, g, b, a
};
static_assert(sizeof(DebugVertex) == 28 && offsetof(DebugVertex, uv) == 16 && offsetof(DebugVertex, colour) == 24);
// The stage's view range.
inline constexpr uint32_t kViewRangeState = 0x828587F0;
inline constexpr uint32_t kViewCutoffDistance = 0x828587E8;  // f32
inline constexpr uint32_t kViewRangeActive = 0x82F73120;
// f32 +0 near, +4 far, +8 second far, +20 and +24 fade coefficients; words +88, +92
inline constexpr uint32_t kViewRangeParams = 0x82F73130;
inline constexpr uint32_t kViewFadeStart = 0x82F7314C;          // f32
inline constexpr uint32_t kViewFadeStartFraction = 0x82F73118;  // f32
inline constexpr uint32_t kViewFadeEndFraction = 0x82F73124;    // f32
inline constexpr uint32_t kViewRangeEntry = 0x82F73114;         // the chosen entry, 0 after a default
inline constexpr uint32_t kViewBlendSource = 0x82F73128;
inline constexpr uint32_t kViewBlendTarget = 0x82F7311C;
inline constexpr uint32_t kViewBlendEntry = 0x82F73150;  // 56 bytes
// Image tables: entries of 56 bytes, a key of 0 ends each.
inline constexpr uint32_t kViewRangeTable = 0x82858860;
inline constexpr uint32_t kDefaultViewTable = 0x82859510;
// Image floats of the view range's coefficients and the default far clip.
inline constexpr uint32_t kViewFadeWidthScale = 0x82003E80;
inline constexpr uint32_t kViewFadeCoeffNear = 0x82006DA8;
inline constexpr uint32_t kViewFadeCoeffFar = kConst6470;
inline constexpr uint32_t kDefaultFarClip = 0x82006DAC;

// Keys: stage + 100 x player-count index, stage + 900 for the alternate
// view, 100 x index for the shared multi-player entry.
struct ViewRangeEntry {
  be<int16_t> key;
  be<int16_t> near_clip, far_clip;  // +2, +4
  uint8_t unread6[6];
  be<int16_t> fade_start, fade_end;  // +12, +14
  uint8_t colour1[3];                // +16
  uint8_t layer1_on;                 // +19
  be<int16_t> layer1_value;          // +20
  int8_t layer1_index;               // +22
  uint8_t layer1_colour[3];          // +23
  uint8_t layer2_on;                 // +26
  uint8_t unread27;
  be<int16_t> layer2_value;  // +28
  int8_t layer2_index;       // +30
  uint8_t layer2_colour[3];  // +31
  int8_t last_value;         // +34
  uint8_t unread35;
  be<int32_t> second_far;  // +36
  uint8_t colour2[3];      // +40
  uint8_t unread43;
  be<uint32_t> word44;
  be<float> float48, float52;
};
static_assert(sizeof(ViewRangeEntry) == 56 && offsetof(ViewRangeEntry, layer2_value) == 28 &&
              offsetof(ViewRangeEntry, second_far) == 36 && offsetof(ViewRangeEntry, word44) == 44);

struct DefaultViewEntry {
  be<uint32_t> key;  // the stage
  uint8_t colour[3];
  uint8_t layer1_on;          // +7
  be<float> layer1_value;     // +8
  be<int16_t> layer1_index;   // +12
  uint8_t unread14[2];
  be<float> layer1_colour[3];  // +16
  uint8_t layer2_on;           // +28
  uint8_t unread29[3];
  be<float> layer2_value;    // +32
  be<int16_t> layer2_index;  // +36
  uint8_t unread38[2];
  be<float> layer2_colour[3];  // +40
  be<float> last_value;        // +52
};
static_assert(sizeof(DefaultViewEntry) == 56 && offsetof(DefaultViewEntry, layer2_colour) == 40);

// Colour 1 is the viewports' clear colour; the layer indices pick the
// environment layers' textures.
struct ViewRangeState {
  be<int32_t> fade_start, fade_end;
  uint8_t colour1[3], colour2[3];  // +8, +11
  uint8_t unused14[2];
  be<uint32_t> word16;
  be<float> float20, float24;
  uint8_t layer1_on;  // +28
  uint8_t unused29[3];
  be<float> layer1_value;    // +32
  be<int16_t> layer1_index;  // +36
  uint8_t unused38[2];
  be<float> layer1_colour[3];  // +40
  uint8_t layer2_on;           // +52
  uint8_t unused53[3];
  be<float> layer2_value;    // +56
  be<int16_t> layer2_index;  // +60
  uint8_t unused62[2];
  be<float> layer2_colour[3];  // +64
  be<float> last_value;        // +76
};
static_assert(sizeof(ViewRangeState) == 80 && offsetof(ViewRangeState, layer2_index) == 60);
}  // namespace tb

// The stage's room and portal data (room_data.h).
// () -> the room table's N (rooms 1..N-1); () -> the draw pass's depth record, 0 none.
TB_DECLARE_GUEST_SIGNED(GetRoomCount, 0x82113540, uint32_t())
TB_DECLARE_GUEST_SIGNED(DrawPassStateWord, 0x821183A0, uint32_t())
// (stage): the stage's settings, scale, objects, rooms and portals; a stage
// without a record or past the tables' limits is refused with a log line.
TB_DECLARE_GUEST_SIGNED(LoadStageRooms, 0x82114EF8, void(int32_t))
// (): releases the five stage objects.
TB_DECLARE_GUEST_SIGNED(UnloadStageRooms, 0x82115860, void())
TB_DECLARE_GUEST_SIGNED(ResetRoomDrawState, 0x821183B0, void())
// (polygon address) -> its portal index, 0 when none.
TB_DECLARE_GUEST_SIGNED(PortalIndexOfPolygon, 0x82113550, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(MarkStagePortals, 0x82112F80, void())
// (portal, out 5 floats: unit normal, lowest and highest plane distance).
TB_DECLARE_GUEST_SIGNED(GetPortalPlane, 0x82113F88, void(uint32_t, uint32_t))  // also known as DrawPassFlagUpdate
// (portal): its two rooms put in the order of its normal.
TB_DECLARE_GUEST_SIGNED(OrientPortal, 0x82114238, void(uint32_t))
// (room): the room's box from its vertices or tiles; then grown by its portals.
TB_DECLARE_GUEST_SIGNED(ComputeRoomBounds, 0x821139E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GrowRoomBoundsByPortals, 0x82113E58, void(uint32_t))
// (portal, a, b: three floats each) -> 0 not crossed, 1 from the side of
// its first room, 2 from the other.
TB_DECLARE_GUEST_SIGNED(SegmentCrossesPortal, 0x821147C0, uint32_t(uint32_t, uint32_t, uint32_t))
// (a, b) -> the nearest portal the segment crosses, -1 none (also known as
// DrawPassModelPlacement: a kind-47 object keeps the portal it stands in).
TB_DECLARE_GUEST_SIGNED(FindPortalCrossedBySegment, 0x82117238, uint32_t(uint32_t, uint32_t))
// (room, room, a, b) -> the portal between the rooms that the segment crosses, -1 none.
TB_DECLARE_GUEST_SIGNED(FindPortalBetweenRooms, 0x82117110, uint32_t(int32_t, int32_t, uint32_t, uint32_t))  // also known as DrawPassDebugStep
// (portal, open): clears or sets the portal's closed bit; an index outside the table is ignored.
TB_DECLARE_GUEST_SIGNED(SetPortalOpen, 0x821143F8, void(int32_t, uint32_t))  // also known as SetRoomHiddenBit
// (room) -> its number printed into the next of ten rotating buffers.
TB_DECLARE_GUEST_SIGNED(RoomDebugText, 0x821134B0, uint32_t(int32_t))  // also known as DrawPassTextDebug
// (step +1 or -1): the next stage of the table for the present players.
TB_DECLARE_GUEST_SIGNED(DebugStepStage, 0x821131D0, void(int32_t))
