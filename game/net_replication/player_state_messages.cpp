// Classes 0x1d and 0x1e (one motion sample of a local player to one peer)
// and 0x20 (the player left normal play at a time). 0x1d is the compact
// form: its position is a difference to the baseline both consoles hold,
// with eight more bits of horizontal precision near the last sent spot;
// 0x1e carries whole units and the object the position is relative to.
// Times go as differences to the destination's time base.
#include <cmath>
#include <limits>

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_objects.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

PlayerStateMessageBase& msg(uint8_t* base, uint32_t m) { return View<PlayerStateMessageBase>(base, m); }

void put(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t value, uint32_t width) {
  slots::BitStreamWrite.Call(ctx, base, s, value, width);
}
uint32_t get(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t width) {
  return slots::BitStreamRead.Call(ctx, base, s, width);
}
int32_t get_signed(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t width) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx, base, s, width)));
}

// floor, saturating at the 32-bit limits (NaN to 0).
int32_t floor_int(float v) {
  // The work is done in double because 2147483647 has no exact float form, and both limits are
  // tested before the cast, which is undefined for a value outside int32.
  const double f = std::floor(static_cast<double>(v));
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

uint32_t bits(int32_t v) { return bitstream::BitsNeededSigned(v); }

uint32_t peer_of(PPCContext& ctx, uint8_t* base, int32_t connection) {
  return connection >= 0 ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection)) : 0;
}

void write_yaw(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  // Yaw is wrapped, not clamped. The remainder of a negative q is negative, so 512 is added before
  // the second remainder: a q of -1 gives 511 and 512 gives 0, and both fit the 9 bits.
  const int32_t q = floor_int(msg(base, m).yaw * ImageFloat(base, kStateAngleScale) + ImageFloat(base, kStateRoundOffset));
  put(ctx, base, s, static_cast<uint32_t>(((q % 512) + 512) % 512), 9);
}

// Pitch is shifted by kStatePitchOffset and clamped instead of wrapped; read_pitch takes the same
// offset off again. A NaN passes through both float limits and becomes 0 in floor_int.
void write_pitch(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  float p = msg(base, m).pitch + ImageFloat(base, kStatePitchOffset);
  p = std::min(std::max(p, ImageFloat(base, kMotionZero)), ImageFloat(base, kStatePitchSpan));
  const int32_t q = floor_int(p * ImageFloat(base, kStateAngleScale));
  // The integer is clamped as well, since a scaled value of 256 would lose its top bit in 8 bits
  // and be read as 0.
  put(ctx, base, s, static_cast<uint32_t>(std::min(std::max(q, 0), 255)), 8);
}

// The time as a difference to the destination's current time base.
void write_time(PPCContext& ctx, uint8_t* base, uint32_t time, uint32_t peer, uint32_t s) {
  uint32_t index = 0, time_base = 0;
  if (peer != 0) {
    GuestFrame frame(ctx, 16);
    // The call answers with the time base and leaves the number of the slot it chose in the frame.
    // That number is sent first so that read_time can ask for the matching word. Without a peer
    // both stay 0 and the time goes whole.
    time_base = slots::PeerSlotSelect.Call(ctx, base, peer, frame.locals());
    index = Load32(base, frame.locals()) & 1;
  }
  // The unsigned subtraction wraps, so the signed result holds across an overflow of the clock:
  // time 5 against a base of 0xFFFFFFFB gives 10, and time 1000 against 1040 gives -40.
  const int32_t d = static_cast<int32_t>(time - time_base);
  const uint32_t w = std::max(1u, bits(d));
  put(ctx, base, s, index, 1);
  // The width is 1 to 32 and goes as width minus 1, which fits 5 bits; a width of 0 would wrap,
  // hence the minimum of 1 above.
  put(ctx, base, s, w - 1, 5);
  put(ctx, base, s, static_cast<uint32_t>(d), w);
}

