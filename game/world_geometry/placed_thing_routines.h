#pragma once
// The placed things' position records at work: the world list and its free
// chain, the rooms of positions and the per-type queries, and the room
// drawing's step of the things drawn. Built by the active objects
// (active_objects/) and declared here, in the lowest folder that calls them:
// the line and disc tests, the room load and the room drawing call them, and
// the stage code, objects, characters and players after them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Position records and the world list. Walks start at the tail and follow
// +40 to the head.
// () -> a prepared record from the free chain, 0 when none is left.
TB_DECLARE_GUEST_SIGNED(TakeFreePosition, 0x820CCA48, uint32_t())
// (position): back onto the free chain.
TB_DECLARE_GUEST(ReleasePosition, 0x820CCB00)
// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST_SIGNED(ActiveListAppend, 0x820CCB20, void(uint32_t))
TB_DECLARE_GUEST(ActiveListRemove, 0x820CCBB0)
// () -> the last record of the world list.
TB_DECLARE_GUEST(ActiveListTail, 0x820CCA38)
// (child, parent): the child becomes the parent's last child.
TB_DECLARE_GUEST(AttachChildPosition, 0x820CCC18)
// (position): off its carrier, whose hold on it is cleared.
TB_DECLARE_GUEST_SIGNED(DetachPositionFromParent, 0x820DA578, void(uint32_t))
// (position): sets / clears bit 0x04 of the flag byte.
TB_DECLARE_GUEST_SIGNED(SetPositionFlag4, 0x820CCA18, void(uint32_t))
TB_DECLARE_GUEST(ClearPositionFlag4, 0x820CCA28)

// Rooms of positions.
// (): the gather table, the room heads and the 256 blocks for a new stage.
TB_DECLARE_GUEST_SIGNED(AllocateRoomTables, 0x820CFDF8, void())
// (position, room): leaves / enters that room's list.
TB_DECLARE_GUEST_SIGNED(PositionRoomStepB, 0x820CEAD0, void(uint32_t, uint32_t))
// (position): leaves / enters every room of its room bytes.
TB_DECLARE_GUEST(UpdatePositionRooms, 0x820CED38)
TB_DECLARE_GUEST_SIGNED(UpdatePositionRoomsB, 0x820CED98, void(uint32_t))
// (room word list ended by a negative word): fills the gather table with the
// indices of the things of those rooms, each once, ended by -1.
TB_DECLARE_GUEST_SIGNED(RoomVisibilityQuery, 0x820CEF38, void(uint32_t))
// (f1 scale): the positions' scale and its reciprocal set, the kept points rescaled.
TB_DECLARE_GUEST_SIGNED(SetPositionScale, 0x820E8C30, void(float))
namespace tb {
inline constexpr uint32_t kPositionScale = 0x825C1130;            // f32
inline constexpr uint32_t kPositionScaleReciprocal = 0x825C1134;  // f32
inline constexpr uint32_t kPositionScaledPoint = 0x82F48C18;      // three floats
}  // namespace tb
// (position, kind mask) -> 1 when the thing takes part in a query with it.
TB_DECLARE_GUEST_SIGNED(ThingMatchesKindMask, 0x820CE830, uint32_t(uint32_t, uint32_t))  // also known as RoomWalkQuery
// (word list, word list) -> 1 when they share a value.
TB_DECLARE_GUEST_SIGNED(RoomListsIntersect, 0x820CE950, uint32_t(uint32_t, uint32_t))  // also known as ListsShareEntry

// Per-type position queries.
// (position, out outline address, out count, out top, out bottom).
TB_DECLARE_GUEST_SIGNED(PositionCollisionData, 0x820CDF80, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// The same, the player's outline always given.
TB_DECLARE_GUEST_SIGNED(PositionCollisionDataFull, 0x820CDFC8, void(uint32_t, uint32_t, uint32_t))
// (position, out a, out b, out c): size and height range of the thing.
TB_DECLARE_GUEST_SIGNED(PositionGroundValue, 0x820CE148, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (position) -> f1 the base height of a character or player.
TB_DECLARE_GUEST_SIGNED(PositionBaseHeight, 0x820CE178, double(uint32_t))
// (position, on): collision switched on (non-zero) or off.
TB_DECLARE_GUEST_SIGNED(SetPositionEnabled, 0x820CE1F0, void(uint32_t, uint32_t))
// (position, out room word list of 8 words).
TB_DECLARE_GUEST_SIGNED(PositionTypeStep, 0x820CDF78, void(uint32_t, uint32_t))

// (room, pass 0..2): the drawn things whose first room drawn in this pass is
// that room, by their type.
TB_DECLARE_GUEST_SIGNED(DrawListThingStep, 0x820CCD30, void(int32_t, int32_t))
