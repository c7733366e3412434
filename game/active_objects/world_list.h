#pragma once
// The routines built in world_list.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
#include "world_geometry/placed_thing_routines.h"

// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST_SIGNED(ActiveListPrepend, 0x820CCB68, void(uint32_t))

// (id) -> the first listed record from the tail with that network id, or 0.
TB_DECLARE_GUEST_SIGNED(FindActivePositionById, 0x820CF1A0, uint32_t(uint32_t))

// (child): unlinked from its parent and siblings.
TB_DECLARE_GUEST_SIGNED(DetachChildPosition, 0, void(uint32_t))

// Position records and the world list. Walks start at the tail and follow
// +40 to the head.
// () -> a prepared record from the free chain, 0 when none is left.
TB_DECLARE_GUEST_SIGNED(TakeFreePosition, 0x820CCA48, uint32_t())

// (position): back onto the free chain.
TB_DECLARE_GUEST_SIGNED(ReleasePosition, 0x820CCB00, void(uint32_t))

// (position): linked after the tail / before the head / unlinked.
TB_DECLARE_GUEST_SIGNED(ActiveListAppend, 0x820CCB20, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ActiveListRemove, 0x820CCBB0, void(uint32_t))

// () -> the last record of the world list.
TB_DECLARE_GUEST_SIGNED(ActiveListTail, 0x820CCA38, uint32_t())

// (child, parent): the child becomes the parent's last child.
TB_DECLARE_GUEST_SIGNED(AttachChildPosition, 0x820CCC18, void(uint32_t, uint32_t))

// (position): off its carrier, whose hold on it is cleared.
TB_DECLARE_GUEST_SIGNED(DetachPositionFromParent, 0x820DA578, void(uint32_t))

// (position): sets / clears bit 0x04 of the flag byte.
TB_DECLARE_GUEST_SIGNED(SetPositionFlag4, 0x820CCA18, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ClearPositionFlag4, 0x820CCA28, void(uint32_t))

// (f1 scale): the positions' scale and its reciprocal set, the kept points rescaled.
TB_DECLARE_GUEST_SIGNED(SetPositionScale, 0x820E8C30, void(float))
