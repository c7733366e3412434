// The peer-drop vote: each console names one peer whose connection to it
// failed; the host drops a peer a majority named for five seconds, or, when
// unconfirmed votes persist without a majority, one of the peers involved.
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

void add_unique(std::vector<uint32_t>& list, uint32_t peer) {
  if (list.size() >= kDropVoteListMax) return;
  for (uint32_t p : list)
    if (p == peer) return;
  list.push_back(peer);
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

void host_count(PPCContext& ctx, uint8_t* base) {
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  const uint32_t property = vote_property(base);
  int32_t n = 1;
  std::vector<uint32_t> disputed;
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
    // A voter whose target the host reaches without trouble is disputed too.
    if (slots::PeerActiveTest.Call(ctx, base, t) == 0) add_unique(disputed, p);
    add_unique(disputed, t);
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
  if (disputed.empty()) return;
  uint32_t kept = disputed[0], best = 0;
  for (size_t i = 0; i < disputed.size(); ++i) {
    const uint32_t r = slots::RandomInt.Call(ctx, base);
    if (i == 0 || r > best) {
      best = r;
      kept = disputed[i];
    }
  }
  set_dropped(ctx, base, kept);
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
