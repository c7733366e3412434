// The registrations of the peer layer's classes: discovery, joining, the
// clock sync and the object messages, with the port's class tables.
#include <vector>

#include "net_session/net_setup.h"
#include "net_transport/control_messages.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/peer_events.h"
#include "net_session/object_table.h"
#include "net_core/link_upkeep.h"
#include "net_session/peer_removal.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/system_link.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// The port's records, names and tables of these classes.
constexpr uint32_t kRecords = kUnplacedBase + 0xF5D100;  // 24 bytes each
// The bases are 256 bytes apart, so up to ten 24-byte records fit before the names begin (10 x 24
// = 240). The seven classes below take 168 bytes of records and 84 bytes of names.
constexpr uint32_t kNames = kUnplacedBase + 0xF5D200;    // 12 bytes each
constexpr uint32_t kTables = kUnplacedBase + 0xF5D300;   // 72 bytes each

// One row for each class. The operations list holds just the table entries the class replaces, and
// entries not listed keep what the base class table has.
struct PeerLayerClass {
  uint32_t class_id;
  const char* name;
  rex::GuestFunctionSlot* factory;
  uint8_t broadcast;
  // Guest address of the word that receives the class's table address. Zero there means the table
  // has not been filled yet.
  uint32_t class_word_at;
  std::vector<ClassOperation> operations;
};

// A slot counts as built when it resolves to a routine or has a double standing in for it.
bool built(const rex::GuestFunctionSlot& slot) { return slot.resolved() != nullptr || slot.has_double(); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerLayerClassesRegister) {
  // A name has 12 bytes with its terminator, so 11 characters is the limit, which ObjStateReq and
  // ObjectEvent reach exactly. ClockSync lists neither a write nor an apply operation, because its
  // reader applies the message at once.
  const PeerLayerClass classes[] = {
      {kDiscoveryProbeClassId, "Probe", &slots::DiscoveryProbeCreate, 1, kDiscoveryProbeClassWord,
       {{kMessageOpClassId, &slots::DiscoveryProbeClassId}, {kMessageOpWrite, &slots::DiscoveryProbeWrite},
        {kMessageOpRead, &slots::DiscoveryProbeRead}, {kMessageOpApply, &slots::DiscoveryProbeApply}}},
      {kDiscoveryReplyClassId, "ProbeReply", &slots::DiscoveryReplyCreate, 1, kDiscoveryReplyClassWord,
       {{kMessageOpClassId, &slots::DiscoveryReplyClassId}, {kMessageOpWrite, &slots::DiscoveryReplyWrite},
        {kMessageOpRead, &slots::DiscoveryReplyRead}, {kMessageOpApply, &slots::DiscoveryReplyApply}}},
      {kJoinRequestClass, "JoinRequest", &slots::JoinRequestMessageCreate, 0, kJoinRequestClassWord,
       {{kMessageOpClassId, &slots::JoinRequestMessageClassId}, {kMessageOpWrite, &slots::JoinRequestMessageWrite},
        {kMessageOpRead, &slots::JoinRequestRead}, {kMessageOpApply, &slots::JoinRequestApply}}},
      {kJoinReplyClassId, "JoinReply", &slots::JoinReplyMessageCreate, 0, kJoinReplyClassWord,
       {{kMessageOpClassId, &slots::JoinReplyMessageClassId}, {kMessageOpWrite, &slots::JoinReplyWrite},
        {kMessageOpRead, &slots::JoinReplyMessageRead}, {kMessageOpApply, &slots::JoinReplyApply}}},
      {kClockSyncClassId, "ClockSync", &slots::ClockSyncMessageCreate, 0, kClockSyncClassWord,
       {{kMessageOpClassId, &slots::ClockSyncClassId}, {kMessageOpRead, &slots::ClockSyncRead}}},
      {kObjectStateRequestClassId, "ObjStateReq", &slots::ObjectStateRequestCreate, 0, kObjectStateRequestClassWord,
       {{kMessageOpClassId, &slots::ObjectStateRequestClassId}, {kMessageOpWrite, &slots::ObjectStateMessageWrite},
        {kMessageOpRead, &slots::ObjectStateMessageRead}, {kMessageOpApply, &slots::ObjectStateRequestDeliver}}},
      {kObjectEventClassId, "ObjectEvent", &slots::ObjectEventCreate, 0, kObjectEventClassWord,
       {{kMessageOpClassId, &slots::ObjectEventClassId}, {kMessageOpWrite, &slots::ObjectEventMessageWrite},
        {kMessageOpRead, &slots::ObjectEventRead}, {kMessageOpApply, &slots::ObjectEventDeliver}}},
  };
  uint32_t record = kRecords, name = kNames, table = kTables;
  for (const PeerLayerClass& c : classes) {
    // A class with an operation not built yet stays unknown: its datagrams
    // end where it starts instead of stopping the frame.
    const rex::GuestFunctionSlot* missing = built(*c.factory) ? nullptr : c.factory;
    // The factory is checked before the operations and the first gap found is kept, so the log
    // line names one routine even when several are not built.
    for (const ClassOperation& op : c.operations)
      if (missing == nullptr && !built(*op.routine)) missing = op.routine;
    if (missing != nullptr) {
      rex::GetLogger("net")->info("Class {} is not registered: {} is not built", c.class_id, missing->name());
    } else {
      // A repeated call finds the word set and leaves the filled table alone, but it still writes
      // the name and registers the class again.
      if (Load32(base, c.class_word_at) == 0) {
        // The base entries must be copied before the class's own are stored, or the copy would
        // overwrite them.
        CopyMessageBaseClass(base, table);
        for (const ClassOperation& op : c.operations)
          Store32(base, table + 4 * op.slot, rex::GuestRoutineAddress(*op.routine));
        Store32(base, c.class_word_at, table);
      }
      WriteClassName(base, name, c.name);
      slots::NetClassRegister.Call(ctx, base, record, c.class_id, name, rex::GuestRoutineAddress(*c.factory), 0u,
                                   c.broadcast);
    }
    // The three cursors move on for a skipped class too, so a class's place depends on its row
    // alone. JoinRequest, the third row, is at record +48, name +24 and table +144 whether or not
    // the two discovery classes were registered.
    record += sizeof(NetClassInfo);
    name += kClassNameSize;
    table += 4 * kMessageClassSlots;
  }
}
