#pragma once
// The peer layer's game-event and object messages: explosions (0x35),
// object state requests (0x5a), object events (0x5b), the clock sync
// (0x51) and the reader of the object id reply (8).
#include "net_transport/net_messages.h"
#include "net_session/object_table.h"
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kClockSyncClassId = 0x51;
inline constexpr uint32_t kObjectStateRequestClassId = 0x5A, kObjectEventClassId = 0x5B;  // classes 90 and 91
inline constexpr uint32_t kObjectIdReplyClassId = 8;
inline constexpr uint32_t kExplosionListMax = 7;
inline constexpr uint8_t kExplosionListEnd = 0xFF;
inline constexpr uint32_t kNetObjectSlots = 64, kPendingObjectStates = 10;

struct ObjectStateRequestMessage {
  NetMessage header;
  uint8_t mode;          // +40
  uint8_t spare;         // +41
  uint8_t pad42[2];
  be<uint32_t> index;    // +44 in the network object table
  uint8_t third;         // +48
  uint8_t group;         // +49
  uint8_t pad50[2];
};
static_assert(sizeof(ObjectStateRequestMessage) == 52);

struct ObjectEventMessage {
  NetMessage header;
  be<uint32_t> value;  // +40 13 bits
  be<uint32_t> id;     // +44 7 bits
};
static_assert(sizeof(ObjectEventMessage) == 48);

struct ObjectIdReplyMessage {
  NetMessage header;
  be<uint32_t> network_id;  // +40 below 1,280,000
  be<uint32_t> code;        // +44 3 bits
  be<uint32_t> object_id;   // +48 7 bits, code 0 only
  uint8_t flag;             // +52 code 0 only
  uint8_t pad53[3];
};
static_assert(sizeof(ObjectIdReplyMessage) == 56);

// The match's object-state properties (offsets in the lobby manager), one a
// table index.
inline constexpr uint32_t kObjectStateProperties = 1484, kObjectStatePropertyBytes = 52;
// State value bits: the request (2 with the mode flag, 3 without), the third
// flag, and the group flag's absence.
inline constexpr uint32_t kObjectStateOpen = 2, kObjectStateClose = 3, kObjectStateThird = 4, kObjectStateSingle = 8;
// Fields of the objects of a group that the prediction reads.
inline constexpr uint32_t kObjectGroupNext = 200, kObjectGroupRank = 6, kObjectStateByte = 188, kObjectOpenness = 180;
inline constexpr uint32_t kObjectFlagsWord = 8, kObjectThirdFlagBit = 0x20000000;
// The host's clock learnt from a clock sync.
inline constexpr uint32_t kClockOffsetValid = 0x83079264, kClockOffset = 0x83079268;

// Class words: the port's tables (0 until the registrations set them).
inline constexpr uint32_t kClockSyncClassWord = kUnplacedBase + 0xF5D014;
inline constexpr uint32_t kObjectStateRequestClassWord = kUnplacedBase + 0xF5D018;
inline constexpr uint32_t kObjectEventClassWord = kUnplacedBase + 0xF5D01C;

}  // namespace tb

// (message, stream): the reader of class 0x35.
TB_DECLARE_GUEST_SIGNED(ExplosionRead, 0x8215E020, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectStateRequestClassId, 0x8215C8F0, uint32_t())
// (request) -> 1: on the host, a request for a table index below 64 from a
// peer handed to the host's handler.
TB_DECLARE_GUEST_SIGNED(ObjectStateRequestDeliver, 0x8215D2A0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectEventClassId, 0x8215DAB0, uint32_t())
// () -> a class 0x5b message, or 0.
TB_DECLARE_GUEST_SIGNED(ObjectEventCreate, 0x8215DCC0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectEventRead, 0x8215DC28, void(uint32_t, uint32_t))
// (message) -> 1: the event applied to the object.
TB_DECLARE_GUEST_SIGNED(ObjectEventDeliver, 0x8215DC90, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ClockSyncClassId, 0x8215C0A0, uint32_t())
// () -> a class 0x51 message, or 0.
TB_DECLARE_GUEST_SIGNED(ClockSyncMessageCreate, 0x8215C1F0, uint32_t())
// (message, stream): read and applied at once; from the host only.
TB_DECLARE_GUEST_SIGNED(ClockSyncRead, 0x8215C270, void(uint32_t, uint32_t))
// (): the clock offset forgotten, at the start of hosting and joining.
TB_DECLARE_GUEST_SIGNED(ClockOffsetReset, 0x8215C300, void())
// (message, stream): the reader of class 8.
TB_DECLARE_GUEST_SIGNED(ObjectIdReplyRead, 0x82165188, void(uint32_t, uint32_t))
// (object, argument) -> its operation at table offset +76 with (object, argument, 0).
TB_DECLARE_GUEST_SIGNED(VirtualCall76, 0x8215C568, uint32_t(uint32_t, uint32_t))
// () -> a class 0x5a message with its fields clear, or 0.
TB_DECLARE_GUEST_SIGNED(ObjectStateRequestCreate, 0x8215CAA0, uint32_t())
// (): the peer layer's classes registered, each once every operation it
// names is built.
TB_DECLARE_GUEST_SIGNED(PeerLayerClassesRegister, 0, void())

// (point, tile sub-id, tile id, type, ground flag, inherited flag, rooms,
// destroyed object's id): one explosion message to every peer.
TB_DECLARE_GUEST(ExplosionEventSend, 0x8215E370)

// (table, request 0 close 1 open, door position id, swing bit, lead flag):
// a door toggle handed to the network layer.
TB_DECLARE_GUEST(ObjectStateSend, 0x8215CCB8)
