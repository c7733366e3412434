// The ordered classes: player hits (0x30), object state changes (0x32),
// amounts added and taken (0x33, 0x34) and generation waits (0x4c).
#include <cmath>

#include "game_pools/pools.h"
#include "core_vector/vector.h"
#include "game_setup/game_setup.h"
#include "stage_words/stage_words.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "net_transport/net_objects.h"
#include "net_replication/upper_calls.h"
#include "player_control/upper_calls.h"

using namespace tb;

namespace {

// The hit routine's threshold: a hit must pass it to be sent (the game's
// 0.0).
constexpr uint32_t kHitThreshold = kConstA80;

constexpr uint32_t kHitAttackerRef = offsetof(PlayerHitMessage, attacker), kHitTargetRef = offsetof(PlayerHitMessage, target);
constexpr uint32_t kHitAmountA = offsetof(PlayerHitMessage, amount_a), kHitAmountB = offsetof(PlayerHitMessage, amount_b);
constexpr uint32_t kSubjectRef = offsetof(ObjectAmountMessage, subject);
// The state change and the amount messages share one subject offset, so the same constant serves
// both layouts.
static_assert(kSubjectRef == offsetof(ObjectStateChangeMessage, subject));

// The answers of OrderCheck. Only a due message may take effect; not_due_answer turns the others
// into the return value of an apply routine, where 0 keeps the message waiting and 1 finishes it.
enum Order : uint32_t { kDue = 0, kEarly = 1, kStale = 2, kNoPeer = 3 };

void write(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t v, uint32_t bits) {
  slots::BitStreamWrite.Call(ctx, base, s, v, bits);
}
uint32_t read(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t bits) {
  return slots::BitStreamRead.Call(ctx, base, s, bits);
}

// May give 0, which callers must test before they construct a message there.
uint32_t alloc(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return slots::AllocFromPoolZero.Call(ctx, base, size);
}
// Runs after OrderedMessageConstruct in each create and build routine here, so the derived class
// word is the one that stays.
void set_class(uint8_t* base, uint32_t m, uint32_t index) {
  View<NetMessage>(base, m).class_word = Load32(base, SharedWorldClassWordAt(index));
}

uint32_t order_check(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return slots::OrderCheck.Call(ctx, base, m);
}
// Answers for a message whose order test did not find it due: early ones
// wait, stale ones and those without a peer are dropped.
uint32_t not_due_answer(uint32_t order) { return order == kEarly ? 0 : 1; }
// Finishes a due message. It also runs for a due message whose effect was skipped, since otherwise
// the sender's order would not move on and its later messages would stay early.
uint32_t order_advance(PPCContext& ctx, uint8_t* base, uint32_t m) {
  slots::OrderAdvance.Call(ctx, base, m);
  return 1;
}

bool owned_here(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return slots::NetObjectIsLocal.Call(ctx, base, object) != 0;
}
bool own_ready(PPCContext& ctx, uint8_t* base) {
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  return own != 0 && PeerReplicationReady(base, own) != 0;
}

// The message's sender owns the object it acts for: a peer may not hit with,
// or change, another console's objects.
bool sent_by_owner(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t object) {
  // The connection is signed and its range is tested before it is used to look up a peer. A bad
  // connection or an empty slot counts as not the owner.
  const int32_t connection = View<NetMessage>(base, m).connection;
  if (!ConnectionIndexValid(base, connection)) return false;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
  return peer != 0 && NetRecordAt(base, object).owner == peer;
}

// The wait's two flags, passed as the hit routine gives them.
void send_generation_wait(PPCContext& ctx, uint8_t* base, uint32_t target, uint8_t pass_a, uint8_t pass_b) {
  // The two flag bytes live in this guest frame, so ObjectGenerationWaitSend has to copy them
  // before the frame ends, which its build step does. The second byte is inverted: a pass_b of 0
  // is stored as 1, and any other value as 0.
  GuestFrame f(ctx, 16);
  Store8(base, f.locals(), pass_a);
  Store8(base, f.locals() + 1, pass_b == 0 ? 1 : 0);
  CallGuest(ctx, base, slots::ObjectGenerationWaitSend, {target, 0, f.locals(), 0});
}

uint32_t player_of(PPCContext& ctx, uint8_t* base, uint32_t record) {
  // The setting is read as signed so that a negative slot fails the range test. Slots 0 to 3 give
  // a player record; all else gives 0, which callers treat as no player.
  const int32_t slot = static_cast<int32_t>(ReplicationCallsUp().net_player_setting_get.Call(ctx, base, record));
  return slot >= 0 && slot < 4 ? PlayerRecordAddress(base, static_cast<uint32_t>(slot)) : 0;
}

void copy_ref(uint8_t* base, uint32_t to, uint32_t from) { NetRefCopy(base, to, from); }

// Makes a blank message for both amount classes and the generation wait, which share one layout
// and differ here only in the class index. Callers that write further fields must test for 0
// first.
uint32_t create_amount(PPCContext& ctx, uint8_t* base, uint32_t index) {
  const uint32_t m = alloc(ctx, base, sizeof(ObjectAmountMessage));
  if (m == 0) return 0;
  slots::OrderedMessageConstruct.Call(ctx, base, m);
  set_class(base, m, index);
  NetRefClear(base, m + kSubjectRef);
  return m;
}

// The amount classes' arrival: sign +1 adds, -1 takes away.
uint32_t amount_apply(PPCContext& ctx, uint8_t* base, uint32_t m, float sign) {
  const uint32_t order = order_check(ctx, base, m);
  if (order != kDue) return not_due_answer(order);
  auto& a = View<ObjectAmountMessage>(base, m);
  // An object that cannot be resolved loses the change, but the message still counts as handled.
  const uint32_t object = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kSubjectRef);
  if (object != 0) {
    const uint32_t g = slots::GenerationCompare.Call(ctx, base, static_cast<uint32_t>(a.generation), object);
    // Between 1 and 7 the message waits, with the order not advanced, so it can be tried again. At
    // 0 the generations agree and the amount is applied; 8 and above finish the message without
    // applying it.
    if (g >= 1 && g <= 7) return 0;
    if (g == 0) {
      const float v = LoadF32(base, object + netobject::kAmountValue);
      // With a stored value of 100 and an amount of 25, the add class leaves 125 and the subtract
      // class 75.
      StoreF32(base, object + netobject::kAmountValue, v + sign * static_cast<float>(a.amount.get()));
    }
  }
  return order_advance(ctx, base, m);
}

}  // namespace

