// The classes of system link entered in the transport's class list, with
// tables of the port's own where the image's are not known.
#include "net_transport/control_messages.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_classes.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/system_link.h"

using namespace tb;

namespace {

// The block is split into records at 0x200, names at 0x300 and tables at 0x400. Records and names
// have 0x100 bytes each, so with seven classes an entry of either may take at most 36 bytes (7 *
// 36 = 252). The tables fill 7 * 72 = 504 bytes, up to 0x5F8. Adding a class means checking all
// three areas.
constexpr uint32_t kTables = kSystemLinkBlock + 0x400;  // 72 bytes each
constexpr uint32_t kRecords = kSystemLinkBlock + 0x200;
constexpr uint32_t kNames = kSystemLinkBlock + 0x300;

struct SystemLinkClass {
  uint32_t id;
  const char* name;
  // The address of a guest word, not the class word itself: the discovery factories load the word
  // from there whenever they make a message.
  uint32_t class_word_at;
  rex::GuestFunctionSlot* factory;
  uint32_t sequence_width;
  uint8_t broadcast;
  // The list only refers to its elements, which live as long as the local array in the function
  // below; a copy kept after registration would dangle.
  std::initializer_list<ClassOperation> operations;
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SystemLinkClassesRegister) {
  // A row's position fixes where its table, record and name lie. Probe and ProbeReply are the rows
  // marked broadcast, and TimeRequest alone has a sequence width, 4, and a destroy operation; its
  // read and write are the shared empty ones.
  const SystemLinkClass classes[] = {
      {kDiscoveryProbeClassId, "Probe", kDiscoveryProbeClassWord, &slots::DiscoveryProbeCreate, 0, 1,
       {{kMessageOpClassId, &slots::DiscoveryProbeClassId},
        {kMessageOpWrite, &slots::DiscoveryProbeWrite},
        {kMessageOpRead, &slots::DiscoveryProbeRead},
        {kMessageOpApply, &slots::DiscoveryProbeApply}}},
      {kDiscoveryReplyClassId, "ProbeReply", kDiscoveryReplyClassWord, &slots::DiscoveryReplyCreate, 0, 1,
       {{kMessageOpClassId, &slots::DiscoveryReplyClassId},
        {kMessageOpWrite, &slots::DiscoveryReplyWrite},
        {kMessageOpRead, &slots::DiscoveryReplyRead},
        {kMessageOpApply, &slots::DiscoveryReplyApply}}},
      {kJoinReplyClassId, "JoinReply", kJoinReplyClassWord, &slots::JoinReplyMessageCreate, 0, 0,
       {{kMessageOpClassId, &slots::JoinReplyMessageClassId},
        {kMessageOpWrite, &slots::JoinReplyWrite},
        {kMessageOpRead, &slots::JoinReplyMessageRead},
        {kMessageOpApply, &slots::JoinReplyApply}}},
      {kPlayerJoinRequestClassId, "PlayerJoin", kPlayerJoinRequestClassWord, &slots::PlayerJoinRequestCreate, 0, 0,
       {{kMessageOpClassId, &slots::PlayerJoinRequestClassId},
        {kMessageOpWrite, &slots::PlayerJoinRequestWrite},
        {kMessageOpRead, &slots::PlayerJoinRequestRead},
        {kMessageOpApply, &slots::PlayerJoinRequestApply}}},
      {kPlayerJoinReplyClassId, "PlayerReply", kPlayerJoinReplyClassWord, &slots::PlayerJoinReplyCreate, 0, 0,
       {{kMessageOpClassId, &slots::PlayerJoinReplyClassId},
        {kMessageOpWrite, &slots::PlayerJoinReplyWrite},
        {kMessageOpRead, &slots::PlayerJoinReplyRead},
        {kMessageOpApply, &slots::PlayerJoinReplyApply}}},
      {kTimeRequestClassId, "TimeRequest", kTimeRequestClassWord, &slots::TimeRequestMessageCreate, 4, 0,
       {{kMessageOpDestroy, &slots::TimeRequestMessageDestroy},
        {kMessageOpClassId, &slots::TimeRequestMessageClassId},
        {kMessageOpWrite, &slots::TransportEmptyMessageWrite},
        {kMessageOpRead, &slots::TransportEmptyMessageRead},
        {kMessageOpApply, &slots::TimeRequestMessageHandle}}},
      {kTimeReplyClassId, "TimeReply", kTimeReplyClassWord, &slots::TimeReplyMessageCreate, 0, 0,
       {{kMessageOpClassId, &slots::TimeReplyMessageClassId},
        {kMessageOpWrite, &slots::TimeReplyMessageWrite},
        {kMessageOpRead, &slots::TimeReplyMessageRead},
        {kMessageOpApply, &slots::TimeReplyMessageApply}}},
  };
  uint32_t i = 0;
  for (const SystemLinkClass& c : classes) {
    // Row 5, TimeRequest, gets its table at 0x400 + 5 * 72 = 0x568 in the block.
    UsePortClassTable(base, c.class_word_at, kTables + i * 4 * kMessageClassSlots, c.operations);
    const uint32_t record = kRecords + i * uint32_t{sizeof(NetClassInfo)}, name = kNames + i * kClassNameSize;
    // Registration takes a guest address for the name, so the host string is first written into
    // guest memory. The factory is likewise passed as a guest routine address.
    WriteClassName(base, name, c.name);
    slots::NetClassRegister.Call(ctx, base, record, c.id, name, rex::GuestRoutineAddress(*c.factory), c.sequence_width,
                                 c.broadcast);
    ++i;
  }
}
