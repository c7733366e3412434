#pragma once
#include "tb_pch.h"

// (message, nonce as r4, session id, session key, title address).
TB_DECLARE_GUEST(DiscoveryReplyBuild, 0x8215EFA0)
// (message, stream).
TB_DECLARE_GUEST(DiscoveryReplyRead, 0x8215EA00)
// (message) -> 1.
TB_DECLARE_GUEST(DiscoveryReplyApply, 0x8215EDF0)
// (message, stream).
TB_DECLARE_GUEST(DiscoveryProbeWrite, 0x8215E688)
TB_DECLARE_GUEST(DiscoveryActiveGet, 0x8215E570)
TB_DECLARE_GUEST(DiscoveryElapsedMs, 0x8215E580)
// (): the join request to the current session's host.
TB_DECLARE_GUEST(JoinRequestSend, 0x82160CE8)
// (message, stream); (message) -> 1.
TB_DECLARE_GUEST(JoinRequestRead, 0x82164998)
TB_DECLARE_GUEST(JoinRequestApply, 0x82165388)
TB_DECLARE_GUEST(JoinReplyWrite, 0x82164AA0)
TB_DECLARE_GUEST(JoinReplyApply, 0x82164BD0)
// (): every peer removed, the console back to its own lobby.
TB_DECLARE_GUEST(NetSessionReset, 0x82161B80)
// (argument): the other local users join.
TB_DECLARE_GUEST(LocalUsersJoinCheck, 0x82160C40)