// Takes the fields in write_time's order. The addition wraps as the subtraction did, so a
// difference of 10 and a base of 0xFFFFFFFB give 5.
uint32_t read_time(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t peer) {
  const uint32_t index = get(ctx, base, s, 1);
  const uint32_t w = get(ctx, base, s, 5) + 1;
  const int32_t d = get_signed(ctx, base, s, w);
  const uint32_t time_base = peer != 0 ? slots::PeerSlotWordGet.Call(ctx, base, peer, index) : 0;
  return static_cast<uint32_t>(d) + time_base;
}

// Reads the front that 0x1d and 0x1e share: class id, object, yaw. The class id is dropped, but
// its bits must be consumed or each later field would be read from the wrong place.
void read_angles_head(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  get(ctx, base, s, kClassIdBits);
  slots::NetRefRead.Call(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)}, s);
  msg(base, m).yaw = static_cast<float>(get(ctx, base, s, 9)) * ImageFloat(base, kStateYawStep);
}

void read_pitch(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  msg(base, m).pitch =
      static_cast<float>(get(ctx, base, s, 8)) * ImageFloat(base, kStatePitchStep) - ImageFloat(base, kStatePitchOffset);
}

// Gives 0 both for a ref that leads to no object and for an object this console owns, so these
// messages put motion only on objects owned elsewhere.
uint32_t remote_object(PPCContext& ctx, uint8_t* base, uint32_t ref) {
  const uint32_t o = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, ref);
  return o != 0 && slots::NetObjectIsRemote.Call(ctx, base, o) != 0 ? o : 0;
}

void psm_empty_ref(uint8_t* base, NetRef& r) {
  r.kind = 0;
  r.handle_class = kPropertyValueClass;
  r.index = Load32(base, kInvalidIdWord);
  r.target = 0;
  r.last = -1;
}

void psm_object_ref(PPCContext& ctx, uint8_t* base, NetRef& r, uint32_t o) {
  r.kind = CallVirtual(ctx, base, o, kNetObjectGetTypeSlot);
  r.handle_class = kPropertyValueClass;
  r.index = NetRecordAt(base, o).object_id.get();
  r.target = 0;
  r.last = -1;
}

void base_defaults(uint8_t* base, uint32_t m, uint32_t class_word) {
  MessageHeaderDefaults(base, m, class_word);
  auto& b = msg(base, m);
  psm_empty_ref(base, b.object);
  const float zero = ImageFloat(base, kMotionZero);
  b.yaw = zero;
  for (auto& p : b.position) p = zero;
  b.pitch = zero;
  b.state_byte = 0;
  b.state_word = 0;
  b.time = 0;
  // A message starts out valid. The Read routines clear this when no position can be given, and
  // add_sample then drops the message.
  b.valid = 1;
}

uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) base_defaults(base, m, Load32(base, class_word_at));
  return m;
}

// The motion record's history of an object owned elsewhere, or 0.
uint32_t history_of(PPCContext& ctx, uint8_t* base, uint32_t ref) {
  const uint32_t o = remote_object(ctx, base, ref);
  return o != 0 ? NetRecordAt(base, o).attached.get() : 0;
}

// The last step of both Apply routines. The sample is dropped when Read marked the message invalid
// or when the object has no history here. ref is the address of the reference that the position
// belongs to.
void add_sample(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t ref) {
  auto& b = msg(base, m);
  if (b.valid == 0) return;
  const uint32_t history = history_of(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)});
  if (history == 0) return;
  // The two zeros hold the integer places of yaw and pitch: a float argument travels in f1 or f2
  // but still uses up its place in the integer order, so ref is the sixth argument.
  SetArguments(ctx, {history, b.time, m + static_cast<uint32_t>(offsetof(PlayerStateMessageBase, position)), 0, 0, ref,
                     b.state_byte, b.state_word});
  ctx.f1.f64 = b.yaw;
  ctx.f2.f64 = b.pitch;
  TB_CALL(MotionSampleAdd);
}

}  // namespace

