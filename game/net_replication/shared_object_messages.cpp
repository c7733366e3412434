// The format layer of the shared-object messages: the object reference and
// its wire form (5-bit kind, then an 11-bit id for kind 0), each class's
// factory, wire form, class id and destructors, the owners' message lists
// and the classes' registration.
#include "game_pools/pools.h"
#include "net_records/id_maps.h"
#include "net_replication/shared_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// Builds, writes, reads and tears down the messages that peers exchange about shared objects.
// Registration hands each class's factory to NetClassRegister; a factory returns a zeroed message
// with its defaults, Read fills it from a bit stream, and Write sends the class id first and then
// the same fields in the same order. Nothing on the wire marks where a field begins, so a Write
// and its Read must change together. Addresses are guest addresses with 0 meaning none, and the
// function macro supplies ctx and base. Owned messages hang on a list headed in their shared
// object, which their destructors must leave before the memory is freed.
uint32_t so_write(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t value, uint32_t bits) {
  return slots::BitStreamWrite.Call(ctx, base, stream, value, bits);
}
uint32_t so_read(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t bits) {
  return slots::BitStreamRead.Call(ctx, base, stream, bits);
}
// The id comes from the message's own operation table, not from a constant, so class_word must
// already hold the right class when a Write runs.
uint32_t so_write_class_id(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t stream) {
  return so_write(ctx, base, stream, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
}
// Squeezes a stored byte into a 1-bit field. A byte of 2 has a zero low bit, so it is turned into
// 1 here before it is sent.
uint32_t so_flag(uint32_t v) { return v != 0 ? 1 : 0; }
// The 5-bit fields are sent as 0 when out of 0..31 rather than cut.
uint32_t so_small(int32_t v) { return static_cast<uint32_t>(v) > 31 ? 0 : static_cast<uint32_t>(v); }

// The default reference has kind 0, the kind that carries an id, so it is the id that marks it as
// naming nothing. That id is read from the game image instead of being a constant here.
void so_ref_default(uint8_t* base, SharedObjectRef& r) {
  r.kind = 0;
  r.id = ImageWord(base, kInvalidIdWord);
  r.flag = 0;
}
uint32_t so_ref_write(PPCContext& ctx, uint8_t* base, uint32_t ref, uint32_t stream) {
  return slots::IndexValuePairWrite.Call(ctx, base, ref, stream);
}
void so_ref_read(PPCContext& ctx, uint8_t* base, uint32_t ref, uint32_t stream) {
  slots::IndexValuePairRead.Call(ctx, base, ref, stream);
}

// Common part of the factories. The memory is cleared before the header defaults go in, since the
// other order would wipe them. The result is 0 when the pool has no room, and each factory tests
// for that before it sets its own fields. A message made here has owner and links of 0, so
// destroying it unlinks nothing.
uint32_t so_create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) {
    std::memset(rex::GuestToHost(base, m), 0, size);
    MessageHeaderDefaults(base, m, class_word);
  }
  return m;
}

// Last step of a destructor. The class word goes back to the base class first, so the release sees
// a plain message and not a derived one whose fields are already torn down.
void so_release(PPCContext& ctx, uint8_t* base, uint32_t m) {
  View<NetMessage>(base, m).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
}
// Bit 0 of the flags asks for the memory to be freed as well; with it clear the message is only
// destroyed and the caller keeps the storage. The Delete functions return the address in both
// cases, but after a free it must not be read.
void so_free_if(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t flags) {
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

// Unlinks a message from its owner's newest-first list: the links at
// `older_at`/`newer_at`, the owner at `owner_at`, the owner's head at `head_at`.
void so_unlink(uint8_t* base, uint32_t m, uint32_t owner_at, uint32_t older_at, uint32_t newer_at, uint32_t head_at) {
  // All three words are read before anything is stored. With a list of C, B, A, newest first,
  // unlinking B makes C's older link A and A's newer link C, and the head stays C.
  const uint32_t older = Load32(base, m + older_at), newer = Load32(base, m + newer_at), owner = Load32(base, m + owner_at);
  if (newer != 0) Store32(base, newer + older_at, older);
  if (older != 0) Store32(base, older + newer_at, newer);
  // The head moves only when it is this message: unlinking C from C, B, A makes B the head. A
  // message with no owner skips this.
  if (owner != 0 && Load32(base, owner + head_at) == m) Store32(base, owner + head_at, older);
}

}  // namespace

