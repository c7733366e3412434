// The two motion records of a network player: on the console that owns the
// player, the record that captures its motion into a ring of 60 samples and
// keeps the per-peer baselines; on every other console, the history that
// holds up to 120 received samples from a fixed pool and the one pending
// discontinuity (a change of the sender's state word).
#include <cmath>

#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "net_records/properties.h"
#include "players/slot_strings.h"
#include "net_records/net_player_table.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "players/player_record.h"
#include "world_records/world_records.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

// Times are 32-bit and wrap. A difference below this value means the first time is at or after the
// second.
constexpr uint32_t kMrHalfRange = 0x80000000u;

LocalPlayerMotionRecord& local(uint8_t* base, uint32_t r) { return View<LocalPlayerMotionRecord>(base, r); }
RemotePlayerMotionHistory& remote(uint8_t* base, uint32_t r) { return View<RemotePlayerMotionHistory>(base, r); }

// Gives a sample its class word and neutral contents: default position, zero angles and a
// reference with the invalid id.
void fresh_sample(uint8_t* base, MotionSample& s, uint32_t class_word) {
  const float zero = ImageFloat(base, kMotionZero);
  s.link = class_word;
  s.time = 0;
  for (uint32_t i = 0; i < 3; ++i) s.position[i] = LoadF32(base, kMotionDefaultPosition + 4 * i);
  s.yaw = zero;
  s.pitch = zero;
  s.ref.kind = 0;
  s.ref.id = Load32(base, kInvalidIdWord);
  s.ref.flag = 0;
  s.state_byte = 0;
  s.state_word = 0;
}

uint32_t free_list_of(uint32_t r) { return r + uint32_t{offsetof(RemotePlayerMotionHistory, free_list)}; }

// a is after b: a - b in [1, 2^31 - 1].
bool after(uint32_t a, uint32_t b) {
  // Unsigned subtraction carries the order across the wrap: for a = 5 and b = 0xFFFFFFFE, d is 7,
  // so a is after b. Equal times give 0 and are not after each other.
  const uint32_t d = a - b;
  return d != 0 && d < kMrHalfRange;
}

// Fills ring entry i from the live player. Each failing test returns before the entry is touched,
// so the old sample stays whole.
bool capture(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t i) {
  const uint32_t owner = local(base, r).owner;
  if (owner == 0 || i >= kCaptureRing) return false;
  if (CallVirtual(ctx, base, owner, kNetObjectGetTypeSlot) != kNetObjectTypePlayer) return false;
  const uint32_t index = ReplicationCallsUp().net_player_setting_get.Call(ctx, base, owner);
  // A player index outside the four records names no player to read.
  const uint32_t player = index < 4 ? PlayerRecordWord(base, index) : 0;
  if (player == 0) return false;
  // Reading needs the owner's player selected. The earlier selection is put back at the end, so no
  // return may be added in between.
  const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
  slots::SelectCurrentPlayer.Call(ctx, base, index);
  const float full = ImageFloat(base, kMotionFullTurn), zero = ImageFloat(base, kMotionZero);
  const float to_angle = ImageFloat(base, kDegreesToMotionAngle);
  const auto& pl = View<PlayerRecord>(base, player);
  float yaw = pl.yaw * to_angle;
  // A full turn of 0 (or not a number) would never end the wrap.
  if (full > zero && std::isfinite(yaw)) {
    // Large angles are reduced in one step, which keeps the loops below short; at very large
    // floats, taking off one turn would not even change the value. With a turn of 360, -6000
    // becomes -240 here and then 120.
    if (std::fabs(yaw) >= 16.0f * full) yaw = std::fmod(yaw, full);
    while (yaw >= full) yaw -= full;
    while (yaw < zero) yaw += full;
  }
  float pitch = pl.pitch * to_angle;
  const float upper = ImageFloat(base, kStatePitchOffset), lower = ImageFloat(base, kMotionPitchLower);
  if (pitch > upper) pitch = upper;
  if (pitch < lower) pitch = lower;
  auto& s = local(base, r).samples[i];
  for (uint32_t k = 0; k < 3; ++k) s.position[k] = LoadF32(base, player + kPlayerPositionField + 4 * k);
  s.yaw = yaw;
  s.pitch = pitch;
  const uint32_t empty = slots::EmptySharedObjectRefGet.Call(ctx, base);
  const auto& none = View<SharedObjectRef>(base, empty);
  s.ref.kind = none.kind;
  s.ref.id = none.id;
  s.ref.flag = none.flag;
  s.time = slots::NetTimeCachedGet.Call(ctx, base);
  const uint32_t body = pl.body_object;
  // The state comes from the owner of the player's body: 16 bits at its start and the byte at +2.
  // Without a body or an owner both are 0.
  const uint32_t named = body != 0 ? View<PositionRecord>(base, body).owner.get() : 0;
  s.state_word = named != 0 ? Load16(base, named) : 0;
  s.state_byte = named != 0 ? Load8(base, named + 2) : 0;
  slots::SelectCurrentPlayer.Call(ctx, base, remembered);
  return true;
}

}  // namespace

