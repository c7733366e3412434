#pragma once
// Routines of the front end's lobby (front_end_lobby/) that the menus and the
// folders above them call, declared here, in the lowest folder that calls
// them: the match's player count and the primary profile's settings.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the primary profile's volumes and control layout applied; (): saved
// when they changed.
TB_DECLARE_GUEST_SIGNED(ApplyPrimaryPlayerSettings, 0x82108E80, void())
TB_DECLARE_GUEST_SIGNED(SavePrimaryPlayerSettings, 0x82108EA8, void())