// ---- References ---------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(IndexValuePairWrite, uint32_t ref, uint32_t stream) {
  const auto& pair = View<SharedObjectRef>(base, ref);
  // Kind is copied to a local because it decides whether an id follows. Kind 0 costs 5 + 11 = 16
  // bits, any other kind 5 bits. The result is that of the last field written.
  const uint32_t kind = pair.kind;
  uint32_t r = so_write(ctx, base, stream, kind, kRefKindBits);
  if (kind == 0) r = so_write(ctx, base, stream, pair.id, kRefIdBits);
  return r;
}

// Mirrors IndexValuePairWrite: the id bits are read only for kind 0, because for other kinds the
// next bits belong to the field after the reference. The id then becomes 0, and the flag, which is
// not sent, keeps the value it had.
TB_GUEST_SIGNED_FUNCTION(IndexValuePairRead, uint32_t ref, uint32_t stream) {
  const uint32_t kind = so_read(ctx, base, stream, kRefKindBits);
  const uint32_t id = kind == 0 ? so_read(ctx, base, stream, kRefIdBits) : 0;
  auto& pair = View<SharedObjectRef>(base, ref);
  pair.kind = kind;
  pair.id = id;
}

// Turns a reference into an object address. Only kind 0 is looked up; another kind, or an id with
// no entry in the map, gives 0, which callers must handle. The object's address is the word at
// offset 8 of the map entry.
TB_GUEST_SIGNED_FUNCTION(ObjectIdMapLookup, uint32_t r_address) {
  const auto& r = View<SharedObjectRef>(base, r_address);
  uint32_t object = 0;
  if (r.kind == 0) {
    const uint32_t entry = slots::IdMapFind.Call(ctx, base, kSharedObjectMap, static_cast<uint32_t>(r.id));
    if (entry != 0) object = Load32(base, entry + 8);
  }
  return object;
}

TB_GUEST_SIGNED_FUNCTION(EmptySharedObjectRefGet) {
  // The game's exit-time destructor has nothing to release: the
  // process ends with the title.
  const uint32_t guard = Load32(base, kEmptySharedObjectRefGuard);
  // Bit 0 of the guard records that the shared empty reference has been built, so it is filled in
  // on the first call only. The other guard bits are kept. Callers all get the same address, so
  // writing through it would change the empty reference for everyone.
  if ((guard & 1) == 0) {
    Store32(base, kEmptySharedObjectRefGuard, guard | 1);
    so_ref_default(base, View<SharedObjectRef>(base, kEmptySharedObjectRef));
  }
  return kEmptySharedObjectRef;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectListAddr) { return kSharedObjectList; }
TB_GUEST_SIGNED_FUNCTION(SharedObjectIdLimit) { return kSharedObjectIdCount; }

// ---- The owned-message base -------------------------------------------

TB_GUEST_SIGNED_FUNCTION(SharedObjectMessageInit, uint32_t m, uint32_t owner) {
  auto& o = View<OwnedMessageBase>(base, m);
  o.owner = owner;
  MessageHeaderDefaults(base, m, kOwnedMessageClass);
  o.newer = 0;
  if (owner != 0) {
    // Pushes the message on the front of the owner's list. With B, A in the list, adding C sets
    // C's older link to B, B's newer link to C and the head to C. The old head must be read before
    // it is replaced, or B and A would be lost.
    const uint32_t head = Shared(base, owner).messages;
    o.older = head;
    if (head != 0) View<OwnedMessageBase>(base, head).newer = m;
    Shared(base, owner).messages = m;
  } else {
    // Without an owner both links are set to 0 by hand, so this works on memory that was not
    // cleared.
    o.older = 0;
  }
  return m;
}

