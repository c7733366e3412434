// The registrations of the transport's own classes and of the peer
// classes built beside it. The game's static initialisers make them
// before the main program; the port makes them at network start.
#include "net_transport/control_messages.h"
#include "net_transport/peer_events.h"
#include "net_transport/system_link.h"
#include "net_replication/net_replication.h"
#include "net_transport/transport_classes.h"

using namespace tb;

namespace {

// Fills the operation tables of the filler and the peer message classes, then registers those
// classes together with the two datagram value classes. TransportClassesRegister builds the tables
// first and then walks its Registration rows, handing each to NetClassRegister with a class record
// and a name slot of its own in guest memory. Row order fixes the addresses: tables, records and
// names each lie end to end from a fixed start. The peer layer's registration runs last.
struct Registration {
  uint32_t class_id;
  const char* name;
  rex::GuestFunctionSlot* factory;
  uint32_t sequence_width;
  uint8_t broadcast;
};

void build_class_tables(uint8_t* base) {
  // The filler keeps the base class's operations but its own identity,
  // wire form and end of the datagram.
  BuildClassTable(base, kFillerClass,
                  {{kMessageOpDestroy, &slots::NetMessageDestroy},
                   {kMessageOpClassId, &slots::TransportEmptyMessageClassId},
                   {kMessageOpWrite, &slots::TransportEmptyMessageWrite},
                   {kMessageOpRead, &slots::TransportEmptyMessageRead},
                   {kMessageOpIsFiller, &slots::TransportEmptyMessageIsFiller}});
  struct PeerClass {
    uint32_t class_word_at;
    // apply may be null; the row's table is then built without naming a routine for
    // kMessageOpApply.
    rex::GuestFunctionSlot *class_id, *write, *read, *apply;
  };
  const PeerClass classes[] = {
      {kPeerIntroClassWord, &slots::PeerIntroMessageClassId, &slots::PeerAnnounceWrite, &slots::PeerAnnounceRead,
       &slots::PeerIntroMessageHandle},
      {kPeerFlagAClassWord, &slots::PeerFlagAMessageClassId, &slots::IdMessageWrite, &slots::IdMessageRead,
       &slots::PeerFlagAMessageHandle},
      {kPlayerAnnounceClassWord, &slots::PlayerAnnounceMessageClassId, &slots::MessageForwardA,
       &slots::PlayerAnnounceMessageRead, &slots::PlayerAnnounceMessageHandle},
      {kObjectFlagClassWord, &slots::ObjectFlagMessageClassId, &slots::IdMessageWrite, &slots::IdMessageRead,
       &slots::ObjectFlagMessageHandle},
      {kPeerFlagBClassWord, &slots::PeerFlagBMessageClassId, &slots::IdMessageWrite, &slots::IdMessageRead,
       &slots::PeerFlagBMessageHandle},
      {kRefValuesClassWord, &slots::RefValuesMessageClassId, &slots::RefValuesMessageWrite, &slots::RefValuesMessageRead,
       &slots::RefValuesMessageHandle},
  };
  // Six rows take six consecutive tables, so a new row lengthens the area that must be free from
  // kPortClassTables on.
  uint32_t table = kPortClassTables;
  for (const PeerClass& c : classes) {
    if (c.apply != nullptr) {
      UsePortClassTable(base, c.class_word_at, table,
                        {{kMessageOpClassId, c.class_id}, {kMessageOpWrite, c.write}, {kMessageOpRead, c.read},
                         {kMessageOpApply, c.apply}});
    } else {
      UsePortClassTable(base, c.class_word_at, table,
                        {{kMessageOpClassId, c.class_id}, {kMessageOpWrite, c.write}, {kMessageOpRead, c.read}});
    }
    // An operation slot is a four-byte guest address, so the third row's table starts 8 *
    // kMessageClassSlots bytes in.
    table += 4 * kMessageClassSlots;
  }
}

}  // namespace

TB_GUEST_FUNCTION(TransportClassesRegister) {
  build_class_tables(base);
  const Registration registrations[] = {
      {kDatagramNumberClassId, "DgramNumber", &slots::TransportValueMessageCreateA, 0, 0},
      {kAcknowledgementClassId, "DgramAck", &slots::TransportValueMessageCreateB, 0, 0},
      {kTransportEmptyClassId, "Filler", &slots::TransportEmptyMessageCreate, 0, 1},
      {kPeerIntroClassId, "PeerIntro", &slots::PeerIntroMessageCreate, 0, 0},
      {kPeerFlagAClassId, "PeerFlagA", &slots::PeerFlagAMessageCreate, 0, 0},
      {kPlayerAnnounceClassId, "PlayerAnnce", &slots::PlayerAnnounceMessageCreate, 0, 0},
      {kObjectFlagClassId, "ObjectFlag", &slots::ObjectFlagMessageCreate, 0, 0},
      {kPeerFlagBClassId, "PeerFlagB", &slots::PeerFlagBMessageCreate, 0, 0},
      {kRefValuesClassId, "RefValues", &slots::RefValuesMessageCreate, 0, 0},
  };
  uint32_t record = kTransportClassRecords, name = kTransportClassNames;
  for (const Registration& r : registrations) {
    // The name literal lives in host memory, so it is copied into a guest slot before the registry
    // is given that slot's address.
    WriteClassName(base, name, r.name);
    CallGuest(ctx, base, slots::NetClassRegister,
              {record, r.class_id, name, rex::GuestRoutineAddress(*r.factory), r.sequence_width, r.broadcast});
    // Both cursors move once per row, in step: Filler, third in the list, gets the record at
    // kTransportClassRecords + 2 * sizeof(NetClassInfo) and the name slot 2 * kClassNameSize bytes
    // in.
    record += sizeof(NetClassInfo);
    name += kClassNameSize;
  }
  TB_CALL(PeerLayerClassesRegister);
}
