// The per-frame send step: which remote peers get a turn this frame, which
// replicated objects go to each of them, then the transport's send pump.
// Two fractional budgets (peer turns, objects per served peer) carry over
// from frame to frame so the traffic follows elapsed time.
#include <array>
#include <cmath>
#include <limits>

#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_records/peer_table.h"
#include "net_core/send_scheduler.h"
#include "net_replication/send_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_transport/message_pacing.h"
#include "net_transport/property_send.h"

using namespace tb;

namespace {

// wait is the time since the peer's last turn, and order is its position among the peers served in
// that frame.
struct SendCandidate {
  uint32_t peer;
  uint32_t wait;
  int32_t order;
};

// floor, then the console's saturating conversion (NaN to the lowest value).
int32_t ss_floor_to_int(float v) {
  // Range checks come before the cast because converting an out-of-range float to int is undefined
  // in C++. Flooring rounds down, so -0.5 gives -1.
  const float f = std::floor(v);
  if (std::isnan(f) || f < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
}

// Accepts 0 for no peer, so the session lookup's result can be passed in unchecked.
bool ss_participates(uint8_t* base, uint32_t peer) { return peer != 0 && Peer(base, peer).flag_a != 0; }

// Longest wait first; on equal waits the one served earlier in its frame. A
// new entry goes behind its equals; with more than four the leading four stay.
void ss_insert_candidate(std::array<SendCandidate, kMaxSendPeers>& list, uint32_t& count, const SendCandidate& c) {
  // With entries (wait 50, order 0), (40, 0), (40, 1), a new (40, 0) passes the first two and
  // stops at index 2, ahead of (40, 1).
  uint32_t at = 0;
  while (at < count && (list[at].wait > c.wait || (list[at].wait == c.wait && list[at].order <= c.order))) ++at;
  if (at >= kMaxSendPeers) return;
  // On a full list the shift starts at the last index, which drops the fourth entry and never
  // writes past the array.
  for (uint32_t j = std::min(count, kMaxSendPeers - 1); j > at; --j) list[j] = list[j - 1];
  list[at] = c;
  if (count < kMaxSendPeers) ++count;
}

// Objects that are not budgeted are written during the walk and cost nothing, even when budget is
// 0. Budgeted ones are collected, sorted, and written until the budget runs out. The array sits in
// a guest frame because the sort routine takes guest addresses.
void ss_serve_objects(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t now, int32_t budget) {
  GuestFrame frame(ctx, 8 + 4 * kMaxSendObjects);
  const uint32_t record = frame.locals(), array = record + 8;
  uint32_t k = 0;
  for (uint32_t o = SendObjects(base).head; o != 0; o = View<SendObject>(base, o).next) {
    const auto& s = View<SendObject>(base, o);
    if (s.budgeted == 0) {
      CallVirtual(ctx, base, o, kSendObjectWriteSlot, {peer});
      continue;
    }
    // A new object is taken without being asked; for others only the low byte of the answer
    // counts. Past kMaxSendObjects, further candidates are left out of this turn.
    if (s.state == kSendObjectNew || (CallVirtual(ctx, base, o, kSendObjectWantsSlot, {peer}) & 0xFF) != 0) {
      if (k < kMaxSendObjects) Store32(base, array + 4 * k++, o);
    }
  }
  if (k == 0) return;
  Store32(base, record, peer);
  Store32(base, record + 4, now);
  // The bounds are inclusive, so three candidates are sorted as 0 to 2; the return on k == 0 keeps
  // an upper bound of -1 from being passed.
  slots::SendCandidateSort.Call(ctx, base, record, array, 0, static_cast<int32_t>(k - 1));
  for (uint32_t j = 0; j < k && budget > 0; ++j, --budget) {
    const uint32_t o = Load32(base, array + 4 * j);
    CallVirtual(ctx, base, o, kSendObjectWriteSlot, {peer});
    slots::WordStoreAt.Call(ctx, base, o, now, peer);
  }
}

// The routine leaves its result in the guest's f1 register, from where it is read and narrowed to
// single precision.
float ss_net_float(PPCContext& ctx, uint8_t* base) {
  slots::NetFloatGet.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// The frame time every frame routine is handed; the sending keeps its own clock.
TB_GUEST_SIGNED_FUNCTION(NetFrameSend, double) {
  // The normal rate and a zero count are stored first, so the early return below does not leave
  // the previous frame's values for the pacing to read. The send pump runs on either path.
  StoreF32(base, kNetSendRate, ImageFloat(base, kNetSendRateNormal));
  Store32(base, kNetSendCandidateCount, 0);
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || slots::NetMultiplayerFlagGet.Call(ctx, base) == 0) {
    TB_CALL(SendPump);
    return;
  }
  const bool front_end = slots::IsFrontEndStage.Call(ctx, base) != 0;
  // Without object traffic the peers still get their turns, property ticks and stamps; only
  // ss_serve_objects is skipped.
  const bool objects = !front_end && ss_participates(base, slots::NetSessionObjectGetAlias.Call(ctx, base));
  if (objects)
    for (uint32_t o = SendObjects(base).head; o != 0; o = View<SendObject>(base, o).next)
      CallVirtual(ctx, base, o, kSendObjectPrepareSlot);

  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  std::array<SendCandidate, kMaxSendPeers> candidates{};
  uint32_t c = 0;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if ((CallVirtual(ctx, base, peer + kPeerExemptProperty, kPropertyValueSlot) & 0xFF) != 0) return;
    // The wait is an unsigned difference, so it stays right when the clock wraps: now 0x10 and
    // last turn 0xFFFFFFF0 give 32.
    ss_insert_candidate(candidates, c,
                     {peer, now - Load32(base, peer + kPeerLastTurn), static_cast<int32_t>(Load32(base, peer + kPeerTurnOrder))});
  });
  Store32(base, kNetSendCandidateCount, c);

