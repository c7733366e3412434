#pragma once
// The lobby manager's in-match property (+332) and the agreement of every
// peer on it and on the loaded property (+384).
#include "tb_pch.h"

namespace tb {
inline constexpr uint32_t kLobbyInMatchProperty = 332;
inline constexpr uint32_t kLobbyLoadedProperty = 384;
}  // namespace tb

// (): the in-match property on / off where it reads otherwise.
TB_DECLARE_GUEST(BoolPropertySetOn, 0x82170868)
TB_DECLARE_GUEST(BoolPropertySetOff, 0x821708C8)
// () -> 1 when every peer holds the in-match value and every peer taking part
// reads the loaded property true (A) or false (B).
TB_DECLARE_GUEST(LobbyAgreementStepA, 0x82170928)
TB_DECLARE_GUEST(LobbyAgreementStepB, 0x82170A18)
