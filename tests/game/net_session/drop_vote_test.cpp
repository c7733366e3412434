#include "game/net_transport/online_bench.h"
#include "net_core/peer_records.h"

namespace tb::test {
namespace {

// The host's own link to a peer over the last completed second of the
// statistics: acknowledged messages, the sends they took, the latency.
struct LinkFigures {
  double sends = 1.0;
  uint32_t acknowledged = 10;
  float latency = 30;
  bool retried = false;
};
constexpr LinkFigures kClean{}, kLossy{2.5, 10, 400};

class DropVoteTest : public OnlineBench {
 protected:
  uint32_t Client(int32_t connection, uint32_t id) {
    const uint32_t r = Remote(connection, id);
    Peer(base(), r).flag_a = 1;
    Link(r, kClean);
    return r;
  }
  void Link(uint32_t peer, const LinkFigures& f) {
    const int32_t c = Peer(base(), peer).connection;
    const uint32_t last = (Block().history_slot + kStatHistorySlots - 1) % kStatHistorySlots;
    const uint32_t cell = kStatSendsPerAck * kStatHistorySlots + last;
    Stats(c).first_history[cell] = static_cast<uint32_t>(f.sends * f.acknowledged + 0.5);
    Stats(c).second_history[cell] = f.acknowledged;
    Peer(base(), peer).latency = f.latency;
    if (f.retried) retried_.insert(peer);
    else retried_.erase(peer);
  }
  void Votes(uint32_t voter, uint32_t target_id) { reported_[{Lobby(kLobbyDropVoteProperty), voter}] = target_id; }
  void Count(uint32_t now) {
    now_ms_ = now;
    Call(slots::DropVoteUpdate);
  }
  bool Dropped(uint32_t peer) { return value_[PeerProp(peer, kPeerDropProperty)] != 0; }
  int32_t OwnVote() { return static_cast<int32_t>(value_[Lobby(kLobbyDropVoteProperty)]); }
};

// Two clients cut from each other, each naming the other, while the host
// reaches both: held 5,000 ms, the one whose link to the host is lossy goes,
// whichever of the two it is, and never by a draw.
class CutClientsTest : public DropVoteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutClientsTest, TheOneOnTheLossyLinkIsDroppedAfter5000ms) {
  const bool first_lossy = GetParam();
  Host();
  const uint32_t a = Client(1, 1), b = Client(2, 2);
  Link(first_lossy ? a : b, kLossy);
  Votes(a, 2);
  Votes(b, 1);
  Count(1000);  // first seen
  Count(5999);
  EXPECT_FALSE(Dropped(a) || Dropped(b)) << "4,999 ms are not enough";
  LogCapture log;
  Count(6000);
  EXPECT_EQ(Dropped(a), first_lossy);
  EXPECT_EQ(Dropped(b), !first_lossy);
  EXPECT_EQ(random_->count(), 0u) << "no draw";
  EXPECT_TRUE(log.Contains(std::string("TBLINK the host drops peer ") + (first_lossy ? "1" : "2") + " ("));
  EXPECT_TRUE(log.Contains("in a disputed vote: its link to the host took 2.50 sends per acknowledged message (10 "
                           "acknowledged), latency 400 ms; the other side's, peer"));
}
INSTANTIATE_TEST_SUITE_P(EitherSide, CutClientsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "FirstLossy" : "SecondLossy"; });

// One client names another; the host weighs its own link to each. A side
// goes only when its link is bad and the other's clean; where it cannot
// tell, nobody goes.
struct DisputeCase {
  const char* name;
  LinkFigures voter, target;
  int dropped;  // 0 nobody, 1 the voter, 2 the target
};
class DisputeTest : public DropVoteTest, public ::testing::WithParamInterface<DisputeCase> {};

