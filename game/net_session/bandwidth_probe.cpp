// The bandwidth probe: one measurement of this console's rates against the
// title service, published in units on the local peer, and each peer's send
// budget once a second from the rate classes.
#include <cmath>

#include "consolelib/net_qos.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_core/link_upkeep.h"
#include "net_records/peer_table.h"
#include "net_transport/message_pacing.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/property_core.h"
#include "net_session/online_state.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"

using namespace tb;

namespace tb {

// Chooses the rates this console claims and turns them into a send budget for each live peer.
// BandwidthProbeUpdate drives it: it starts a lookup when nothing is measured or under way, lets
// collect_probe take the answer, picks override, system-link, measured or default rates, publishes
// them on the local peer and at intervals calls PeerSendBudgetCompute. The state is one
// BandwidthProbe record in guest memory, which BandwidthProbeConstruct must fill first.
uint32_t RateClassOf(const BandwidthProbe& probe, int32_t v) {
  uint32_t c = 0;
  // No early exit: the last class whose threshold is not above v wins, and a value below them all
  // stays in class 0.
  for (uint32_t j = 0; j < kRateClasses; ++j)
    if (probe.rate_classes[j] <= v) c = j;
  return c;
}

uint32_t RateUnits(uint32_t bits) {
  const int32_t units = static_cast<int32_t>(bits) / static_cast<int32_t>(kRateUnitBits);
  // A rate that reads negative as a signed word (the classes read it so)
  // counts as no rate rather than as a negative number of units.
  if (units < 0) return 0;
  return units > static_cast<int32_t>(kRateUnitsMax) ? kRateUnitsMax : static_cast<uint32_t>(units);
}

}  // namespace tb