// ---- Shared by 0x1d and 0x1e -------------------------------------------

TB_GUEST_FUNCTION(PlayerStateMessageInit) {
  // m and the object are arguments 1 and 2 and the five floats take places 3 to 7, so time comes
  // in r10 as the eighth and the last two are on the stack. init_state_message lays them out the
  // same way.
  const uint32_t m = ctx.r3.u32, o = ctx.r4.u32, time = ctx.r10.u32;
  const uint8_t state_byte = static_cast<uint8_t>(StackArgument(base, ctx, 9));
  const uint16_t state_word = static_cast<uint16_t>(StackArgument(base, ctx, 10));
  // This is the base's class word. PlayerStateSend stores the word of 0x1d or 0x1e after this
  // call, because an earlier store would be overwritten here.
  base_defaults(base, m, Load32(base, kPlayerStateBaseClassWord));
  auto& b = msg(base, m);
  psm_object_ref(ctx, base, b.object, o);
  b.yaw = static_cast<float>(ctx.f1.f64);
  b.position[0] = static_cast<float>(ctx.f2.f64);
  b.position[1] = static_cast<float>(ctx.f3.f64);
  b.position[2] = static_cast<float>(ctx.f4.f64);
  b.pitch = static_cast<float>(ctx.f5.f64);
  b.state_byte = state_byte;
  b.state_word = state_word;
  b.time = time;
  b.valid = 1;
}

// Bit 0 of flags asks for the memory to be given back too; without it the message is only taken
// down. m is returned in either case and is then just an address.
TB_GUEST_SIGNED_FUNCTION(PlayerStateMessageDestroy, uint32_t m, uint32_t flags) {
  msg(base, m).object.handle_class = kPropertyValueClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

// ---- 0x1d ----------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PlayerStateMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(PlayerStateMessage), kPlayerStateClassWord);
  if (m != 0) View<PlayerStateMessage>(base, m).fine = 0;
  return m;
}
TB_GUEST_SIGNED_FUNCTION(PlayerStateMessageClassId) { return kPlayerStateClassId; }

