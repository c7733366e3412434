// The eased pitch tilt of the in-game menu sequence, the zoom value's ramp
// back to the default, and the view model's start and frame ramp.
#include <cmath>

#include "character_models/character_models.h"
#include "game_items/items.h"
#include "player_control/player_frame.h"
#include "player_control/player_record.h"
#include "player_control/record_words.h"
#include "player_support/player_support.h"
#include "scene/scene.h"

using namespace tb;
namespace tb {
namespace {

constexpr uint32_t kTiltRestAngle = 0x82003B00;
constexpr uint32_t kTiltRate = 0x82003688;   // also the zoom default
constexpr uint32_t kHalfFactor = 0x82000A84;
constexpr uint32_t kTickRate = 0x82424198;   // game word: time per tick
constexpr uint32_t kHalfTurn = 0x820036D0;
constexpr uint32_t kFullTurn = 0x820036C4;
constexpr uint32_t kWrapLow = 0x82003B08;
constexpr uint32_t kWrapHigh = 0x82003788;
constexpr uint32_t kRateDivisor = 0x82000BF4;
constexpr uint32_t kRateLow = 0x82003B04;
constexpr uint32_t kRateHigh = 0x82000AA0;
constexpr uint32_t kZoomRampRate = 0x82003B0C;
constexpr uint32_t kViewModelScale = 0x82003760;
constexpr uint32_t kViewModelScaleWord = 0x827295F4;  // game word
constexpr uint32_t kViewModelAnimation = 0x82C7C0C4;
constexpr uint32_t kArmTop = 0x82000B84;
constexpr uint32_t kViewModelHeaderSlot = 1;
constexpr uint32_t kViewModel = offsetof(PlayerRecord, arm_model);

float image(const uint8_t* base, uint32_t a) { return ImageFloat(base, a); }

// One step of the cosine-eased move from `a` to `b`; true once it has ended.
bool tilt_step(uint8_t* base, PlayerRecord& p, float a, float b) {
  const float t = std::fmaf(LoadF32(base, kTickRate), LoadF32(base, frame::kFrameStepFloat), p.tilt_time);
  p.tilt_time = t;
  if (t >= p.tilt_length) {
    p.pitch = b;
    return true;
  }
  const float phase = static_cast<float>(image(base, kHalfTurn) * t) / p.tilt_length;
  const float ease = image(base, kConstAD8) - static_cast<float>(std::cos(static_cast<double>(phase)));
  const float span = (b - a) * image(base, kHalfFactor);
  p.pitch = std::fmaf(span, ease, a);
  return false;
}

}  // namespace
}  // namespace tb

// (flag) -> f1 the move's duration: from the saved pitch to the present one
// (flag set) or from the present one to the rest angle.
TB_GUEST_FUNCTION(PlayerActionHelperA) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  if (ctx.r3.u32 != 0) {
    p.tilt_pitch[0] = p.menu_saved_pitch.get();
    p.tilt_pitch[1] = p.pitch.get();
  } else {
    p.tilt_pitch[0] = p.pitch.get();
    p.tilt_pitch[1] = image(base, kTiltRestAngle);
  }
  const float zero = image(base, kConstA80);
  float e = p.tilt_pitch[0] - p.tilt_pitch[1];
  if (e < zero) e = -e;
  const float t = image(base, kTiltRate);
  float result;
  if (e >= t) {
    result = std::fmaf(e - t, image(base, kHalfFactor), t);
  } else {
    // Short moves answer zero; the caller raises it to its own minimum.
    result = e < zero ? e : zero;
  }
  ctx.f1.f64 = result;
}

TB_GUEST_FUNCTION(PlayerActionHelperB) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const float p0 = p.pitch;
  switch (p.tilt_state.get()) {
    case 1:
      if (tilt_step(base, p, p.tilt_pitch[0], p.tilt_pitch[1])) p.tilt_state = 3;
      break;
    case 2:
      if (tilt_step(base, p, p.tilt_pitch[1], p.tilt_pitch[0])) p.tilt_state = 0;
      break;
    default:
      break;
  }
  const float turn = image(base, kFullTurn);
  if (p.pitch < image(base, kWrapLow)) {
    p.pitch += turn;
  } else if (p.pitch >= image(base, kWrapHigh)) {
    p.pitch -= turn;
  }
  if (static_cast<int32_t>(Load32(base, frame::kFrameStep)) <= 0) return;
  float r = p.pitch - p0;
  if (r < image(base, kConstA80)) r += turn;
  if (r > image(base, kWrapHigh)) r -= turn;
  r = r / static_cast<float>(image(base, kRateDivisor) * LoadF32(base, frame::kFrameStepFloat));
  if (r < image(base, kRateLow)) {
    r = image(base, kRateLow);
  } else if (r > image(base, kRateHigh)) {
    r = image(base, kRateHigh);
  }
  p.pitch_rate = r;
}

// (): a ramp of the zoom value back to its default.
TB_GUEST_FUNCTION(PlayerActionHelperD) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const float t = image(base, kTiltRate);
  float m = (t - p.field_ramp_value) * image(base, kZoomRampRate);
  if (m < image(base, kConstA80)) m = -m;
  p.field_ramp_time = image(base, kConstA80);
  p.field_ramp_length = m;
  p.field_ramp_from = p.field_ramp_value.get();
  p.field_ramp_to = t;
}

// (): the view model set up from the player's second model word, at rest.
TB_GUEST_FUNCTION(PlayerActionHelperE) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t model = player + kViewModel;
  const uint32_t header = CallGuest(ctx, base, slots::HandModelRecord, {kViewModelHeaderSlot});
  CallGuest(ctx, base, slots::ModelPrepareStates, {header});
  CallGuest(ctx, base, slots::AnimatedModelInit, {model, header, player + 1040});
  CallWithFloats(ctx, base, slots::StoreFloatAt20, {model},
                 {image(base, kViewModelScale) * LoadF32(base, kViewModelScaleWord)});
  const float zero = image(base, kConstA80);
  CallWithFloats(ctx, base, slots::AnimStart, {model, kViewModelAnimation, 0},
                 {zero, LoadF32(base, kTickRate) * image(base, kHalfFactor), zero});
  CurrentPlayerRecord(base).arm_state = 0;
}

// (): the view model's frame rises to the top or falls to rest.
TB_GUEST_FUNCTION(PlayerActionHelperF) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const uint32_t s = p.arm_state;
  if (s == 0 || s == 3) return;
  const float step = static_cast<float>(LoadF32(base, kTickRate) * p.arm_rate) *
                     LoadF32(base, frame::kFrameStepFloat);
  if (s == 1) {
    const float x = p.arm_position + step;
    p.arm_position = x;
    if (x > image(base, kArmTop)) {
      p.arm_position = image(base, kArmTop);
      p.arm_state = 3;
    }
  } else if (s == 2) {
    const float x = p.arm_position - step;
    p.arm_position = x;
    if (x < image(base, kConstA80)) {
      p.arm_position = image(base, kConstA80);
      p.arm_state = 0;
    }
  }
  const float frame = p.arm_position;
  CallWithFloats(ctx, base, slots::AnimSetFrames, {CurrentPlayerAddress(base) + kViewModel},
                 {frame, frame});
}
