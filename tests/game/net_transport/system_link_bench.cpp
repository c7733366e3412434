#include "game/net_transport/system_link_bench.h"

#include "net_core/peer_records.h"
#include "net_records/properties.h"

namespace tb::test {

void SystemLinkBench::SetUp() {
  PeerBench::SetUp();
  WriteU32(kInvalidIdWord, kPeerIdInvalid);
  queue_ = &Double(slots::NetMessageQueue);
  // The lobby's player limit property answers limit_.
  WriteU32(kLobbyManagerInstance, kLobby);
  WriteU32(kLobby + 1100, kLimitTable);
  WriteU32(kLimitTable + kPropertyValueSlot, StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = limit_; }));
  InstallFunctionTable();
}

std::vector<SystemLinkBench::Queued> SystemLinkBench::QueuedMessages() const {
  std::vector<Queued> out;
  for (const RecordedCall& c : queue_->calls)
    out.push_back({static_cast<uint32_t>(c.r[0]), static_cast<int32_t>(c.r[1])});
  return out;
}

uint32_t SystemLinkBench::BeClientOf(int32_t connection) {
  const uint32_t host = Join(connection, 5);
  Peer(base(), Own()).lobby_owner = 0;
  Call(slots::LobbyManagerSetActive, {host, 1});
  return host;
}

}  // namespace tb::test
