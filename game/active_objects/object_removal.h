#pragma once
// The routines built in object_removal.cpp, declared beside their bodies.
#include "stage_objects/active_object_calls.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (object): the object leaves the world, nothing released in its place.
TB_DECLARE_GUEST_SIGNED(RemoveObjectPlain, 0x820E0358, void(uint32_t, uint32_t))
