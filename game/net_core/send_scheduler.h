#pragma once
// The per-frame send step's words: the two fractional budgets carried from
// frame to frame (the rate in effect and the frame's candidate count, which
// the pacing reads, stand with it).
#include "net_transport/message_pacing.h"
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kNetObjectBudgetCarry = 0x8307718C;  // f32
inline constexpr uint32_t kNetPeerTurnCarry = 0x83077190;      // f32
// Image floats: the normal and the pending peer-turn rates, the object
// budget factor.
inline constexpr uint32_t kNetSendRateNormal = kConst3688;
inline constexpr uint32_t kNetSendRatePending = kConst6470;
inline constexpr uint32_t kNetObjectBudgetFactor = kConstC28;
inline constexpr int32_t kNetObjectBudgetBase = 7, kNetObjectBudgetBasePending = 70;

inline constexpr uint32_t kMaxSendPeers = 4;
inline constexpr uint32_t kMaxSendObjects = 138;
// The peer record's words the step stamps when it serves a peer.
inline constexpr uint32_t kPeerLastTurn = 168;
inline constexpr uint32_t kPeerTurnOrder = 172;

}  // namespace tb

