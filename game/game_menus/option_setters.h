#pragma once
// The option setters and the primary profile's levels, beside the getters
// of player_options.h.
#include "game_audio/volume_option.h"
#include "tb_pch.h"

// (player index, value): the option bit set for the value 1, else cleared.
TB_DECLARE_GUEST(SetPlayerOptionBit3, 0x820C2C80)
TB_DECLARE_GUEST(SetPlayerOptionBit4, 0x820C2D18)
TB_DECLARE_GUEST(SetPlayerOptionBit5, 0x820C2E48)
TB_DECLARE_GUEST(SetPlayerOptionBit6, 0x820C2EE0)
TB_DECLARE_GUEST(SetPlayerOptionBit7, 0x820C2DB0)
TB_DECLARE_GUEST(SetPlayerOptionBit8, 0x820C2F78)
TB_DECLARE_GUEST(SetPlayerOptionBit9, 0x820C3010)
TB_DECLARE_GUEST(SetPlayerOptionBit18, 0x820C30A8)
// (bit) -> that bit of the primary slot, 0 without one.
TB_DECLARE_GUEST(GetPrimaryOptionBit, 0x820C2BC0)
// (value 0..2): the primary slot's two bits of option 11 / 13.
TB_DECLARE_GUEST(SetPrimaryOption11, 0x820C3158)
TB_DECLARE_GUEST(SetPrimaryOption13, 0x820C3240)
// () -> the primary slot's volume byte as a 16-bit level; (level). The
// second getter stands with the music, which reads it.
TB_DECLARE_GUEST(GetPrimaryVolumeA, 0x820C5800)
TB_DECLARE_GUEST(SetPrimaryVolumeA, 0x820C5830)
TB_DECLARE_GUEST(SetPrimaryVolumeB, 0x820C5898)
// (player index, option index 0..9) -> that option's value, 0 for other indexes.
TB_DECLARE_GUEST(GetPlayerOptionByIndex, 0x820C5B28)
