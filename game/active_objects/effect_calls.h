#pragma once
// The effects that objects, shots and players start, and the steps and
// drawing key of the effect things that the placed things' update runs.
// Built by the effects (effects/) and declared here, in the lowest folder
// that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (source, point, floor tile, type, ground flag, player, rooms, inherited;
// stack: destroyed object's id, from a peer) -> 0 when the pool is full.
TB_DECLARE_GUEST(StartExplosion, 0x821427B8)
// (type 7 position) -> 1 when the explosion has ended.
TB_DECLARE_GUEST(ExplosionObjectStep, 0x82142BE0)  // also known as ObjectEffectUpdate
// (point, normal, kind, room, owner model instance or 0, part, key).
TB_DECLARE_GUEST(SpawnImpactEffect, 0x82141A98)
// (type 7 or 8 position) -> 0: the drawing order key of the effect.
TB_DECLARE_GUEST_SIGNED(EffectObjectDepthKey, 0x8213EA30, uint32_t(uint32_t))
// (type 8 position) -> 1 when the emitter has ended.
TB_DECLARE_GUEST(EmitterObjectStep, 0x8213FAB0)  // also known as ObjectEffectSpawn
