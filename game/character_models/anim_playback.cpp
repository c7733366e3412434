// Playback of an animated model: starting an animation (with a cross-fade
// from the one playing), the per-tick advance with its speed, time-rate and
// blend clocks and the looping restart, and the split of a fractional frame
// into two key frames and a fraction.
#include <cmath>

#include "character_models/anim_internal.h"
#include "tb_pch/math_types.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::anim_detail;

// A fractional frame x as two key frames and a fraction, for a slot playing
// `anim` at its own speed and end frame.
void set_slot_frame(PPCContext& ctx, uint8_t* base, AnimationSlot& slot, uint32_t anim, float x) {
  const Constants k(base);
  const int32_t i = FloorToInt(ctx, base, x);
  const bool backward = slot.speed < k.zero;
  const int32_t n = static_cast<int32_t>(uint32_t(i) + (backward ? uint32_t(-1) : 1u));
  const float end = slot.end_frame;
  const int32_t a = WrapFrameIndex(ctx, base, i, anim, end);
  const int32_t b = WrapFrameIndex(ctx, base, n, anim, end);
  slot.key_a = static_cast<uint16_t>(a);
  slot.key_b = static_cast<uint16_t>(b);
  if (int16_t(a) == int16_t(b)) {
    slot.fraction = k.zero;
    slot.frame = static_cast<float>(a);
  } else if (!backward) {
    const float fraction = static_cast<float>(double(x) - double(i));
    slot.fraction = fraction;
    slot.frame = static_cast<float>(double(a) + double(fraction));
  } else {
    const float fraction = static_cast<float>(double(k.one) - (double(x) - double(n)));
    slot.fraction = fraction;
    slot.frame = (k.one - fraction) + static_cast<float>(b);
  }
}

// Starts a ramp of `value` toward `target`, or with no positive duration
// sets the value at once and cancels a running ramp.
void start_ramp(Ramp& r, be<float>& value, float target, float duration, float zero) {
  if (duration > zero) {
    r.start = float(value);
    r.duration = duration;
    r.target = target;
    r.elapsed = zero;
  } else {
    value = target;
    r.duration = zero;
  }
}

// One tick of a ramp whose clock advances by `clock`.
void step_ramp(Ramp& r, be<float>& value, float clock, float zero) {
  if (!(r.duration > zero)) return;
  r.elapsed = r.elapsed + clock;
  if (r.elapsed < r.duration) {
    value = r.start + (r.target - r.start) * r.elapsed / r.duration;
  } else {
    value = float(r.target);
    r.duration = zero;
  }
}

// One tick of a slot's speed ramp; the ramp clock runs at the time rate.
void step_speed_ramp(const Constants& k, AnimationSlot& slot, float rate) {
  step_ramp(slot.speed_ramp, slot.speed, rate, k.zero);
}

void set_frames(PPCContext& ctx, uint8_t* base, uint32_t model, float frame, float previous) {
  slots::AnimSetFrames.Call(ctx, base, model, frame, previous);
}

void advance_root_motion(PPCContext& ctx, uint8_t* base, uint32_t model, float from, float to,
                         float previous_from, float previous_to) {
  slots::AnimAdvanceRootMotion.Call(ctx, base, model, from, to, previous_from, previous_to);
}

void capture_blend_source(PPCContext& ctx, uint8_t* base, uint32_t model, float duration) {
  slots::AnimCaptureBlendSource.Call(ctx, base, model, duration);
}

void begin_playback(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t anim, uint32_t mirror,
                    float start, float speed, float blend) {
  SetArguments(ctx, {model, anim, mirror});
  ctx.f1.f64 = start;
  ctx.f2.f64 = speed;
  ctx.f3.f64 = blend;
  TB_CALL(AnimBeginPlayback);
}

float last_frame(const uint8_t* base, uint32_t anim) {
  return static_cast<float>(int32_t(View<AnimationHead>(base, anim).frame_count) - 1);
}

