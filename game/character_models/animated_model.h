#pragma once
// The animated model's record in guest memory: a model record followed by
// two playback slots (the current animation and the blend source of a
// cross-fade), the cross-fade, loop and time-rate fields. The kind-1 root's
// state words are model_tree::RootState (node_tree.h).
#include "tb_pch.h"

namespace tb {

// A value moving from `start` to `target` over `duration` ticks of its
// clock; a duration of 0 means no ramp runs.
struct Ramp {
  be<float> target, start, duration, elapsed;
};

// The playback state of one animation.
struct AnimationSlot {
  be<float> frame;     // wrapped into the animation
  be<float> fraction;  // from key frame A toward B
  be<uint16_t> key_a, key_b;
  be<uint32_t> record_a, record_b;  // key frame records, set by the matrix pass
  be<float> end_frame;              // below 0: the last frame
  be<float> speed;                  // key frames per tick; below 0 plays backward
  Ramp speed_ramp;
};
static_assert(sizeof(AnimationSlot) == 44);

struct AnimatedModel {
  be<uint16_t> word0, capacity;
  be<uint32_t> word4;
  be<uint32_t> header;
  be<uint32_t> part_matrices;
  be<uint32_t> states;
  be<float> scale;
  be<uint32_t> word24, word28;
  be<uint32_t> anim;  // AnimationData, 0 = none
  uint8_t mirror, previous_mirror;
  uint8_t loop;  // restart at the end point
  uint8_t byte39;
  AnimationSlot current;
  be<uint32_t> previous_anim;  // blend source, 0 = no cross-fade
  AnimationSlot previous;
  be<float> blend_weight, blend_duration, blend_elapsed;
  be<float> loop_restart, loop_blend;
  be<uint32_t> loop_callback;
  be<uint32_t> word156;
  be<uint32_t> root_callback;
  be<float> time_rate;
  Ramp rate_ramp;
  be<float> root_scale;
};
static_assert(sizeof(AnimatedModel) == 188);
static_assert(offsetof(AnimatedModel, current) == 40 && offsetof(AnimatedModel, previous) == 88);
static_assert(offsetof(AnimatedModel, blend_weight) == 132 &&
              offsetof(AnimatedModel, loop_callback) == 152 &&
              offsetof(AnimatedModel, time_rate) == 164 && offsetof(AnimatedModel, root_scale) == 184);

// Animation data fields read by playback.
struct AnimationHead {
  be<uint32_t> key_records;
  be<uint16_t> frame_count;
  uint8_t angle_bits;
  uint8_t flags;  // bit 0: loops
};
static_assert(sizeof(AnimationHead) == 8);

}  // namespace tb