// ---- Player hits ------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageCreate) {
  const uint32_t m = alloc(ctx, base, sizeof(PlayerHitMessage));
  if (m != 0) {
    slots::OrderedMessageConstruct.Call(ctx, base, m);
    set_class(base, m, kClassPlayerHit);
    NetRefClear(base, m + kHitAttackerRef);
    NetRefClear(base, m + kHitTargetRef);
    auto& h = View<PlayerHitMessage>(base, m);
    // Both amounts start at the threshold itself, which does not pass the strict comparison used
    // in PlayerHitSend.
    h.amount_a = LoadF32(base, kHitThreshold);
    h.amount_b = LoadF32(base, kHitThreshold);
  }
  return m;
}

// Fills memory the caller has already allocated. The target must not be 0, because its generation
// is read straight from the object.
TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageBuild, uint32_t m, uint32_t attacker, uint32_t target, uint8_t final_hit,
                         uint8_t pass_a, uint8_t pass_b, float a, float b) {
  slots::OrderedMessageConstruct.Call(ctx, base, m);
  set_class(base, m, kClassPlayerHit);
  NetRefToObject(ctx, base, m + kHitAttackerRef, attacker);
  NetRefToObject(ctx, base, m + kHitTargetRef, target);
  auto& h = View<PlayerHitMessage>(base, m);
  // The target's generation at the time of the hit travels along, so that the receiver can tell
  // whether its own copy of the target is in the same generation.
  h.target_generation = Load32(base, target + netobject::kGeneration);
  h.amount_a = a;
  h.amount_b = b;
  h.final_hit = final_hit;
  h.pass_a = pass_a;
  h.pass_b = pass_b;
  // A built hit belongs to no connection's chain, so destroying it leaves the connection slot
  // alone.
  h.chained = 0;
  h.chain_next = 0;
  h.chain_previous = 0;
}

