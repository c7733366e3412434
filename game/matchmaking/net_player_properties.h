#pragma once
// The routines built in net_player_properties.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The property definitions and the block.
// (definitions, header word) -> definitions: built, filled and appended.
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyDefinitionsInit, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyDefinitionsDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyDefinitionsDelete, 0, uint32_t(uint32_t, uint32_t))

// (definitions): defaults, limits and widths filled, then appended.
TB_DECLARE_GUEST_SIGNED(NetPlayerBasePropertyDefine, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyDefine, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyBaseInit, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyBlockInit, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyBlockDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyBlockDelete, 0, uint32_t(uint32_t, uint32_t))

// (block): the class's create slot: every property linked at its default.
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyLink, 0, void(uint32_t))

// (block, property, peer or 0) -> 1 when the property may pass.
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyCheck, 0, uint32_t(uint32_t, uint32_t, uint32_t))

// (block): the spawn slot and property 18 back to their defaults.
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertiesReset, 0, void(uint32_t))

// (block): the seven counters back to their defaults.
TB_DECLARE_GUEST_SIGNED(NetPlayerPropertyCountersReset, 0, void(uint32_t))

// (block) -> 1 when the counters, or the spawn slot and place, reached every peer.
TB_DECLARE_GUEST_SIGNED(NetPlayerAgreementTestA, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetPlayerAgreementTestB, 0, uint32_t(uint32_t))
