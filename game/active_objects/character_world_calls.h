#pragma once
// The character routines that the world's objects call: a character's
// extent, collision shape and aim point, shots at characters, its frame
// update, drawing and held objects' firing, the rooms after a move, and the
// ground-plane proximity tests. Built by the characters (characters/) and
// declared here, in the lowest folder that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, out radius, out low, out height).
TB_DECLARE_GUEST_SIGNED(CharacterExtentForPosition, 0x821203D0, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as ModelHeaderVector36
// (record, 0 / 1): 0 leaves the character out of collision tests, 1 puts it back.
TB_DECLARE_GUEST_SIGNED(CharacterSetCollidable, 0x8211DD98, void(uint32_t, uint32_t))
// (position, out point, out pair a (x values), out pair b (heights)) -> 1 when the aim point is
// usable (also known as CharacterAimShape).
TB_DECLARE_GUEST(CharacterAimPoint, 0)
// (shot, hit): sound, effects, the hit itself and what it struck.
TB_DECLARE_GUEST(CharacterShotImpact, 0x8211FDA0)
// (position, shot ray): the nearest hit on the character reported, near misses counted.
TB_DECLARE_GUEST(CharacterShotTest, 0x8211F7D0)
// (character, out a, out b, out c).
// (character, out vertices, out count, out top, out bottom).
TB_DECLARE_GUEST(CharacterCollisionShape, 0x82120300)
// (position, pass): the character with its held and worn objects.
TB_DECLARE_GUEST_SIGNED(DrawCharacterModel, 0x8211F230, void(uint32_t, uint32_t))
// (position) -> result code of the world walk.
TB_DECLARE_GUEST(CharacterFrameUpdate, 0x8211E840)
// (character, hand, state 0 / 1): the firing display of the held object.
TB_DECLARE_GUEST(CharacterSetHeldItemFiring, 0x82124078)  // also known as CharacterHeldItemKindTest
// (character): its rooms worked out after a move.
TB_DECLARE_GUEST(PositionRefreshAfterMove, 0x8211E6F8)
