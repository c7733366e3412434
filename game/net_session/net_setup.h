#pragma once
// The game's side of the transport: the start-up that installs its hooks and
// classes and takes this console's own peer record, the hook that decides
// whether an unknown sender may become a peer, and the frame's dispatch of
// received messages in a fresh random order of connections.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kJoinRequestClass = 5;
inline constexpr uint32_t kDispatchOrderMax = 64;

// The message operations dispatch uses beyond the base sixteen.
inline constexpr uint32_t kMessageOpApplyTestLate = 16;
inline constexpr uint32_t kMessageOpApplyTestEarly = 17;

// New senders a host takes in one second of the network clock; past it the
// accept hook refuses them until the next second.
inline constexpr uint32_t kNewSendersPerSecond = 8;
inline constexpr uint32_t kNewSenderSecond = kUnplacedBase + 0xF3ECA4;
inline constexpr uint32_t kNewSenderCount = kUnplacedBase + 0xF3ECA8;
// The refusals' log: the first at once, then a line at most once a minute of
// the network clock with the refusals since the last one.
inline constexpr uint32_t kNewSenderRefusalLogMs = 60000;
inline constexpr uint32_t kNewSenderRefusals = kUnplacedBase + 0xF3ECD0;       // since the last line
inline constexpr uint32_t kNewSenderRefusalLineAt = kUnplacedBase + 0xF3ECD4;  // ms of the last line
inline constexpr uint32_t kNewSenderRefusalLogged = kUnplacedBase + 0xF3ECD8;  // 1 once a line was logged

}  // namespace tb

// (): hooks, classes, lobby manager, peer table and this console's record.
TB_DECLARE_GUEST_SIGNED(LobbyManagerInit, 0x82161A98, void())
// (connection, stream after the datagram's length) -> 1 when a peer record
// was taken for the sender.
TB_DECLARE_GUEST_SIGNED(ConnectionAcceptHook, 0x821606F8, uint32_t(int32_t, uint32_t))
// (): closes, early pass, replica lists, late passes, closes.
TB_DECLARE_GUEST_SIGNED(ReceivedMessagesDispatch, 0x821616F0, void())
// (pairs, low, high): by key, unsigned, ascending.
TB_DECLARE_GUEST_SIGNED(ConnectionOrderSort, 0, void(uint32_t, int32_t, int32_t))
