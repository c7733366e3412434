// Classes 0x0b to 0x0e of the lobby's connection protocol, and the
// registration of these four and the leave notice.
#include "net_records/peer_table.h"
#include "net_replication/lobby_link_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_messages.h"
#include "net_records/net_object_records.h"
#include "tb_pch/slot_named.h"

using namespace tb;

namespace {

// Each table holds the base class's eighteen words (the sixteen operations
// and the dispatch's two apply tests), 72 bytes apart.
constexpr uint32_t kTables = kLobbyLinkBlock + 0x100;
constexpr uint32_t kTableWords = kMessageClassSlots;
// The block starts with the five class words at +0 to +16, then come the records from +0x40, the
// names from +0xC0 and the tables from +0x100. Five records share the 128 bytes up to kNames, so a
// NetClassInfo may take at most 25 bytes before the last one runs into the names.
constexpr uint32_t kRecords = kLobbyLinkBlock + 0x40;
constexpr uint32_t kNames = kLobbyLinkBlock + 0xC0;

// Shared by the four factories, which differ just in size and class word. The class word is loaded
// at call time, so LobbyLinkClassesRegister has to have set it before the first message is made.
// When the pool gives nothing, the 0 goes back to the caller and no header is written.
uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

int32_t source_of(const uint8_t* base, uint32_t m) { return View<NetMessage>(base, m).connection; }

// A sender that is one of our peers.
bool from_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const int32_t c = source_of(base, m);
  // The range test comes first and short-circuits, so SlotPeerGet is not asked about an index
  // outside the connection table. A valid index with no peer behind it also counts as no sender.
  return ConnectionIndexValid(base, c) && slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(c)) != 0;
}

void write_class_id(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  // The id comes from the message's own class table, not from a constant, which lets one writer
  // serve several classes: through LobbyLinkHeaderWrite it yields 0x0D for a request and 0x0E for
  // a reply.
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionJoinInfoCreate) {
  return create(ctx, base, sizeof(SessionJoinInfoMessage), kSessionJoinInfoClassWord);
}
TB_GUEST_SIGNED_FUNCTION(SessionJoinInfoClassId) { return kSessionJoinInfoClassId; }

TB_GUEST_SIGNED_FUNCTION(SessionJoinInfoWrite, uint32_t m, uint32_t s) {
  write_class_id(ctx, base, m, s);
  // After the class id go 8 + 16 + 8 = 32 raw bytes, taken from +40, +48 and +64. They are byte
  // arrays, so no byte order applies. SessionJoinInfoRead must keep the same order and lengths.
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, session_id)}, 8);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, session_key)}, 16);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, second_session_id)}, 8);
}

TB_GUEST_SIGNED_FUNCTION(SessionJoinInfoRead, uint32_t m, uint32_t s) {
  // The class id still stands at the front of the stream. Its value is not needed here, but its
  // bits must be consumed, or each field after it would be read kClassIdBits too early.
  bitstream::Read(base, s, kClassIdBits);
  bitstream::ReadBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, session_id)}, 8);
  bitstream::ReadBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, session_key)}, 16);
  bitstream::ReadBytes(base, s, m + uint32_t{offsetof(SessionJoinInfoMessage, second_session_id)}, 8);
}

