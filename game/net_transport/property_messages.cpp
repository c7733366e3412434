// The value (0x37) and announcement (0x38) messages. Both name their
// property by owner domain (2 bits), an owner reference the domain's handler
// writes and reads, and the value in its definition's wire form.
#include <cstring>

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"
#include "rex/indirect_check.h"
#include "rex/logging.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_sync.h"

using namespace tb;

namespace {

// Builds, writes, reads, applies and destroys the two property messages, which share one layout
// and one set of helpers; the value message adds a sequence number and a peer index. A message to
// be sent copies the definition, value and owner reference out of its property, while a received
// one starts blank and is filled by message_read. Writer and reader must agree on field order and
// widths: class id, domain, owner reference, sequence for value messages only, then the value. A
// domain outside the handler table yields no handler, and the write, read and apply paths each
// check for that.
uint32_t handler_of(uint8_t* base, uint32_t domain) {
  return domain < kLobbyDomains ? Load32(base, kLobbyHandlerTable + 4 * domain) : 0;
}

// The fields both classes share, from the property and a value.
void init_common(uint8_t* base, uint32_t m, uint32_t class_word, uint32_t property, uint32_t kind, uint32_t value_at) {
  // The value is copied as four raw bytes, so a later change to the property does not alter a
  // message already queued. That difference is what the send step looks at to decide whether a
  // queued message is out of date.
  MessageHeaderDefaults(base, m, class_word);
  auto& a = View<PropertyAnnounceMessage>(base, m);
  const auto& p = View<Property>(base, property);
  a.definition = p.definition;
  a.property = property;
  a.value.class_word = kPropertyValueClass;
  a.value.kind = kind;
  std::memcpy(a.value.bytes, rex::GuestToHost(base, value_at), 4);
  a.owner.class_word = kPropertyValueClass;
  // The property's owner reference must already be set, because it is read here unchecked. Its
  // three words from +4 on are copied, while the word at +0 is not taken from it but set to the
  // class above.
  const uint32_t ref = p.owner_ref;
  a.owner.first = Load32(base, ref + 4);
  a.owner.second = Load32(base, ref + 8);
  a.owner.domain = Load32(base, ref + 12);
}

uint32_t message_create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m == 0) return 0;
  MessageHeaderDefaults(base, m, class_word);
  auto& a = View<PropertyAnnounceMessage>(base, m);
  // A blank message has property 0, so destroying it touches no property. Its domain is
  // kLobbyDomains, one past the last valid one, so handler_of answers 0 until a read fills in a
  // real one.
  a.definition = 0;
  a.property = 0;
  a.value.class_word = kPropertyValueClass;
  a.value.kind = kValueNone;
  a.owner.class_word = kPropertyValueClass;
  a.owner.domain = kLobbyDomains;
  return m;
}

