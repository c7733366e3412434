#pragma once
// Each player's option bits and settings, and the control-mode words.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (layout): the current player's pad takes that control layout.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerControlLayout, 0x820C2B30, void(uint32_t))

// (player index) -> the look-inversion bit; the aim-toggle bit.
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit3, 0x820C2C28, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit5, 0x820C2DF0, uint32_t(uint32_t))

// -> control layout 0..3 of the current player
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerControlLayout, 0x820C2B08, uint32_t())

namespace tb {
inline constexpr uint32_t kControlLayoutTable = 0x82424598;  // 20-byte rows, +0 the name's text id
}  // namespace tb

// -> option 13 of the primary player: 1, 2 or 0
TB_DECLARE_GUEST_SIGNED(GetPrimaryOption13, 0x820C31D0, uint32_t())

// (player index) -> the option bit of that player's settings.
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit4, 0x820C2CC0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit6, 0x820C2E88, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit7, 0x820C2D58, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit8, 0x820C2F20, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit18, 0x820C3050, uint32_t(uint32_t))

// () -> the primary player's screen-ratio option, 0..2.
TB_DECLARE_GUEST_SIGNED(GetPrimaryOption11, 0x820C30E8, uint32_t())

// (player index) -> option bit 9 of that player.
TB_DECLARE_GUEST_SIGNED(GetPlayerOptionBit9, 0x820C2FB8, uint32_t(uint32_t))

namespace tb {
// The types of the option-bit getters, (player) -> bit, and setters,
// (player, bit), for callers that pick one.
using OptionBitGetSlot = SignedGuestSlot<GuestFn<uint32_t(uint32_t)>>;
using OptionBitSetSlot = SignedGuestSlot<GuestFn<void(uint32_t, uint32_t)>>;
}  // namespace tb