// Shared destructor of the messages on an object's list. The class word is set back to the
// owned-message class, because a derived destructor may have run before this one. The unlink needs
// owner and links intact, so they are zeroed only afterwards.
TB_GUEST_SIGNED_FUNCTION(SharedObjectMessageDestroy, uint32_t m) {
  View<NetMessage>(base, m).class_word = kOwnedMessageClass;
  so_unlink(base, m, uint32_t{offsetof(OwnedMessageBase, owner)}, uint32_t{offsetof(OwnedMessageBase, older)},
            uint32_t{offsetof(OwnedMessageBase, newer)}, uint32_t{offsetof(SharedObject, messages)});
  auto& o = View<OwnedMessageBase>(base, m);
  o.newer = 0;
  o.older = 0;
  o.owner = 0;
  so_release(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectMessageDelete, uint32_t m, uint32_t flags) {
  // The destructor runs before the free, since unlinking reads the message and writes to its
  // neighbours.
  slots::SharedObjectMessageDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(LinkedMessageDelete, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kLinkedMessageClass;
  // The older link is at offset 44 and the newer one at 48. Both are loaded before they are
  // cleared, and the neighbours are joined to each other directly; no owner is involved.
  const uint32_t older = Load32(base, m + 44), newer = Load32(base, m + 48);
  if (older != 0) Store32(base, older + 48, newer);
  if (newer != 0) Store32(base, newer + 44, older);
  Store32(base, m + 44, 0);
  Store32(base, m + 48, 0);
  so_release(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x1c pin -----------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(SharedObjectPinMessage), kPinMessageClass);
  if (m != 0) {
    // The reference and value start out as naming nothing, unlike the other fields, which stay 0
    // from so_create.
    auto& p = View<SharedObjectPinMessage>(base, m);
    so_ref_default(base, p.ref);
    p.value = -1;
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageClassId) { return kPinClassId; }
// A pin with a kind 0 reference takes 16 + 5 = 21 bits after the class id. The default value of -1
// is outside 0..31, so it is sent as 0 and the receiver reads 0, not -1.
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(SharedObjectPinMessage, ref)}, s);
  return so_write(ctx, base, s, so_small(View<SharedObjectPinMessage>(base, m).value), 5);
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageRead, uint32_t m, uint32_t s) {
  // The class id is read again and dropped. The bits still have to be consumed, or the reference
  // would be decoded from the wrong position; the other Read functions begin in the same way.
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(SharedObjectPinMessage, ref)}, s);
  View<SharedObjectPinMessage>(base, m).value = static_cast<int32_t>(so_read(ctx, base, s, 5));
}
// Pins have a list of their own, headed by the object's pins field and linked through the pin's
// own members. That is why this does not go through SharedObjectMessageDestroy, and why clearing
// the object's messages list leaves pins alone.
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageDestroy, uint32_t m) {
  View<NetMessage>(base, m).class_word = kPinMessageClass;
  so_unlink(base, m, uint32_t{offsetof(SharedObjectPinMessage, owner)}, uint32_t{offsetof(SharedObjectPinMessage, older)},
            uint32_t{offsetof(SharedObjectPinMessage, newer)}, uint32_t{offsetof(SharedObject, pins)});
  auto& p = View<SharedObjectPinMessage>(base, m);
  p.newer = 0;
  p.older = 0;
  p.owner = 0;
  so_release(ctx, base, m);
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinMessageDelete, uint32_t m, uint32_t flags) {
  slots::SharedObjectPinMessageDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x3d request -------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(OwnershipRequestMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(OwnershipRequestMessage), kRequestMessageClass);
  if (m != 0) so_ref_default(base, View<OwnershipRequestMessage>(base, m).ref);
  return m;
}
TB_GUEST_SIGNED_FUNCTION(OwnershipRequestMessageClassId) { return kRequestClassId; }
// Sends the sequence the requester believes the object has; the owner compares it with its own
// before giving the object away. The field has 8 bits, so sequences must stay within 0..255.
TB_GUEST_SIGNED_FUNCTION(OwnershipRequestMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(OwnershipRequestMessage, ref)}, s);
  return so_write(ctx, base, s, View<OwnershipRequestMessage>(base, m).sequence, 8);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipRequestMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(OwnershipRequestMessage, ref)}, s);
  View<OwnershipRequestMessage>(base, m).sequence = so_read(ctx, base, s, 8);
}
// A request holds nothing beyond the shared list links, so the common destructor does all its
// work.
TB_GUEST_SIGNED_FUNCTION(OwnershipRequestMessageDelete, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kRequestMessageClass;
  slots::SharedObjectMessageDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x3e reply ---------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(OwnershipReplyMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(OwnershipReplyMessage), kReplyMessageClass);
  if (m != 0) {
    so_ref_default(base, View<OwnershipReplyMessage>(base, m).ref);
    // A result of 0 means the request was granted, so the cleared memory cannot serve as the
    // default and an explicit code is stored.
    View<OwnershipReplyMessage>(base, m).result = kReplyDefaultResult;
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(OwnershipReplyMessageClassId) { return kReplyClassId; }
TB_GUEST_SIGNED_FUNCTION(OwnershipReplyMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(OwnershipReplyMessage, ref)}, s);
  so_write(ctx, base, s, View<OwnershipReplyMessage>(base, m).sequence, 8);
  // Two bits are enough for the four results, 0 to 3, that OwnershipRequestApply produces. A fifth
  // result would need a wider field here and in the Read.
  return so_write(ctx, base, s, View<OwnershipReplyMessage>(base, m).result, 2);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipReplyMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(OwnershipReplyMessage, ref)}, s);
  View<OwnershipReplyMessage>(base, m).sequence = so_read(ctx, base, s, 8);
  View<OwnershipReplyMessage>(base, m).result = so_read(ctx, base, s, 2);
}

