/*
 * Fills tables of routine addresses in guest memory, one for the shared-object handler and one for
 * each message class, so that calls through a class table reach known routines.
 * WriteSyntheticMessageClasses runs the sequence for messages: it fills the base class, writes the
 * classes' own entries through WriteSharedObjectClassTables, then has InheritBaseOperations copy
 * base entries into words that are still zero. The base must be complete before that last step.
 * The handler's table is written separately.
 */
#include "support/shared_object_tables.h"

#include "core_heap/heap.h"
#include "net_records/properties.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/shared_objects.h"
#include "net_transport/control_messages.h"
#include "net_transport/message_pacing.h"
#include "net_transport/net_messages.h"

namespace tb::test {
namespace {

// A row pairs the guest address of a class's table with the five routines chosen per class. The
// pointers name function slots, whose guest addresses are read when the row is written.
struct ClassTable {
  uint32_t word;
  const rex::GuestFunctionSlot* destroy;
  const rex::GuestFunctionSlot* id;
  const rex::GuestFunctionSlot* write;
  const rex::GuestFunctionSlot* read;
  const rex::GuestFunctionSlot* apply;
};

}  // namespace

// The handler's slot constants are byte offsets and are added as they are, while the kMessageOp
// constants further down are indices that need the factor 4. Words not listed here keep their
// contents.
void WriteSharedObjectHandlerClass(uint8_t* b, uint32_t prepare) {
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> shared[] = {
      {kHandlerRebuildSlot, &slots::SharedObjectsRebuild},       {kHandlerStartSlot, &slots::SharedObjectsStart},
      {kHandlerCallASlot, &slots::SharedObjectsCallA},           {kHandlerCallBSlot, &slots::SharedObjectsCallB},
      {kHandlerReadySlot, &slots::SharedObjectsReady},           {kHandlerDiscardSlot, &slots::SharedObjectsDiscardPending},
      {kHandlerResetPeerSlot, &slots::SharedObjectsResetForPeer}, {kHandlerForgetPeerSlot, &slots::SharedObjectsForgetPeer}};
  Store32(b, kSharedObjectHandlerClass + kHandlerPrepareSlot, prepare);
  for (const auto& [slot, f] : shared) Store32(b, kSharedObjectHandlerClass + slot, f->guest_address());
}

// The last three arguments are stored as given, and 0 leaves the entry empty. Operations not named
// here, such as kMessageOpIsReady, stay as memory has them until InheritBaseOperations runs.
void WriteSharedObjectClassTables(uint8_t* b, uint32_t pin_class_id, uint32_t status_class_id, uint32_t status_read) {
  const ClassTable tables[] = {
      {kPinMessageClass, &slots::SharedObjectPinMessageDelete, &slots::SharedObjectPinMessageClassId,
       &slots::SharedObjectPinMessageWrite, &slots::SharedObjectPinMessageRead, &slots::SharedObjectPinApply},
      {kRequestMessageClass, &slots::OwnershipRequestMessageDelete, &slots::OwnershipRequestMessageClassId,
       &slots::OwnershipRequestMessageWrite, &slots::OwnershipRequestMessageRead, &slots::OwnershipRequestApply},
      {kReplyMessageClass, &slots::NetMessageDestroy, &slots::OwnershipReplyMessageClassId,
       &slots::OwnershipReplyMessageWrite, &slots::OwnershipReplyMessageRead, &slots::OwnershipReplyApply},
      {kAnnounceMessageClass, &slots::OwnershipAnnounceMessageDelete, &slots::OwnershipAnnounceMessageClassId,
       &slots::OwnershipAnnounceMessageWrite, &slots::OwnershipAnnounceMessageRead, &slots::OwnershipAnnounceApply},
      {kTakeMessageClass, &slots::OwnershipTakeMessageDelete, &slots::OwnershipTakeMessageClassId,
       &slots::OwnershipTakeMessageWrite, &slots::OwnershipTakeMessageRead, &slots::OwnershipTakeApply},
      {kTakeReplyMessageClass, &slots::NetMessageDestroy, &slots::OwnershipTakeReplyMessageClassId,
       &slots::OwnershipTakeReplyMessageWrite, &slots::OwnershipTakeReplyMessageRead, &slots::OwnershipTakeReplyApply},
      {kPresenceMessageClass, &slots::PresenceQueryMessageDelete, &slots::PresenceQueryMessageClassId,
       &slots::PresenceQueryMessageWrite, &slots::PresenceQueryMessageRead, &slots::PresenceQueryApply},
      {kNotifyMessageClass, &slots::NetMessageDestroy, &slots::SharedObjectNotifyMessageClassId,
       &slots::SharedObjectNotifyMessageWrite, &slots::SharedObjectNotifyMessageRead, &slots::SharedObjectNotifyApply},
      {kPeerTimeStampMessageClass, &slots::PeerTimeStampMessageDelete, &slots::PeerTimeStampMessageClassId,
       &slots::PeerTimeStampMessageWrite, &slots::PeerTimeStampMessageRead, &slots::PeerTimeStampApply},
      {kPeerStatusMessageClass, &slots::PeerStatusMessageDelete, &slots::PeerStatusMessageClassId,
       &slots::PeerStatusMessageWrite, &slots::TransportEmptyMessageRead, &slots::ReturnOne},
  };
  // Writes the same six operations for each row, including some that the stores after the loop
  // replace for the pin and status messages, so those stores must stay behind it.
  for (const auto& t : tables) {
    Store32(b, t.word + 4 * kMessageOpDestroy, t.destroy->guest_address());
    Store32(b, t.word + 4 * kMessageOpClassId, t.id->guest_address());
    Store32(b, t.word + 4 * kMessageOpWrite, t.write->guest_address());
    Store32(b, t.word + 4 * kMessageOpRead, t.read->guest_address());
    Store32(b, t.word + 4 * kMessageOpApply, t.apply->guest_address());
    Store32(b, t.word + 4 * kMessageOpOnQueued, slots::MessageDueTimeSet.guest_address());
  }
  // Their class-id operations have no known addresses: stand-ins answer. Nor
  // has the status message's reader of its class id alone (the transport's
  // empty reader), which its registration fills when it is 0.
  Store32(b, kPinMessageClass + 4 * kMessageOpClassId, pin_class_id);
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpClassId, status_class_id);
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpRead, status_read);
  // Replaces the MessageDueTimeSet that the loop gave this class along with the others.
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpOnQueued, slots::PeerStatusMessageQueueKey.guest_address());
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpResendInterval, slots::PeerStatusMessageInterval.guest_address());
}