// Passes the end point of a looping play: brings the animation to it and
// starts it again at the restart frame, the end frame, speed ramp and loop
// kept. Returns the frame carried into the new cycle.
float restart_loop(PPCContext& ctx, uint8_t* base, uint32_t model, bool root, float frame,
                   float end_point, float restart, float* previous_frame) {
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  const float end = m.current.end_frame;
  const Ramp ramp = m.current.speed_ramp;
  if (root) advance_root_motion(ctx, base, model, m.current.frame, end_point, k.zero, k.zero);
  else set_frames(ctx, base, model, end_point, k.zero);
  capture_blend_source(ctx, base, model, m.loop_blend);
  begin_playback(ctx, base, model, m.anim, uint32_t(int32_t(int8_t(m.mirror))), restart, m.current.speed,
                 m.loop_blend);
  m.current.speed_ramp = ramp;
  m.current.end_frame = end;
  m.loop = 1;
  *previous_frame = frame;
  const float carried = (restart + frame) - end_point;
  CallRoutine(ctx, base, m.loop_callback, {model});
  return carried;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AnimSetFrame, uint32_t model, float frame) {
  AnimatedModel& m = Model(base, model);
  set_slot_frame(ctx, base, m.current, m.anim, frame);
}

TB_GUEST_SIGNED_FUNCTION(AnimSetEndFrame, uint32_t model, float end) {
  AnimatedModel& m = Model(base, model);
  // Not a number, or an end at or past the last frame: play to the last frame.
  if (m.anim != 0 && last_frame(base, m.anim) > end) m.current.end_frame = end;
  else m.current.end_frame = ImageFloat(base, kImageMinusOne);
  slots::AnimSetFrame.Call(ctx, base, model, static_cast<float>(m.current.frame));
}

