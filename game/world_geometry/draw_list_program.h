#pragma once
// The stage's draw-list program and the rectangle and room-list steps it
// drives: the visibility rules a stage adds to the portal traversal.
#include <cstdint>

#include "world_geometry/room_data.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Interpreter state, kept between runs.
inline constexpr uint32_t kProgramValueStack = 0x82F72FE0;  // 20 words, circular
inline constexpr uint32_t kProgramStackTop = 0x82F73030;
inline constexpr uint32_t kProgramClipEmpty = 0x82F73034;
inline constexpr uint32_t kProgramClipRect = 0x82F73100;  // x0, y0, x1, y1
inline constexpr uint32_t kProgramBreakFlag = 0x82F73110;
inline constexpr uint32_t kProgramRoomList = 0x82F6D8E0;  // 140 room bytes
inline constexpr uint32_t kProgramRoomCount = 0x82F6BF5C;
inline constexpr uint32_t kProgramRoomCapacity = 140;
inline constexpr uint32_t kViewRoom = 0x82857F80;  // the room that holds the view point

// The visible-room list of a player's pass: 840 entries of 24 bytes.
struct VisibleRoom {
  uint8_t room;
  uint8_t unused1;
  be<int16_t> depth;
  uint8_t flags;  // 1 listed directly, 2 reached through a portal showing the whole view
  uint8_t unused5[3];
  be<float> rect[4];
};
static_assert(sizeof(VisibleRoom) == 24);
inline constexpr uint32_t kVisibleRoomList = 0x82F67098;
inline constexpr uint32_t kVisibleRoomCount = 0x82F72FC8;
inline constexpr uint32_t kVisibleRoomsAdded = 0x82F72FCC;
inline constexpr uint32_t kVisibleRoomCapacity = 840;

inline constexpr uint32_t kPlayerViewportRect = 4556;  // four floats of the player record

// Each portal's rectangle of the current pass: +0 s32 points seen (-1 not
// yet worked out), +4 the rectangle.
inline constexpr uint32_t kPortalRectCache = 0x82F6C940;

}  // namespace tb

// (record address, enable) -> where the run stopped.
TB_DECLARE_GUEST_SIGNED(RunDrawListProgram, 0x82116728, uint32_t(uint32_t, uint32_t))
// (a, b: rectangles): a := a and b, 1 when not empty; a := the bounds of both.
TB_DECLARE_GUEST_SIGNED(ClipRectIntersect, 0x82113310, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ClipRectUnion, 0x821133B8, void(uint32_t, uint32_t))
// (portal) -> f1 the margin of its screen rectangle.
TB_DECLARE_GUEST_SIGNED(PortalMargin, 0x821141D8, double(uint32_t))
// (portal, out rectangle) -> points seen, 0 not seen.
TB_DECLARE_GUEST_SIGNED(PortalScreenRect, 0x82116230, uint32_t(uint32_t, uint32_t))
// (room, rectangle) -> 1 when the room's box may be seen inside it.
TB_DECLARE_GUEST(RoomBoxVisibleInRect, 0x82115DA0)
// (room, depth, rectangle, flags) -> 0 when new or suppressed, else the entry's old flags.
TB_DECLARE_GUEST_SIGNED(MarkRoomVisible, 0x82114BA8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (portal, f1 margin, out points) -> points the caller may use, 0 when none
// or all beyond the far distance.
TB_DECLARE_GUEST(PortalViewVertices, 0x82115F70)
// (room-space point, out screen x, y and view depth) -> 1 when in front.
TB_DECLARE_GUEST_SIGNED(ProjectRoomPoint, 0x82113270, uint32_t(uint32_t, uint32_t))

namespace tb {
// The portal traversal's ring of 250 steps (room left, portal, depth, clip rectangle).
struct PortalStep {
  uint8_t room;
  uint8_t portal;
  be<int16_t> depth;
  be<float> rect[4];
};
static_assert(sizeof(PortalStep) == 20);
inline constexpr uint32_t kPortalWorkQueue = 0x82F65D10;
inline constexpr uint32_t kPortalQueueSlots = 250;
inline constexpr uint32_t kPortalQueueTail = 0x82F72FD8;
inline constexpr uint32_t kPortalQueueHead = 0x82F72FDC;
inline constexpr uint32_t kPortalStepsDone = 0x82F72FD4;
inline constexpr uint32_t kPortalDepthLimit = 0x82857F88;
inline constexpr uint32_t kPortalPassDepth = 0x82F72E38;  // 200 bytes
inline constexpr uint32_t kPassCounter = 0x82F72FD0;
inline constexpr uint32_t kPassWord = 0x82F653A8;
inline constexpr uint32_t kScreenMargins = 0x82857F50;  // four s32
}  // namespace tb

// () -> 0 when the queue is empty, else 1 after one step.
TB_DECLARE_GUEST_SIGNED(ProcessNextPortalStep, 0x82117340, uint32_t())
// (room left, portal, depth, clip rectangle): the room behind listed and its portals queued.
TB_DECLARE_GUEST_SIGNED(PortalTraversalStep, 0x82116438, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(EnqueuePortalStep, 0x82113630, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (portal) -> its number printed into the next of ten rotating buffers.
TB_DECLARE_GUEST_SIGNED(PortalDebugText, 0x82113420, uint32_t(uint32_t))
// The per-player pass: the visible-room list of the current player.
TB_DECLARE_GUEST(BuildVisibleRoomList, 0x821173E8)
TB_DECLARE_GUEST_SIGNED(AgeRoomStates, 0x821135D0, void())
TB_DECLARE_GUEST_SIGNED(ComputePlayerViewportRect, 0x821137F8, void())
