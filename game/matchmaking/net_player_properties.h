#pragma once
// The routines built in net_player_properties.cpp, declared beside their bodies.
#include "tb_pch.h"

// The property definitions and the block.
// (definitions, header word) -> definitions: built, filled and appended.
TB_DECLARE_GUEST(NetPlayerPropertyDefinitionsInit, 0)
TB_DECLARE_GUEST(NetPlayerPropertyDefinitionsDestroy, 0)
TB_DECLARE_GUEST(NetPlayerPropertyDefinitionsDelete, 0)

// (definitions): defaults, limits and widths filled, then appended.
TB_DECLARE_GUEST(NetPlayerBasePropertyDefine, 0)
TB_DECLARE_GUEST(NetPlayerPropertyDefine, 0)
TB_DECLARE_GUEST(NetPlayerPropertyBaseInit, 0)
TB_DECLARE_GUEST(NetPlayerPropertyBlockInit, 0)
TB_DECLARE_GUEST(NetPlayerPropertyBlockDestroy, 0)
TB_DECLARE_GUEST(NetPlayerPropertyBlockDelete, 0)

// (block): the class's create slot: every property linked at its default.
TB_DECLARE_GUEST(NetPlayerPropertyLink, 0)

// (block, property, peer or 0) -> 1 when the property may pass.
TB_DECLARE_GUEST(NetPlayerPropertyCheck, 0)

// (block): the spawn slot and property 18 back to their defaults.
TB_DECLARE_GUEST(NetPlayerPropertiesReset, 0)

// (block): the seven counters back to their defaults.
TB_DECLARE_GUEST(NetPlayerPropertyCountersReset, 0)

// (block) -> 1 when the counters, or the spawn slot and place, reached every peer.
TB_DECLARE_GUEST(NetPlayerAgreementTestA, 0)
TB_DECLARE_GUEST(NetPlayerAgreementTestB, 0)
