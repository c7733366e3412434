// Class 0x5c, the held items' effect events, its five senders, and the
// direction packing that events and weapon fire share.
#include <algorithm>
#include <cmath>

#include "game_pools/pools.h"
#include "core_vector/scalar.h"
#include "effects/effects.h"
#include "effects/object_placement.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "net_replication/game_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"
#include "players/record_words.h"
#include "player_control/upper_calls.h"

using namespace tb;

namespace {

EffectEventMessage& msg(uint8_t* base, uint32_t m) { return View<EffectEventMessage>(base, m); }

// The zeroes and the -1 matter to send, which writes a vector only when the caller gave one. A
// vector left out therefore goes out as zeroes, and an extra of -1 marks the field as absent.
void defaults(uint8_t* base, uint32_t m) {
  MessageHeaderDefaults(base, m, Load32(base, SharedWorldClassWordAt(kClassEffectEvent)));
  const float zero = LoadF32(base, kConstA80);
  auto& e = msg(base, m);
  for (uint32_t i = 0; i < 3; ++i) {
    e.point_a[i] = zero;
    e.point_b[i] = zero;
    e.direction[i] = zero;
  }
  e.player = 0;
  e.kind = 0;
  e.extra = -1;
}

// The three vectors are guest addresses of three consecutive floats, not values. They are read
// again for each peer, so they must stay readable until send returns.
struct EventArgs {
  uint32_t point_a, point_b, direction;  // 0: left at zero
  int32_t player, kind, extra;
};

void copy_vec(uint8_t* base, be<float>* to, uint32_t from) {
  for (uint32_t i = 0; i < 3; ++i) to[i] = LoadF32(base, from + 4 * i);
}

// Each live peer gets its own message, filled from the same arguments and queued on that peer's
// connection. When the pool has no room, the return leaves only the lambda, so that peer's copy of
// the event is dropped without a report.
void send(PPCContext& ctx, uint8_t* base, const EventArgs& a) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(EffectEventMessage)));
    if (m == 0) return;
    defaults(base, m);
    auto& e = msg(base, m);
    if (a.point_a != 0) copy_vec(base, e.point_a, a.point_a);
    if (a.point_b != 0) copy_vec(base, e.point_b, a.point_b);
    if (a.direction != 0) copy_vec(base, e.direction, a.direction);
    e.player = a.player;
    e.kind = a.kind;
    e.extra = a.extra;
    slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(-1));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

int32_t quantise(float v) { return TruncToInt(v); }

}  // namespace

namespace tb {

// Yaw runs from +x towards +z, and pitch is measured up from straight down. For (0, 0, 1) the
// heading is a quarter turn, which gives yaw 16384, and the level pitch gives about 16384 as well.
void PackDirection(float dx, float dy, float dz, uint16_t& yaw, uint16_t& pitch) {
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) {
    yaw = pitch = 0;
    return;
  }
  const float full = 6.28318530717958647692f;
  // A vertical vector has no heading, so yaw 0 is chosen for it. The loops then bring the angle
  // into zero up to, but not including, a full turn.
  float a = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dz, dx);
  while (a < 0.0f) a += full;
  while (a >= full) a -= full;
  // Rounding to nearest can reach 65536 just below a full turn: 65535.6 becomes 65536, which does
  // not fit 16 bits and is the same heading as 0.
  float y = std::floor(a * kAngleToWord + 0.5f);
  if (y >= kYawWrapLimit) y = 0.0f;
  const float h = std::sqrt(dx * dx + dz * dz);
  // The quarter-turn offset moves the range from -90..90 degrees to 0..180, so the word is never
  // negative. Straight up would come to 32768, and the clamp holds it at 32767 to keep it within
  // 15 bits.
  float p = std::floor((std::atan2(dy, h) + kPitchOffset) * kAngleToWord);
  p = p < 0.0f ? 0.0f : p > kPitchMaximum ? kPitchMaximum : p;
  yaw = static_cast<uint16_t>(TruncToInt(y));
  pitch = static_cast<uint16_t>(TruncToInt(p));
}

}  // namespace tb

// Packs the vector that leads from the first point to the second, so a caller holding a bare
// direction passes a zero point as the first. Equal points store 0 in both words and skip the
// trigonometry.
TB_GUEST_SIGNED_FUNCTION(DirectionPack, uint32_t from, uint32_t to, uint32_t yaw_out, uint32_t pitch_out) {
  const float zero = LoadF32(base, kConstA80);
  float d[3];
  for (uint32_t i = 0; i < 3; ++i) d[i] = LoadF32(base, to + 4 * i) - LoadF32(base, from + 4 * i);
  if (d[0] == zero && d[1] == zero && d[2] == zero) {
    Store16(base, yaw_out, 0);
    Store16(base, pitch_out, 0);
    return;
  }
  const float full = LoadF32(base, kFullTurnRadians);
  // The game's arc tangent takes the vector's y first.
  float a = d[0] == zero && d[2] == zero ? zero : slots::ArcTangentApprox.Call(ctx, base, d[2], d[0]);
  while (a < zero) a += full;
  while (a >= full) a -= full;
  float y = std::floor(a * kAngleToWord + LoadF32(base, kImageHalf));
  if (y >= kYawWrapLimit) y = 0.0f;
  const float h = slots::FloatSqrt.Call(ctx, base, std::fma(d[2], d[2], d[0] * d[0]));
  // The arc tangent is never handed a positive height: an upward vector is measured as its mirror
  // image below the horizon and the result is negated.
  const float e = d[1] > zero ? -slots::ArcTangentApprox.Call(ctx, base, -d[1], h)
                              : slots::ArcTangentApprox.Call(ctx, base, d[1], h);
  float p = std::floor((e + kPitchOffset) * kAngleToWord);
  p = p < 0.0f ? 0.0f : p > kPitchMaximum ? kPitchMaximum : p;
  Store16(base, yaw_out, static_cast<uint16_t>(TruncToInt(y)));
  Store16(base, pitch_out, static_cast<uint16_t>(TruncToInt(p)));
}

