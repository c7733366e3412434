// The peer-drop vote: each console names one peer whose connection to it
// failed; the host drops a peer a majority named for five seconds, or, when
// unconfirmed votes persist without a majority, the one side of a dispute
// whose own link to the host is bad while the other's is clean. A console
// whose link to the host is clean is never dropped for a dispute, and where
// the host cannot tell the two apart it drops nobody until a link fails on
// its own: a draw would remove a player with a clean link as readily as the
// one on the bad link.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core_random/core_random.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"

using namespace tb;

namespace {

uint32_t vote_property(uint8_t* base) { return Load32(base, kLobbyManagerInstance) + kLobbyDropVoteProperty; }

bool vote_dropped(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return CallVirtual(ctx, base, PeerProperty(peer, kPeerDropProperty), kPropertyValueSlot) != 0;
}

bool vote_failed(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return slots::PeerConnectStep.Call(ctx, base, peer) != 0;
}

void set_dropped(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  slots::PropertySetBool.Call(ctx, base, PeerProperty(peer, kPeerDropProperty), static_cast<uint32_t>(1));
}

void local_vote(PPCContext& ctx, uint8_t* base) {
  const uint32_t property = vote_property(base);
  const int32_t v = static_cast<int32_t>(CallVirtual(ctx, base, property, kPropertyValueSlot));
  if (v >= 0) {
    const uint32_t t = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(v));
    // A vote stays only while the connection to its target is failed and
    // the target is not yet marked.
    if (t == 0 || !vote_failed(ctx, base, t) || vote_dropped(ctx, base, t))
      slots::PropertySetInt32.Call(ctx, base, property, static_cast<int32_t>(0xFFFFFFFFu));
  }
  if (static_cast<int32_t>(CallVirtual(ctx, base, property, kPropertyValueSlot)) >= 0) return;
  std::vector<uint32_t> candidates;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const auto& r = Peer(base, peer);
    if (r.flag_a == 0 || !vote_failed(ctx, base, peer) || vote_dropped(ctx, base, peer) || Peer(base, peer).lobby_owner != 0) return;
    if (candidates.size() < kDropVoteListMax) candidates.push_back(peer);
  });
  if (candidates.empty()) return;
  const uint32_t pick = slots::RandomInt.Call(ctx, base) % candidates.size();
  slots::PropertySetInt32.Call(ctx, base, property, static_cast<int32_t>(Peer(base, candidates[pick]).id_entry.key));
}

// The host's own link to a peer, as a dispute weighs it.
struct LinkWeight {
  enum Kind { kClean, kUnknown, kBad } kind = kUnknown;
  bool retried = false;  // the host's link to the peer is being retried
  float sends = 0;    // per acknowledged message; infinite while retried
  float latency = 0;  // the peer's estimate, milliseconds
  uint32_t acknowledged = 0;
};

LinkWeight weigh_link(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  LinkWeight w;
  const PeerRecord& p = Peer(base, peer);
  w.latency = p.latency;
  if (ConnectionIndexValid(base, p.connection)) {
    const StatSums sums =
        StatHistorySums(base, Connection(base, p.connection).stats, kStatSendsPerAck, kDisputeSeconds);
    w.acknowledged = sums.second;
    if (sums.second != 0) w.sends = static_cast<float>(sums.first) / static_cast<float>(sums.second);
  }
  if (slots::PeerActiveTest.Call(ctx, base, peer) != 0) {
    w.kind = LinkWeight::kBad;
    w.retried = true;
    w.sends = std::numeric_limits<float>::infinity();
  } else if (w.latency >= kDisputeBadLatencyMs ||
             (w.acknowledged >= kDisputeBadSamples && w.sends >= kDisputeBadSends)) {
    w.kind = LinkWeight::kBad;
  } else if (w.acknowledged >= kDisputeCleanSamples && w.sends <= kDisputeCleanSends &&
             w.latency < kDisputeCleanLatencyMs) {
    w.kind = LinkWeight::kClean;
  }
  return w;
}

bool worse(const LinkWeight& a, const LinkWeight& b) {
  return a.sends > b.sends || (a.sends == b.sends && a.latency > b.latency);
}

