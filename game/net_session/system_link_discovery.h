#pragma once
// The routines built in system_link_discovery.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Discovery.
// (): the broadcast socket, a fresh search and one probe.
TB_DECLARE_GUEST_SIGNED(DiscoveryProbeSend, 0x8215E4C0, void())

// (): the search ended, the table emptied.
TB_DECLARE_GUEST_SIGNED(FoundGamesClear, 0x8215E558, void())
TB_DECLARE_GUEST_SIGNED(FoundGamesCount, 0x8215E5B0, uint32_t())

// (): while the list shows, its hosts asked again every two seconds and a
// game whose host has not answered for five taken off, the rest kept in
// their order.
TB_DECLARE_GUEST_SIGNED(FoundGamesRecheck, 0, void())

namespace tb {
// The merge's note that entry `index` answered the current probe.
void FoundGameAnswered(PPCContext& ctx, uint8_t* base, uint32_t index);
}  // namespace tb

// (i) -> entry i, 0 outside 0..count-1.
TB_DECLARE_GUEST_SIGNED(FoundGameEntry, 0x8215E5C0, uint32_t(int32_t))

// () -> a message with the header defaults, or 0.
TB_DECLARE_GUEST_SIGNED(DiscoveryProbeCreate, 0x8215E600, uint32_t())
TB_DECLARE_GUEST_SIGNED(DiscoveryReplyCreate, 0, uint32_t())

// (message, nonce as r4): header, nonce, our configuration word.
TB_DECLARE_GUEST_SIGNED(DiscoveryProbeInit, 0, uint32_t(uint32_t, uint64_t))

// (message): header, empty fields, our configuration word.
TB_DECLARE_GUEST_SIGNED(DiscoveryReplyInit, 0, uint32_t(uint32_t))

// (message, stream): each field only when its bits are there.
TB_DECLARE_GUEST_SIGNED(DiscoveryProbeRead, 0, void(uint32_t, uint32_t))

// (message) -> 1: a host with room answers.
TB_DECLARE_GUEST(DiscoveryProbeApply, 0x8215F190)

// (message, stream).
TB_DECLARE_GUEST(DiscoveryReplyWrite, 0)