// ---- 0x3f announcement --------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(OwnershipAnnounceMessage), kAnnounceMessageClass);
  if (m != 0) {
    auto& a = View<OwnershipAnnounceMessage>(base, m);
    so_ref_default(base, a.ref);
    // Neither 0 can stand for "unset" in these two fields, so both get explicit values: -1 for the
    // word and the image's invalid id for the owner.
    a.word = -1;
    a.owner_id = ImageWord(base, kInvalidIdWord);
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceMessageClassId) { return kAnnounceClassId; }
// After the class id, a kind 0 announcement takes 16 + 5 + 7 + 8 = 36 bits: reference, word, owner
// id and sequence. The owner travels as a peer id because a guest address means nothing on another
// machine.
TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(OwnershipAnnounceMessage, ref)}, s);
  const auto& a = View<OwnershipAnnounceMessage>(base, m);
  so_write(ctx, base, s, so_small(a.word), 5);
  so_write(ctx, base, s, a.owner_id, 7);
  return so_write(ctx, base, s, View<OwnershipAnnounceMessage>(base, m).sequence, 8);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(OwnershipAnnounceMessage, ref)}, s);
  View<OwnershipAnnounceMessage>(base, m).word = static_cast<int32_t>(so_read(ctx, base, s, 5));
  View<OwnershipAnnounceMessage>(base, m).owner_id = so_read(ctx, base, s, 7);
  View<OwnershipAnnounceMessage>(base, m).sequence = so_read(ctx, base, s, 8);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceMessageDelete, uint32_t m, uint32_t flags) {
  // The announcement has its own destructor because it may have to put back a peer's announce bit
  // and free a block before it leaves the list.
  slots::OwnershipAnnounceDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x40 take ----------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(OwnershipTakeMessage), kTakeMessageClass);
  if (m != 0) so_ref_default(base, View<OwnershipTakeMessage>(base, m).ref);
  return m;
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageClassId) { return kTakeClassId; }
// The flag matters to the receiver: when it is set, a peer that is itself waiting or taking
// refuses without comparing sequences.
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(OwnershipTakeMessage, ref)}, s);
  so_write(ctx, base, s, View<OwnershipTakeMessage>(base, m).sequence, 8);
  return so_write(ctx, base, s, so_flag(View<OwnershipTakeMessage>(base, m).flag), 1);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(OwnershipTakeMessage, ref)}, s);
  View<OwnershipTakeMessage>(base, m).sequence = so_read(ctx, base, s, 8);
  View<OwnershipTakeMessage>(base, m).flag = static_cast<uint8_t>(so_read(ctx, base, s, 1));
}
// A counted take holds one unit of a counter in its connection's slot, and this gives it back. It
// goes straight to the base release, as a take is not unlinked from an object's list here.
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageDestroy, uint32_t m) {
  auto& t = View<OwnershipTakeMessage>(base, m);
  t.header.class_word = kTakeMessageClass;
  if (t.counted != 0 && t.header.connection >= 0) {
    // Cleared before the counter is touched, so a second pass over the same message cannot count
    // down twice. A negative connection has no slot and is skipped by the test above.
    t.counted = 0;
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(t.header.connection.get()));
    if (slot != 0) Store32(base, slot + 16, Load32(base, slot + 16) - 1);
  }
  so_release(ctx, base, m);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeMessageDelete, uint32_t m, uint32_t flags) {
  slots::OwnershipTakeMessageDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x41 take reply ----------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(OwnershipTakeReplyMessage), kTakeReplyMessageClass);
  if (m != 0) so_ref_default(base, View<OwnershipTakeReplyMessage>(base, m).ref);
  return m;
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyMessageClassId) { return kTakeReplyClassId; }
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(OwnershipTakeReplyMessage, ref)}, s);
  const auto& r = View<OwnershipTakeReplyMessage>(base, m);
  so_write(ctx, base, s, r.sequence, 8);
  so_write(ctx, base, s, so_flag(r.accepted), 1);
  // Held is the receiver's own sequence for the object, sent beside the echoed one so that the
  // taker can learn of a different number.
  return so_write(ctx, base, s, View<OwnershipTakeReplyMessage>(base, m).held, 8);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(OwnershipTakeReplyMessage, ref)}, s);
  View<OwnershipTakeReplyMessage>(base, m).sequence = so_read(ctx, base, s, 8);
  View<OwnershipTakeReplyMessage>(base, m).accepted = static_cast<uint8_t>(so_read(ctx, base, s, 1));
  View<OwnershipTakeReplyMessage>(base, m).held = so_read(ctx, base, s, 8);
}

