#pragma once
// Between joining and playing: the session start step, the peer order
// check, the session's slot configuration, the service lookup's start and
// the reset of a network game back to the local lobby.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Peer record properties these steps read (offsets in the record).
inline constexpr uint32_t kPeerExcusedProperty = 468;   // boolean
inline constexpr uint32_t kPeerOrderClassProperty = 572;  // u8 1..4, 0 unset
inline constexpr uint32_t kPeerElectedProperty = 624;   // one value per peer
inline constexpr uint32_t kPeerClassCProperty = 728, kPeerClassBProperty = 780;  // booleans
// Match properties of the slot configuration (offsets in the lobby manager).
inline constexpr uint32_t kMatchSlotWordProperty = 488, kMatchPrivateProperty = 988;

// The start word's values.
inline constexpr uint32_t kStartIdle = 0, kStartBegun = 1, kStartFirst = 2, kStartNotFirst = 3, kStartAgain = 5;
inline constexpr uint32_t kStartRefusedFlag = 8;
inline constexpr uint32_t kPhaseStamp = 0x82ED6668;  // float seconds

inline constexpr uint32_t kSessionClosingWord = 0x8307E6B8;

}  // namespace tb

// (): the console's own order class and the start word, once a frame while
// the online state machine waits to start.
TB_DECLARE_GUEST_SIGNED(SessionStartStep, 0x821603F0, void())
// (): start word 2 when this console comes first among the ready peers, else 3.
TB_DECLARE_GUEST(PeerOrderCheck, 0x82161E90)
TB_DECLARE_GUEST_SIGNED(SessionSlotConfigRefresh, 0x8215FA58, void())
// (lookup record: +4 started byte, +8 result).
TB_DECLARE_GUEST_SIGNED(QosServiceLookupStart, 0x8215B600, void(uint32_t))
// (): every peer removed and the console back in its own lobby.
TB_DECLARE_GUEST_SIGNED(NetSessionReset, 0x82161B80, void())

// The same routines under the names the session-change code uses.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& HostLostHandle = SessionStartStep;
inline ::rex::GuestFunctionSlot& HostElectionDecide = PeerOrderCheck;
inline ::rex::GuestFunctionSlot& NetTeardown = NetSessionReset;
}  // namespace tb::slots
