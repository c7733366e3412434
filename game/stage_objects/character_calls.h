#pragma once
// The character routines that the stage objects call: the slot array, held
// objects, a character's reference point and hit part, and the guards of the
// stage set-up. Built by the characters (characters/) and declared here, in
// the lowest folder that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (count): count + 10 free slots from the stage pool.
TB_DECLARE_GUEST_SIGNED(AllocCharacterSlots, 0x82120F78, void(int32_t))
// (record, hand) -> the position of the object held in that hand, or 0.
TB_DECLARE_GUEST(CharacterHeldItem, 0x82120290)
// () -> the slot count.
TB_DECLARE_GUEST_SIGNED(CharacterSlotCount, 0x8211DD88, uint32_t())
// (record, three floats out): the character's reference point for its action and state.
TB_DECLARE_GUEST(CharacterReferencePoint, 0)
// (origin, direction, out): where the ray crosses the last wall hit.
TB_DECLARE_GUEST_SIGNED(LastHitWallCrossing, 0x82121C20, void(uint32_t, uint32_t, uint32_t))  // also known as CharacterGeometryTest1893
// (a, b, origin, direction, out): the ray's crossing of the line a-b in x, z.
TB_DECLARE_GUEST_SIGNED(IntersectLineWithRayXZ, 0x82121B50, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as CharacterGeometryTest4879
// (id) -> the first in-use slot whose id equals it, else 0.
TB_DECLARE_GUEST(FindCharacterSlotById, 0x82120230)
// (stage, set-up record, index): a guard for a character set-up record.
TB_DECLARE_GUEST(SpawnGuardFromSetup, 0x82136340)
// (record, extra part word) -> the hit zone: the index of that part's name
// among the zone names, 0 when it has none. Also known as CharacterPartZone.
TB_DECLARE_GUEST(CharacterHitPart, 0x8211F6F8)