// Takes the hit out of its connection's chain before the base part goes. In a chain A, B, C with C
// the newest, removing C puts B in the slot and clears B's next link; removing B joins A and C and
// leaves the slot at C.
TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageDestruct, uint32_t m) {
  auto& h = View<PlayerHitMessage>(base, m);
  const int32_t connection = h.ordered.header.connection;
  if (h.chained != 0 && ConnectionIndexValid(base, connection)) {
    // The connection slot keeps the newest hit in its first word.
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
    // Only the newest hit is named by the slot. Without this store the slot would go on pointing
    // at a message that is going away.
    if (slot != 0 && Load32(base, slot) == m) Store32(base, slot, h.chain_previous);
    if (h.chain_next != 0) View<PlayerHitMessage>(base, h.chain_next).chain_previous = h.chain_previous.get();
    if (h.chain_previous != 0) View<PlayerHitMessage>(base, h.chain_previous).chain_next = h.chain_next.get();
    h.chain_next = 0;
    h.chain_previous = 0;
  }
  // Both references return to their base class word before the ordered base is destructed.
  h.attacker.handle_class = kPropertyValueClass;
  h.target.handle_class = kPropertyValueClass;
  slots::OrderedMessageDestruct.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageDestroy, uint32_t m, uint32_t flags) {
  slots::PlayerHitMessageDestruct.Call(ctx, base, m);
  // Bit 0 of the flags asks for the memory to be freed too; without it the caller keeps the
  // storage.
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageClassId) { return kPlayerHitClassId; }

// The order and widths of the fields are the wire format. PlayerHitMessageRead must take them in
// the same order, or everything after the first difference in the stream is misread.
TB_GUEST_FUNCTION(PlayerHitMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::OrderNumberWrite.Call(ctx, base, m, s);
  slots::NetRefWrite.Call(ctx, base, m + kHitAttackerRef, s);
  slots::NetRefWrite.Call(ctx, base, m + kHitTargetRef, s);
  const auto& h = View<PlayerHitMessage>(base, m);
  // Only the low bits of the generation are sent. The mask works because kGenerations is a power
  // of two.
  write(ctx, base, s, h.target_generation & (kGenerations - 1), kGenerationBits);
  // The amounts go out as their raw 32-bit words, so no precision is lost, and any bit pattern can
  // arrive at the other end.
  write(ctx, base, s, Load32(base, m + kHitAmountA), 32);
  write(ctx, base, s, Load32(base, m + kHitAmountB), 32);
  for (uint8_t f : {h.final_hit, h.pass_a, h.pass_b}) write(ctx, base, s, f != 0 ? 1 : 0, 1);
}

TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageRead, uint32_t m, uint32_t s) {
  // The class id is read only to move the stream past it; the message object already has its
  // class.
  read(ctx, base, s, kClassIdBits);
  slots::OrderNumberRead.Call(ctx, base, m, s);
  slots::NetRefRead.Call(ctx, base, m + kHitAttackerRef, s);
  slots::NetRefRead.Call(ctx, base, m + kHitTargetRef, s);
  auto& h = View<PlayerHitMessage>(base, m);
  h.target_generation = read(ctx, base, s, kGenerationBits);
  Store32(base, m + kHitAmountA, read(ctx, base, s, 32));
  Store32(base, m + kHitAmountB, read(ctx, base, s, 32));
  h.final_hit = read(ctx, base, s, 1) != 0 ? 1 : 0;
  h.pass_a = read(ctx, base, s, 1) != 0 ? 1 : 0;
  h.pass_b = read(ctx, base, s, 1) != 0 ? 1 : 0;
}

