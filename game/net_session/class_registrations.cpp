// The registrations of the transport's own classes and of the peer
// classes built beside it. The game's static initialisers make them
// before the main program; the port makes them at network start.
#include "core_heap/heap.h"
#include "net_core/peer_status_messages.h"
#include "net_transport/control_messages.h"
#include "net_session/net_setup.h"
#include "net_session/peer_events.h"
#include "net_transport/system_link.h"
#include "net_replication/net_replication.h"
#include "net_session/transport_classes.h"
#include "net_session/class_registrations.h"
#include "net_session/peer_introduction.h"

using namespace tb;

namespace {

// Prepares the operation tables of nine message classes in guest memory, then registers each class
// with a name and a factory. TransportClassesRegister runs the whole sequence: build_class_tables
// completes the two control tables, builds the filler's and lays out six peer tables, and only
// then does the loop over the Registration rows announce the classes. It ends by handing over to
// PeerLayerClassesRegister.
struct Registration {
  uint32_t class_id;
  // A host string; the guest sees only the copy that WriteClassName puts in guest memory.
  const char* name;
  // Kept as a slot and turned into a guest address only when the row is registered.
  rex::GuestFunctionSlot* factory;
  uint32_t sequence_width;
  // Set for the filler alone among the rows below.
  uint8_t broadcast;
};

// Classes 0 and 1 ride along with every reliable message. Their tables are
// the image's; an operation the image leaves 0 (a game image that does not
// hold them) is the port's for their identity, wire form and roles, else
// the base class's, so no send or receive calls through a zero word.
void fill_control_tables(uint8_t* base) {
  // True handles the datagram number's table, false the acknowledgement's. The two differ only in
  // the class id routine, which returns 0 or 1, and in whether the WantsAck or the IsAck operation
  // answers one.
  for (const bool number : {true, false}) {
    const uint32_t table = number ? kDatagramNumberClass : kAcknowledgementClass;
    const std::pair<uint32_t, rex::GuestFunctionSlot*> own[] = {
        {kMessageOpDestroy, &slots::NetMessageDestroy},
        {kMessageOpClassId, number ? &slots::SharedReturnZero : &slots::ReturnOne},
        {kMessageOpWrite, &slots::ReferenceMessageWrite},
        {kMessageOpRead, &slots::TransportValueMessageRead},
        {kMessageOpOnReceived, &slots::ReturnOne},
        {kMessageOpApply, &slots::ReturnOne},
        {number ? kMessageOpWantsAck : kMessageOpIsAck, &slots::ReturnOne},
        {kMessageOpIsReady, &slots::ReturnOne},
        {kMessageOpApplyTestLate, &slots::ReturnOne},
        {kMessageOpApplyTestEarly, &slots::ReturnOne}};
    // Only zero words are replaced, so whatever the image supplies stays and a second run changes
    // nothing. Each operation is a 4-byte guest address, hence the offset of 4 * op.
    for (const auto& [op, routine] : own)
      if (Load32(base, table + 4 * op) == 0) Store32(base, table + 4 * op, rex::GuestRoutineAddress(*routine));
    // This pass must come second: run first, it would put base class operations in the places
    // meant for the class's own routines, and the loop above would then find no zero there.
    for (uint32_t op = 0; op < kMessageClassSlots; ++op)
      if (Load32(base, table + 4 * op) == 0) Store32(base, table + 4 * op, BaseClassOperation(base, op));
  }
}

void build_class_tables(uint8_t* base) {
  fill_control_tables(base);
  // The filler keeps the base class's operations but its own identity,
  // wire form and end of the datagram.
  BuildClassTable(base, kFillerClass,
                  {{kMessageOpDestroy, &slots::NetMessageDestroy},
                   {kMessageOpClassId, &slots::TransportEmptyMessageClassId},
                   {kMessageOpWrite, &slots::TransportEmptyMessageWrite},
                   {kMessageOpRead, &slots::TransportEmptyMessageRead},
                   {kMessageOpIsFiller, &slots::TransportEmptyMessageIsFiller}});
  // One row per peer class: the guest address of its class word and the operations that are its
  // own.
  struct PeerClass {
    uint32_t class_word_at;
    rex::GuestFunctionSlot *class_id, *write, *read, *apply;
  };
  // PeerFlagA, ObjectFlag and PeerFlagB share one wire form through IdMessageWrite and
  // IdMessageRead, so a change to that pair alters all three. They differ in class id and apply
  // routine.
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
  // The peer tables lie end to end from here in row order, so moving a row moves its table.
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
    // One whole table further, in bytes: the third row's table starts 8 * kMessageClassSlots past
    // kPortClassTables.
    table += 4 * kMessageClassSlots;
  }
}

}  // namespace

// The tables are built before any class is registered, so no factory is announced while its class
// still lacks operations.
TB_GUEST_SIGNED_FUNCTION(TransportClassesRegister) {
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
  // Records and names are two parallel guest arrays, each advanced by its own element size; row i
  // uses element i of both.
  uint32_t record = kTransportClassRecords, name = kTransportClassNames;
  for (const Registration& r : registrations) {
    // The name has to be in guest memory before its address is passed to the registration.
    WriteClassName(base, name, r.name);
    slots::NetClassRegister.Call(ctx, base, record, r.class_id, name, rex::GuestRoutineAddress(*r.factory),
                                 r.sequence_width, r.broadcast);
    record += sizeof(NetClassInfo);
    name += kClassNameSize;
  }
  TB_CALL(PeerLayerClassesRegister);
}
