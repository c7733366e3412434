#pragma once
// The routines built in id_counters.cpp, declared beside their bodies, and
// the counters' words.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kPositionNumberingOn = 0x8308787D;  // u8
inline constexpr uint32_t kPositionSerialNext = 0x83087880;
inline constexpr uint32_t kSequenceCounters = 0x83087884;  // 4 words
inline constexpr uint32_t kIdCounters = 0x83087894;        // 4 words
inline constexpr uint32_t kCounterLimit = 1000;
// The network game's players, one counter of each table apiece.
inline constexpr uint32_t kNetPlayers = 4;

}  // namespace tb

// (value): the set-up byte of the network layer.
TB_DECLARE_GUEST_SIGNED(NetSetupByteStore, 0x8217EE78, void(uint32_t))

// () -> the next network id while the counter runs, else -1.
TB_DECLARE_GUEST_SIGNED(NetCounterNext, 0x8217EE38, uint64_t())

// (player index, flag) -> the next sequence number (0..998).
TB_DECLARE_GUEST_SIGNED(SequenceCounterNext, 0x8217EEA8, uint64_t(uint32_t, uint8_t))

// Id counter resets.
TB_DECLARE_GUEST_SIGNED(NetCounterReset, 0x8217EE68, void())
TB_DECLARE_GUEST_SIGNED(SequenceCountersReset, 0x8217EE88, void())
TB_DECLARE_GUEST_SIGNED(NetCounterTableReset, 0x8217EEF8, void())

// (player index) -> the next network id of that player's counter.
TB_DECLARE_GUEST_SIGNED(NetCounterTableNext, 0x8217EF18, uint64_t(uint32_t))
