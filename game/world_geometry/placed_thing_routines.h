#pragma once
// The placed things' position records at work: the world list and its free
// chain, the rooms of positions and the per-type queries, and the room
// drawing's step of the things drawn. Built by the active objects
// (active_objects/) and declared here, in the lowest folder that calls them:
// the line and disc tests, the room load and the room drawing call them, and
// the stage code, objects, characters and players after them.
#include "tb_pch.h"

// Position records and the world list. Walks start at the tail and follow
// +40 to the head.
// () -> a prepared record from the free chain, 0 when none is left.
TB_DECLARE_GUEST(TakeFreePosition, 0x820CCA48)
// (position): back onto the free chain.
TB_DECLARE_GUEST(ReleasePosition, 0x820CCB00)
// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST(ActiveListAppend, 0x820CCB20)
TB_DECLARE_GUEST(ActiveListRemove, 0x820CCBB0)
// () -> the last record of the world list.
TB_DECLARE_GUEST(ActiveListTail, 0x820CCA38)
// (child, parent): the child becomes the parent's last child.
TB_DECLARE_GUEST(AttachChildPosition, 0x820CCC18)
// (position): off its carrier, whose hold on it is cleared.
TB_DECLARE_GUEST(DetachPositionFromParent, 0x820DA578)
// (position): sets / clears bit 0x04 of the flag byte.
TB_DECLARE_GUEST(SetPositionFlag4, 0x820CCA18)
TB_DECLARE_GUEST(ClearPositionFlag4, 0x820CCA28)

// Rooms of positions.
// (): the gather table, the room heads and the 256 blocks for a new stage.
TB_DECLARE_GUEST(AllocateRoomTables, 0x820CFDF8)
// (position, room): leaves / enters that room's list.
TB_DECLARE_GUEST(PositionRoomStepB, 0x820CEAD0)
// (position): leaves / enters every room of its room bytes.
TB_DECLARE_GUEST(UpdatePositionRooms, 0x820CED38)
TB_DECLARE_GUEST(UpdatePositionRoomsB, 0x820CED98)
// (room word list ended by a negative word): fills the gather table with the
// indices of the things of those rooms, each once, ended by -1.
TB_DECLARE_GUEST(RoomVisibilityQuery, 0x820CEF38)
// (f1 scale): the positions' scale and its reciprocal set, the kept points rescaled.
TB_DECLARE_GUEST(SetPositionScale, 0x820E8C30)
namespace tb {
inline constexpr uint32_t kPositionScale = 0x825C1130;            // f32
inline constexpr uint32_t kPositionScaleReciprocal = 0x825C1134;  // f32
inline constexpr uint32_t kPositionScaledPoint = 0x82F48C18;      // three floats
}  // namespace tb
// (position, kind mask) -> 1 when the thing takes part in a query with it.
TB_DECLARE_GUEST(ThingMatchesKindMask, 0x820CE830)  // also known as RoomWalkQuery
// (word list, word list) -> 1 when they share a value.
TB_DECLARE_GUEST(RoomListsIntersect, 0x820CE950)  // also known as ListsShareEntry

// Per-type position queries.
// (position, out outline address, out count, out top, out bottom).
TB_DECLARE_GUEST(PositionCollisionData, 0x820CDF80)
// The same, the player's outline always given.
TB_DECLARE_GUEST(PositionCollisionDataFull, 0x820CDFC8)
// (position, out a, out b, out c): size and height range of the thing.
TB_DECLARE_GUEST(PositionGroundValue, 0x820CE148)
// (position) -> f1 the base height of a character or player.
TB_DECLARE_GUEST(PositionBaseHeight, 0x820CE178)
// (position, on): collision switched on (non-zero) or off.
TB_DECLARE_GUEST(SetPositionEnabled, 0x820CE1F0)
// (position, out room word list of 8 words).
TB_DECLARE_GUEST(PositionTypeStep, 0x820CDF78)

// (room, pass 0..2): the drawn things whose first room drawn in this pass is
// that room, by their type.
TB_DECLARE_GUEST(DrawListThingStep, 0x820CCD30)