// The chain links and the chained flag are left out on purpose of the chain's rule: the chain
// holds the source message, not its copy, so copying the links would let the copy's destruction
// unlink the wrong hit.
TB_GUEST_SIGNED_FUNCTION(PlayerHitMessageCopyFrom, uint32_t m, uint32_t from) {
  slots::OrderedCopyFrom.Call(ctx, base, m, from);
  copy_ref(base, m + kHitAttackerRef, from + kHitAttackerRef);
  copy_ref(base, m + kHitTargetRef, from + kHitTargetRef);
  auto& h = View<PlayerHitMessage>(base, m);
  const auto& f = View<PlayerHitMessage>(base, from);
  h.target_generation = f.target_generation.get();
  h.amount_a = f.amount_a.get();
  h.amount_b = f.amount_b.get();
  h.final_hit = f.final_hit;
  h.pass_a = f.pass_a;
  h.pass_b = f.pass_b;
}

TB_GUEST_FUNCTION(PlayerHitSend) {
  const uint32_t attacker = ctx.r3.u32, target = ctx.r4.u32;
  const uint8_t final_hit = ctx.r7.u8, pass_a = ctx.r8.u8, pass_b = ctx.r9.u8, force = ctx.r10.u8;
  const float a = static_cast<float>(ctx.f1.f64), b = static_cast<float>(ctx.f2.f64);
  // Nothing happens while ordered replication is off or without a target, not even the generation
  // wait at the end.
  if (slots::PlayerObjectStep.Call(ctx, base) == 0 || target == 0) return;
  const float k = LoadF32(base, kHitThreshold);
  // Comparisons are strict, so a hit whose two amounts equal the threshold goes out only when
  // forced or final. The attacker must be owned here because receivers drop hits from a sender
  // that does not own the attacker.
  if ((force != 0 || a > k || b > k || final_hit != 0) && attacker != 0 && owned_here(ctx, base, attacker) &&
      own_ready(ctx, base)) {
    ReplicationCallsUp().net_object_timed_update.Call(ctx, base, target, attacker, a, k);
    const uint32_t m = alloc(ctx, base, sizeof(PlayerHitMessage));
    if (m != 0) {
      slots::PlayerHitMessageBuild.Call(ctx, base, m, attacker, target, final_hit, pass_a, pass_b, a, b);
      // Each sender in this file appends the message to the order history before sending it to the
      // peers; keep the two steps in this order.
      slots::OrderHistoryAppend.Call(ctx, base, m);
      CallGuest(ctx, base, slots::OrderedSendToPeers, {m});
    }
  }
  // This stands apart from the send above. A final hit on a target owned here sends the wait even
  // when the attacker belongs to another console or the hit message could not be allocated.
  if (final_hit != 0 && owned_here(ctx, base, target)) send_generation_wait(ctx, base, target, pass_a, pass_b);
}

// The player's hits send through their folder's place.
const tb::UpperRoutineFill fill_player_hit_send{tb::PlayerControlCallsUp().player_hit_send, tb::slots::PlayerHitSend};

// Applies a hit from a peer. The tests run from order, to references and ownership, to generation,
// and each failure picks between waiting (0) and finishing without effect (1 through
// order_advance).
TB_GUEST_SIGNED_FUNCTION(PlayerHitApply, uint32_t m) {
  const uint32_t order = order_check(ctx, base, m);
  if (order != kDue) {
    return not_due_answer(order);
  }
  const auto& h = View<PlayerHitMessage>(base, m);
  const uint32_t attacker = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kHitAttackerRef);
  const uint32_t target = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kHitTargetRef);
  // Waiting would not help here: the message is finished without effect, and the sender's
  // following messages can proceed.
  if (attacker == 0 || target == 0 || !sent_by_owner(ctx, base, m, attacker)) {
    return order_advance(ctx, base, m);
  }
  const uint32_t g = slots::GenerationCompare.Call(ctx, base, static_cast<uint32_t>(h.target_generation), target);
  // The target here is not yet at a matching generation, so the hit waits without advancing the
  // order.
  if (g >= 1 && g <= 7) {
    return 0;
  }
  const float a = h.amount_a, b = h.amount_b;
  // The amounts arrive as raw bits and may hold NaN or infinity, which would spread through later
  // arithmetic; such a hit is finished without effect.
  if (g == 0 && std::isfinite(a) && std::isfinite(b)) {
    const uint32_t player = player_of(ctx, base, target);
    // The target must be in one of the four player slots with a death state of 0, so a further hit
    // does not land on a player already dead.
    if (player != 0 && View<PlayerRecord>(base, player).death_state == 0) {
      const uint8_t final_hit = h.final_hit, pass_a = h.pass_a, pass_b = h.pass_b;
      slots::PlayerHitDirectionApply.Call(ctx, base, attacker, target, 0u, 0u, final_hit, a, b);
      // The same answer as in PlayerHitSend, here for a final hit that came from a peer: the
      // console that owns the target sends the wait.
      if (final_hit != 0 && owned_here(ctx, base, target)) send_generation_wait(ctx, base, target, pass_a, pass_b);
    }
  }
  return order_advance(ctx, base, m);
}

