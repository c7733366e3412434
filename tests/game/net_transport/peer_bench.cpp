/*
 * Sets up the peer layer for a test with doubles for its property lists and a live record for this
 * console, to which the test then adds remote peers or the in-session state of a host.
 */
#include "peer_bench.h"

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/thing_presence.h"
#include "net_replication/effect_events.h"
#include "net_session/net_drivers.h"
#include "net_session/object_events.h"
#include "net_session/object_table.h"
#include "net_transport/property_lists.h"

namespace tb::test {
namespace {
// Addressed routines no test of the peer layer runs.
rex::GuestFunctionSlot* const kStandIns[] = {
    &slots::HandFireEventSend, &slots::PlayerEventSendA, &slots::PlayerEventSendB, &slots::PlayerEventSendC,
    &slots::PlayerEventSendD,  &slots::PlayerHitSend,    &slots::NetEventSendB,    &slots::NetEventSendA,
    &slots::NetObjectTableAddr, &slots::LobbyMainStep,   &slots::NetGameFrameUpdate, &slots::LobbyFrameUpdate};
}  // namespace

// Lends the body the guest address of the next unused routine in kStandIns, so one bench can ask
// for at most twelve.
uint32_t PeerBench::StandIn(DoubleBody body) {
  rex::GuestFunctionSlot* slot = kStandIns[next_stand_in_++];
  Double(*slot, std::move(body));
  return slot->guest_address();
}

uint32_t PeerBench::StandIn(rex::GuestFunctionSlot& target) {
  return StandIn([&target](PPCContext& c, uint8_t* b) { target.Call(c, b); });
}

void PeerBench::SetUp() {
  TransportBench::SetUp();
  Double(slots::PeerPropertyListConstruct);
  Double(slots::PeerPropertyListDestroy);
  Double(slots::PropertyListInit);
  Double(slots::PropertyListReleaseAll);
  Double(slots::PropertyListClear);
  Double(slots::SessionIdListRemove);
  WriteU32(kPeerRecordClass + 4, StandIn(slots::PeerRecordRestart));
  // Last chance for a derived bench to add doubles before the table is installed and the static
  // init runs.
  BeforeStaticInit();
  InstallFunctionTable();
  Call(slots::NetStaticInit);
  Call(slots::SlotTableCreate);
  // The own record has no connection, hence -1, and unlike one from Join it is given no id here.
  own_ = Take(1, -1);
  Peer(base(), own_).live_state = kPeerLive;
  Call(slots::LobbyManagerSetActive, {own_, 1});
  Call(slots::SlotListLink, {own_});
}

uint32_t PeerBench::Join(int32_t connection, uint32_t id) {
  const uint32_t r = Take(0, connection);
  Peer(base(), r).live_state = kPeerLive;
  Call(slots::SlotListLink, {r});
  Call(slots::PeerActivate, {r, id});
  return r;
}

// SetUp already made the own record the active lobby manager, so these fields complete the host's
// state.
void PeerBench::Host() {
  State().mode = 4;
  State().multiplayer = 1;
  State().online_phase = 0;
}

}  // namespace tb::test
