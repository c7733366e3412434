#pragma once
// The routines built in object_placement.cpp, declared beside their bodies.
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Peer events of released objects: (point, vector A, vector B, player) and
// (point, vector B, player).
TB_DECLARE_GUEST_SIGNED(NetworkPlaceObjectKind0, 0x820A2208, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetworkPlaceObjectKind1, 0x820A1F10, void(uint32_t, uint32_t, uint32_t))

// Peer effect events: (effect parameter, point, player[, subtype or value[,
// value]]).
TB_DECLARE_GUEST_SIGNED(NetworkEffectKind2, 0x820A19E8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetworkEffectKind5, 0x820A1D40, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetworkEffectKind6, 0x820A1B70, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (object, start point, orientation matrix, velocity, spin vector or matrix,
// flag): places an object launched by the current player, from its body
// toward the start point; sets the object's state bit 0x80 when placed.
TB_DECLARE_GUEST_SIGNED(PlaceObjectFromPlayer, 0x820A1800,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t))  // also known as EffectPlacementForPlayer

// (object, start point, room, orientation, step displacement, second matrix,
// shooter's position): a launched object placed in the world.
TB_DECLARE_GUEST_SIGNED(EffectRoomObjectQuery, 0x820A16F8,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Services of the held-item drawing. (model record, value): the value into the
// states of the hand model's nodes 8 .. 13 and 35.
TB_DECLARE_GUEST_SIGNED(HandModelNodeStep, 0x820A1530, void(uint32_t, uint32_t))

// (hand): the object a loaded item 25 leaves in the world.
TB_DECLARE_GUEST_SIGNED(SpawnItemObject, 0x820A2138, void(uint32_t))

// (hand): removes the object of the hand's model.
TB_DECLARE_GUEST(ReleaseHandObject, 0x820A21B0)