// Works out the horizontal direction from attacker to target and passes it on with the hit. The
// third and fourth arguments are not used.
TB_GUEST_SIGNED_FUNCTION(PlayerHitDirectionApply, uint32_t arg1, uint32_t arg2, uint32_t, uint32_t, uint8_t arg5,
                         double float1, double float2) {
  const uint32_t attacker = arg1, target = arg2, final_hit = arg5;
  const float a = static_cast<float>(float1), b = static_cast<float>(float2);
  const uint32_t pa = player_of(ctx, base, attacker), pt = player_of(ctx, base, target);
  // The threshold value doubles as the neutral direction, kept when either body is missing or both
  // stand at nearly the same point.
  float dx = LoadF32(base, kHitThreshold), dz = dx;
  const uint32_t body_a = pa != 0 ? View<PlayerRecord>(base, pa).body_object.get() : 0;
  const uint32_t body_t = pt != 0 ? View<PlayerRecord>(base, pt).body_object.get() : 0;
  if (body_a != 0 && body_t != 0) {
    GuestFrame f(ctx, 16);
    const uint32_t d = f.locals();
    // Each body holds its position as three floats from offset 12. An attacker at (0, 0, 0) and a
    // target at (3, 0, 4) give (3, 0, 4), which normalises to dx 0.6 and dz 0.8.
    for (uint32_t i = 0; i < 3; ++i)
      StoreF32(base, d + 4 * i, LoadF32(base, body_t + 12 + 4 * i) - LoadF32(base, body_a + 12 + 4 * i));
    // A near-zero vector has no usable direction, and normalising it would divide by almost
    // nothing.
    if (slots::Vec3IsNearlyZero.Call(ctx, base, d) == 0) {
      slots::Vec3Normalise.Call(ctx, base, d, d);
      const auto& direction = View<Vec3>(base, d);
      // Height takes part in the normalising but is not passed on, so dx and dz shrink as the
      // height difference grows: (3, 12, 4) has length 13 and gives about 0.23 and 0.31.
      dx = direction.x;
      dz = direction.z;
    }
  }
  // On the way from PlayerHitApply, player_of has already shown that the target's slot lies
  // between 0 and 3.
  const uint32_t slot = ReplicationCallsUp().net_player_setting_get.Call(ctx, base, target);
  slots::PlayerTakeNetworkHit.Call(ctx, base, 0u, 0u, 0u, 0u, slot, final_hit, a, b, dx, dz);
}

// ---- Object state changes ---------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeCreate) {
  const uint32_t m = alloc(ctx, base, sizeof(ObjectStateChangeMessage));
  if (m != 0) {
    slots::OrderedMessageConstruct.Call(ctx, base, m);
    set_class(base, m, kClassStateChange);
    NetRefClear(base, m + kSubjectRef);
    // Stamped from the cached network time of the console that creates the message. It is not
    // sent, unlike change_time.
    View<ObjectStateChangeMessage>(base, m).created_time = slots::NetTimeCachedGet.Call(ctx, base);
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeBuild, uint32_t m, uint32_t object, uint32_t time, uint8_t select,
                         uint32_t value, uint8_t flag) {
  slots::OrderedMessageConstruct.Call(ctx, base, m);
  set_class(base, m, kClassStateChange);
  NetRefCopySelf(base, m + kSubjectRef, object);
  auto& c = View<ObjectStateChangeMessage>(base, m);
  c.change_time = time;
  // NetEventSendC raises the object's generation before it builds, so this is the generation the
  // change leads to, not the one it left.
  c.new_generation = Load32(base, object + netobject::kGeneration);
  c.select_flag = select;
  c.state_value = value;
  c.state_flag = flag;
  c.created_time = slots::NetTimeCachedGet.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeDestroy, uint32_t m, uint32_t flags) {
  // The single reference goes back to its base class word before the base destruct, and the memory
  // is freed only if bit 0 of the flags is set.
  View<ObjectStateChangeMessage>(base, m).subject.handle_class = kPropertyValueClass;
  slots::OrderedMessageDestruct.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeClassId) { return kObjectStateChangeClassId; }