std::string weight_text(const LinkWeight& w) {
  char text[112];
  if (w.retried)
    std::snprintf(text, sizeof text, "is being retried, latency %.0f ms", w.latency);
  else
    std::snprintf(text, sizeof text, "took %.2f sends per acknowledged message (%u acknowledged), latency %.0f ms",
                  w.sends, w.acknowledged, w.latency);
  return text;
}

// A vote held long enough: the voter names a target the host reaches.
struct Dispute {
  uint32_t voter, target;
};

// The side of a dispute to drop, or 0: the one whose link to the host is
// bad while the other's is clean. While the host's own link to the target
// is retried, the voter's claim is borne out: a voter whose link is not bad
// counts as clean.
uint32_t dispute_loser(const Dispute& d, const LinkWeight& voter, const LinkWeight& target) {
  const bool voter_clean = voter.kind == LinkWeight::kClean || (target.retried && voter.kind != LinkWeight::kBad);
  if (target.kind == LinkWeight::kBad && voter_clean) return d.target;
  if (voter.kind == LinkWeight::kBad && target.kind == LinkWeight::kClean) return d.voter;
  return 0;
}

void host_count(PPCContext& ctx, uint8_t* base) {
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  const uint32_t property = vote_property(base);
  int32_t n = 1;
  std::vector<Dispute> disputes;
  std::vector<std::pair<uint32_t, int32_t>> targets;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t p) {
    auto& voter = Peer(base, p);
    if (voter.flag_a == 0 || vote_failed(ctx, base, p) || vote_dropped(ctx, base, p)) return;
    ++n;
    const int32_t v = static_cast<int32_t>(CallVirtual(ctx, base, property, kPropertyValueForPeerSlot, {p}));
    if (v < 0) return;
    const uint32_t t = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(v));
    if (t == 0 || vote_failed(ctx, base, t) || vote_dropped(ctx, base, t) || Peer(base, t).local != 0) {
      voter.counted_vote = kPeerIdInvalid;
      voter.vote_seen_time = 0;
      return;
    }
    if (voter.counted_vote != static_cast<uint32_t>(v)) {
      voter.counted_vote = static_cast<uint32_t>(v);
      voter.vote_seen_time = now;
      return;
    }
    if (now - voter.vote_seen_time < kDropVoteHoldMs) return;
    if (disputes.size() < kDropVoteListMax) disputes.push_back({p, t});
    for (auto& [peer, count] : targets)
      if (peer == t) {
        ++count;
        return;
      }
    if (targets.size() < kDropVoteListMax) targets.emplace_back(t, 1);
  });
  const int32_t majority = (n + 1) / 2;
  for (const auto& [peer, count] : targets)
    if (count > majority) {
      set_dropped(ctx, base, peer);
      return;
    }
  // The worst link of the sides that lose their disputes.
  uint32_t loser = 0, other = 0;
  LinkWeight loser_weight, other_weight;
  for (const Dispute& d : disputes) {
    const LinkWeight voter = weigh_link(ctx, base, d.voter), target = weigh_link(ctx, base, d.target);
    const uint32_t side = dispute_loser(d, voter, target);
    if (side == 0) continue;
    const LinkWeight& weight = side == d.target ? target : voter;
    if (loser != 0 && !worse(weight, loser_weight)) continue;
    loser = side;
    loser_weight = weight;
    other = side == d.target ? d.voter : d.target;
    other_weight = side == d.target ? voter : target;
  }
  if (loser == 0) return;
  rex::GetLogger("net")->info(
      "TBLINK the host drops {} in a disputed vote: its link to the host {}; the other side's, {}, {}",
      PeerLogName(base, loser), weight_text(loser_weight), PeerLogName(base, other), weight_text(other_weight));
  set_dropped(ctx, base, loser);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DropVoteUpdate) {
  const auto& state = NetState(base);
  if (state.mode != 4) return;
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0 && state.online_phase == 0)
    host_count(ctx, base);
  else if (state.host_migration == 0)
    local_vote(ctx, base);
}