// ---- 0x53 presence query ------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PresenceQueryMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(PresenceQueryMessage), kPresenceMessageClass);
  if (m != 0) {
    so_ref_default(base, View<PresenceQueryMessage>(base, m).ref);
    // The starting wait time comes from the image. It is local state and is not part of the wire
    // form.
    View<PresenceQueryMessage>(base, m).waited = ImageFloat(base, kPresenceWaitStart);
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(PresenceQueryMessageClassId) { return kPresenceClassId; }
TB_GUEST_SIGNED_FUNCTION(PresenceQueryMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  // Here the query bit goes before the reference, unlike in the other messages, and the Read has
  // to keep that order. A kind 0 message takes 1 + 16 + 1 = 18 bits after the class id.
  so_write(ctx, base, s, so_flag(View<PresenceQueryMessage>(base, m).query), 1);
  so_ref_write(ctx, base, m + uint32_t{offsetof(PresenceQueryMessage, ref)}, s);
  return so_write(ctx, base, s, so_flag(View<PresenceQueryMessage>(base, m).present), 1);
}
TB_GUEST_SIGNED_FUNCTION(PresenceQueryMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  View<PresenceQueryMessage>(base, m).query = static_cast<uint8_t>(so_read(ctx, base, s, 1));
  so_ref_read(ctx, base, m + uint32_t{offsetof(PresenceQueryMessage, ref)}, s);
  View<PresenceQueryMessage>(base, m).present = static_cast<uint8_t>(so_read(ctx, base, s, 1));
}
TB_GUEST_SIGNED_FUNCTION(PresenceQueryMessageDelete, uint32_t m, uint32_t flags) {
  slots::PresenceQueryDestroy.Call(ctx, base, m);
  so_free_if(ctx, base, m, flags);
  return m;
}

// ---- 0x57 notification --------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyMessageCreate) {
  const uint32_t m = so_create(ctx, base, sizeof(SharedObjectNotifyMessage), kNotifyMessageClass);
  if (m != 0) {
    so_ref_default(base, View<SharedObjectNotifyMessage>(base, m).ref);
    View<SharedObjectNotifyMessage>(base, m).mode = kNotifyDefaultMode;
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyMessageClassId) { return kNotifyClassId; }
TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyMessageWrite, uint32_t m, uint32_t s) {
  so_write_class_id(ctx, base, m, s);
  so_ref_write(ctx, base, m + uint32_t{offsetof(SharedObjectNotifyMessage, ref)}, s);
  // The mode decides the length: with a kind 0 reference, mode 1 takes 16 + 1 + 1 = 18 bits after
  // the class id and mode 0 takes 17, with no value.
  const uint32_t mode = View<SharedObjectNotifyMessage>(base, m).mode;
  uint32_t r = so_write(ctx, base, s, mode, 1);
  if (mode == 1) r = so_write(ctx, base, s, so_flag(View<SharedObjectNotifyMessage>(base, m).value), 1);
  return r;
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyMessageRead, uint32_t m, uint32_t s) {
  so_read(ctx, base, s, kClassIdBits);
  so_ref_read(ctx, base, m + uint32_t{offsetof(SharedObjectNotifyMessage, ref)}, s);
  const uint32_t mode = so_read(ctx, base, s, 1);
  View<SharedObjectNotifyMessage>(base, m).mode = mode;
  // For mode 0 the value keeps what it held, which is 0 in a message fresh from the factory.
  // Reading a bit regardless would eat into whatever follows.
  if (mode == 1) View<SharedObjectNotifyMessage>(base, m).value = static_cast<uint8_t>(so_read(ctx, base, s, 1));
}

