#pragma once
// The transport's own message classes: 0 carries a datagram number, 1 its
// acknowledgement (both a 32-bit value in the header's value word) and 2 is
// the filler without payload.
#include <algorithm>
#include <cstring>

#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kValueMessageBytes = 40;
inline constexpr uint32_t kDatagramNumberClassId = 0, kAcknowledgementClassId = 1, kTransportEmptyClassId = 2;
// The class words of classes 0 and 1 in the image.
inline constexpr uint32_t kDatagramNumberClass = 0x820193E0;
inline constexpr uint32_t kAcknowledgementClass = 0x82019430;
// The filler's class table: no image place is known for it, so the port
// builds it from the base class's at start-up.
inline constexpr uint32_t kFillerClass = kUnplacedBase + 0xF4D600;
// A class table's words: the sixteen operations, then the dispatch's two
// apply tests, which a table of the port's takes from the base class too.
inline constexpr uint32_t kMessageClassSlots = 18;

// The transport's registration records of the classes built so far; the
// image places of theirs are not known.
inline constexpr uint32_t kTransportClassRecords = kUnplacedBase + 0xF4D400;
inline constexpr uint32_t kTransportClassNames = kUnplacedBase + 0xF4D500;  // 12 bytes each

// The port's class tables for the classes whose image tables are not
// known: each starts as the base class's, with the class's own operations
// over it.
inline constexpr uint32_t kPortClassTables = kUnplacedBase + 0xF4D700;  // 72 bytes each
struct ClassOperation {
  uint32_t slot;
  rex::GuestFunctionSlot* routine;
};
// The base class's operation `op` as a table of the port's takes it: the
// image's word, but for the resend delay the base class's own routine (the
// delivery record's interval), so no class of the port's resends at a
// delay the image's word may give without a limit.
inline uint32_t BaseClassOperation(uint8_t* base, uint32_t op) {
  return op == kMessageOpResendInterval ? rex::GuestRoutineAddress(slots::DeliveryResendIntervalGet)
                                        : Load32(base, kMessageBaseClass + 4 * op);
}
// A table of the port's starts as the base class's.
inline void CopyMessageBaseClass(uint8_t* base, uint32_t table) {
  for (uint32_t op = 0; op < kMessageClassSlots; ++op) Store32(base, table + 4 * op, BaseClassOperation(base, op));
}
inline void BuildClassTable(uint8_t* base, uint32_t table, std::initializer_list<ClassOperation> operations) {
  CopyMessageBaseClass(base, table);
  for (const ClassOperation& op : operations) Store32(base, table + 4 * op.slot, rex::GuestRoutineAddress(*op.routine));
}
// A class word's table: the port's at `table` unless one was set already.
inline void UsePortClassTable(uint8_t* base, uint32_t class_word_at, uint32_t table,
                              std::initializer_list<ClassOperation> operations) {
  if (Load32(base, class_word_at) != 0) return;
  BuildClassTable(base, table, operations);
  Store32(base, class_word_at, table);
}

// A class's diagnostic name, as the registration passes it: at most 11
// characters and the end.
inline void WriteClassName(uint8_t* base, uint32_t at, const char* name) {
  const size_t n = std::min(std::strlen(name), size_t{kClassNameSize - 1});
  std::memcpy(rex::GuestToHost(base, at), name, n);
  Store8(base, at + static_cast<uint32_t>(n), 0);
}

}  // namespace tb

// () -> a new class-0 or class-1 message with no value, or 0: the factories.
TB_DECLARE_GUEST_SIGNED(TransportValueMessageCreateA, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(TransportValueMessageCreateB, 0, uint32_t())
// (message, stream): the class id then the 32-bit value; serves classes 0 and 1.
TB_DECLARE_GUEST_SIGNED(ReferenceMessageWrite, 0x8215F5A8, void(uint32_t, uint32_t))
// (message, stream): the class id dropped, then the value.
TB_DECLARE_GUEST_SIGNED(TransportValueMessageRead, 0, void(uint32_t, uint32_t))
// (message, stream): the class id dropped; class 2 carries nothing else.
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageRead, 0, void(uint32_t, uint32_t))
// () -> 2.
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageClassId, 0, uint32_t())
// () -> a new filler, or 0: its factory.
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageCreate, 0, uint32_t())
// (message, stream): the message's class id alone (2 for the filler).
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageWrite, 0, void(uint32_t, uint32_t))
// (message) -> 1: a filler ends the datagram's messages.
TB_DECLARE_GUEST_SIGNED(TransportEmptyMessageIsFiller, 0, uint32_t())
// (connection, class id or -1) -> the class's 12-byte name for a class of a
// peer's connection, else nothing: the receive engine's error hook.
TB_DECLARE_GUEST_SIGNED(ReceiveErrorHook, 0x8215F728, void(int32_t, int32_t))
// (connection): the peer's send time, or its seen time and seen flag, set to
// the frame's network time; nothing for the broadcast connection or a slot
// without a peer.
TB_DECLARE_GUEST_SIGNED(PeerSendTimeHook, 0x8215F918, void(int32_t))
TB_DECLARE_GUEST_SIGNED(PeerSeenTimeHook, 0x8215F968, void(int32_t))
