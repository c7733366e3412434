#include "game/net_transport/online_bench.h"
#include "net_core/peer_records.h"

namespace tb::test {
namespace {

class DropVoteTest : public OnlineBench {
 protected:
  uint32_t Client(int32_t connection, uint32_t id) {
    const uint32_t r = Remote(connection, id);
    Peer(base(), r).flag_a = 1;
    return r;
  }
  void Votes(uint32_t voter, uint32_t target_id) { reported_[{Lobby(kLobbyDropVoteProperty), voter}] = target_id; }
  void Count(uint32_t now) {
    now_ms_ = now;
    Call(slots::DropVoteUpdate);
  }
  bool Dropped(uint32_t peer) { return value_[PeerProp(peer, kPeerDropProperty)] != 0; }
  int32_t OwnVote() { return static_cast<int32_t>(value_[Lobby(kLobbyDropVoteProperty)]); }
};

TEST_F(DropVoteTest, TwoClientsCutFromEachOtherAreDisputedAndOneIsDroppedAfter5000ms) {
  Host();
  const uint32_t a = Client(1, 1), b = Client(2, 2);
  Votes(a, 2);
  Votes(b, 1);
  Count(1000);  // first seen
  Count(5999);
  EXPECT_FALSE(Dropped(a) || Dropped(b)) << "4,999 ms are not enough";
  EXPECT_EQ(random_->count(), 0u);
  draws_ = {10, 30};
  Count(6000);
  EXPECT_EQ(random_->count(), 2u) << "one draw per disputed peer: no majority of 2 votes in 3";
  EXPECT_TRUE(Dropped(b)) << "the greater draw";
  EXPECT_FALSE(Dropped(a));
}

// Clients 1..k; the first `voters` name client k. n counts the host and
// every introduced client that works; T = (n + 1) / 2.
struct MajorityCase {
  uint32_t clients, voters;
  bool majority;
};
class DropMajorityTest : public DropVoteTest, public ::testing::WithParamInterface<MajorityCase> {};

TEST_P(DropMajorityTest, AMajorityIsMoreThanHalfTheSession) {
  const MajorityCase c = GetParam();
  Host();
  std::vector<uint32_t> peers;
  for (uint32_t i = 1; i <= c.clients; ++i) peers.push_back(Client(static_cast<int32_t>(i), i));
  for (uint32_t i = 0; i < c.voters; ++i) Votes(peers[i], c.clients);
  Count(100);
  draws_ = {5, 1, 9, 2, 3};  // disputed in order: voter 1, the target, voters 2, 3, ...
  Count(5100);
  EXPECT_EQ(Dropped(peers.back()), c.majority);
  EXPECT_EQ(random_->count(), c.majority ? 0u : c.voters + 1);
  if (!c.majority) {
    EXPECT_TRUE(Dropped(peers[1])) << "the entry with the greatest draw";
  }
}

INSTANTIATE_TEST_SUITE_P(Votes, DropMajorityTest,
                         ::testing::Values(MajorityCase{4, 3, false},  // n = 5, T = 3: 3 are not more than 3
                                           MajorityCase{5, 4, true}));  // n = 6, T = 3: 4 are

TEST_F(DropVoteTest, AChangedVoteRestartsItsWaitAndAnUnusableTargetClearsIt) {
  Host();
  const uint32_t a = Client(1, 1), b = Client(2, 2), c = Client(3, 3);
  Votes(a, 2);
  Count(1000);
  Votes(a, 3);
  Count(4000);
  Count(8999);
  EXPECT_FALSE(Dropped(b) || Dropped(c)) << "the wait began again at 4,000";
  EXPECT_EQ(Peer(base(), a).vote_seen_time, 4000u);
  failed_ = {c};  // the host cannot reach the target either
  Count(9000);
  EXPECT_EQ(Peer(base(), a).counted_vote, kPeerIdInvalid);
  EXPECT_EQ(Peer(base(), a).vote_seen_time, 0u);
  Votes(a, 0xFFFFFFFF);
  Count(20000);
  EXPECT_FALSE(Dropped(b) || Dropped(c));
}

TEST_F(DropVoteTest, AClientVotesForAFailedPeerAndWithdrawsOnceItWorks) {
  Host();
  const uint32_t host = Client(1, 1);
  Call(slots::LobbyManagerSetActive, {Own(), 0});
  Call(slots::LobbyManagerSetActive, {host, 1});
  const uint32_t a = Client(2, 2), b = Client(3, 3);
  failed_ = {host, a, b};
  draws_ = {1};
  Count(100);
  EXPECT_EQ(OwnVote(), 3) << "index 1 of the failed, unmarked non-owners a, b";
  Count(200);
  EXPECT_EQ(set_int_->count(), 1u) << "a standing vote is kept";
  failed_ = {host, a};
  draws_ = {0};
  Count(300);
  EXPECT_EQ(OwnVote(), 2) << "b works again: withdrawn, then a named";
  value_[PeerProp(a, kPeerDropProperty)] = 1;
  Count(400);
  EXPECT_EQ(OwnVote(), -1) << "a marked target is let go, and no one is left";

  // During a migration nothing changes; outside mode 4 neither.
  value_[Lobby(kLobbyDropVoteProperty)] = 7;
  State().host_migration = 1;
  Count(500);
  State().host_migration = 0;
  State().mode = 3;
  Count(600);
  EXPECT_EQ(OwnVote(), 7);
}

TEST_F(DropVoteTest, AHostInPhaseZeroNeverVotesAndAClientNeverCounts) {
  Host();
  const uint32_t a = Client(1, 1);
  failed_ = {a};
  Count(100);
  EXPECT_EQ(set_int_->count(), 0u);
  State().online_phase = 2;  // a new host in the session change votes as a client
  draws_ = {0};
  Count(200);
  EXPECT_EQ(OwnVote(), 1);
}

}  // namespace
}  // namespace tb::test