// ---- Static start-up ----------------------------------------------------

namespace {
// The registry gets the factory as a guest address, since a host pointer cannot be called from
// guest code. Flags default to 0, and of the classes here only the take passes its own.
void so_register(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t id, uint32_t name,
                 const rex::GuestFunctionSlot& factory, uint32_t flags = 0) {
  slots::NetClassRegister.Call(ctx, base, record, id, name, factory.guest_address(), flags, 0u);
}
}  // namespace

// Prepares the map that ObjectIdMapLookup searches, so it has to run before the first reference is
// resolved.
TB_GUEST_SIGNED_FUNCTION(SharedObjectMapInit) { slots::IdMapInit.Call(ctx, base, kSharedObjectMap); }
TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyClassRegister) {
  so_register(ctx, base, kNotifyClassRecord, kNotifyClassId, kNotifyClassName, slots::SharedObjectNotifyMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectPinClassRegister) {
  // The pin's class-id operation has no known address: an image that leaves
  // it empty gets the port's.
  if (Load32(base, kPinMessageClass + 4 * kMessageOpClassId) == 0)
    Store32(base, kPinMessageClass + 4 * kMessageOpClassId, rex::GuestRoutineAddress(slots::SharedObjectPinMessageClassId));
  // Registered after the table entry is filled in, because so_write_class_id calls through that
  // entry as soon as a pin is written.
  so_register(ctx, base, kPinClassRecord, kPinClassId, kPinClassName, slots::SharedObjectPinMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipRequestClassRegister) {
  so_register(ctx, base, kRequestClassRecord, kRequestClassId, kRequestClassName, slots::OwnershipRequestMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipReplyClassRegister) {
  so_register(ctx, base, kReplyClassRecord, kReplyClassId, kReplyClassName, slots::OwnershipReplyMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceClassRegister) {
  so_register(ctx, base, kAnnounceClassRecord, kAnnounceClassId, kAnnounceClassName, slots::OwnershipAnnounceMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeClassRegister) {
  so_register(ctx, base, kTakeClassRecord, kTakeClassId, kTakeClassName, slots::OwnershipTakeMessageCreate,
              kTakeClassFlags);
}
TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyClassRegister) {
  so_register(ctx, base, kTakeReplyClassRecord, kTakeReplyClassId, kTakeReplyClassName,
              slots::OwnershipTakeReplyMessageCreate);
}
TB_GUEST_SIGNED_FUNCTION(PresenceQueryClassRegister) {
  so_register(ctx, base, kPresenceClassRecord, kPresenceClassId, kPresenceClassName, slots::PresenceQueryMessageCreate);
}