TB_GUEST_SIGNED_FUNCTION(SessionJoinInfoApply, uint32_t m) {
  // The session change counts only from the host this console accepted,
  // which the apply checks: the lobby's owner is the lost host by then. The
  // session change stands in the session layer above the replication.
  static const rex::GuestFunctionSlot& key_apply = SlotNamed("HostSessionKeyApply");
  // The last three arguments are addresses inside the message (m + 40, m + 48, m + 64), not the
  // bytes themselves, so the message must stay alive throughout the call.
  CallGuest(ctx, base, key_apply,
            {static_cast<uint32_t>(source_of(base, m)), m + uint32_t{offsetof(SessionJoinInfoMessage, session_id)},
             m + uint32_t{offsetof(SessionJoinInfoMessage, session_key)},
             m + uint32_t{offsetof(SessionJoinInfoMessage, second_session_id)}});
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(PeerKeySetCreate) { return create(ctx, base, sizeof(PeerKeySetMessage), kPeerKeySetClassWord); }
TB_GUEST_SIGNED_FUNCTION(PeerKeySetClassId) { return kPeerKeySetClassId; }

TB_GUEST_SIGNED_FUNCTION(PeerKeySetWrite, uint32_t m, uint32_t s) {
  write_class_id(ctx, base, m, s);
  // The key travels as one 64-bit number, not as a byte array like the session fields, so the
  // big-endian field is converted on both ends.
  bitstream::Write64(base, s, View<PeerKeySetMessage>(base, m).announced_key, 64);
}

TB_GUEST_SIGNED_FUNCTION(PeerKeySetRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  View<PeerKeySetMessage>(base, m).announced_key = bitstream::Read64(base, s, 64);
}

// Takes its arguments straight from the registers because the value needs all 64 bits of r4.
TB_GUEST_FUNCTION(PeerStateAdvance) {
  const uint32_t slot = ctx.r3.u32;
  const uint64_t value = ctx.r4.u64;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, slot);
  // Nothing changes for an empty slot or in a state other than 2. A second key from the same peer
  // finds state 4 and is dropped, so the first one stands.
  if (peer == 0 || Peer(base, peer).hand_over_state != 2) return;
  Peer(base, peer).peer_key = value;
  Peer(base, peer).hand_over_state = 4;
}

TB_GUEST_FUNCTION(PeerKeySetApply) {
  // The message address is saved before from_peer, whose guest call may overwrite r3.
  const uint32_t m = ctx.r3.u32;
  if (from_peer(ctx, base, m)) {
    SetArguments(ctx, {static_cast<uint32_t>(source_of(base, m))});
    // The key is put into r4 separately as a full 64-bit value, after SetArguments has placed the
    // connection in r3.
    ctx.r4.u64 = View<PeerKeySetMessage>(base, m).announced_key;
    TB_CALL(PeerStateAdvance);
  }
  // Set last, since r3 carried the connection into PeerStateAdvance. A message from a sender that
  // is no peer also returns 1; it just has no effect.
  ctx.r3.u64 = 1;
}