TB_GUEST_FUNCTION(PlayerStateMessageWrite) {
  // The send engine passes no third argument: the peer is always looked up.
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // Read takes the fields in exactly this order: class id, object, yaw, fine bit, baseline bit,
  // width, three differences, pitch, time, state word, state byte. A change here needs the same
  // change there.
  put(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::NetRefWrite.Call(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)}, s);
  write_yaw(ctx, base, m, s);
  const uint32_t peer = peer_of(ctx, base, msg(base, m).header.connection);
  const uint32_t o = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)});
  uint32_t buffer = 0;
  float origin[3];
  // The default position stands in when the peer, the object or its owned record is missing; the
  // baseline bit then stays 0.
  for (uint32_t i = 0; i < 3; ++i) origin[i] = LoadF32(base, kMotionDefaultPosition + 4 * i);
  if (peer != 0 && o != 0 && NetRecordAt(base, o).owned.get() != 0) {
    GuestFrame frame(ctx, 16);
    // The call leaves the baseline's number in the frame's first word and its coordinates in the
    // next three, 16 bytes in all. The low bit of the number tells the receiver which baseline to
    // add the differences to.
    slots::BaselineEntryGet.Call(ctx, base, NetRecordAt(base, o).owned.get(), peer, frame.locals(), frame.locals() + 4);
    buffer = Load32(base, frame.locals()) & 1;
    for (uint32_t i = 0; i < 3; ++i) origin[i] = LoadF32(base, frame.locals() + 4 + 4 * i);
  }
  const auto& b = msg(base, m);
  const float round = ImageFloat(base, kStateRoundOffset), fine_scale = ImageFloat(base, kStateFineScale);
  const float d[3] = {b.position[0] - origin[0], b.position[1] - origin[1], b.position[2] - origin[2]};
  bool fine = View<PlayerStateMessage>(base, m).fine != 0;
  int32_t q[3];
  uint32_t w = 1;
  if (fine) {
    q[0] = floor_int(d[0] * fine_scale + round);
    q[1] = floor_int(d[1] + round);
    q[2] = floor_int(d[2] * fine_scale + round);
    // One width serves all three fields, with 8 added for x and z, so those count 8 fewer here;
    // the test before each subtraction keeps a small width from wrapping below 0. If x needs 14
    // bits, y 5 and z 11, w is the largest of 6, 5 and 3: x and z go in 14 bits and y in 6.
    w = std::max({1u, bits(q[0]) > 8 ? bits(q[0]) - 8 : 0u, bits(q[1]), bits(q[2]) > 8 ? bits(q[2]) - 8 : 0u});
    // x and z take w + 8 bits and a field holds 32: a larger difference
    // goes in whole units instead.
    if (w > kFineWidthLimit) fine = false;
  }
  if (!fine) {
    // Also reached after the fine form was given up, so all three values and w are made again from
    // the unscaled differences.
    for (uint32_t i = 0; i < 3; ++i) q[i] = floor_int(d[i] + round);
    w = std::max({1u, bits(q[0]), bits(q[1]), bits(q[2])});
  }
  // The form really used is stored back, so a message that fell back to whole units stays in that
  // form if it is written again.
  View<PlayerStateMessage>(base, m).fine = fine ? 1 : 0;
  put(ctx, base, s, fine ? 1 : 0, 1);
  put(ctx, base, s, buffer, 1);
  put(ctx, base, s, w - 1, 5);
  const uint32_t extra = fine ? 8 : 0;
  put(ctx, base, s, static_cast<uint32_t>(q[0]), w + extra);
  put(ctx, base, s, static_cast<uint32_t>(q[1]), w);
  put(ctx, base, s, static_cast<uint32_t>(q[2]), w + extra);
  write_pitch(ctx, base, m, s);
  write_time(ctx, base, msg(base, m).time, peer, s);
  put(ctx, base, s, msg(base, m).state_word, 16);
  put(ctx, base, s, msg(base, m).state_byte, 8);
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateMessageRead, uint32_t m, uint32_t s) {
  read_angles_head(ctx, base, m, s);
  const bool fine = get(ctx, base, s, 1) != 0;
  View<PlayerStateMessage>(base, m).fine = fine ? 1 : 0;
  const uint32_t buffer = get(ctx, base, s, 1);
  const uint32_t w = get(ctx, base, s, 5) + 1;
  const uint32_t extra = fine ? 8 : 0;
  // w comes from the stream and can be 32, which with 8 more would ask for 40 bits, so the width
  // is held to the 32 a field can carry.
  float x = static_cast<float>(get_signed(ctx, base, s, std::min(w + extra, 32u)));
  const float y = static_cast<float>(get_signed(ctx, base, s, w));
  float z = static_cast<float>(get_signed(ctx, base, s, std::min(w + extra, 32u)));
  if (fine) {
    x *= ImageFloat(base, kStateFineStep);
    z *= ImageFloat(base, kStateFineStep);
  }
  read_pitch(ctx, base, m, s);
  const uint32_t peer = peer_of(ctx, base, msg(base, m).header.connection);
  msg(base, m).time = read_time(ctx, base, s, peer);
  const uint32_t history = history_of(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)});
  bool ok = false;
  if (history != 0) {
    GuestFrame frame(ctx, 16);
    // Asks the object's history for the position the sender measured from, by peer, baseline bit
    // and time, which is why the time is read first. Without an answer the differences alone have
    // no meaning.
    ok = slots::TrackedPositionGet.Call(ctx, base, history, peer, buffer, static_cast<uint32_t>(msg(base, m).time),
                                        frame.locals()) != 0;
    if (ok) {
      msg(base, m).position[0] = LoadF32(base, frame.locals()) + x;
      msg(base, m).position[1] = LoadF32(base, frame.locals() + 4) + y;
      msg(base, m).position[2] = LoadF32(base, frame.locals() + 8) + z;
    }
  }
  // An invalid message is still read to its end: the two fields below have to be consumed so that
  // whatever follows in the stream starts at the right bit.
  if (!ok) msg(base, m).valid = 0;
  msg(base, m).state_word = static_cast<uint16_t>(get(ctx, base, s, 16));
  msg(base, m).state_byte = static_cast<uint8_t>(get(ctx, base, s, 8));
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateMessageApply, uint32_t m) {
  // A 0x1d position stands in the world, so the sample gets the empty reference. The result is 1
  // even for a dropped sample, which counts as dealt with.
  add_sample(ctx, base, m, slots::EmptySharedObjectRefGet.Call(ctx, base));
  return 1;
}