TB_GUEST_FUNCTION(ObjectStateChangeWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::OrderNumberWrite.Call(ctx, base, m, s);
  slots::NetRefWrite.Call(ctx, base, m + kSubjectRef, s);
  const auto& c = View<ObjectStateChangeMessage>(base, m);
  write(ctx, base, s, c.change_time, 32);
  write(ctx, base, s, c.new_generation & (kGenerations - 1), kGenerationBits);
  write(ctx, base, s, c.select_flag != 0 ? 1 : 0, 1);
  // One bit tells whether a value follows. A value of 0 costs 1 bit and a value of 5 costs 9; the
  // value must fit in 8 bits, as only its low byte is sent.
  write(ctx, base, s, c.state_value != 0 ? 1 : 0, 1);
  if (c.state_value != 0) write(ctx, base, s, c.state_value & 0xFF, 8);
  write(ctx, base, s, c.state_flag != 0 ? 1 : 0, 1);
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  slots::OrderNumberRead.Call(ctx, base, m, s);
  slots::NetRefRead.Call(ctx, base, m + kSubjectRef, s);
  auto& c = View<ObjectStateChangeMessage>(base, m);
  c.change_time = read(ctx, base, s, 32);
  c.new_generation = read(ctx, base, s, kGenerationBits);
  c.select_flag = read(ctx, base, s, 1) != 0 ? 1 : 0;
  // The eight value bits may be read only when the leading bit is set, since the writer leaves
  // them out for 0.
  c.state_value = read(ctx, base, s, 1) != 0 ? read(ctx, base, s, 8) : 0;
  c.state_flag = read(ctx, base, s, 1) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeCopyFrom, uint32_t m, uint32_t from) {
  slots::OrderedCopyFrom.Call(ctx, base, m, from);
  copy_ref(base, m + kSubjectRef, from + kSubjectRef);
  auto& c = View<ObjectStateChangeMessage>(base, m);
  const auto& f = View<ObjectStateChangeMessage>(base, from);
  // created_time is not copied, so the copy keeps the time of its own creation.
  c.new_generation = f.new_generation.get();
  c.change_time = f.change_time.get();
  c.select_flag = f.select_flag;
  c.state_value = f.state_value.get();
  c.state_flag = f.state_flag;
}