void WriteSyntheticMessageClasses(uint8_t* b) {
  // The base class: a message is freed by the base destructor, keyed by its
  // connection's pace when queued and sent again after the pace's delay
  // (the base class's own resend operation, the delivery record's interval,
  // has no known address), ready and applied at once, and nothing else.
  for (uint32_t op = 0; op < kMessageClassSlots; ++op)
    Store32(b, kMessageBaseClass + 4 * op, slots::SharedReturnZero.guest_address());
  // The loop above gave each base operation a routine that returns zero, so there is something to
  // inherit for all of them; the stores from here on override that default.
  Store32(b, kMessageBaseClass + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
  for (uint32_t op = kMessageOpIsReady; op < kMessageClassSlots; ++op)
    Store32(b, kMessageBaseClass + 4 * op, slots::ReturnOne.guest_address());
  // This store and the next follow the loop, so they hold even where its range covers their
  // operations.
  Store32(b, kMessageBaseClass + 4 * kMessageOpResendInterval, slots::PeerStatusMessageInterval.guest_address());
  Store32(b, kMessageBaseClass + 4 * kMessageOpOnQueued, slots::MessageDueTimeSet.guest_address());
  // The pin's and the status message's class ids are left to the program,
  // which knows routines for them.
  WriteSharedObjectClassTables(b, 0, 0);
  // Covers the ten classes written above and the two property classes, which get only inherited
  // entries here and keep what they already hold.
  for (uint32_t table : {kPinMessageClass, kRequestMessageClass, kReplyMessageClass, kAnnounceMessageClass,
                         kTakeMessageClass, kTakeReplyMessageClass, kPresenceMessageClass, kNotifyMessageClass,
                         kPeerTimeStampMessageClass, kPeerStatusMessageClass, kPropertyValueMessageClass,
                         kPropertyAnnounceMessageClass})
    InheritBaseOperations(b, table);
}

// Zero means not yet filled and any other word is kept, so a table must start out zeroed or with
// valid entries. Once an entry is inherited, a later change to the base no longer reaches it.
void InheritBaseOperations(uint8_t* b, uint32_t table) {
  for (uint32_t op = 0; op < kMessageClassSlots; ++op) {
    // Left to the program: the class ids and the status message's reader.
    const bool program_fills = op == kMessageOpClassId || (table == kPeerStatusMessageClass && op == kMessageOpRead);
    // In a table that started zeroed, the request class has its own destroy, write, read and apply
    // by now but no resend interval, so that word takes the base's PeerStatusMessageInterval.
    if (!program_fills && Load32(b, table + 4 * op) == 0) Store32(b, table + 4 * op, Load32(b, kMessageBaseClass + 4 * op));
  }
}

}  // namespace tb::test