  const bool pending = slots::NetSystemLinkGet.Call(ctx, base) != 0;
  const float rate = ImageFloat(base, pending ? kNetSendRatePending : kNetSendRateNormal);
  StoreF32(base, kNetSendRate, rate);
  float turns = static_cast<float>(std::fma(static_cast<double>(ss_net_float(ctx, base)), static_cast<double>(rate),
                                            static_cast<double>(LoadF32(base, kNetPeerTurnCarry))));
  int32_t n = ss_floor_to_int(turns);
  // Only the fraction is carried, and it is taken before the clamp below. With 6.2 turns and 3
  // candidates, 3 peers are served and 0.2 is kept; the surplus whole turns are not saved up.
  StoreF32(base, kNetPeerTurnCarry, turns - static_cast<float>(n));
  if (n > static_cast<int32_t>(c)) n = static_cast<int32_t>(c);

  const float budget_base = static_cast<float>(pending ? kNetObjectBudgetBasePending : kNetObjectBudgetBase);
  const float x = ImageFloat(base, kNetObjectBudgetFactor) * (budget_base * ss_net_float(ctx, base));
  int32_t m = 0;
  // The frame's object budget is split over the peers served. With x = 6, n = 4 and a carry of
  // 0.75 the sum is 2.25, so each peer may get 2 budgeted objects and 0.25 is carried. The test
  // also prevents a division by zero; without turns the carry stays as it was.
  if (n > 0) {
    const float carry = LoadF32(base, kNetObjectBudgetCarry) + x / static_cast<float>(n);
    m = ss_floor_to_int(carry);
    StoreF32(base, kNetObjectBudgetCarry, carry - static_cast<float>(m));
  }

  for (int32_t i = 0; i < n; ++i) {
    const uint32_t peer = candidates[static_cast<uint32_t>(i)].peer;
    if (objects && ss_participates(base, peer)) ss_serve_objects(ctx, base, peer, now, m);
    slots::LobbyPropertyTick.Call(ctx, base, peer);
    // Peers served in one frame share the same time stamp, so the index stored next to it is what
    // separates them when their waits are compared later.
    Store32(base, peer + kPeerLastTurn, now);
    Store32(base, peer + kPeerTurnOrder, static_cast<uint32_t>(i));
  }
  TB_CALL(SendPump);
}
