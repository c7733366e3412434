#pragma once
// The routines built in property_core.cpp, declared beside their bodies.
#include "tb_pch.h"

// (property, value, peer record): the value held for one peer.
TB_DECLARE_GUEST(PropertySetInt8ForPeer, 0x82176F70)

// (property) -> value; (property, peer record) -> that peer's value.
TB_DECLARE_GUEST(PropertyGetWord, 0x821773D8)

TB_DECLARE_GUEST(PropertyGetWordForPeer, 0x821775A0)
TB_DECLARE_GUEST(PropertyPeerHeldByte, 0x82177338)

// (property): onto the dirty list's front unless already on it.
TB_DECLARE_GUEST(PropertyMarkDirty, 0x82175480)

// (value, value) -> 1 when they differ.
TB_DECLARE_GUEST(PropertyValueDiffers, 0x821753B0)
