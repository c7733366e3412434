#pragma once
// Each player's option bits, the primary profile's options and volume levels
// and the current player's control layout, built in player_options.cpp.
#include "players/player_record.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The player record's layout word, then its float, list offset and mark word.
inline constexpr uint32_t kPlayerControlLayout = offsetof(PlayerRecord, control_layout);
}  // namespace tb

// (layout) -> the text of the layout's name.
TB_DECLARE_GUEST_SIGNED(ControlLayoutNameText, 0x820C28E0, uint32_t(uint32_t))

// () -> f1 the display aspect factor that the primary player's screen-ratio
// option chooses.
TB_DECLARE_GUEST_SIGNED(DisplayAspectFactor, 0x820C32B8, float())

// (player index, value): the option bit set for the value 1, else cleared.
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit3, 0x820C2C80, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit4, 0x820C2D18, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit5, 0x820C2E48, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit6, 0x820C2EE0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit7, 0x820C2DB0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit8, 0x820C2F78, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit9, 0x820C3010, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit18, 0x820C30A8, void(uint32_t, uint32_t))

// (bit) -> that bit of the primary slot, 0 without one.
TB_DECLARE_GUEST_SIGNED(GetPrimaryOptionBit, 0x820C2BC0, uint32_t(uint32_t))

// (value 0..2): the primary slot's two bits of option 11 / 13.
TB_DECLARE_GUEST_SIGNED(SetPrimaryOption11, 0x820C3158, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPrimaryOption13, 0x820C3240, void(uint32_t))

// () -> the primary slot's first / second volume byte as a 16-bit level;
// (level).
TB_DECLARE_GUEST_SIGNED(GetPrimaryVolumeA, 0x820C5800, uint32_t())
TB_DECLARE_GUEST_SIGNED(GetPrimaryVolumeB, 0x820C5868, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetPrimaryVolumeA, 0x820C5830, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPrimaryVolumeB, 0x820C5898, void(uint32_t))

// (player index, option index 0..9) -> that option's value, 0 for other indexes.
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionByIndex, 0x820C5B28, uint32_t(uint32_t, uint32_t))
