// Root motion: the animation's root channel (a displacement and a heading
// change per key frame) moves the kind-1 root's anchor and origin through
// every key frame crossed, so the root follows the recorded walk. Also the
// shorter-way angle interpolation the joint steps share. The anchor is the
// root at key frame A (RootState key_a, angle_a), the origin the root at key
// frame B (key_b, angle_b).
#include <algorithm>

#include "character_models/anim_internal.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::anim_detail;

// Both angles must lie in [0, full turn). The difference is first made non-negative: below half a
// turn the way leads up from a, otherwise down. From 6.0 to 0.2 at t = 0.5, d is 0.483 and the
// result 6.242. From 0.2 to 6.0, d is 5.8 and the lower branch also ends at 6.242.
float lerp_shortest(const Constants& k, float a, float b, float t) {
  float d = b - a;
  if (d < k.zero) d += k.full_turn;
  if (d < k.half_turn) {
    float r = FusedMulAdd(d, t, a);
    if (r >= k.full_turn) r -= k.full_turn;
    return r;
  }
  float r = a - (k.full_turn - d) * t;
  if (r < k.zero) r += k.full_turn;
  return r;
}

// One correction step back into [0, full turn).
float wrap_turn(const Constants& k, float a) {
  // Only one turn is added or taken off, so an angle more than a turn outside the range stays
  // outside.
  if (a < k.zero) return a + k.full_turn;
  if (!(a < k.full_turn)) return a - k.full_turn;
  return a;
}

struct Planar {
  float x, z;
};

// (vx, vz) turned by the heading.
Planar rotate(PPCContext& ctx, uint8_t* base, float heading, float vx, float vz) {
  ctx.f1.f64 = heading;
  TB_CALL(CrtCos);
  const float c = static_cast<float>(ctx.f1.f64);
  // CrtCos returned its result in f1, so the heading has to be loaded again for the sine.
  ctx.f1.f64 = heading;
  TB_CALL(CrtSin);
  const float s = static_cast<float>(ctx.f1.f64);
  // Heading 0 leaves the vector as it is, and a quarter turn carries (0, 1) to (1, 0), so headings
  // count from +z toward +x.
  return {FusedMulAdd(c, vx, s * vz), FusedMulAdd(c, vz, -(s * vx))};
}

// x and z are a step relative to the key before, heading is a change of heading, but y is used as
// a height in its own right and is never added up.
struct RootSample {
  float x, y, z, heading;
};

// The root channel of `anim` at a key frame, its displacement scaled by s
// (the root-motion scale times the record's) and, backward, turned around.
RootSample root_sample(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t root, uint32_t anim,
                       uint32_t mirror, int32_t key, float s, bool backward) {
  const Constants k(base);
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const uint32_t group = View<model_tree::RootNodeData>(base, View<ModelNode>(base, root).data).channel_group;
  GuestFrame frame(ctx, 16);
  const uint32_t out = frame.locals();
  SetArguments(ctx, {group, mirror, View<ModelHeader>(base, header).joints.get(), anim, uint32_t(key), out});
  TB_CALL(AnimRootChannelAtFrame);
  const auto& o = View<Vec3>(base, out);
  // The heading comes back in f1 and must be read before another call overwrites it.
  RootSample v{o.x, o.y, o.z, static_cast<float>(ctx.f1.f64)};
  if (s != k.one) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
  }
  if (backward) {
    // Played backward, the step in the plane is reversed while the height stays. A heading change
    // of 0.3 becomes 5.983, and 0 is left alone because a whole turn would fall outside [0, full
    // turn).
    v.x = -v.x;
    v.z = -v.z;
    if (v.heading > k.zero) v.heading = k.full_turn - v.heading;
  }
  return v;
}

// A byte of 0xFF is passed on as 0xFFFFFFFF, not as 255.
uint32_t sign_extended(uint8_t b) { return uint32_t(int32_t(int8_t(b))); }

}  // namespace