// ---- Send side ------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(LocalPlayerMotionRecordInit, uint32_t r, uint32_t owner) {
  slots::PeerStateRingConstruct.Call(ctx, base, r);
  auto& rec = local(base, r);
  rec.owner = owner;
  // Stored after the base construct, so that this class's word is the one that remains.
  Store32(base, r, Load32(base, kLocalMotionClassWord));
  for (auto& s : local(base, r).samples) fresh_sample(base, s, Load32(base, kMotionSampleClassWord));
  local(base, r).change_messages = 0;
  const float zero = ImageFloat(base, kMotionZero);
  for (uint32_t k = 0; k < kBaselineEntries; ++k) {
    local(base, r).last_sent_x[k] = zero;
    local(base, r).last_sent_z[k] = zero;
  }
  return r;
}

TB_GUEST_SIGNED_FUNCTION(LocalPlayerMotionRecordDestruct, uint32_t r) {
  Store32(base, r, Load32(base, kLocalMotionClassWord));
  for (uint32_t m = local(base, r).change_messages; m != 0;) {
    // The link is read before the message is destroyed, since its memory may not be used
    // afterwards.
    const uint32_t next = View<PlayerStateChangeMessage>(base, m).list_next;
    DestroyMessage(ctx, base, m);
    m = next;
  }
  local(base, r).change_messages = 0;
  for (uint32_t i = kCaptureRing; i-- > 0;) local(base, r).samples[i].link = Load32(base, kObjectRootClassWord);
  // The base part goes last, after the messages and samples that belong to this class.
  slots::PeerStateRingDestruct.Call(ctx, base, r);
}

TB_GUEST_SIGNED_FUNCTION(LocalPlayerMotionRecordDestroy, uint32_t r, uint32_t flags) {
  slots::LocalPlayerMotionRecordDestruct.Call(ctx, base, r);
  // Bit 0 asks for the memory to be freed as well. The returned r is then just an address and must
  // not be read through.
  if (flags & 1) slots::GameFree.Call(ctx, base, r);
  return r;
}

TB_GUEST_SIGNED_FUNCTION(StoreRingEntry, uint32_t arg1,
                         uint32_t arg2) { return capture(ctx, base, arg1, arg2) ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(LocalPlayerMotionPeerReset, uint32_t r, uint32_t peer) {
  slots::BaselineEntryReset.Call(ctx, base, r, peer);
  if (peer == 0) return;
  const int32_t k = Peer(base, peer).connection;
  // The arrays are indexed by connection, so a peer without a connection in range has no entry to
  // clear.
  if (k < 0 || k >= static_cast<int32_t>(kBaselineEntries)) return;
  local(base, r).last_sent_x[k] = ImageFloat(base, kMotionZero);
  local(base, r).last_sent_z[k] = ImageFloat(base, kMotionZero);
}

TB_GUEST_SIGNED_FUNCTION(LocalPlayerMotionWants) { return 0; }

// ---- Receive side -----------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(RemotePlayerMotionHistoryInit, uint32_t r, uint32_t owner) {
  slots::SampleHistoryConstruct.Call(ctx, base, r);
  Store32(base, r, Load32(base, kRemoteMotionClassWord));
  remote(base, r).owner = owner;
  for (auto& s : remote(base, r).samples) fresh_sample(base, s, Load32(base, kMotionSampleClassWord));
  slots::SlotListClear.Call(ctx, base, free_list_of(r));
  // All 120 samples embedded in the record go into the free list, so the record must not move
  // while it is in use.
  slots::SlotListInit.Call(ctx, base, free_list_of(r), static_cast<uint32_t>(sizeof(MotionSample)), kRemoteSamples,
                           r + static_cast<uint32_t>(offsetof(RemotePlayerMotionHistory, samples)));
  auto& h = remote(base, r);
  h.event_pending = 0;
  h.event_time = 0;
  h.event_kind = kEventNone;
  h.event_reached = 0;
  h.reached_time = 0;
  return r;
}

TB_GUEST_SIGNED_FUNCTION(RemotePlayerMotionHistoryDestruct, uint32_t r) {
  slots::SlotListClear.Call(ctx, base, free_list_of(r));
  for (uint32_t i = kRemoteSamples; i-- > 0;) remote(base, r).samples[i].link = Load32(base, kObjectRootClassWord);
  slots::SampleHistoryDestruct.Call(ctx, base, r);
}

TB_GUEST_SIGNED_FUNCTION(RemotePlayerMotionHistoryDestroy, uint32_t r, uint32_t flags) {
  slots::RemotePlayerMotionHistoryDestruct.Call(ctx, base, r);
  if (flags & 1) slots::GameFree.Call(ctx, base, r);
  return r;
}