// ---- 0x1e ----------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PlayerStateRefMessageConstruct, uint32_t m) {
  base_defaults(base, m, Load32(base, kPlayerStateRefClassWord));
  auto& r = View<PlayerStateRefMessage>(base, m).ref;
  r.kind = 0;
  r.id = Load32(base, kInvalidIdWord);
  r.flag = 0;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateRefMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerStateRefMessage)));
  if (m != 0) slots::PlayerStateRefMessageConstruct.Call(ctx, base, m);
  return m;
}
TB_GUEST_SIGNED_FUNCTION(PlayerStateRefMessageClassId) { return kPlayerStateRefClassId; }

// Positions go as they are, so there is no baseline bit. The state fields are not sent either; a
// received 0x1e keeps the 0 that base_defaults gave state_word and state_byte.
TB_GUEST_FUNCTION(PlayerStateRefMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  put(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::NetRefWrite.Call(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)}, s);
  write_yaw(ctx, base, m, s);
  const uint32_t peer = peer_of(ctx, base, msg(base, m).header.connection);
  const float round = ImageFloat(base, kStateRoundOffset);
  int32_t q[3];
  for (uint32_t i = 0; i < 3; ++i) q[i] = floor_int(msg(base, m).position[i] + round);
  const uint32_t w = std::max({1u, bits(q[0]), bits(q[1]), bits(q[2])});
  put(ctx, base, s, w - 1, 5);
  for (int32_t v : q) put(ctx, base, s, static_cast<uint32_t>(v), w);
  write_pitch(ctx, base, m, s);
  write_time(ctx, base, msg(base, m).time, peer, s);
  slots::IndexValuePairWrite.Call(ctx, base, m + uint32_t{offsetof(PlayerStateRefMessage, ref)}, s);
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateRefMessageRead, uint32_t m, uint32_t s) {
  read_angles_head(ctx, base, m, s);
  const uint32_t w = get(ctx, base, s, 5) + 1;
  float p[3];
  for (float& v : p) v = static_cast<float>(get_signed(ctx, base, s, w));
  read_pitch(ctx, base, m, s);
  const uint32_t peer = peer_of(ctx, base, msg(base, m).header.connection);
  msg(base, m).time = read_time(ctx, base, s, peer);
  slots::IndexValuePairRead.Call(ctx, base, m + uint32_t{offsetof(PlayerStateRefMessage, ref)}, s);
  // Whole units need no baseline, so an object owned elsewhere is enough here. Whether it has a
  // history is asked later, in add_sample.
  if (remote_object(ctx, base, m + uint32_t{offsetof(PlayerStateMessageBase, object)}) != 0) {
    for (uint32_t i = 0; i < 3; ++i) msg(base, m).position[i] = p[i];
  } else {
    msg(base, m).valid = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateRefMessageApply, uint32_t m) {
  // The sample is added with the message's own reference, since its position is relative to that
  // object and not to the world.
  add_sample(ctx, base, m, m + uint32_t{offsetof(PlayerStateRefMessage, ref)});
  return 1;
}

// ---- 0x20 ----------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerStateChangeMessage)));
  if (m != 0) {
    MessageHeaderDefaults(base, m, Load32(base, kPlayerStateChangeClassWord));
    auto& c = View<PlayerStateChangeMessage>(base, m);
    psm_empty_ref(base, c.object);
    c.time = 0;
    c.state = 0;
    // Owner and both links at 0 mark a message that is in no record's list, so Destroy has nothing
    // to unlink for a received one.
    c.owner = 0;
    c.list_next = 0;
    c.list_prev = 0;
  }
  return m;
}
TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeMessageClassId) { return kPlayerStateChangeClassId; }

