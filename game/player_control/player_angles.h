#pragma once
// The routines built in player_angles.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the steered object's mount point, turned by its heading.
TB_DECLARE_GUEST_SIGNED(AltControlMountPoint, 0x820B0A20, void())  // also known as PlayerAimMatrix

// (target point, line-test word, floor-triangle word out, f1 angle) -> 1 when
// the player may stand there while it drives an object.
TB_DECLARE_GUEST(PlayerBodyPoseProbe, 0x820B0F50)

// (player): the body object's rooms after a move.
TB_DECLARE_GUEST_SIGNED(PlayerBodyRoomUpdate, 0x820B1130, void(uint32_t))  // also known as PlayerObjectInteract

// (index, unused, out point, out ahead point, f1 time): the scripted path;
// the intro path camera knows it as IntroCameraPathPoint (eye, target).
TB_DECLARE_GUEST(PlayerPathPoint, 0x820B05E0)

TB_DECLARE_GUEST_SIGNED(PlayerAngleStep, 0x820B2878, void())

// (out vector): the steered object's aim direction.
TB_DECLARE_GUEST_SIGNED(AltControlAimDirection, 0x820B1048, void(uint32_t))  // also known as AltControlDirection

// () -> f1 the pitch in radians.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerPitchRadians, 0x820B3D08, double())