TB_GUEST_SIGNED_FUNCTION(AnimRampSpeed, uint32_t model, double target, double duration) {
  AnimationSlot& s = Model(base, model).current;
  start_ramp(s.speed_ramp, s.speed, static_cast<float>(target), static_cast<float>(duration),
             ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(AnimRampTimeRate, uint32_t model, double target, double duration) {
  AnimatedModel& m = Model(base, model);
  start_ramp(m.rate_ramp, m.time_rate, static_cast<float>(target), static_cast<float>(duration),
             ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(AnimSetEndCallback, uint32_t model,
                         uint32_t routine) { Model(base, model).loop_callback = routine; }

TB_GUEST_SIGNED_FUNCTION(AnimCaptureBlendSource, uint32_t model, float duration) {
  AnimatedModel& m = Model(base, model);
  if (!(duration > ImageFloat(base, kConstA80)) || m.anim == 0) {
    m.previous_anim = 0;
    return;
  }
  m.previous_anim = m.anim.get();
  m.previous_mirror = m.mirror;
  // The key frame records are recalculated by the matrix pass.
  const uint32_t record_a = m.previous.record_a, record_b = m.previous.record_b;
  m.previous = m.current;
  m.previous.record_a = record_a;
  m.previous.record_b = record_b;
  if (const uint32_t root = RootNode(base, model)) {
    model_tree::RootState& r = View<model_tree::RootState>(base, NodeState(ctx, base, model, root));
    r.prev_key_b = r.key_b;
    r.prev_key_a = r.key_a;
    r.height_blend = 1;
  }
}

TB_GUEST_FUNCTION(AnimBeginPlayback) {
  const uint32_t model = ctx.r3.u32, anim = ctx.r4.u32;
  const uint8_t mirror = static_cast<uint8_t>(ctx.r5.u32);
  const float start = static_cast<float>(ctx.f1.f64), speed = static_cast<float>(ctx.f2.f64);
  const float blend = static_cast<float>(ctx.f3.f64);
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  const bool had_animation = m.anim != 0;
  if (m.previous_anim == 0) {
    m.blend_duration = k.zero;
    m.blend_weight = k.zero;
  } else {
    m.blend_duration = blend;
    m.blend_elapsed = k.zero;
    m.blend_weight = k.one;
  }
  m.current.speed = speed;
  m.current.speed_ramp.duration = k.zero;
  m.anim = anim;
  m.mirror = mirror;
  m.current.end_frame = k.no_end;
  slots::AnimSetFrame.Call(ctx, base, model, start);
  m.loop = 0;
  if (const uint32_t root = RootNode(base, model))
    AlignRootToAnimation(ctx, base, model, root, had_animation);
}

TB_GUEST_SIGNED_FUNCTION(AnimStart, uint32_t model, uint32_t anim, uint32_t mirror, float start, float speed,
                         float blend) {
  capture_blend_source(ctx, base, model, blend);
  begin_playback(ctx, base, model, anim, mirror, start, speed, blend);
}

TB_GUEST_SIGNED_FUNCTION(AnimStartWithCaptureFlag, uint32_t model, uint32_t anim, uint32_t mirror, float start,
                         float speed, float blend, uint32_t capture) {
  if (capture != 0) capture_blend_source(ctx, base, model, blend);
  begin_playback(ctx, base, model, anim, mirror, start, speed, blend);
}

TB_GUEST_SIGNED_FUNCTION(AnimSetFrames, uint32_t model, float frame, float previous) {
  slots::AnimSetFrame.Call(ctx, base, model, frame);
  AnimatedModel& m = Model(base, model);
  if (m.previous_anim != 0) set_slot_frame(ctx, base, m.previous, m.previous_anim, previous);
}

TB_GUEST_SIGNED_FUNCTION(AnimAdvance, uint32_t model, int32_t ticks, uint32_t root_motion) {
  const bool root = root_motion != 0;
  if (ticks <= 0) return;
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  float frame = m.current.frame;
  float previous_frame = m.previous.frame;
  for (int32_t t = 0; t < ticks; ++t) {
    step_ramp(m.rate_ramp, m.time_rate, k.one, k.zero);
    if (m.blend_duration > k.zero) {
      m.blend_elapsed = m.blend_elapsed + m.time_rate;
      if (m.blend_elapsed == k.zero) {
        m.blend_weight = k.one;
      } else if (m.blend_elapsed < m.blend_duration) {
        m.blend_weight = (m.blend_duration - m.blend_elapsed) / m.blend_duration;
      } else {
        m.blend_duration = k.zero;
        m.previous_anim = 0;
        m.blend_weight = k.zero;
      }
    }
    step_speed_ramp(k, m.current, m.time_rate);
    frame = FusedMulAdd(m.time_rate, m.current.speed, frame);
    if (m.previous_anim != 0) {
      step_speed_ramp(k, m.previous, m.time_rate);
      previous_frame = FusedMulAdd(m.previous.speed, m.time_rate, previous_frame);
    }
    if (m.loop == 0) continue;
    const float last = last_frame(base, m.anim);
    const float limit = m.current.end_frame < k.zero ? last : std::fmin(last, m.current.end_frame);
    if (!(m.current.speed < k.zero)) {
      if (frame >= limit) frame = restart_loop(ctx, base, model, root, frame, limit, m.loop_restart, &previous_frame);
    } else {
      const float end_point = m.loop_restart;
      if (frame <= end_point) frame = restart_loop(ctx, base, model, root, frame, end_point, limit, &previous_frame);
    }
  }
  const bool blending = m.previous_anim != 0;
  if (root) {
    advance_root_motion(ctx, base, model, m.current.frame, frame, blending ? float(m.previous.frame) : k.zero,
                        blending ? previous_frame : k.zero);
  } else {
    set_frames(ctx, base, model, frame, blending ? previous_frame : k.zero);
  }
}

TB_GUEST_SIGNED_FUNCTION(AnimRampSpeedToFrame, uint32_t model, float target, float duration) {
  const Constants k(base);
  AnimatedModel& m = Model(base, model);
  const float at = m.current.frame;
  // Behind the current frame: forward through the end of the animation.
  const float distance = at <= target
                             ? target - at
                             : (static_cast<float>(View<AnimationHead>(base, m.anim).frame_count) - at) + target;
  // With no time to ramp in, the speed that reaches the frame in one tick,
  // where the ramp's formula would divide by zero.
  const float speed = duration > k.zero ? k.two * distance / duration + m.current.speed : distance;
  start_ramp(m.current.speed_ramp, m.current.speed, speed, duration, k.zero);
}
