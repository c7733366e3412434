// Playback answers and plain settings of an animated model, and the wrap of
// key frame indices into an animation.
#include "character_models/character_models.h"
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "character_models/animated_model.h"

namespace {

using namespace tb;

float image_zero(const uint8_t* base) { return ImageFloat(base, kConstA80); }

}  // namespace

// Maps a raw key index, possibly outside the animation, to one to use. The order of the tests
// matters: the end frame is checked before looping, so a set end frame holds even a looping
// animation.
TB_GUEST_SIGNED_FUNCTION(AnimWrapFrameIndex, int32_t k, uint32_t anim, double end) {
  const auto& a = View<AnimationHead>(base, anim);
  const int32_t count = a.frame_count;
  const bool loops = (a.flags & 1) != 0;
  int32_t result;
  if (k < 0) {
    // The second modulo is for exact multiples: with 10 frames, -1 gives 9, while -10 gives 0 +
    // 10, which must become 0.
    result = loops && count > 0 ? ((k % count) + count) % count : 0;
  } else if (!(end < image_zero(base)) && double(k) > std::trunc(end)) {
    // With an end of 12.5, index 12 passes through and 13 or more holds at 13.
    result = slots::FloatToIntClampedCeil.Call(ctx, base, end);
  } else if (k < count) {
    result = k;
  } else if (count <= 0) {
    // An animation without frames holds at 0: no modulo by zero, no index -1.
    result = 0;
  } else {
    // With 10 frames, index 23 becomes 3 when looping, else 9.
    result = loops ? k % count : count - 1;
  }
  return static_cast<uint64_t>(static_cast<int64_t>(result));
}

// Call after starting an animation, since AnimBeginPlayback clears the loop flag. When playing
// backward, `restart` is the low point that triggers the loop, and play resumes from the end
// frame.
TB_GUEST_SIGNED_FUNCTION(AnimSetLoop, uint32_t m, double restart, double blend) {
  auto& model = View<AnimatedModel>(base, m);
  model.loop_restart = static_cast<float>(restart);
  model.loop_blend = static_cast<float>(blend);
  model.loop = 1;
}

// The animation record the model plays, 0 when none.
TB_GUEST_SIGNED_FUNCTION(AnimCurrentAnimation, uint32_t model) { return View<AnimatedModel>(base, model).anim.get(); }

TB_GUEST_SIGNED_FUNCTION(AnimCurrentFrame, uint32_t model) { return View<AnimatedModel>(base, model).current.frame; }

TB_GUEST_SIGNED_FUNCTION(AnimEndFrame, uint32_t m) {
  const auto& model = View<AnimatedModel>(base, m);
  const float end = model.current.end_frame;
  const float zero = image_zero(base);
  const uint32_t anim = model.anim;
  if (!(end < zero)) return end;
  // 30 frames give 29, as frames count from 0.
  if (anim != 0) return static_cast<float>(int32_t(model.anim.at(base).frame_count) - 1);
  return zero;
}

// Signed, and without the time rate, which AnimAdvance multiplies in each tick.
TB_GUEST_SIGNED_FUNCTION(AnimSpeed, uint32_t model) { return View<AnimatedModel>(base, model).current.speed; }

TB_GUEST_SIGNED_FUNCTION(AnimSpeedMagnitude, uint32_t model) {
  const float speed = View<AnimatedModel>(base, model).current.speed;
  return image_zero(base) > speed ? -speed : speed;
}

// The byte is sign-extended, so 0xFF comes back as -1.
TB_GUEST_SIGNED_FUNCTION(AnimMirrored, uint32_t model) {
  return static_cast<uint64_t>(int64_t(int8_t(View<AnimatedModel>(base, model).mirror)));
}

TB_GUEST_SIGNED_FUNCTION(AnimSetRootScale, uint32_t model, double scale) {
  View<AnimatedModel>(base, model).root_scale = static_cast<float>(scale);
}

TB_GUEST_SIGNED_FUNCTION(AnimSetRootCallback, uint32_t model,
                         uint32_t routine) { View<AnimatedModel>(base, model).root_callback = routine; }