TEST_P(DisputeTest, OnlyABadLinkAgainstACleanOneIsDropped) {
  const DisputeCase& k = GetParam();
  Host();
  const uint32_t voter = Client(1, 1), target = Client(2, 2);
  Link(voter, k.voter);
  Link(target, k.target);
  Votes(voter, 2);
  Count(100);
  Count(5100);
  EXPECT_EQ(Dropped(voter), k.dropped == 1);
  EXPECT_EQ(Dropped(target), k.dropped == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DisputeTest,
    ::testing::Values(
        DisputeCase{"TargetLossy", kClean, kLossy, 2}, DisputeCase{"VoterLossy", kLossy, kClean, 1},
        DisputeCase{"BothClean", kClean, kClean, 0}, DisputeCase{"BothLossy", kLossy, kLossy, 0},
        // Clean wants five acknowledgements, at most 1.1 sends each and a latency under 500 ms.
        DisputeCase{"TargetCleanFromFive", kLossy, {1.0, 5, 30}, 1},
        DisputeCase{"TargetCleanAtItsSendsAndLatency", kLossy, {1.1, 10, 499}, 1},
        DisputeCase{"TargetTooFewToTell", kLossy, {1.0, 4, 30}, 0},
        DisputeCase{"TargetSlowToTell", kLossy, {1.0, 10, 500}, 0},
        DisputeCase{"TargetResendsToTell", kLossy, {1.2, 10, 30}, 0},
        // Bad is 1.5 sends from three acknowledgements, or a latency of 1,000 ms.
        DisputeCase{"TargetJustUnderBadSends", kClean, {1.4, 10, 400}, 0},
        DisputeCase{"TargetAtBadSends", kClean, {1.5, 10, 400}, 2},
        DisputeCase{"TargetBadFromTwoIsTooFew", kClean, {3.0, 2, 400}, 0},
        DisputeCase{"TargetBadFromThree", kClean, {3.0, 3, 400}, 2},
        DisputeCase{"TargetJustUnderBadLatency", kClean, {1.0, 10, 999}, 0},
        DisputeCase{"TargetAtBadLatency", kClean, {1.0, 10, 1000}, 2},
        // A target whose link the host retries: the voter's claim stands
        // unless its own link is bad.
        DisputeCase{"TargetRetriedVoterUnknown", {1.0, 1, 30}, {1.0, 10, 30, true}, 2},
        DisputeCase{"TargetRetriedVoterLossy", kLossy, {1.0, 10, 30, true}, 0}),
    [](const ::testing::TestParamInfo<DisputeCase>& i) { return std::string(i.param.name); });

// Two disputes each with a lossy side: the worse link goes, by its sends
// per acknowledged message, then its latency, else the first counted.
struct TwoDisputesCase {
  const char* name;
  LinkFigures first, second;
  bool first_dropped;
};
class TwoDisputesTest : public DropVoteTest, public ::testing::WithParamInterface<TwoDisputesCase> {};

TEST_P(TwoDisputesTest, TheWorseLinkIsDropped) {
  const TwoDisputesCase& k = GetParam();
  Host();
  const uint32_t a = Client(1, 1), b = Client(2, 2), c = Client(3, 3), d = Client(4, 4);
  Link(c, k.first);
  Link(d, k.second);
  Votes(a, 3);
  Votes(b, 4);
  Count(100);
  Count(5100);
  EXPECT_EQ(Dropped(c), k.first_dropped);
  EXPECT_EQ(Dropped(d), !k.first_dropped);
  EXPECT_FALSE(Dropped(a) || Dropped(b));
}
INSTANTIATE_TEST_SUITE_P(
    Links, TwoDisputesTest,
    ::testing::Values(TwoDisputesCase{"FirstResendsMore", {3.0, 10, 400}, {2.0, 10, 400}, true},
                      TwoDisputesCase{"SecondResendsMore", {2.0, 10, 400}, {3.0, 10, 400}, false},
                      TwoDisputesCase{"FirstSlower", {2.0, 10, 800}, {2.0, 10, 400}, true},
                      TwoDisputesCase{"SecondSlower", {2.0, 10, 400}, {2.0, 10, 800}, false},
                      TwoDisputesCase{"Alike", {2.0, 10, 400}, {2.0, 10, 400}, true}),
    [](const ::testing::TestParamInfo<TwoDisputesCase>& i) { return std::string(i.param.name); });

// Clients 1..k; the first `voters` name client k, whose link to the host is
// clean. n counts the host and every introduced client that works; T = (n +
// 1) / 2.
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
  Count(5100);
  EXPECT_EQ(Dropped(peers.back()), c.majority);
  for (size_t i = 0; i + 1 < peers.size(); ++i) EXPECT_FALSE(Dropped(peers[i])) << "clean voters stay";
  EXPECT_EQ(random_->count(), 0u);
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
