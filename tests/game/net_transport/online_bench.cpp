/*
 * Replaces the property system and the peer-link routines with lambdas over the bench's members. A
 * bound property record points at kPropertyTable, whose two entries lead to lambdas that look up
 * the record's address in value_ or reported_. The setters write into the same value_, so the code
 * under test reads back what it stored. The lambdas consult the members at each call, so a test
 * can change them between steps.
 */
#include "game/net_transport/online_bench.h"

#include "core_random/core_random.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_core/link_upkeep.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"

namespace tb::test {

void OnlineBench::BindPeer(uint32_t peer) {
  for (uint32_t k : {kPeerDropProperty, kPeerDownRateProperty, kPeerUpRateProperty, 6u, 7u, 8u}) Bind(PeerProp(peer, k));
}

void OnlineBench::SetUp() {
  PeerBench::SetUp();
  // A property that was never set reads as 0, because the map lookup creates the missing entry.
  const uint32_t value = StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = value_[c.r3.u32]; });
  const uint32_t reported = StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = reported_[{c.r3.u32, c.r4.u32}]; });
  WriteU32(kPropertyTable + kPropertyValueSlot, value);
  WriteU32(kPropertyTable + kPropertyValueForPeerSlot, reported);
  auto store = [this](PPCContext& c, uint8_t*) { value_[c.r3.u32] = c.r4.u32; };
  // The bool and byte setters keep the low eight bits, so 0x100 is stored as 0; the int setter
  // keeps all 32.
  set_bool_ = &Double(slots::PropertySetBool, [this](PPCContext& c, uint8_t*) { value_[c.r3.u32] = c.r4.u32 & 0xFF; });
  set_int_ = &Double(slots::PropertySetInt32, store);
  set_byte_ = &Double(slots::PropertySetUInt8, [this](PPCContext& c, uint8_t*) { value_[c.r3.u32] = c.r4.u32 & 0xFF; });
  Double(slots::PeerConnectStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = failed_.contains(c.r3.u32) ? 1 : 0; });
  Double(slots::PeerActiveTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = retried_.contains(c.r3.u32) ? 1 : 0; });
  Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_ms_; });
  random_ = &Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
    c.r3.u64 = draws_.empty() ? 0 : draws_.front();
    if (!draws_.empty()) draws_.pop_front();
  });
  WriteU32(kLobbyManagerInstance, kLobbyManager);
  for (uint32_t p : {kLobbyDropVoteProperty, kLobbyDismissalProperty, kLobbyLeftProperty, kLobbyHostOnlineProperty})
    Bind(Lobby(p));
  value_[Lobby(kLobbyDropVoteProperty)] = 0xFFFFFFFF;
  BindPeer(Own());
  InstallFunctionTable();
}

}  // namespace tb::test
