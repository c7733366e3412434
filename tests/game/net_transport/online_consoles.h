#pragma once
// Three consoles started as the game starts its network run the online
// state machine every frame over the loopback network: the lobby's host and
// two clients, each with its own link, stage and front end. Consoles listed
// in `elsewhere_` run in another process and are skipped here.
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "game/net_core/lobby_consoles.h"
#include "net_transport/net_state.h"

namespace tb::test {

class OnlineConsolesTest : public LobbyConsolesTest {
 protected:
  void SetUp() override;
  // Whole frames: receive, the online state machine, the property send, send.
  void Frames(int n);
  NetStateBlock& S(int i) { return NetState(B(i)); }
  uint32_t NextStage(int i) { return next_stage_.contains(B(i)) ? next_stage_[B(i)] : 0; }
  bool Here(int i) const { return network_->here(i); }
  std::map<uint8_t*, uint32_t> stage_, next_stage_;
  std::set<int> stopped_;
  int meeting_ = 3;
};

// The host's console stops: its links go silent both ways and it runs no
// more frames. The clients find it lost, elect a new host among themselves
// and move into the new host's system-link session.
class HostMigrationConsolesTest : public OnlineConsolesTest {
 protected:
  static constexpr uint32_t kNewKeyId = 0x5E000200, kNewKey = 0x5E000208;
  static constexpr uint32_t kSlot = 0x5D000000;
  static constexpr uint64_t kUserIdBase = 0x0009000000000300ull;
  static constexpr uint32_t kPlayerIndexBase = 20;
  // With players=true each console's user 0 plays, so the consoles' players
  // stand in the session.
  explicit HostMigrationConsolesTest(bool players = false) : players_(players) { net_players_ = players; }
  void BeforeNetwork(int i) override;
  // Console i's user joins as the game joins a local player; every other
  // console takes the copy the host's announcement would make; the player
  // is then activated everywhere as the object-flag notice does.
  void JoinPlayers();
  void SetUp() override;
  // Frames of the two clients; the host's console is gone.
  void ClientFrames(int n, const std::function<bool()>& until = {});
  // The clients' frames once the host is lost, until both are through the
  // session change: one hosts the new session (phases 1, 2, 5), the other
  // joined it (4, 6), their players still in it, the lost host's gone.
  void ExpectClientsMoveIntoNewSession();
  std::map<int, std::set<uint32_t>> phases_;
  bool players_ = false;
  bool doubled_ = false;
  // Console j's network player of console i's user.
  std::map<int, std::map<int, uint32_t>> players_of_;
};

}  // namespace tb::test
