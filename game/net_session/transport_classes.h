#pragma once
// The transport's classes that keep the peers informed about each other:
// the peer introduction (18), the peer and object flag notices (20, 22, 23),
// the network player announcement (21) and the pair of signed values
// addressed to an object (77).
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct PeerIntroMessage {
  NetMessage header;
  be<uint64_t> peer_key;  // +40
  be<uint32_t> peer_id;   // +48
  uint8_t address[36];    // +52
  uint8_t flag_a;         // +88
  uint8_t flag_b;
  uint8_t flag_c;
  uint8_t flag_d;
  uint8_t pad92[4];
};
static_assert(sizeof(PeerIntroMessage) == 96);

// Classes 20, 22 and 23: one id, a peer's or an object's.
struct IdMessage {
  NetMessage header;
  be<uint32_t> id;  // +40
};
static_assert(sizeof(IdMessage) == 44);

inline constexpr uint32_t kPlayerNameBytes = 16;
struct PlayerAnnounceMessage {
  NetMessage header;
  be<uint32_t> network_id;      // +40
  be<uint32_t> object_id;       // +44
  char name[kPlayerNameBytes];  // +48
  be<uint64_t> user_id;         // +64
  uint8_t user_flag;            // +72
  uint8_t pad73[3];
  be<uint32_t> owner_peer_id;   // +76
  uint8_t activate;             // +80
  uint8_t pad81[7];
};
static_assert(sizeof(PlayerAnnounceMessage) == 88);

struct RefValuesMessage {
  NetMessage header;
  be<uint32_t> ref[5];  // +40 a network reference
  be<int32_t> value_a;  // +60
  be<int32_t> value_b;  // +64
  uint8_t pad68[4];
};
static_assert(sizeof(RefValuesMessage) == 72);

inline constexpr uint32_t kPeerIntroClassId = 18, kPeerFlagAClassId = 20, kPlayerAnnounceClassId = 21;
inline constexpr uint32_t kObjectFlagClassId = 22, kPeerFlagBClassId = 23, kRefValuesClassId = 77;
// Network ids are below this: owner peer id x 10000 + serial.
inline constexpr uint32_t kNetworkIdLimit = 1280000;

// The class words of the six classes. Their image addresses are not known
// yet; these words hold them (0 until set) and the factories read them.
inline constexpr uint32_t kPeerIntroClassWord = kUnplacedBase + 0xF3ECB0;
inline constexpr uint32_t kPeerFlagAClassWord = kUnplacedBase + 0xF3ECB4;
inline constexpr uint32_t kPlayerAnnounceClassWord = kUnplacedBase + 0xF3ECB8;
inline constexpr uint32_t kObjectFlagClassWord = kUnplacedBase + 0xF3ECBC;
inline constexpr uint32_t kPeerFlagBClassWord = kUnplacedBase + 0xF3ECC0;
inline constexpr uint32_t kRefValuesClassWord = kUnplacedBase + 0xF3ECC4;

}  // namespace tb

// Class ids: () -> 18, 20, 21, 22, 23, 77.
TB_DECLARE_GUEST_SIGNED(PeerIntroMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerFlagAMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerAnnounceMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectFlagMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerFlagBMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(RefValuesMessageClassId, 0x8215AC78, uint32_t())
// Factories: () -> a message with the class's defaults, or 0.
TB_DECLARE_GUEST_SIGNED(PeerIntroMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerFlagAMessageCreate, 0x8215A4E8, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerAnnounceMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ObjectFlagMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PeerFlagBMessageCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(RefValuesMessageCreate, 0, uint32_t())
// (message, peer record, flags A, B, C, D) -> message.
TB_DECLARE_GUEST_SIGNED(PeerAnnounceBuild, 0x8215A160, uint32_t(uint32_t, uint32_t, uint8_t, uint8_t, uint8_t, uint8_t))
// (message, peer record) -> message; (message, network object) -> message.
TB_DECLARE_GUEST_SIGNED(PeerFlagAMessageInit, 0x8215A4A0, void(uint32_t, uint32_t))  // also known as PeerReadyBuild
TB_DECLARE_GUEST_SIGNED(PeerFlagBMessageInit, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectFlagMessageInit, 0, void(uint32_t, uint32_t))
// (message, network player, activate byte) -> message: the player announced.
TB_DECLARE_GUEST_SIGNED(PlayerAnnounceMessageInit, 0, uint32_t(uint32_t, uint32_t, uint8_t))
// (message, stream).
TB_DECLARE_GUEST(PeerAnnounceWrite, 0x8215A2B8)
TB_DECLARE_GUEST_SIGNED(PeerAnnounceRead, 0x8215A3B0, void(uint32_t, uint32_t))
// The shared write of classes 20, 22 and 23: the class id, then 7 bits of the id.
TB_DECLARE_GUEST(IdMessageWrite, 0)
// (message, stream, compact flag); the class's plain write passes 0.
TB_DECLARE_GUEST(PlayerAnnounceMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(MessageForwardA, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerAnnounceMessageRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(RefValuesMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(RefValuesMessageRead, 0x8215AD60, void(uint32_t, uint32_t))
// Applies: (message) -> 1 done with, 0 to be offered again.
TB_DECLARE_GUEST_SIGNED(PeerFlagAMessageHandle, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectFlagMessageHandle, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerFlagBMessageHandle, 0x8215AF08, uint32_t(uint32_t))  // also known as PeerReadyDeliver
TB_DECLARE_GUEST_SIGNED(PlayerAnnounceMessageHandle, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(RefValuesMessageHandle, 0, uint32_t(uint32_t))
// (object): its destroy operation with flags 1, unless 0.
TB_DECLARE_GUEST_SIGNED(DeleteIfSet, 0, void(uint32_t))

// The same routines under the names the transport's other callers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& RefPairClassId = RefValuesMessageClassId;
inline ::rex::GuestFunctionSlot& RefPairRead = RefValuesMessageRead;
}  // namespace tb::slots

// (message, stream): the class id dropped, then 7 bits into the message's
// one id field: the reader of classes 20, 22 and 23.
TB_DECLARE_GUEST_SIGNED(IdMessageRead, 0, void(uint32_t, uint32_t))