// Undoes DirectionPack up to the rounding of the words. Yaw 16384 with pitch 16384 becomes a
// quarter turn at level pitch, close to (0, 0, 1). The pair (0, 0) comes out pointing straight
// down, so a zero vector does not come back as zero.
TB_GUEST_SIGNED_FUNCTION(DirectionUnpack, uint32_t yaw_in, uint32_t pitch_in, uint32_t out) {
  const uint32_t yaw_word = yaw_in & 0xFFFF, pitch_word = pitch_in & 0xFFFF;
  const float yaw = static_cast<float>(yaw_word) * kWordToAngle;
  const float pitch = std::fma(static_cast<float>(pitch_word), kWordToAngle, -kPitchOffset);
  const float cy = slots::FloatCosine.Call(ctx, base, yaw);
  const float sy = static_cast<float>(slots::FloatSine.Call(ctx, base, yaw));
  const float cp = slots::FloatCosine.Call(ctx, base, pitch);
  const float sp = static_cast<float>(slots::FloatSine.Call(ctx, base, pitch));
  // A pitch below the horizon points down; it is not turned round.
  auto& v = View<Vec3>(base, out);
  v.x = cy * cp;
  v.y = sp;
  v.z = cp * sy;
}

// ---- The class --------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(EffectEventCreate) {
  // Returns 0 when the pool gives no message; otherwise the fields hold their defaults until
  // EffectEventRead fills them.
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(EffectEventMessage)));
  if (m != 0) defaults(base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(EffectEventClassId) { return kEffectEventClassId; }

// The stream carries no field markers, so the order and widths here must match EffectEventRead bit
// for bit. A change to one side needs the same change to the other.
TB_GUEST_FUNCTION(EffectEventWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& e = msg(base, m);
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const float r = LoadF32(base, kImageHalf);
  int32_t q[6];
  // The first point is sent in whole units, while the second keeps steps of 1/64: a component of
  // 1.5 travels as 96 and is read back as 1.5.
  for (uint32_t i = 0; i < 3; ++i) {
    q[i] = quantise(e.point_a[i] + r);
    q[3 + i] = quantise(e.point_b[i] * kEventVectorEncodeScale + r);
  }
  // All six numbers share the width of the widest one. Starting at 1 keeps n - 1 from going below
  // zero, and the five bits then cover widths 1 to 32.
  uint32_t n = 1;
  for (int32_t v : q) n = std::max(n, bitstream::BitsNeededSigned(v));
  slots::BitStreamWrite.Call(ctx, base, s, n - 1, 5u);
  for (int32_t v : q) slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(v), n);
  // DirectionPack works on guest addresses, so the vectors and the two result words need guest
  // stack space: 12 bytes for the origin, 12 for the direction and 4 for the words. With the
  // origin at zero, the difference it packs is the direction itself.
  GuestFrame f(ctx, 32);
  const uint32_t origin = f.locals(), dir = f.locals() + 12, words = f.locals() + 24;
  const float zero = LoadF32(base, kConstA80);
  for (uint32_t i = 0; i < 3; ++i) {
    StoreF32(base, origin + 4 * i, zero);
    StoreF32(base, dir + 4 * i, e.direction[i]);
  }
  slots::DirectionPack.Call(ctx, base, origin, dir, words, words + 2);
  // Two bytes each, high byte first.
  slots::BitStreamWriteBytes.Call(ctx, base, s, words, 4u);
  slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(e.player.get()) & 3, 2u);
  slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(e.kind.get()) & 7, 3u);
  // One flag bit tells the reader whether the 13 bits follow, so an event without an extra spends
  // a single bit on it.
  slots::BitStreamWrite.Call(ctx, base, s, e.extra >= 0 ? 1u : 0u, 1u);
  if (e.extra >= 0) slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(e.extra.get()), kExtraBits);
}

