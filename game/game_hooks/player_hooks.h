#pragma once
// Host hooks of the port inside the local players' code: the pad poll's
// per-frame tick and the identity value of a typed player name.
#include "tb_pch.h"

// (address of a word holding the pad states' address): the port's per-frame
// host tick inside the pad poll, between the fetch and the conversion; it may
// merge keyboard input into user 0's state.
TB_DECLARE_GUEST(FrameTick, 0)
// (address of a word holding the identity value just computed): sets it
// to 1 while the host tick applies a typed player name.
TB_DECLARE_GUEST(IdentityRenameHook, 0)
// (address of a word holding the value about to become option bit 3 in the
// settled state): the port sets it to 1.
TB_DECLARE_GUEST(ForceOptionBit3Hook, 0)
