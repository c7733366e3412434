#pragma once
// Doors, active objects, shots and objectives.
#include "tb_pch.h"

// f1, f2 left stick x and y; r5 held buttons in the game layout.
TB_DECLARE_GUEST(DebugViewStep, 0x820E8880)

TB_DECLARE_GUEST(ResetObjectives, 0)
TB_DECLARE_GUEST(ObjectsStageReset, 0x820E8688)
TB_DECLARE_GUEST(StopStageStates, 0)
TB_DECLARE_GUEST(ObjectiveDefaultStatusUpdate, 0)
// Per-player steps of the scene pass.
TB_DECLARE_GUEST(UpdateActiveThings, 0x820CFBB0)
TB_DECLARE_GUEST(PlayerObjectsPassStep, 0x820CF1D8)
TB_DECLARE_GUEST(HeldItemObjectsPassStep, 0x820CE618)
TB_DECLARE_GUEST(HandFireSteps, 0x820CDDE0)
TB_DECLARE_GUEST(ObjectPassStep, 0x820CF4F0)
TB_DECLARE_GUEST(ObjectPassStepB, 0x820CFD38)
TB_DECLARE_GUEST(FixedViewMatrixBuild, 0x820E8C18)
TB_DECLARE_GUEST(DrawActiveThingsPass, 0x820D86A0)
// () -> the last position record of the active list (records link through +40).
TB_DECLARE_GUEST(ActiveListTail, 0x820CCA38)
// (position): unlinked from the active list.
TB_DECLARE_GUEST(ActiveListRemove, 0x820CCBB0)
// (position): clears bit 0x04 of the flag byte.
TB_DECLARE_GUEST(ClearPositionFlag4, 0x820CCA28)
// (position): back onto the free list.
TB_DECLARE_GUEST(ReleasePosition, 0x820CCB00)
// (room list of 32-bit numbers ended by -1): fills the room query list.
TB_DECLARE_GUEST(RoomVisibilityQuery, 0x820CEF38)
// (position, out data pointer, out count): the thing's collision outline.
TB_DECLARE_GUEST(PositionCollisionDataFull, 0x820CDFC8)
// (shape, data, count) -> non-zero when the shape overlaps the outline.
TB_DECLARE_GUEST(PositionRangeScan, 0x820CE060)
// (position, flag): the object leaves its carrier's hand.
TB_DECLARE_GUEST(ReleaseAttachedObject, 0x820E0E18)
// (object, f1 damage, point, weapon item code, player index).
TB_DECLARE_GUEST(DamageObject, 0x820E3598)
// (tag id) -> the tagged object, 0 when absent or not tagged.
TB_DECLARE_GUEST(TaggedObject, 0x820CBF58)
