#pragma once
// The network object table: the stage's shared objects that open and close
// (doors and their rings), each with one lobby property the host alone
// changes, and the requests a client makes of the host for them. Beside it
// the object event (class 91) and explosion (class 53) messages.
#include "net_transport/transport_state.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct ObjectStateRequestEntry {
  uint8_t in_use;              // +0
  uint8_t open;                // +1
  uint8_t pad2[2];
  be<int32_t> object_index;    // +4
  be<int32_t> last_sent_mark;  // +8 the lobby owner's peer id when sent, -1 none
  uint8_t object_flag;         // +12
  uint8_t lead;                // +13
  uint8_t pad14[2];
};
static_assert(sizeof(ObjectStateRequestEntry) == 16);

inline constexpr uint32_t kNetTableObjects = 64;
inline constexpr uint32_t kPendingRequests = 10;

struct NetObjectTable {
  be<int32_t> ids[kNetTableObjects];  // -1 free; the slot is the object index
  be<int32_t> count;                  // +256
  ObjectStateRequestEntry pending[kPendingRequests];  // +260
};
static_assert(offsetof(NetObjectTable, pending) == 260 && sizeof(NetObjectTable) == 420);

inline constexpr uint32_t kNetObjectTable = 0x830796A8;

// The property value of an object: bits 0-1 the state, 4 the object flag
// (mirrored into the object's flag word), 8 the lead (start at the lead).
inline constexpr uint32_t kObjectStateMask = 3, kObjectStateFlagBit = 4, kObjectStateLeadBit = 8;
enum ObjectState : uint32_t { kObjectClosed = 0, kObjectOpen = 1, kObjectOpening = 2, kObjectClosing = 3 };
inline constexpr uint32_t kObjectFlagWordBit = 0x20000000u;

// Class 90. The object index travels in 6 bits, so all 64 slots of the
// table can be named.
struct ObjectStateMessage {
  NetMessage header;
  uint8_t open;               // +40
  uint8_t ack;                // +41
  uint8_t pad42[2];
  be<int32_t> object_index;   // +44
  uint8_t object_flag;        // +48
  uint8_t lead;               // +49
  uint8_t pad50[2];
};
static_assert(sizeof(ObjectStateMessage) == 52);
inline constexpr uint32_t kObjectStateClassId = 90;
inline constexpr uint32_t kObjectIndexBits = 6;

// Class 53.
struct ExplosionMessage {
  NetMessage header;
  be<float> position[3];   // +40
  uint8_t room_table;      // +52
  uint8_t pad53;
  be<uint16_t> room_id;    // +54
  be<int32_t> kind;        // +56 5 bits
  uint8_t flag_a;          // +60
  uint8_t flag_b;          // +61
  uint8_t rooms[8];        // +62 at most 7, ended by 255
  be<int32_t> object_id;   // +72 -1 none; 13 bits
};
static_assert(sizeof(ExplosionMessage) == 76 && offsetof(ExplosionMessage, object_id) == 72);
inline constexpr uint32_t kExplosionClassId = 53;
inline constexpr uint32_t kExplosionRooms = 7;
inline constexpr uint8_t kRoomListEnd = 255;

// Class 53's word, registration record, name and table: the last of the
// shared world's sixteen in the port's block.
inline constexpr uint32_t kExplosionClassWord = kUnplacedBase + 0xF4E43C;
inline constexpr uint32_t kExplosionClassRecord = kUnplacedBase + 0xF4E5A8;
inline constexpr uint32_t kExplosionClassName = kUnplacedBase + 0xF4E674;
inline constexpr uint32_t kExplosionClassTable = kUnplacedBase + 0xF4EBB0;

inline NetObjectTable& ObjectTable(uint8_t* base) { return View<NetObjectTable>(base, kNetObjectTable); }

}  // namespace tb

// (table, object index, state): the object's property to (value AND 12) OR state.
TB_DECLARE_GUEST_SIGNED(ObjectStatePropertySetState, 0x8215CB30, void(uint32_t, uint32_t, uint32_t))
// (table, open, clear pending, object flag, lead, object index, peer): a
// request on the host, or an acknowledgement's clearing on its requester.
TB_DECLARE_GUEST_SIGNED(ObjectStateApply, 0x8215D138, void(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t))  // also known as ObjectStateHostApply
// (message, stream): class 90's wire form.
TB_DECLARE_GUEST(ObjectStateMessageWrite, 0)
TB_DECLARE_GUEST_SIGNED(ObjectStateMessageRead, 0, void(uint32_t, uint32_t))
// (message, stream): class 91's writer.
TB_DECLARE_GUEST(ObjectEventMessageWrite, 0)
// () -> 53; () -> a new message, or 0.
TB_DECLARE_GUEST_SIGNED(ExplosionMessageClassId, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ExplosionMessageCreate, 0, uint32_t())
// (message, position, room table, room id, kind, flag A, flag B, rooms;
// stack: object id).
TB_DECLARE_GUEST(ExplosionMessageInit, 0x8215DD50)
TB_DECLARE_GUEST(ExplosionMessageWrite, 0x8215DE00)
// (message) -> 1: the explosion started here.
TB_DECLARE_GUEST_SIGNED(ExplosionMessageHandle, 0, uint32_t(uint32_t))
// (): class 53 registered, as the game's static start-up does.
TB_DECLARE_GUEST_SIGNED(ObjectTableClassesRegister, 0, void())

// (table): refilled from the active list
TB_DECLARE_GUEST_SIGNED(NetObjectTableRebuild, 0, void(uint32_t))

// (network object table): the host's completions, the requester's sends and
// every console's objects driven towards their properties, once a frame;
// built with the object table's messages, run by the network game's update.
TB_DECLARE_GUEST(ObjectStateNetHandle, 0x8215D2F8)

// -> the network object table
TB_DECLARE_GUEST_SIGNED(NetObjectTableAddr, 0x8215CB90, uint32_t())
