#pragma once
// Taking a peer out of the game: its network objects torn down, the other
// layers told, its record and slot freed, and its leave announced or its
// connection closed quietly.
#include <string>

#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A peer as the log names it: "peer <id>", with its connection's address
// in brackets while it has one.
std::string PeerLogName(uint8_t* base, uint32_t peer);

}  // namespace tb

// (peer, announce byte).
TB_DECLARE_GUEST_SIGNED(PeerRemove, 0x821612F8, void(uint32_t, uint8_t))
// (object): a network object's teardown, with a network player's extra work.
TB_DECLARE_GUEST_SIGNED(NetObjectTeardown, 0x821610D8, void(uint32_t))
// (network player) -> u64: 0 without a network id, else network id + 1.
TB_DECLARE_GUEST_SIGNED(NetPlayerUniqueId, 0, uint64_t(uint32_t))
