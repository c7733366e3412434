#include "support/shared_object_tables.h"

#include "net_records/properties.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_messages.h"

namespace tb::test {
namespace {

struct ClassTable {
  uint32_t word;
  const rex::GuestFunctionSlot* destroy;
  const rex::GuestFunctionSlot* id;
  const rex::GuestFunctionSlot* write;
  const rex::GuestFunctionSlot* read;
  const rex::GuestFunctionSlot* apply;
};

}  // namespace

void WriteSharedObjectHandlerClass(uint8_t* b, uint32_t prepare) {
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> shared[] = {
      {kHandlerRebuildSlot, &slots::SharedObjectsRebuild},       {kHandlerStartSlot, &slots::SharedObjectsStart},
      {kHandlerCallASlot, &slots::SharedObjectsCallA},           {kHandlerCallBSlot, &slots::SharedObjectsCallB},
      {kHandlerReadySlot, &slots::SharedObjectsReady},           {kHandlerDiscardSlot, &slots::SharedObjectsDiscardPending},
      {kHandlerResetPeerSlot, &slots::SharedObjectsResetForPeer}, {kHandlerForgetPeerSlot, &slots::SharedObjectsForgetPeer}};
  Store32(b, kSharedObjectHandlerClass + kHandlerPrepareSlot, prepare);
  for (const auto& [slot, f] : shared) Store32(b, kSharedObjectHandlerClass + slot, f->guest_address());
}

void WriteSharedObjectClassTables(uint8_t* b, uint32_t pin_class_id, uint32_t status_class_id) {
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
       &slots::PeerStatusMessageWrite, &slots::NetMessageDestroy, &slots::ReturnOne},
  };
  for (const auto& t : tables) {
    Store32(b, t.word + 4 * kMessageOpDestroy, t.destroy->guest_address());
    Store32(b, t.word + 4 * kMessageOpClassId, t.id->guest_address());
    Store32(b, t.word + 4 * kMessageOpWrite, t.write->guest_address());
    Store32(b, t.word + 4 * kMessageOpRead, t.read->guest_address());
    Store32(b, t.word + 4 * kMessageOpApply, t.apply->guest_address());
    Store32(b, t.word + 4 * kMessageOpOnQueued, slots::MessageDueTimeSet.guest_address());
  }
  // Their class-id operations have no known addresses: stand-ins answer.
  Store32(b, kPinMessageClass + 4 * kMessageOpClassId, pin_class_id);
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpClassId, status_class_id);
  // The status message has no body to read; its class keeps the id reader.
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpRead, slots::PeerStatusMessageWrite.guest_address());
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpOnQueued, slots::PeerStatusMessageQueueKey.guest_address());
  Store32(b, kPeerStatusMessageClass + 4 * kMessageOpResendInterval, slots::PeerStatusMessageInterval.guest_address());
}

}  // namespace tb::test