// Announces a state change of an object to the peers. The object should be one this console owns,
// because ObjectStateChangeApply skips changes whose sender is not the owner.
TB_GUEST_SIGNED_FUNCTION(NetEventSendC, uint32_t object, uint8_t select, uint32_t value, uint8_t flag) {
  if (object == 0 || !own_ready(ctx, base) || static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0 ||
      slots::PlayerObjectStep.Call(ctx, base) == 0)
    return;
  // The generation moves on before the message is built, which reads it back from the object. It
  // wraps, so kGenerations - 1 is followed by 0, and it stays raised even if the allocation below
  // fails.
  Store32(base, object + netobject::kGeneration, (Load32(base, object + netobject::kGeneration) + 1) % kGenerations);
  const uint32_t m = alloc(ctx, base, sizeof(ObjectStateChangeMessage));
  if (m == 0) return;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  slots::ObjectStateChangeBuild.Call(ctx, base, m, object, now, select, value, flag);
  slots::OrderHistoryAppend.Call(ctx, base, m);
  CallGuest(ctx, base, slots::OrderedSendToPeers, {m});
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateChangeApply, uint32_t m) {
  // Tested before the order, so that a change arriving during the front end or before this console
  // is ready waits and is not used up.
  if (!own_ready(ctx, base) || slots::IsFrontEndStage.Call(ctx, base) != 0) {
    return 0;
  }
  const uint32_t order = order_check(ctx, base, m);
  if (order != kDue) {
    return not_due_answer(order);
  }
  const auto& c = View<ObjectStateChangeMessage>(base, m);
  const uint32_t object = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kSubjectRef);
  // Outside a network game, or with an unknown object or a sender that does not own it, the change
  // is skipped but its place in the order is still used.
  if (slots::IsNetworkGame.Call(ctx, base) != 0 && object != 0 && sent_by_owner(ctx, base, m, object)) {
    const uint32_t g = slots::GenerationCompare.Call(ctx, base, static_cast<uint32_t>(c.new_generation), object);
    // An answer of 8 or more leaves the message waiting. At 0 the object already has this
    // generation and the change is skipped as done; 1 to 7 go on to the playback test.
    if (g >= 8) {
      return 0;
    }
    if (g != 0) {
      // Without a motion history there is no playback to wait for.
      const uint32_t history = Load32(base, object + netplayer::kSecondObject);
      // The change waits until the object's motion playback reaches the time at which it was made,
      // so it does not show ahead of the movement that led up to it.
      if (history != 0 && slots::SampleHistoryReached.Call(ctx, base, history,
                                                           static_cast<uint32_t>(c.change_time)) == 0) {
        return 0;
      }
      ReplicationCallsUp().net_player_dispatch.Call(
          ctx, base, object, static_cast<uint32_t>(c.change_time), static_cast<uint32_t>(c.new_generation),
          static_cast<uint32_t>(c.select_flag), static_cast<uint32_t>(c.state_value), static_cast<uint32_t>(c.state_flag));
    }
  }
  return order_advance(ctx, base, m);
}

// ---- Amounts and generation waits -------------------------------------------

TB_GUEST_SIGNED_FUNCTION(ObjectAmountAddCreate) { return create_amount(ctx, base, kClassAmountAdd); }
TB_GUEST_SIGNED_FUNCTION(ObjectAmountSubtractCreate) { return create_amount(ctx, base, kClassAmountSubtract); }

// Same steps as ObjectStateChangeDestroy, on the amount layout.
TB_GUEST_SIGNED_FUNCTION(ObjectAmountDestroy, uint32_t m, uint32_t flags) {
  View<ObjectAmountMessage>(base, m).subject.handle_class = kPropertyValueClass;
  slots::OrderedMessageDestruct.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(ObjectAmountAddClassId) { return kAmountAddClassId; }
TB_GUEST_SIGNED_FUNCTION(ObjectAmountSubtractClassId) { return kAmountSubtractClassId; }

TB_GUEST_FUNCTION(ObjectAmountWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::OrderNumberWrite.Call(ctx, base, m, s);
  slots::NetRefWrite.Call(ctx, base, m + kSubjectRef, s);
  const auto& a = View<ObjectAmountMessage>(base, m);
  write(ctx, base, s, a.generation & (kGenerations - 1), kGenerationBits);
  // The amount travels in 8 bits, so it must lie between 0 and 255; 300 would arrive as 44.
  write(ctx, base, s, a.amount & 0xFF, 8);
}

TB_GUEST_SIGNED_FUNCTION(ObjectAmountRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  slots::OrderNumberRead.Call(ctx, base, m, s);
  slots::NetRefRead.Call(ctx, base, m + kSubjectRef, s);
  auto& a = View<ObjectAmountMessage>(base, m);
  // The generation arrives already cut to its wire width, which is the form GenerationCompare is
  // given by the apply routines.
  a.generation = read(ctx, base, s, kGenerationBits);
  a.amount = read(ctx, base, s, 8);
}

TB_GUEST_SIGNED_FUNCTION(ObjectAmountCopyFrom, uint32_t m, uint32_t from) {
  slots::OrderedCopyFrom.Call(ctx, base, m, from);
  copy_ref(base, m + kSubjectRef, from + kSubjectRef);
  View<ObjectAmountMessage>(base, m).generation = View<ObjectAmountMessage>(base, from).generation.get();
  View<ObjectAmountMessage>(base, m).amount = View<ObjectAmountMessage>(base, from).amount.get();
}

// Adding and subtracting share one routine and differ only in the sign, because the 8-bit amount
// on the wire cannot be negative.
TB_GUEST_SIGNED_FUNCTION(ObjectAmountAddApply, uint32_t arg1) { return amount_apply(ctx, base, arg1, 1.0f); }
TB_GUEST_SIGNED_FUNCTION(ObjectAmountSubtractApply, uint32_t arg1) { return amount_apply(ctx, base, arg1, -1.0f); }

TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitCreate) {
  const uint32_t m = create_amount(ctx, base, kClassGenerationWait);
  // Flag B is not part of the wire format, so a message filled by ObjectGenerationWaitRead keeps
  // this 1.
  if (m != 0) Store8(base, m + kWaitFlagB, 1);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitBuild, uint32_t m, uint32_t object, uint32_t flags) {
  slots::OrderedMessageConstruct.Call(ctx, base, m);
  set_class(base, m, kClassGenerationWait);
  NetRefCopySelf(base, m + kSubjectRef, object);
  View<ObjectAmountMessage>(base, m).generation = Load32(base, object + netobject::kGeneration);
  // The whole word is cleared before the byte is stored in it; the other way round the clearing
  // would wipe flag A.
  Store32(base, m + kWaitFlagA, 0);
  Store8(base, m + kWaitFlagA, Load8(base, flags));
  // The caller's two bytes are pass_a and the inverse of pass_b when the wait comes from the hit
  // routines.
  Store8(base, m + kWaitFlagB, Load8(base, flags + 1));
}

