// The pose of a remote player for this frame: interpolated between the two
// samples around the playback time (never extrapolated past the newest),
// with one-shot flags when playback reaches the sender's state change.
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_records/properties.h"

using namespace tb;

namespace {

// One of the two samples that playback lies between. A sample of 0 means that side is missing; pos
// is the position in the world once resolve has returned true.
struct Side {
  uint32_t sample = 0;
  float pos[3] = {0, 0, 0};
};

bool same_ref(const SharedObjectRef& a, const SharedObjectRef& b) { return a.kind == b.kind && a.id == b.id; }

// Brings a sample's position into the world; false when its object cannot.
bool resolve(PPCContext& ctx, uint8_t* base, Side& side, uint32_t empty) {
  const auto& s = View<MotionSample>(base, side.sample);
  for (uint32_t i = 0; i < 3; ++i) side.pos[i] = s.position[i];
  if (same_ref(s.ref, View<SharedObjectRef>(base, empty))) return true;
  // The position is relative to an object that must be found on this console. It is transformed in
  // place, with the same frame address as input and output, and only the low byte of the answer
  // counts.
  const uint32_t o = slots::ObjectIdMapLookup.Call(ctx, base,
                                                   side.sample + static_cast<uint32_t>(offsetof(MotionSample, ref)));
  if (o == 0) return false;
  GuestFrame frame(ctx, 16);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, frame.locals() + 4 * i, side.pos[i]);
  if ((CallVirtual(ctx, base, o, kSharedObjectTransformSlot, {frame.locals(), frame.locals()}) & 0xFF) == 0) return false;
  for (uint32_t i = 0; i < 3; ++i) side.pos[i] = LoadF32(base, frame.locals() + 4 * i);
  return true;
}

void store_ref(uint8_t* base, uint32_t at, const SharedObjectRef& r) {
  auto& out = View<SharedObjectRef>(base, at);
  out.kind = r.kind;
  out.id = r.id;
  out.flag = r.flag;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RemotePlayerMotion, uint32_t h, uint32_t out_pos, uint32_t out_yaw, uint32_t out_pitch,
                         uint32_t out_newest, uint32_t out_event, uint32_t out_kind2, uint32_t out_kind3,
                         uint32_t out_tag, uint32_t out_byte, uint32_t out_word, uint32_t out_span) {
  // Set before anything else so that they hold on each early return below; the span stays 0 unless
  // two samples are blended.
  Store8(base, out_event, 0);
  Store8(base, out_kind2, 0);
  Store8(base, out_kind3, 0);
  Store32(base, out_span, 0);

  auto& r = View<RemotePlayerMotionHistory>(base, h);
  if (r.event_pending != 0 && static_cast<int16_t>(slots::SampleHistoryCount.Call(ctx, base, h)) > 0) {
    const uint32_t newest = slots::SampleHistoryNewestIndex.Call(ctx, base, h);
    const uint32_t sample = slots::SampleHistoryValueAt.Call(ctx, base, h, static_cast<int32_t>(newest));
    // The signed difference keeps the order across a wrap of the clock. With an event at 1000, a
    // newest sample of 990 gives -10 and the event waits; 1050 gives 50 and it is taken now.
    if (static_cast<int32_t>(View<MotionSample>(base, sample).time - r.event_time) >= 0) {
      // Playback re-anchors on the newest sample at the discontinuity.
      View<RemotePlayerMotionHistory>(base, h).history.started = 0;
      slots::SampleHistoryAdvance.Call(ctx, base, h);
      auto& e = View<RemotePlayerMotionHistory>(base, h);
      const int32_t kind = e.event_kind;
      // Kinds 1 to 3 raise the general flag, and 2 and 3 one of their own as well; any other kind
      // is used up without a flag. Clearing event_pending below keeps the flags to a single call.
      if (kind == 1 || kind == 2 || kind == 3) Store8(base, out_event, 1);
      if (kind == 2) Store8(base, out_kind2, 1);
      if (kind == 3) Store8(base, out_kind3, 1);
      e.event_reached = 1;
      e.reached_time = e.event_time;
      e.event_pending = 0;
      e.event_kind = kEventNone;
    }
  }

  Side a, b;
  float t = 0;
  {
    GuestFrame frame(ctx, 16);
    const uint32_t l = frame.locals();
    // The call writes two sample addresses and the fraction at l, l + 4 and l + 8, the layout that
    // Between reads back.
    slots::SampleHistoryInterpolate.Call(ctx, base, h, l, l + 4, l + 8, out_newest);
    // The interpolation's answers: the two samples and the fraction between them.
    struct Between {
      be<uint32_t> first, second;
      be<float> fraction;
    };
    const auto& between = View<Between>(base, l);
    a.sample = between.first;
    b.sample = between.second;
    t = between.fraction;
  }
  const uint32_t empty = slots::EmptySharedObjectRefGet.Call(ctx, base);
  if (a.sample != 0 && !resolve(ctx, base, a, empty)) a.sample = 0;
  if (b.sample != 0 && !resolve(ctx, base, b, empty)) b.sample = 0;
  // A lone sample is moved to the first side, so the code below needs only three cases: none, one
  // and two.
  if (a.sample == 0 && b.sample != 0) {
    a = b;
    b = Side{};
  }

  const float zero = ImageFloat(base, kMotionZero);
  if (a.sample == 0) {
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, out_pos + 4 * i, LoadF32(base, kMotionDefaultPosition + 4 * i));
    StoreF32(base, out_yaw, zero);
    StoreF32(base, out_pitch, zero);
    store_ref(base, out_tag, View<SharedObjectRef>(base, empty));
    Store16(base, out_word, 0);
    Store8(base, out_byte, 0);
    return;
  }
  const auto& sa = View<MotionSample>(base, a.sample);
  if (b.sample == 0) {
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, out_pos + 4 * i, a.pos[i]);
    StoreF32(base, out_yaw, sa.yaw);
    StoreF32(base, out_pitch, sa.pitch);
    store_ref(base, out_tag, sa.ref);
    Store16(base, out_word, sa.state_word);
    Store8(base, out_byte, sa.state_byte);
    return;
  }
  const auto& sb = View<MotionSample>(base, b.sample);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, out_pos + 4 * i, a.pos[i] + t * (b.pos[i] - a.pos[i]));
  const float full = ImageFloat(base, kMotionFullTurn);
  // Takes the shorter way round. In turns, from 0.9 to 0.1 the difference is -0.8, which becomes
  // 0.2; halfway gives 1.0, which is folded back to 0 below instead of swinging through 0.5.
  float d = sb.yaw - sa.yaw;
  if (d > ImageFloat(base, kMotionHalfTurn)) d -= full;
  if (d < ImageFloat(base, kMotionNegHalfTurn)) d += full;
  float yaw = sa.yaw + t * d;
  StoreF32(base, out_yaw, yaw);
  if (yaw < zero) StoreF32(base, out_yaw, yaw + full);
  yaw = LoadF32(base, out_yaw);
  if (yaw >= full) StoreF32(base, out_yaw, yaw - full);
  StoreF32(base, out_pitch, sa.pitch + t * (sb.pitch - sa.pitch));
  // Positions were blended in the world, so a reference is given only when both samples share it;
  // otherwise the empty one goes out. The state fields are not blended and come from the first
  // sample.
  store_ref(base, out_tag, same_ref(sa.ref, sb.ref) ? sa.ref : View<SharedObjectRef>(base, empty));
  Store16(base, out_word, sa.state_word);
  Store8(base, out_byte, sa.state_byte);
  Store32(base, out_span, sb.time - sa.time);
}