TB_GUEST_FUNCTION(PlayerStateChangeMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  put(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::NetRefWrite.Call(ctx, base, m + uint32_t{offsetof(PlayerStateChangeMessage, object)}, s);
  const auto& c = View<PlayerStateChangeMessage>(base, m);
  write_time(ctx, base, c.time, peer_of(ctx, base, c.header.connection), s);
  // Only the low three bits travel, so states 0 to 7 arrive unchanged.
  put(ctx, base, s, static_cast<uint32_t>(View<PlayerStateChangeMessage>(base, m).state) & 7, 3);
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeMessageRead, uint32_t m, uint32_t s) {
  get(ctx, base, s, kClassIdBits);
  slots::NetRefRead.Call(ctx, base, m + uint32_t{offsetof(PlayerStateChangeMessage, object)}, s);
  const uint32_t peer = peer_of(ctx, base, View<PlayerStateChangeMessage>(base, m).header.connection);
  View<PlayerStateChangeMessage>(base, m).time = read_time(ctx, base, s, peer);
  View<PlayerStateChangeMessage>(base, m).state = static_cast<int32_t>(get(ctx, base, s, 3));
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeMessageApply, uint32_t m) {
  const uint32_t history = history_of(ctx, base, m + uint32_t{offsetof(PlayerStateChangeMessage, object)});
  if (history != 0) {
    const auto& c = View<PlayerStateChangeMessage>(base, m);
    slots::MotionEventRecord.Call(ctx, base, history, static_cast<uint32_t>(c.time), static_cast<int32_t>(c.state));
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeMessageDestroy, uint32_t m, uint32_t flags) {
  auto& c = View<PlayerStateChangeMessage>(base, m);
  // The message leaves its record's list before its memory goes, or retime_changes would walk into
  // freed memory. The neighbours are joined first, and the head moves on only when it was this
  // message. With a list of A, B, C, taking out B links A to C and leaves the head at A.
  if (c.list_next != 0) View<PlayerStateChangeMessage>(base, c.list_next).list_prev = c.list_prev;
  if (c.list_prev != 0) View<PlayerStateChangeMessage>(base, c.list_prev).list_next = c.list_next;
  if (c.owner != 0 && View<LocalPlayerMotionRecord>(base, c.owner).change_messages == m)
    View<LocalPlayerMotionRecord>(base, c.owner).change_messages = c.list_next;
  c.object.handle_class = kPropertyValueClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateChangeInit, uint32_t m, uint32_t o, uint32_t time, int32_t new_state,
                         uint32_t owner) {
  MessageHeaderDefaults(base, m, Load32(base, kPlayerStateChangeClassWord));
  auto& c = View<PlayerStateChangeMessage>(base, m);
  psm_object_ref(ctx, base, c.object, o);
  c.time = time;
  c.state = new_state;
  c.owner = owner;
  // owner has to be a real motion record. The message goes to the front of its list: with A at the
  // head, m points on to A, A points back to m, and the head becomes m.
  auto& record = View<LocalPlayerMotionRecord>(base, owner);
  c.list_next = record.change_messages;
  c.list_prev = 0;
  if (record.change_messages != 0) View<PlayerStateChangeMessage>(base, record.change_messages).list_prev = m;
  record.change_messages = m;
}
