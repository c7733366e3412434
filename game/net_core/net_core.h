#pragma once
// The network core.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Debug switches the receive driver hands to the transport each frame (A and
// B have debug-menu entries; C, D and E only a debug facility sets).
inline constexpr uint32_t kNetDebugSwitchA = 0x83077178;
inline constexpr uint32_t kNetDebugSwitchB = 0x8307717F;
inline constexpr uint32_t kNetSwitchE = 0x83077184;
inline constexpr uint32_t kNetSwitchC = 0x83077185;
inline constexpr uint32_t kNetSwitchD = 0x83077186;
// A setting of the image copied into the status record every frame.
inline constexpr uint32_t kNetStatusImageByte = 0x82ED657C;
inline constexpr uint32_t kSessionDebugSwitch = 0x82420260;
inline constexpr uint32_t kNetStatsFlag = 0x82F0CBA6;
inline constexpr uint32_t kNetStatusRecordByte = 797;
inline constexpr uint32_t kFrontEndNetStateLocalsGone = 27;
// Network objects: the local user word and the user-gone byte.
inline constexpr uint32_t kNetObjectUserWord = 820;
inline constexpr uint32_t kNetObjectUserGone = 864;

}  // namespace tb

// f1 frame time, each.
TB_DECLARE_GUEST_SIGNED(NetFrameSend, 0x8214C700, void(double))

// (): the lobby manager and its properties, once at network start.
TB_DECLARE_GUEST_SIGNED(LobbyManagerCreate, 0x8214EB18, void())
// (record, id): the id taken off the session's removal list.
TB_DECLARE_GUEST_SIGNED(SessionIdListRemove, 0x8214D4B8, void(uint32_t, uint32_t))
