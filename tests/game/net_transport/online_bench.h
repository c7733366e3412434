#pragma once
// The peer bench with network properties that answer from a table the test
// sets (this console's value and what each peer reported), the setters
// writing into it, and the peer-link routines as doubles: which peers'
// connections failed, the network clock and the random draws.
#include <deque>
#include <map>
#include <set>

#include "game/net_transport/peer_bench.h"
#include "net_session/online_state.h"

namespace tb::test {

class OnlineBench : public PeerBench {
 protected:
  static constexpr uint32_t kPropertyTable = 0x5EC00000;
  static constexpr uint32_t kLobbyManager = 0x5EC10000;

  void SetUp() override;

  // Makes the property record at `p` answer from the table.
  void Bind(uint32_t p) { WriteU32(p, kPropertyTable); }
  // Binds the peer properties the online steps read.
  void BindPeer(uint32_t peer);
  uint32_t Remote(int32_t connection, uint32_t id) {
    const uint32_t r = Join(connection, id);
    BindPeer(r);
    return r;
  }
  uint32_t PeerProp(uint32_t peer, uint32_t k) const { return PeerProperty(peer, k); }
  uint32_t Lobby(uint32_t offset) const { return kLobbyManager + offset; }

  std::map<uint32_t, uint32_t> value_;                          // property -> own value
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> reported_;  // (property, peer) -> value
  std::set<uint32_t> failed_;                                   // peers whose connection failed
  std::set<uint32_t> retried_;                                  // peers whose connection is being retried
  std::deque<uint32_t> draws_;                                  // RandomInt's answers, then 0
  uint32_t now_ms_ = 1;
  CallRecorder* set_bool_ = nullptr;
  CallRecorder* set_int_ = nullptr;
  CallRecorder* set_byte_ = nullptr;
  CallRecorder* random_ = nullptr;
};

}  // namespace tb::test