uint32_t message_write(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t stream, bool with_sequence) {
  auto& a = View<PropertyAnnounceMessage>(base, m);
  const uint32_t handler = handler_of(base, a.owner.domain);
  // Checked before the first write, so a message that cannot be completed puts no bits in the
  // stream and returns 0.
  if (handler == 0 || a.definition == 0) return 0;
  slots::BitStreamWrite.Call(ctx, base, stream, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::BitStreamWrite.Call(ctx, base, stream,
                             static_cast<uint32_t>(View<PropertyAnnounceMessage>(base, m).owner.domain), kDomainBits);
  const uint32_t definition = View<PropertyAnnounceMessage>(base, m).definition;
  // The handler writes the owner reference in its own form and is given the definition as well,
  // since the reader has to recover both from these bits.
  CallVirtual(ctx, base, handler, kHandlerWriteRefSlot, {stream, m + kMessageOwnerAt, definition});
  if (with_sequence)
    slots::BitStreamWrite.Call(ctx, base, stream, View<PropertyValueMessage>(base, m).sequence, 8u);
  return CallVirtual(ctx, base, definition, kDefinitionWriteSlot, {stream, m + kMessageValueAt});
}

// A message naming no handler or no definition cannot be read on: the
// stream is left failed, which ends the datagram at this message.
void reject(uint8_t* base, uint32_t stream) {
  ++PropertyDrops().bad_reference;
  rex::GetLogger("net")->debug("A property message naming no owner or definition was dropped");
  auto& s = View<BitStream>(base, stream);
  s.byte_index = s.capacity;
  s.bit_offset = kStreamFailedOffset;
}

// The handler and the definition are picked by what came off the wire: one
// whose operation reaches no function (left to code a copy may not have)
// fails the read rather than stopping the guest.
bool reaches(const uint8_t* base, uint32_t object, uint32_t slot) {
  // Two loads lead to the target: the object's class word gives its function table, and the slot
  // offset picks the entry in it.
  return rex::IndirectTargetResolves(base, Load32(base, Load32(base, object) + slot));
}

void message_read(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t stream, bool with_sequence) {
  // The class id is read and thrown away, as the message object already exists by now. Skipping
  // this read would shift each later field by kClassIdBits.
  slots::BitStreamRead.Call(ctx, base, stream, kClassIdBits);
  // Cleared first, so a handler that recognises nothing leaves 0 behind for the check after the
  // call to catch.
  View<PropertyAnnounceMessage>(base, m).definition = 0;
  const uint32_t domain = slots::BitStreamRead.Call(ctx, base, stream, kDomainBits);
  const uint32_t handler = handler_of(base, domain);
  if (handler == 0 || !reaches(base, handler, kHandlerReadRefSlot)) return reject(base, stream);
  CallVirtual(ctx, base, handler, kHandlerReadRefSlot,
              {stream, m + kMessageOwnerAt, m + kMessageDefinitionAt});
  auto& a = View<PropertyAnnounceMessage>(base, m);
  // The domain in the decoded reference must match the one read from the stream, because applying
  // the message picks its handler from the stored domain. The test for 0 comes first, since
  // reaches loads through the definition.
  if (a.definition == 0 || a.owner.domain != domain || !reaches(base, a.definition, kDefinitionReadSlot))
    return reject(base, stream);
  // The sequence sits between the owner reference and the value, as in message_write, and takes 8
  // bits, so numbers wrap from 255 to 0.
  if (with_sequence)
    View<PropertyValueMessage>(base, m).sequence = static_cast<uint8_t>(slots::BitStreamRead.Call(ctx, base, stream,
                                                                                                  8u));
  CallVirtual(ctx, base, View<PropertyAnnounceMessage>(base, m).definition, kDefinitionReadSlot,
              {stream, m + kMessageValueAt});
}

void release_embedded(PPCContext& ctx, uint8_t* base, uint32_t m) {
  // The embedded parts and the header go back to their base classes before the base release runs.
  // The memory is not freed here; the delete routines do that when bit 0 of flags is set.
  auto& a = View<PropertyAnnounceMessage>(base, m);
  a.owner.class_word = kPropertyValueClass;
  a.value.class_word = kPropertyValueClass;
  a.header.class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageInitRaw, uint32_t m, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint8_t arg5, uint32_t arg6) {
  // Takes the kind and the address of four bare value bytes separately, for values stored without
  // a PropertyValue around them, such as the per-peer ones send_to_each passes.
  init_common(base, m, kPropertyValueMessageClass, arg2, arg3, arg4);
  View<PropertyValueMessage>(base, m).sequence = arg5;
  View<PropertyValueMessage>(base, m).peer_index = arg6;
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageInit, uint32_t m, uint32_t arg2, uint32_t value, uint8_t arg4,
                         uint32_t arg5) {
  // Here the value is a whole PropertyValue, so its kind comes from the record and its bytes start
  // kValueBytesAt into it.
  init_common(base, m, kPropertyValueMessageClass, arg2, View<PropertyValue>(base, value).kind,
              value + kValueBytesAt);
  View<PropertyValueMessage>(base, m).sequence = arg4;
  View<PropertyValueMessage>(base, m).peer_index = arg5;
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageCreate) {
  const uint32_t m = message_create(ctx, base, sizeof(PropertyValueMessage), kPropertyValueMessageClass);
  if (m != 0) {
    View<PropertyValueMessage>(base, m).sequence = 0;
    // A received message belongs to no peer slot yet, and 0xFFFFFFFF cannot be mistaken for a real
    // index.
    View<PropertyValueMessage>(base, m).peer_index = 0xFFFFFFFF;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageClassId) { return kPropertyValueClassId; }
TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageWrite, uint32_t arg1,
                         uint32_t arg2) { return message_write(ctx, base, arg1, arg2, true); }
TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageRead, uint32_t arg1,
                         uint32_t arg2) { message_read(ctx, base, arg1, arg2, true); }