// Reads the object from the first argument and the address of the two flag bytes from the third.
// Without memory for the message, nothing is sent.
TB_GUEST_FUNCTION(ObjectGenerationWaitSend) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r5.u32;
  const uint32_t m = alloc(ctx, base, sizeof(ObjectAmountMessage));
  if (m == 0) return;
  slots::ObjectGenerationWaitBuild.Call(ctx, base, m, object, flags);
  slots::OrderHistoryAppend.Call(ctx, base, m);
  CallGuest(ctx, base, slots::OrderedSendToPeers, {m});
}

TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitClassId) { return kGenerationWaitClassId; }

TB_GUEST_FUNCTION(ObjectGenerationWaitWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::OrderNumberWrite.Call(ctx, base, m, s);
  slots::NetRefWrite.Call(ctx, base, m + kSubjectRef, s);
  // Only the reference and the generation are sent. The two flags stay on the sending console.
  write(ctx, base, s, View<ObjectAmountMessage>(base, m).generation & (kGenerations - 1), kGenerationBits);
}

TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  slots::OrderNumberRead.Call(ctx, base, m, s);
  slots::NetRefRead.Call(ctx, base, m + kSubjectRef, s);
  View<ObjectAmountMessage>(base, m).generation = read(ctx, base, s, kGenerationBits);
}

TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitCopyFrom, uint32_t m, uint32_t from) {
  slots::OrderedCopyFrom.Call(ctx, base, m, from);
  copy_ref(base, m + kSubjectRef, from + kSubjectRef);
  // The two flags are not copied, so the copy keeps those it was created with.
  View<ObjectAmountMessage>(base, m).generation = View<ObjectAmountMessage>(base, from).generation.get();
}

// Changes no object. Its whole effect is to hold its place in the sender's order until the object
// here has caught up with the generation the message names, so that messages ordered after it do
// not run too soon.
TB_GUEST_SIGNED_FUNCTION(ObjectGenerationWaitApply, uint32_t m) {
  const uint32_t order = order_check(ctx, base, m);
  if (order != kDue) {
    return not_due_answer(order);
  }
  const uint32_t object = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kSubjectRef);
  if (object != 0) {
    const uint32_t g =
        slots::GenerationCompare.Call(ctx, base, static_cast<uint32_t>(View<ObjectAmountMessage>(base, m).generation),
                                      object);
    // Returning before order_advance is what holds the queue. Any other answer, or an object that
    // cannot be resolved, lets the order move on.
    if (g >= 1 && g <= 7) {
      return 0;
    }
  }
  return order_advance(ctx, base, m);
}
