#pragma once
// The two small peer messages of the network core: the time stamp (class
// 0x21), one 32-bit stamp of the sender's network clock that the receiver
// keeps when newer, and the status message (class 0x1b), only its class id
// on the wire.
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct PeerTimeStampMessage {
  NetMessage header;
  be<uint32_t> stamp;  // +40
};
static_assert(sizeof(PeerTimeStampMessage) == 44);

struct PeerStatusMessage {
  NetMessage header;
  uint8_t status;  // +40 1 from the senders
  uint8_t pad41[3];
};
static_assert(sizeof(PeerStatusMessage) == 44);

inline constexpr uint32_t kPeerTimeStampClassId = 0x21, kPeerStatusClassId = 0x1B;
inline constexpr uint32_t kPeerTimeStampMessageClass = 0x8201A320;
inline constexpr uint32_t kPeerStatusMessageClass = 0x82018B80;
inline constexpr uint32_t kPeerTimeStampClassRecord = 0x8307EC18;
inline constexpr uint32_t kPeerStatusClassRecord = 0x8307EC80;
// A status message is paced at least once a second.
inline constexpr int32_t kPeerStatusIntervalLimit = 1000;

}  // namespace tb

// Class 0x21: () -> a message or 0; (record, stamp): built in place;
// () -> 33; (message, stream) -> the last write's result; (message, stream);
// (message) -> 1: the stamp kept by the sender's peer when newer;
// (message, flags) -> message: the peer's outstanding stamp cleared.
TB_DECLARE_GUEST_SIGNED(PeerTimeStampMessageCreate, 0x821751A8, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerTimeStampMessageInit, 0x82175160, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerTimeStampMessageClassId, 0x82175158, uint32_t())
TB_DECLARE_GUEST(PeerTimeStampMessageWrite, 0x82175228)
TB_DECLARE_GUEST_SIGNED(PeerTimeStampMessageRead, 0x82175290, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerTimeStampApply, 0x821752E0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerTimeStampMessageDelete, 0x82175328, uint32_t(uint32_t, uint32_t))

// Class 0x1b: () -> a message or 0; () -> 27; (message, stream) -> the
// write's result; (message) -> 1; (message, now): its queue key;
// (message, value) -> the pacing interval, at most 1,000 ms;
// (message, flags) -> message: the peer's outstanding status cleared.
TB_DECLARE_GUEST_SIGNED(PeerStatusMessageCreate, 0x8217A978, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerStatusMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST(PeerStatusMessageWrite, 0x8217A9F8)
TB_DECLARE_GUEST_SIGNED(ReturnOne, 0x8217AA40, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerStatusMessageQueueKey, 0x8217AA48, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(PeerStatusMessageInterval, 0x8217AAA8)
TB_DECLARE_GUEST_SIGNED(PeerStatusMessageDelete, 0x8217A918, uint32_t(uint32_t, uint32_t))

// (): both classes entered in the transport's class list.
TB_DECLARE_GUEST_SIGNED(PeerStatusClassesRegister, 0, void())