// Places the anchor and origin around the root's present position so that interpolating at the
// current fraction gives that position back and the model does not jump.
void tb::anim_detail::AlignRootToAnimation(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t root,
                                           bool had_animation) {
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  model_tree::RootState& r = View<model_tree::RootState>(base, NodeState(ctx, base, model, root));
  const float f = m.current.fraction;
  const float s = m.root_scale * m.scale;
  const RootSample v = root_sample(ctx, base, model, root, m.anim, sign_extended(m.mirror),
                                   m.current.key_b, s, false);
  const Planar d = rotate(ctx, base, r.angle, v.x, v.z);
  r.key_b.y = v.y;
  // Exactly on a key frame, the root is the anchor and the origin lies one whole step ahead.
  if (f == k.zero) {
    r.key_b.x = r.position.x + d.x;
    r.key_b.z = r.position.z + d.z;
    r.key_a.x = r.position.x.get();
    r.key_a.z = r.position.z.get();
    r.key_a.y = r.position.y - r.height_offset;
    r.angle_a = r.angle.get();
  } else {
    // Started between key frames: the root stands at the fraction f of
    // the step from the anchor to the origin.
    const float u = k.one - f;
    const float g = r.position.y - r.height_offset;
    // With f = 0.25, a step of 4 and the root at 10, the origin is 10 + 0.75 * 4 = 13 and the
    // anchor 9, and 9 + 0.25 * 4 is 10 again.
    r.key_b.x = r.position.x + u * d.x;
    r.key_b.z = r.position.z + u * d.z;
    r.key_a.x = r.key_b.x - d.x;
    r.key_a.z = r.key_b.z - d.z;
    // Solves g = a + f * (v.y - a) for the anchor height a, which needs f below 1. For g = 2, v.y
    // = 5 and f = 0.25 it gives 1, and 1 + 0.25 * 4 = 2.
    r.key_a.y = g - f * (v.y - g) / u;
    // The anchor heading is found by going back from the present heading by the fraction f of the
    // step's turn.
    float back = r.angle - v.heading;
    if (back < k.zero) back += k.full_turn;
    r.angle_a = LerpAngle(ctx, base, r.angle, back, f);
  }
  // While a turn rate is set, the animation does not steer the heading, so angle_b is left alone.
  // AnimAdvanceRootMotion applies the same rule through locked.
  if (r.turn_rate == k.zero) {
    float h = r.angle_a + v.heading;
    if (!(h < k.full_turn)) h -= k.full_turn;
    r.angle_b = h;
  }
  // Marks the origin as valid, so the next key frame crossed can take it over as its anchor.
  r.interpolate = 1;
  // Without an earlier animation there is no height to come from, so both keys get the same one.
  if (!had_animation) r.key_a.y = v.y;
}

TB_GUEST_FUNCTION(AnimRootChannelAtFrame) {
  const uint32_t group = ctx.r3.u32, mirror = ctx.r4.u32, map = ctx.r5.u32;
  const uint32_t anim = ctx.r6.u32, key = ctx.r7.u32, out = ctx.r8.u32;
  GuestFrame frame(ctx, 16);
  const uint32_t buffer = frame.locals();
  // The call fills the buffer with three signed 16-bit values and returns the heading in the low
  // 16 bits of its result. The heading is read as unsigned, so it is never negative.
  const uint32_t w = slots::AnimChannelValue.Call(ctx, base, group, mirror, map, anim, key, buffer);
  for (uint32_t i = 0; i < 3; ++i)
    StoreF32(base, out + 4 * i, static_cast<float>(int16_t(Load16(base, buffer + 2 * i))));
  ctx.f1.f64 = static_cast<float>(w & 0xFFFF) * ImageFloat(base, kConst414C);
}

TB_GUEST_SIGNED_FUNCTION(AngleLerpShortest, float a, float b, float t) {
  const Constants k(base);
  return lerp_shortest(k, a, b, t);
}

TB_GUEST_SIGNED_FUNCTION(AngleLerpShortest3, uint32_t angles, uint32_t targets, double fraction) {
  const Constants k(base);
  const uint32_t a = angles, b = targets;
  const float t = static_cast<float>(fraction);
  // Each angle takes its own shorter way, and the results replace the input angles.
  for (uint32_t i = 0; i < 3; ++i)
    StoreF32(base, a + 4 * i, lerp_shortest(k, LoadF32(base, a + 4 * i), LoadF32(base, b + 4 * i), t));
}

// One word shared by all models; AnimAdvanceRootMotion reads it afresh on each call.
TB_GUEST_SIGNED_FUNCTION(SetRootMotionBlend, uint32_t blend) { Store32(base, kRootMotionBlend, blend); }