TB_GUEST_FUNCTION(PropertyValueApply) {
  const uint32_t m = ctx.r3.u32;
  const uint32_t handler = handler_of(base, View<PropertyValueMessage>(base, m).owner.domain);
  // With no handler for the domain the answer is 1 and nothing is applied; otherwise the handler's
  // own result is passed back.
  ctx.r3.u64 = handler == 0 ? 1 : CallVirtual(ctx, base, handler, kHandlerApplyValueSlot, {m});
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageDestroy, uint32_t m) {
  View<NetMessage>(base, m).class_word = kPropertyValueMessageClass;
  // Only a message built from a local property has one set. Its outstanding mark is cleared while
  // the message's fields are still whole, before release_embedded.
  if (const uint32_t property = View<PropertyValueMessage>(base, m).property)
    slots::PropertyOutstandingClear.Call(ctx, base, property, m);
  release_embedded(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueMessageDelete, uint32_t m, uint32_t flags) {
  slots::PropertyValueMessageDestroy.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageInit, uint32_t arg1, uint32_t arg2, uint32_t value) {
  init_common(base, arg1, kPropertyAnnounceMessageClass, arg2, View<PropertyValue>(base, value).kind,
              value + kValueBytesAt);
}

TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageCreate) {
  return message_create(ctx, base, sizeof(PropertyAnnounceMessage), kPropertyAnnounceMessageClass);
}

TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageClassId) { return kPropertyAnnounceClassId; }
TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageWrite, uint32_t arg1,
                         uint32_t arg2) { return message_write(ctx, base, arg1, arg2, false); }
TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageRead, uint32_t arg1,
                         uint32_t arg2) { message_read(ctx, base, arg1, arg2, false); }

TB_GUEST_FUNCTION(PropertyAnnounceApply) {
  const uint32_t m = ctx.r3.u32;
  const auto& a = View<PropertyAnnounceMessage>(base, m);
  const uint32_t handler = handler_of(base, a.owner.domain);
  uint32_t result = 1;
  if (handler != 0) {
    // The owner reference and the definition together identify the local property. If the handler
    // finds none, the announcement is ignored and the result stays 1.
    const uint32_t property = CallVirtual(ctx, base, handler, kHandlerFindSlot,
                                          {m + kMessageOwnerAt, a.definition});
    if (property != 0) result = slots::PropertyReceiveAnnouncement.Call(ctx, base, property, m);
  }
  ctx.r3.u64 = result;
}

TB_GUEST_SIGNED_FUNCTION(PropertyAnnounceMessageDelete, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kPropertyAnnounceMessageClass;
  if (const uint32_t property = View<PropertyAnnounceMessage>(base, m).property) {
    auto& p = View<Property>(base, property);
    // The property is touched only if it still points at this message, so deleting an older
    // announcement cannot cancel a newer one. Clearing announce_pending here also lets the send
    // step drop the property from the dirty list.
    if (p.announcement == m) {
      p.announcement = 0;
      p.announce_pending = 0;
    }
  }
  release_embedded(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PropertyMessageClassesRegister) {
  // Each class id is registered with the guest address of the routine that creates a blank message
  // of that class. The id has to be the one the class's ClassId routine returns, since that is
  // what message_write puts first.
  slots::NetClassRegister.Call(ctx, base, kPropertyValueClassRecord, kPropertyValueClassId, 0u,
                               slots::PropertyValueMessageCreate.guest_address(), 0u, 0u);
  slots::NetClassRegister.Call(ctx, base, kPropertyAnnounceClassRecord, kPropertyAnnounceClassId, 0u,
                               slots::PropertyAnnounceMessageCreate.guest_address(), 0u, 0u);
}
