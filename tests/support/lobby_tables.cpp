/*
 * Builds the class tables of the lobby's properties, domain handlers, manager and peer records in
 * guest memory, so that calls through an object's class word find a routine. Slots with a known
 * routine receive its guest address. The remaining ones receive code addresses of their own that
 * have no function behind them yet, handed out by FreeCodeAddress. The property classes are
 * written first, because the lobby's own classes are copied from the plain byte class and then
 * adjusted.
 */
#include "support/lobby_tables.h"

#include <cstring>
#include <map>

#include "support/property_tables.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "net_transport/property_sync.h"

namespace tb::test {
namespace {

// Each pair is a byte offset within the class and the routine whose address goes there.
void table(uint8_t* b, uint32_t cls, std::initializer_list<std::pair<uint32_t, const rex::GuestFunctionSlot*>> entries) {
  for (auto [at, slot] : entries) Store32(b, cls + at, slot->guest_address());
}
// Every slot gets a different address, so a function bound to one of them answers for that slot
// alone.
void free_slots(uint8_t* b, uint32_t cls, std::initializer_list<uint32_t> at) {
  for (uint32_t a : at) Store32(b, cls + a, FreeCodeAddress(b));
}

// Reads the host function pointer that the indirect call table holds for a guest code address;
// null means nothing is bound there.
PPCFunc* entry(uint8_t* b, uint32_t address) {
  PPCFunc* f;
  std::memcpy(&f, b + rex::IndirectEntryOffset(address), sizeof f);
  return f;
}

}  // namespace

uint32_t FreeCodeAddress(uint8_t* base) {
  // From the end of the code down: the addresses handed out are taken.
  static std::map<uint8_t*, uint32_t> cursors;
  // One cursor for each memory base, kept for the life of the process; zero marks a base not seen
  // before. Addresses given out are not recorded in the call table, so the cursor alone prevents
  // handing one out twice.
  uint32_t& at = cursors[base];
  if (at == 0) at = rex::kCodeBase + rex::kIndirectSpan;
  // Steps down before testing, then steps once more after a find. With end E and empty entries,
  // the first call returns E - 4 and the second E - 12. The walk stops only at an empty entry.
  do at -= 4;
  while (entry(base, at) != nullptr);
  const uint32_t found = at;
  at -= 4;
  return found;
}

// Makes a host function callable by guest address. The entry was empty, so no bound routine is
// replaced.
uint32_t BindHost(uint8_t* base, PPCFunc* fn) {
  const uint32_t at = FreeCodeAddress(base);
  std::memcpy(base + rex::IndirectEntryOffset(at), &fn, sizeof fn);
  return at;
}

// Uses an empty function for the notify routines. Each call binds a new address; the other
// overload takes one the caller already has.
void WriteLobbyDomainTables(uint8_t* b) { WriteLobbyDomainTables(b, BindHost(b, +[](PPCContext&, uint8_t*) {})); }

void WriteLobbyDomainTables(uint8_t* b, uint32_t nothing) {
  const uint32_t notify[4] = {nothing, nothing, nothing, nothing};
  WritePropertyClassTables(b, notify);
  // The lobby's own byte classes answer as the plain one; the option classes
  // read through their snapshot.
  for (uint32_t cls : {kSnapshotPropertyClass, kSnapshotLimitPropertyClass, kLobbyStartPropertyClass, kLobbyPhasePropertyClass,
                       kPeerCounterPropertyClass, kPeerProperty11Class}) {
    // Copies the seven words at offsets 0 to 24, which must already be filled in for the byte
    // class.
    for (uint32_t at = 0; at <= 24; at += 4) Store32(b, cls + at, Load32(b, kBytePropertyClass + at));
    // Has to follow the copy, which also writes offset 0.
    Store32(b, cls, slots::BoolPropertyDelete.guest_address());
  }
  for (uint32_t cls : {kSnapshotPropertyClass, kSnapshotLimitPropertyClass}) {
    Store32(b, cls + kPropertyValueSlot, slots::SnapshotPropertyValueGet.guest_address());
    free_slots(b, cls, {kPropertyValueForPeerSlot});
  }

  // The three handler classes name the same fourteen slots between their table and free lists,
  // each slot once, so moving a slot to one list means taking it out of the other.
  table(b, kLobbyDomainHandlerClass,
        {{0, &slots::LobbyDomainHandlerDelete}, {kHandlerPrepareSlot, &slots::LobbyDomainPrepare},
         {kHandlerCallASlot, &slots::LobbyDomainValuesEnable}, {kHandlerCallBSlot, &slots::LobbyDomainPhaseForward},
         {kHandlerReadySlot, &slots::LobbyDomainReadyTest}, {kHandlerDiscardSlot, &slots::LobbyDomainDiscardPending},
         {kHandlerApplyValueSlot, &slots::LobbyHandlerApplyValue}});
  free_slots(b, kLobbyDomainHandlerClass, {kHandlerRebuildSlot, kHandlerStartSlot, kHandlerResetPeerSlot, kHandlerForgetPeerSlot,
                                           kHandlerFindSlot, kHandlerWriteRefSlot, kHandlerReadRefSlot});
  table(b, kObjectDomainHandlerClass,
        {{0, &slots::NetObjectDomainHandlerDelete}, {kHandlerPrepareSlot, &slots::NetObjectDomainPrepare},
         {kHandlerRebuildSlot, &slots::NetObjectDomainRebuild}, {kHandlerStartSlot, &slots::NetObjectDomainStart},
         {kHandlerCallASlot, &slots::NetObjectDomainCallA}, {kHandlerCallBSlot, &slots::NetObjectDomainCallB},
         {kHandlerResetPeerSlot, &slots::NetObjectDomainResetForPeer}, {kHandlerApplyValueSlot, &slots::LobbyHandlerApplyValue},
         {kHandlerFindSlot, &slots::NetObjectDomainFindProperty}});
  free_slots(b, kObjectDomainHandlerClass,
             {kHandlerReadySlot, kHandlerDiscardSlot, kHandlerForgetPeerSlot, kHandlerWriteRefSlot, kHandlerReadRefSlot});
  table(b, kPeerDomainHandlerClass,
        {{0, &slots::PeerDomainHandlerDelete}, {kHandlerRebuildSlot, &slots::PeerDomainRebuild},
         {kHandlerCallASlot, &slots::PeerDomainValuesEnable}, {kHandlerCallBSlot, &slots::PeerDomainNoOpA},
         {kHandlerForgetPeerSlot, &slots::PeerDomainForgetPeer}, {kHandlerApplyValueSlot, &slots::LobbyHandlerApplyValue},
         {kHandlerFindSlot, &slots::PeerDomainPropertyFind}});
  free_slots(b, kPeerDomainHandlerClass, {kHandlerPrepareSlot, kHandlerStartSlot, kHandlerReadySlot, kHandlerDiscardSlot,
                                          kHandlerResetPeerSlot, kHandlerWriteRefSlot, kHandlerReadRefSlot});
  table(b, kLobbyManagerClass, {{0, &slots::LobbyManagerDelete}, {kListCreateSlot, &slots::LobbyManagerCreateProperties}});
  free_slots(b, kLobbyManagerClass, {kScopeTestSlot});
  // These two peer classes get no routines here, only free addresses.
  free_slots(b, kPeerPropertyListClass, {0, kScopeTestSlot, kListCreateSlot});
  free_slots(b, kPeerRecordClass, {0, kPeerRecordRestartSlot});
  BindLobbyDomainOperations(b);
}

}  // namespace tb::test