namespace {

// The property holds whole units; multiplied back to bits, it can be compared with the class
// thresholds.
uint32_t peer_rate_bits(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t property) {
  return CallVirtual(ctx, base, PeerProperty(peer, property), kPropertyValueSlot) * kRateUnitBits;
}

// Single-precision float to s32 as the game converts: saturating high,
// the lowest value for NaN.
int32_t budget_of(float sum) {
  if (std::isnan(sum)) return INT32_MIN;
  // Casting a float outside the int32 range is undefined, so the limits are tested first.
  if (sum >= 2147483648.0f) return INT32_MAX;
  if (sum <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

// Polls a running lookup. Without a results buffer it leaves probing set, so the next update looks
// again.
void collect_probe(PPCContext& ctx, uint8_t* base, BandwidthProbe& p) {
  const uint32_t results = p.results;
  if (results == 0) return;
  const uint32_t count = Load32(base, results + offsetof(netlib::QosResults, count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = results + sizeof(netlib::QosResults) + i * sizeof(netlib::QosEntry);
    // Unfinished entries are passed over; the first completed one supplies both rates.
    if ((Load8(base, entry + offsetof(netlib::QosEntry, flags)) & netlib::kQosComplete) == 0) continue;
    if (p.measured == 0) {
      p.measured_down = Load32(base, entry + offsetof(netlib::QosEntry, down_bits_per_second));
      p.measured_up = Load32(base, entry + offsetof(netlib::QosEntry, up_bits_per_second));
      p.measured = 1;
    }
    break;
  }
  // The buffer is released only after the entries were read and nothing is pending. If none
  // completed, measured and probing are both 0 and the next update starts another lookup.
  if (Load32(base, results + offsetof(netlib::QosResults, pending)) == 0) {
    p.probing = 0;
    CallGuest(ctx, base, slots::__imp__XNetQosRelease, {results});
    p.results = 0;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BandwidthProbeGet) { return kBandwidthProbe; }

TB_GUEST_SIGNED_FUNCTION(BandwidthProbeConstruct, uint32_t probe) {
  Store32(base, kBandwidthProbeClass, rex::GuestRoutineAddress(slots::BandwidthProbeDelete));
  // Clearing must come before the field stores. Zero in last_publish and last_budget means never,
  // so the first update waits for neither interval.
  rex::FillBytes(base, probe, 0, sizeof(BandwidthProbe));
  auto& p = View<BandwidthProbe>(base, probe);
  p.class_word = kBandwidthProbeClass;
  p.down_bits = kRateUnitsDefault * kRateUnitBits;
  p.up_bits = kRateUnitsDefault * kRateUnitBits;
  for (uint32_t j = 0; j < kRateClasses; ++j) p.rate_classes[j] = kRateClassTable[j];
}

// Only stores the values; they take effect at the next BandwidthProbeUpdate, where an override
// outranks the other sources.
TB_GUEST_SIGNED_FUNCTION(BandwidthOverrideSet, uint32_t p_address, uint8_t arg2, uint32_t arg3, uint32_t arg4) {
  auto& p = View<BandwidthProbe>(base, p_address);
  p.override_on = arg2;
  p.override_down = arg3;
  p.override_up = arg4;
}

TB_GUEST_SIGNED_FUNCTION(BandwidthProbeUpdate, uint32_t probe) {
  auto& p = View<BandwidthProbe>(base, probe);
  if (p.measured == 0 && p.probing == 0) slots::QosServiceLookupStart.Call(ctx, base, probe);
  if (p.probing != 0) collect_probe(ctx, base, p);

  // The defaults stand when the chosen source has nothing valid: on system link without a valid
  // alternative, even a finished measurement is ignored.
  uint32_t down = kRateUnitsDefault, up = kRateUnitsDefault;
  if (p.override_on != 0) {
    down = RateUnits(p.override_down);
    up = RateUnits(p.override_up);
  } else if (slots::NetSystemLinkGet.Call(ctx, base) != 0) {
    if (p.alternative_valid != 0) {
      down = RateUnits(p.alternative_down);
      up = RateUnits(p.alternative_up);
    }
  } else if (p.measured != 0) {
    down = RateUnits(p.measured_down);
    up = RateUnits(p.measured_up);
  }
  // PeerSendBudgetCompute reads up_bits, so both rates are stored before the call below.
  p.down_bits = down * kRateUnitBits;
  p.up_bits = up * kRateUnitBits;

  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  if (local != 0) {
    const uint32_t down_property = PeerProperty(local, kPeerDownRateProperty);
    const uint32_t up_property = PeerProperty(local, kPeerUpRateProperty);
    const bool same = CallVirtual(ctx, base, down_property, kPropertyValueSlot) == down &&
                      CallVirtual(ctx, base, up_property, kPropertyValueSlot) == up;
    // A change waits until ten seconds after the last publish.
    if (!same && (p.last_publish == 0 || now - p.last_publish > kRatePublishMs)) {
      p.last_publish = now;
      slots::PropertySetUInt8.Call(ctx, base, down_property, down);
      slots::PropertySetUInt8.Call(ctx, base, up_property, up);
    }
  }
  if (p.last_budget != 0 && now - p.last_budget <= kBudgetIntervalMs) return;
  p.last_budget = now;
  CallGuest(ctx, base, slots::PeerSendBudgetCompute, {probe});
}

// Shares each band between neighbouring rate classes among the peers fast enough to use it. The
// first pass counts, per class, the peers whose down rate reaches it; the second adds up each
// peer's shares. With three peers counted and two reaching class 1, a peer of down and up class 1
// gets kRateSumStart + band 0 / 3 + band 1 / 2, if this console's up class is at least 1.
TB_GUEST_FUNCTION(PeerSendBudgetCompute) {
  const uint32_t probe = ctx.r3.u32;
  auto& p = View<BandwidthProbe>(base, probe);
  int32_t counts[kRateClasses] = {};
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    // A nonzero step keeps the peer out of the counts, though the second pass still gives it a
    // budget.
    if (slots::PeerConnectStep.Call(ctx, base, peer) != 0) return;
    const int32_t d = static_cast<int32_t>(peer_rate_bits(ctx, base, peer, kPeerDownRateProperty));
    for (uint32_t j = kRateClasses - 1; j >= 1; --j)
      if (d >= p.rate_classes[j]) ++counts[j];
    // Class 0 takes each counted peer, even one below its threshold, in line with RateClassOf.
    ++counts[0];
  });
  const uint32_t mine = RateClassOf(p, static_cast<int32_t>(static_cast<uint32_t>(p.up_bits)));
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const uint32_t dc = RateClassOf(p, static_cast<int32_t>(peer_rate_bits(ctx, base, peer, kPeerDownRateProperty)));
    const uint32_t uc = RateClassOf(p, static_cast<int32_t>(peer_rate_bits(ctx, base, peer, kPeerUpRateProperty)));
    float sum = kRateSumStart;
    for (uint32_t i = 0; i <= mine && i <= dc; ++i) {
      const int32_t width = i > 0 ? p.rate_classes[i] - p.rate_classes[i - 1] : p.rate_classes[0] - kRateBandFloor;
      // A peer whose up class is below the band adds one sharer: with up class 0 in the example
      // above, band 1 is divided by 3 instead of 2.
      const int32_t divisor = counts[i] + (uc < i ? 1 : 0);
      // A band no counted peer reaches is skipped rather than divided by.
      if (divisor == 0) continue;
      sum = static_cast<float>(sum + static_cast<float>(width) / static_cast<float>(divisor));
    }
    Peer(base, peer).send_budget = budget_of(sum);
  });
}

// Bit 0 of flags also frees the record; the address is returned either way, so after a free it
// must not be read through.
TB_GUEST_SIGNED_FUNCTION(BandwidthProbeDelete, uint32_t probe, uint32_t flags) {
  auto& p = View<BandwidthProbe>(base, probe);
  if (p.probing != 0) {
    p.probing = 0;
    CallGuest(ctx, base, slots::__imp__XNetQosRelease, {p.results});
    p.results = 0;
  }
  if (flags & 1) slots::GameFree.Call(ctx, base, probe);
  return probe;
}
