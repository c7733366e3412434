#pragma once
// The transport's own message classes: 0 carries a datagram number, 1 its
// acknowledgement (both a 32-bit value in the header's value word) and 2 is
// the filler without payload.
#include "net_transport/net_messages.h"

namespace tb {

inline constexpr uint32_t kValueMessageBytes = 40;
// The class words of classes 0 and 1 in the image.
inline constexpr uint32_t kDatagramNumberClass = 0x820193E0;
inline constexpr uint32_t kAcknowledgementClass = 0x82019430;

}  // namespace tb

// () -> a new class-0 or class-1 message with no value, or 0: the factories.
TB_DECLARE_GUEST(TransportValueMessageCreateA, 0)
TB_DECLARE_GUEST(TransportValueMessageCreateB, 0)
// (message, stream): the class id then the 32-bit value; serves classes 0 and 1.
TB_DECLARE_GUEST(ReferenceMessageWrite, 0x8215F5A8)
// (message, stream): the class id dropped, then the value.
TB_DECLARE_GUEST(TransportValueMessageRead, 0)
// (message, stream): the class id dropped; class 2 carries nothing else.
TB_DECLARE_GUEST(TransportEmptyMessageRead, 0)
// () -> 2.
TB_DECLARE_GUEST(TransportEmptyMessageClassId, 0)
// (connection, class id or -1) -> the class's 12-byte name for a class of a
// peer's connection, else nothing: the receive engine's error hook.
TB_DECLARE_GUEST(ReceiveErrorHook, 0x8215F728)
// (connection): the peer's send time, or its seen time and seen flag, set to
// the frame's network time; nothing for the broadcast connection or a slot
// without a peer.
TB_DECLARE_GUEST(PeerSendTimeHook, 0x8215F918)
TB_DECLARE_GUEST(PeerSeenTimeHook, 0x8215F968)