TB_GUEST_SIGNED_FUNCTION(EffectEventRead, uint32_t m, uint32_t s) {
  auto& e = msg(base, m);
  // The class id is read only to move past it; the value is not kept.
  slots::BitStreamRead.Call(ctx, base, s, kClassIdBits);
  const uint32_t n = slots::BitStreamRead.Call(ctx, base, s, 5u) + 1;
  for (uint32_t i = 0; i < 3; ++i)
    e.point_a[i] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx,
                                                                                                                 base, s, n))));
  for (uint32_t i = 0; i < 3; ++i)
    e.point_b[i] = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx,
                                                                                                                 base, s, n)))) *
                   kEventVectorDecodeScale;
  GuestFrame f(ctx, 16);
  const uint32_t words = f.locals();
  slots::BitStreamReadBytes.Call(ctx, base, s, words, 4u);
  // The offset 64 is the direction field of EffectEventMessage, so it has to move with the layout.
  slots::DirectionUnpack.Call(ctx, base, Load16(base, words), Load16(base, words + 2), m + 64);
  e.player = static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, 2u));
  e.kind = static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, 3u));
  e.extra = slots::BitStreamRead.Call(ctx, base, s, 1u) != 0
                ? static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, kExtraBits))
                : -1;
}

// Replays the event here according to its kind, and only kind 0 uses the direction. The result is
// 1 in every case, including stage 90, where nothing is replayed, and kind 7, which fits the three
// bits but has no case.
TB_GUEST_SIGNED_FUNCTION(EffectEventApply, uint32_t m) {
  const auto& e = msg(base, m);
  const uint32_t a = m + offsetof(EffectEventMessage, point_a), b = m + offsetof(EffectEventMessage, point_b);
  const uint32_t dir = m + offsetof(EffectEventMessage, direction);
  const uint32_t player = static_cast<uint32_t>(e.player.get());
  const uint32_t extra = static_cast<uint32_t>(e.extra.get());
  if (slots::CurrentStage.Call(ctx, base) != 90) {
    switch (e.kind) {
      case 0: slots::NetworkPlaceObjectKind0.Call(ctx, base, a, dir, b, player); break;
      case 1: slots::NetworkPlaceObjectKind1.Call(ctx, base, a, b, player); break;
      case 2: slots::NetworkEffectKind2.Call(ctx, base, a, b, player); break;
      case 3: slots::NetworkEffectKind5.Call(ctx, base, a, b, player, 27u, extra); break;
      case 4: slots::NetworkEffectKind5.Call(ctx, base, a, b, player, 29u, extra); break;
      case 5: slots::NetworkEffectKind5.Call(ctx, base, a, b, player, 28u, extra); break;
      case 6: slots::NetworkEffectKind6.Call(ctx, base, a, b, player, extra); break;
      default: break;
    }
  }
  return 1;
}

// The caller gives the direction before the second vector, while EventArgs holds them the other
// way round, hence arg3 ahead of arg2.
TB_GUEST_SIGNED_FUNCTION(HandFireEventSend, uint32_t arg1, uint32_t arg2, uint32_t arg3, int32_t arg4) {
  send(ctx, base, {arg1, arg3, arg2, arg4, 0, -1});
}
// No direction is given for this kind or the later ones, so the field keeps its zeroes.
TB_GUEST_FUNCTION(PlayerEventSendA) { send(ctx, base, {ctx.r3.u32, ctx.r4.u32, 0, ctx.r5.s32, 1, -1}); }
TB_GUEST_FUNCTION(PlayerEventSendB) { send(ctx, base, {ctx.r3.u32, ctx.r4.u32, 0, ctx.r5.s32, 2, -1}); }
TB_GUEST_FUNCTION(PlayerEventSendC) {
  // The item number itself is not sent; the kind stands for it, and EffectEventApply turns 5 back
  // into 28 and 4 into 29. Any other item becomes kind 3 and is replayed as 27.
  const int32_t item = ctx.r6.s32;
  const int32_t kind = item == 28 ? 5 : item == 29 ? 4 : 3;
  send(ctx, base, {ctx.r3.u32, ctx.r4.u32, 0, ctx.r5.s32, kind, ctx.r7.s32});
}
// The last argument travels as the extra, and a negative one arrives as -1.
TB_GUEST_FUNCTION(PlayerEventSendD) { send(ctx, base, {ctx.r3.u32, ctx.r4.u32, 0, ctx.r5.s32, 6, ctx.r6.s32}); }

// The player's support code reaches these through its interface.
const tb::UpperRoutineFill fill_hand_fire_event_send{tb::PlayerControlCallsUp().hand_fire_event_send,
                                                     tb::slots::HandFireEventSend};
const tb::UpperRoutineFill fill_player_event_send_a{tb::PlayerControlCallsUp().player_event_send_a, tb::slots::PlayerEventSendA};
const tb::UpperRoutineFill fill_player_event_send_b{tb::PlayerControlCallsUp().player_event_send_b, tb::slots::PlayerEventSendB};
const tb::UpperRoutineFill fill_player_event_send_c{tb::PlayerControlCallsUp().player_event_send_c, tb::slots::PlayerEventSendC};
const tb::UpperRoutineFill fill_player_event_send_d{tb::PlayerControlCallsUp().player_event_send_d, tb::slots::PlayerEventSendD};
