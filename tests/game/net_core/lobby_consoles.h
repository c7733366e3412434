#pragma once
// Consoles over the network library's loopback sockets that start their
// network as the game does (static set-up, transport, LobbyManagerInit with
// the real lobby manager, peer records and domain handlers) and then meet:
// each takes a record for the others with their ids, and the clients make
// the host's record the lobby owner and re-link their properties to it.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "support/net_consoles.h"

namespace tb::test {

class LobbyConsolesTest : public NetConsolesTest {
 protected:
  static constexpr int kHost = 0;

  LobbyConsolesTest() : NetConsolesTest({}) {}
  // `consoles` started; the first `meeting` meet at once.
  void Start(int consoles, int meeting);
  // Console i meets every console that has met: each side takes a record for
  // the other and resets its properties for it, as an introduction does.
  void Meet(int i);
  // One frame: receive, the property send for every remote peer, send.
  void Frame(const std::function<void(int)>& before_send = {});

  uint8_t* B(int i) { return network_->console(i).base(); }
  PeerMachine& M(int i) { return network_->console(i); }
  uint32_t Lobby(int i);
  // Console i's record of console j (its own when i == j).
  uint32_t Record(int i, int j) { return records_[i][j]; }
  // Console i's memory, just before its network starts.
  virtual void BeforeNetwork(int) {}
  // The image's class tables of the network players (for `net_players_`):
  // free code addresses the table's creation binds its bodies to; the slots
  // no body answers do nothing.
  static void WriteNetPlayerClassTables(uint8_t* b);
  // The image's class table of the session records, bound as the records'
  // construction binds it; the slots nothing binds do nothing.
  static void WriteSessionRecordClassTable(uint8_t* b);
  // A system-link console around its link: once per process, doubles for the
  // replicated state's sub-objects and the services beside the session (the
  // host's online frame runs without them); the image's tables the link and
  // the online frame call through; user 0 signed in on the player slot at
  // `slot`; the front end's multiplayer menus, the first session record current.
  void SystemLinkConsoleSetUp(uint8_t* b, uint32_t slot);

  // The network players' table and object map run as built (else doubles).
  bool net_players_ = false;
  // Each console's own record takes its index as its id at the start (else
  // it waits for hosting or a join to give it one).
  bool own_ids_ = true;
  bool system_link_doubled_ = false;
  // Links are watched as built (else a peer's link never fails).
  bool link_upkeep_ = false;
  // The seed of the draws that impair the links.
  uint32_t network_seed_ = 31;

  // Consoles another process runs, at their addresses in `place_` and under
  // `session_key_` (when set): this process neither starts nor steps them.
  std::set<int> elsewhere_;
  std::optional<NetworkPlace> place_;
  std::vector<uint8_t> session_key_;

  int fail_allocations_ = 0;
  std::map<int, std::map<int, uint32_t>> records_;
  std::map<int, bool> met_;
  uint64_t now_us_ = netconsoles::kStartUs;
};

}  // namespace tb::test