TB_GUEST_FUNCTION(MotionSampleAdd) {
  // r6 and r7 are passed over because the two floats in f1 and f2 take up their places in the
  // argument list. All registers are read before the first call, which may overwrite them.
  const uint32_t r = ctx.r3.u32, time = ctx.r4.u32, position = ctx.r5.u32, ref = ctx.r8.u32;
  const float yaw = static_cast<float>(ctx.f1.f64), pitch = static_cast<float>(ctx.f2.f64);
  const uint8_t state_byte = ctx.r9.u8;
  const uint16_t state_word = static_cast<uint16_t>(ctx.r10.u32);
  uint32_t s = slots::SlotListTake.Call(ctx, base, free_list_of(r));
  if (s == 0) {
    const int32_t oldest = static_cast<int32_t>(static_cast<uint32_t>(slots::SampleHistoryOldestIndex.Call(ctx, base,
                                                                                                           r)));
    // With the pool used up, the oldest sample makes room. The second take depends on the removal
    // handing that sample back, as RemoteMotionReleaseSample does; a negative index means there is
    // none to remove.
    if (oldest >= 0) slots::SampleHistoryRemoveAt.Call(ctx, base, r, static_cast<int32_t>(oldest));
    s = slots::SlotListTake.Call(ctx, base, free_list_of(r));
    if (s == 0) return;
  }
  auto& sample = View<MotionSample>(base, s);
  sample.time = time;
  for (uint32_t i = 0; i < 3; ++i) sample.position[i] = LoadF32(base, position + 4 * i);
  sample.yaw = yaw;
  sample.pitch = pitch;
  const auto& source = View<SharedObjectRef>(base, ref);
  sample.ref.kind = source.kind;
  sample.ref.id = source.id;
  sample.ref.flag = source.flag;
  sample.state_byte = state_byte;
  sample.state_word = state_word;
  // A sample the history refuses goes back to the pool at once, or each refusal would leave one
  // fewer for good.
  if (CallGuest(ctx, base, slots::SampleHistoryAdd, {r, s}) == 0)
    slots::SlotListRemoveFirst.Call(ctx, base, free_list_of(r), s);
}

TB_GUEST_SIGNED_FUNCTION(MotionEventRecord, uint32_t r, uint32_t t, int32_t k) {
  auto& h = remote(base, r);
  // A pending event gives way to one at the same time or later, not to an earlier one.
  bool accept = h.event_pending == 0 || t - h.event_time < kMrHalfRange;
  // An event at or before the reached time is already past. With 1000 reached, t = 1000 gives 0
  // and is refused, while t = 1001 wraps to 0xFFFFFFFF and is taken.
  if (h.event_reached != 0 && h.reached_time - t < kMrHalfRange) accept = false;
  if (!accept) return;
  h.event_pending = 1;
  h.event_time = t;
  // An unknown kind still moves the pending time; just the stored kind stays as it was.
  if (k < 0 || k > 3) return;
  // A snap (2) outranks a plain change (1), which outranks kind 0; kind 3
  // always takes over.
  static constexpr int32_t kMerge[4][5] = {
      {0, 1, 2, 0, 0}, {1, 1, 2, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}};
  const int32_t old = h.event_kind;
  // The row is the new kind and the column the old one: a plain change arriving on a snap gives
  // kMerge[1][2] = 2, so the snap stays. Old kinds 3 and 4 yield to whatever arrives.
  if (old >= 0 && old <= 4) h.event_kind = kMerge[k][old];
}

// Yields the earlier sample's time p as long as the gap is within the lag window and no event lies
// between the two samples; otherwise it yields the time of s.
TB_GUEST_SIGNED_FUNCTION(RemoteMotionSampleTime, uint32_t r, uint32_t s, uint32_t p) {
  const uint32_t st = View<MotionSample>(base, s).time;
  if (p == 0) {
    return st;
  }
  const uint32_t pt = View<MotionSample>(base, p).time;
  const auto& h = remote(base, r);
  uint32_t t;
  if (h.event_pending == 0 && h.event_reached == 0) {
    t = pt;
  } else {
    bool bounded = false;
    uint32_t e = 0;
    // The pending event is tried before the reached one, and either counts just when s lies after
    // it. If neither does, t becomes st.
    if (h.event_pending == 1 && after(st, h.event_time)) {
      bounded = true;
      e = h.event_time;
    } else if (h.event_reached == 1 && after(st, h.reached_time)) {
      bounded = true;
      e = h.reached_time;
    }
    // No lag is measured across the event.
    t = !bounded ? st : (e - pt < kMrHalfRange ? st : pt);
  }
  // For samples at 900 and 1000, an event at 950 lies between them and gives 1000. One at 880 is
  // before both, so 900 is kept if 100 ms fits the window. A p later than s wraps to a huge gap
  // and also gives st.
  return st - t > kLagWindowMs ? st : t;
}

TB_GUEST_SIGNED_FUNCTION(RemoteMotionReleaseSample, uint32_t arg1, uint32_t arg2) {
  // Hands the sample back to the pool, which MotionSampleAdd counts on when it drops the oldest
  // one.
  slots::SlotListRemoveFirst.Call(ctx, base, free_list_of(arg1), arg2);
}

// Jumping is allowed just while no event is pending; MotionEventRecord withdraws it by setting the
// flag.
TB_GUEST_SIGNED_FUNCTION(RemoteMotionMayJump, uint32_t arg1) { return remote(base, arg1).event_pending == 0 ? 1 : 0; }