// Classes 0x0d and 0x0e carry only their class id; the filler's writer
// would send them as the filler.
TB_GUEST_SIGNED_FUNCTION(LobbyLinkHeaderWrite, uint32_t arg1, uint32_t arg2) { write_class_id(ctx, base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(PeerAddressRequestCreate) {
  // No payload follows the 40-byte header, so the class word alone tells a request from a reply.
  return create(ctx, base, sizeof(NetMessage), kPeerAddressRequestClassWord);
}
TB_GUEST_SIGNED_FUNCTION(PeerAddressRequestClassId) { return kPeerAddressRequestClassId; }

TB_GUEST_SIGNED_FUNCTION(PeerAddressRequestApply, uint32_t m) {
  // From the chosen host only, which the session layer's apply checks.
  static const rex::GuestFunctionSlot& switch_apply = SlotNamed("SessionAddressSwitchApply");
  CallGuest(ctx, base, switch_apply, {static_cast<uint32_t>(source_of(base, m))});
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(PeerAddressReplyCreate) {
  return create(ctx, base, sizeof(NetMessage), kPeerAddressReplyClassWord);
}
TB_GUEST_SIGNED_FUNCTION(PeerAddressReplyClassId) { return kPeerAddressReplyClassId; }

TB_GUEST_SIGNED_FUNCTION(PeerAddressReplyApply, uint32_t m) {
  // The acknowledgement goes to the host migration of the session layer.
  static const rex::GuestFunctionSlot& ack_apply = SlotNamed("AddressSwitchAckApply");
  // A reply from a connection without a peer is dropped here, before it reaches the session layer,
  // and still returns 1.
  if (from_peer(ctx, base, m)) CallGuest(ctx, base, ack_apply, {static_cast<uint32_t>(source_of(base, m))});
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(LobbyLinkClassesRegister) {
  struct Class {
    uint32_t id;
    const char* name;
    uint32_t class_word_at;
    rex::GuestFunctionSlot* factory;
    uint32_t sequence_width;
    // Lists just the operations that replace the base class's. The list refers to an array that
    // lives as long as the classes array below, so a Class must not be kept after the function
    // returns.
    std::initializer_list<ClassOperation> operations;
  };
  const Class classes[] = {
      {kPeerLeaveClassId, "PeerLeave", kPeerLeaveClassWord, &slots::PeerLeaveCreate, 0,
       {{kMessageOpDestroy, &slots::PeerLeaveDelete},
        {kMessageOpClassId, &slots::PeerLeaveClassId},
        {kMessageOpWrite, &slots::PeerLeaveWrite},
        {kMessageOpRead, &slots::PeerLeaveRead},
        {kMessageOpApply, &slots::PeerLeaveArrive}}},
      {kSessionJoinInfoClassId, "JoinInfo", kSessionJoinInfoClassWord, &slots::SessionJoinInfoCreate, 6,
       {{kMessageOpClassId, &slots::SessionJoinInfoClassId},
        {kMessageOpWrite, &slots::SessionJoinInfoWrite},
        {kMessageOpRead, &slots::SessionJoinInfoRead},
        {kMessageOpApply, &slots::SessionJoinInfoApply}}},
      {kPeerKeySetClassId, "PeerKeySet", kPeerKeySetClassWord, &slots::PeerKeySetCreate, 0,
       {{kMessageOpClassId, &slots::PeerKeySetClassId},
        {kMessageOpWrite, &slots::PeerKeySetWrite},
        {kMessageOpRead, &slots::PeerKeySetRead},
        {kMessageOpApply, &slots::PeerKeySetApply}}},
      {kPeerAddressRequestClassId, "AddressAsk", kPeerAddressRequestClassWord, &slots::PeerAddressRequestCreate, 0,
       {{kMessageOpClassId, &slots::PeerAddressRequestClassId},
        {kMessageOpWrite, &slots::LobbyLinkHeaderWrite},
        {kMessageOpRead, &slots::TransportEmptyMessageRead},
        {kMessageOpApply, &slots::PeerAddressRequestApply}}},
      {kPeerAddressReplyClassId, "AddressReply", kPeerAddressReplyClassWord, &slots::PeerAddressReplyCreate, 0,
       {{kMessageOpClassId, &slots::PeerAddressReplyClassId},
        {kMessageOpWrite, &slots::LobbyLinkHeaderWrite},
        {kMessageOpRead, &slots::TransportEmptyMessageRead},
        {kMessageOpApply, &slots::PeerAddressReplyApply}}},
  };
  // A row's position picks its record, name and table, while its class word has a fixed address of
  // its own. A new row therefore needs room in all three areas.
  uint32_t i = 0;
  for (const Class& c : classes) {
    // The step is 4 * 18 = 72 bytes: JoinInfo, row 1, gets its table at block + 0x148, and
    // AddressReply, row 4, at block + 0x220.
    const uint32_t table = kTables + i * 4 * kTableWords;
    UsePortClassTable(base, c.class_word_at, table, c.operations);
    const uint32_t record = kRecords + i * uint32_t{sizeof(NetClassInfo)}, name = kNames + i * kClassNameSize;
    WriteClassName(base, name, c.name);
    // Registered once the table and name are written, because the call passes the name's address
    // and a factory whose messages need the class word. JoinInfo alone passes a sequence width
    // other than 0.
    slots::NetClassRegister.Call(ctx, base, record, c.id, name, rex::GuestRoutineAddress(*c.factory), c.sequence_width,
                                 0u);
    ++i;
  }
}
