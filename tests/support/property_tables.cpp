/*
 * Fills dispatch tables in guest memory so that a call through a class address reaches a built
 * routine. Each entry is a 32-bit guest address stored at a byte offset from the class address.
 * Only the listed offsets are written, and other words keep what memory held. Several calls may
 * therefore fill one class in turn, as the sync classes do with shared entries first and typed
 * ones after.
 */
#include "support/property_tables.h"

#include "lobby_control/lobby_control.h"
#include "net_transport/property_core.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_wire.h"
#include "net_transport/sync_states.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_messages.h"

namespace tb::test {
namespace {

// The first number of each pair is a byte offset, not an entry index: 24 is the seventh word.
void table(uint8_t* b, uint32_t cls, std::initializer_list<std::pair<uint32_t, const rex::GuestFunctionSlot*>> slots) {
  for (auto [at, slot] : slots) Store32(b, cls + at, slot->guest_address());
}

}  // namespace

void WritePropertyClassTables(uint8_t* b, const uint32_t notify[4]) {
  for (uint32_t cls : {kBytePropertyClass, kWordPropertyClass}) {
    table(b, cls, {{0, &slots::PropertyDelete}});
    // notify[0] goes to offset 4 and notify[3] to 16, right between the delete entry at 0 and the
    // getters at 20 and 24.
    for (uint32_t k = 0; k < 4; ++k) Store32(b, cls + 4 + 4 * k, notify[k]);
  }
  table(b, kBytePropertyClass, {{20, &slots::PropertyGetByteForPeer}, {24, &slots::PropertyGetByte}});
  table(b, kWordPropertyClass, {{20, &slots::PropertyGetWordForPeer}, {24, &slots::PropertyGetWord}});
  table(b, kBoolDefinitionClass, {{4, &slots::PropertyWriteBool}, {8, &slots::PropertyReadBool}});
  // The two byte definitions share one writer and differ in the reader alone.
  table(b, kInt8DefinitionClass, {{4, &slots::PropertyWriteByte}, {8, &slots::PropertyReadInt8}});
  table(b, kUInt8DefinitionClass, {{4, &slots::PropertyWriteByte}, {8, &slots::PropertyReadUInt8}});
  table(b, kInt32DefinitionClass, {{4, &slots::PropertyWriteVarInt}, {8, &slots::PropertyReadVarInt}});
  table(b, kUInt32DefinitionClass, {{4, &slots::PropertyWriteVarUInt}, {8, &slots::PropertyReadVarUInt}});
  for (uint32_t cls : {kSyncToAllBoolClass, kSyncToAllInt8Class, kSyncToAllUInt8Class, kSyncToAllWordClass})
    table(b, cls, {{24, &slots::SyncToAllSeqGet}, {28, &slots::SyncToAllSeqClear}, {32, &slots::SyncToAllSeqBump}});
  // The typed entries move with the value type: set and get sit at 40 and 64 for bool, 44 and 68
  // for int8, 48 and 72 for uint8, while store stays at 36 and equals at 88.
  table(b, kSyncToAllBoolClass, {{36, &slots::SyncToAllBoolStore}, {40, &slots::SyncToAllBoolSet},
                                 {64, &slots::SyncToAllBoolGet}, {88, &slots::SyncToAllBoolEquals}});
  table(b, kSyncToAllInt8Class, {{36, &slots::SyncToAllInt8Store}, {44, &slots::SyncToAllByteSet},
                                 {68, &slots::SyncToAllByteGet}, {88, &slots::SyncToAllInt8Equals}});
  table(b, kSyncToAllUInt8Class, {{36, &slots::SyncToAllUInt8Store}, {48, &slots::SyncToAllByteSet},
                                  {72, &slots::SyncToAllByteGet}, {88, &slots::SyncToAllUInt8Equals}});
  table(b, kSyncToAllWordClass, {{36, &slots::SyncToAllWordStore}, {88, &slots::SyncToAllWordEquals}});
  // Message tables are indexed by operation number, so each is multiplied by 4 to give the byte
  // offset table expects.
  table(b, kPropertyValueMessageClass,
        {{4 * kMessageOpDestroy, &slots::PropertyValueMessageDelete}, {4 * kMessageOpClassId, &slots::PropertyValueMessageClassId},
         {4 * kMessageOpWrite, &slots::PropertyValueMessageWrite}, {4 * kMessageOpRead, &slots::PropertyValueMessageRead},
         {4 * kMessageOpApply, &slots::PropertyValueApply}, {4 * kMessageOpOnQueued, &slots::MessageDueTimeSet}});
  table(b, kPropertyAnnounceMessageClass,
        {{4 * kMessageOpDestroy, &slots::PropertyAnnounceMessageDelete},
         {4 * kMessageOpClassId, &slots::PropertyAnnounceMessageClassId},
         {4 * kMessageOpWrite, &slots::PropertyAnnounceMessageWrite}, {4 * kMessageOpRead, &slots::PropertyAnnounceMessageRead},
         {4 * kMessageOpApply, &slots::PropertyAnnounceApply}, {4 * kMessageOpOnQueued, &slots::MessageDueTimeSet}});
}

}  // namespace tb::test