TB_GUEST_SIGNED_FUNCTION(GetRootMotionBlend) { return Load32(base, kRootMotionBlend); }

// Carries the root over each key frame between from and to: the old origin becomes the anchor, and
// the next sample gives the new origin. The work is done on local copies that are stored after the
// loop. The last part then sets the frames and fractions, and the heights of the blend source.
TB_GUEST_SIGNED_FUNCTION(AnimAdvanceRootMotion, uint32_t model, float from, float to, float previous_from,
                         float previous_to) {
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  const uint32_t root = RootNode(base, model);
  const uint32_t state = root != 0 ? NodeState(ctx, base, model, root) : 0;
  // Without a root, or with the state's first byte set, only the frame counters advance.
  if (root == 0 || Load8(base, state) != 0) {
    slots::AnimSetFrames.Call(ctx, base, model, to, previous_to);
    return;
  }
  model_tree::RootState& r = View<model_tree::RootState>(base, state);
  const float s = m.scale * m.root_scale;
  const bool forward = to >= from;
  const float speed = m.current.speed < k.zero ? -m.current.speed : float(m.current.speed);
  const float previous_speed = m.previous.speed < k.zero ? -m.previous.speed : float(m.previous.speed);
  // 64-bit so that saturated frames cannot overflow the steps.
  const int64_t first = forward ? int64_t(FloorToInt(ctx, base, from)) + 1 : int64_t(CeilToInt(ctx, base, from)) - 1;
  // From 3.2 to 5.5 the loop visits keys 4 and 5; backward from 5.5 to 3.2 it visits 5 and 4. From
  // 3.2 to 3.8 first is 4 and last 3, so it does not run and only the fraction changes.
  const int64_t last = forward ? FloorToInt(ctx, base, to) : CeilToInt(ctx, base, to);
  const int64_t step = forward ? 1 : -1;
  float anchor[3] = {r.key_a.x, r.key_a.y, r.key_a.z};
  float origin[3] = {r.key_b.x, r.key_b.y, r.key_b.z};
  float anchor_heading = r.angle_a, origin_heading = r.angle_b;
  // The steps to each new origin are turned by this heading, while anchor_heading goes on changing
  // from key to key.
  const float entry_heading = r.angle_a;
  const bool blend_root = Load32(base, kRootMotionBlend) != 0 && m.previous_anim != 0;
  bool stepped = false;
  for (int64_t key = first; forward ? key <= last : key >= last; key += step) {
    const int32_t a = WrapFrameIndex(ctx, base, key, m.anim, m.current.end_frame);
    m.current.key_a = static_cast<uint16_t>(a);
    const bool locked = !(r.turn_rate == k.zero);
    // With no valid origin to take over, the first anchor is worked out from the sample at key a
    // itself.
    if (!stepped && r.interpolate == 0) {
      const RootSample v = root_sample(ctx, base, model, root, m.anim, sign_extended(m.mirror), a, s, !forward);
      const Planar d = rotate(ctx, base, r.angle, v.x, v.z);
      anchor[0] += d.x;
      anchor[2] += d.z;
      anchor[1] = v.y;
      if (!locked) {
        anchor_heading += v.heading;
        if (!(anchor_heading < k.full_turn)) anchor_heading -= k.full_turn;
      }
    } else {
      std::copy(origin, origin + 3, anchor);
      if (!locked) anchor_heading = origin_heading;
    }
    const int32_t b = WrapFrameIndex(ctx, base, key + step, m.anim, m.current.end_frame);
    m.current.key_b = static_cast<uint16_t>(b);
    // The wrapped next key is the same frame, so there is no step to take.
    if (b == a) continue;
    RootSample v = root_sample(ctx, base, model, root, m.anim, sign_extended(m.mirror), b, s, !forward);
    const Planar d = rotate(ctx, base, entry_heading, v.x, v.z);
    Planar move = d;
    if (blend_root) {
      // The blend source's step mixed in by the cross-fade's weight.
      const float px = r.prev_key_b.x - r.prev_key_a.x;
      const float pz = r.prev_key_b.z - r.prev_key_a.z;
      if (speed > k.zero) {
        const float w0 = m.blend_weight;
        // w is the weight one key frame later, held at 0 or above, and q the mean of both ends. A
        // weight of 0.6 that drops by 0.2 per key gives w = 0.4 and q = 0.5.
        const float w = w0 - m.time_rate / (m.blend_duration * speed);
        const float w1 = w > k.zero ? w : k.zero;
        const float q = k.half * (w0 + w1);
        // Scales the source's step to the time the current animation needs for one key: at speeds
        // 2 and 1 only half of it counts.
        const float p = (k.one / speed) * previous_speed;
        move = {d.x + q * (px * p - d.x), d.z + q * (pz * p - d.z)};
      } else {
        move = {d.x + m.blend_weight * px, d.z + m.blend_weight * pz};
      }
    }
    origin[0] = anchor[0] + move.x;
    origin[2] = anchor[2] + move.z;
    origin[1] = v.y;
    if (r.extra_turn_ticks > k.zero && speed > k.zero) {
      // u is the number of ticks one key frame lasts. With 3 ticks left and speed 0.5, the first
      // key uses 2 and the next the remaining 1, so the extra turn does not overrun.
      const float u = k.one / speed;
      float amount;
      if (u > r.extra_turn_ticks) {
        amount = r.extra_turn_ticks;
        r.extra_turn_ticks = k.zero;
      } else {
        amount = u;
        r.extra_turn_ticks = r.extra_turn_ticks - u;
      }
      v.heading = wrap_turn(k, v.heading + r.extra_turn * amount);
    }
    stepped = true;
    if (!locked) {
      origin_heading = anchor_heading + v.heading;
      if (!(origin_heading < k.full_turn)) origin_heading -= k.full_turn;
    }
  }
  r.key_a.x = anchor[0], r.key_a.y = anchor[1], r.key_a.z = anchor[2];
  r.angle_a = anchor_heading;
  r.key_b.x = origin[0], r.key_b.y = origin[1], r.key_b.z = origin[2];
  r.angle_b = origin_heading;

  const float at = static_cast<float>(last);
  // Equal keys leave nothing to interpolate.
  if (m.current.key_a == m.current.key_b) {
    m.current.fraction = k.zero;
    m.current.frame = static_cast<float>(m.current.key_a);
  } else if (forward) {
    // The frame is rebuilt from the wrapped key, since to may lie past the end of the animation.
    m.current.fraction = to - at;
    m.current.frame = static_cast<float>(m.current.key_a) + m.current.fraction;
  } else {
    // Going back to 3.2, last is 4 and the fraction 0.8, so with key_b = 3 the frame is 0.2 + 3 =
    // 3.2.
    m.current.fraction = at - to;
    m.current.frame = (k.one - m.current.fraction) + static_cast<float>(m.current.key_b);
  }

  if (m.previous_anim == 0) {
    // Makes the next blend start its height from the anchor, not from a stale prev_key_b.
    r.height_blend = 0;
    return;
  }
  const int32_t j0 = FloorToInt(ctx, base, previous_from);
  const int32_t j1 = FloorToInt(ctx, base, previous_to);
  if (forward ? j0 < j1 : j0 > j1) {
    // The source's height goes on from its last target, or from the current anchor on the first
    // step of a blend, so it does not jump.
    r.prev_key_a.y = r.height_blend ? float(r.prev_key_b.y) : float(r.key_a.y);
    const int32_t pa = WrapFrameIndex(ctx, base, j1, m.previous_anim, m.previous.end_frame);
    m.previous.key_a = static_cast<uint16_t>(pa);
    const int32_t pb = WrapFrameIndex(ctx, base, int64_t(j1) + 1, m.previous_anim, m.previous.end_frame);
    m.previous.key_b = static_cast<uint16_t>(pb);
    const RootSample v = root_sample(ctx, base, model, root, m.previous_anim, sign_extended(m.previous_mirror),
                                     pb, s, false);
    r.prev_key_b.y = v.y;
    r.height_blend = 1;
  }
  const float into = previous_to - static_cast<float>(j1);
  if (forward) {
    m.previous.fraction = into;
    m.previous.frame = static_cast<float>(m.previous.key_a) + into;
  } else {
    m.previous.fraction = k.one - into;
    m.previous.frame = (k.one - m.previous.fraction) + static_cast<float>(m.previous.key_b);
  }
}
