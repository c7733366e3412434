// The eased pitch tilt of the in-game menu sequence, the zoom value's ramp
// back to the default, and the view model's start and frame ramp.
#include <cmath>

#include "character_models/character_models.h"
#include "game_items/items.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "player_control/player_control.h"
#include "player_control/menu_moves.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
namespace tb {
namespace {

constexpr uint32_t kTiltRestAngle = 0x82003B00;
constexpr uint32_t kRateLow = 0x82003B04;
constexpr uint32_t kZoomRampRate = 0x82003B0C;
constexpr uint32_t kViewModelScaleWord = 0x827295F4;  // game word
constexpr uint32_t kViewModelAnimation = 0x82C7C0C4;
constexpr uint32_t kViewModelHeaderSlot = 1;
constexpr uint32_t kViewModel = offsetof(PlayerRecord, arm_model);

float image(const uint8_t* base, uint32_t a) { return ImageFloat(base, a); }

// One step of the cosine-eased move from `a` to `b`; true once it has ended.
bool tilt_step(uint8_t* base, PlayerRecord& p, float a, float b) {
  const float t = std::fmaf(LoadF32(base, kMenuLevel), LoadF32(base, tb::kFrameStepFloat), p.tilt_time);
  p.tilt_time = t;
  if (t >= p.tilt_length) {
    p.pitch = b;
    return true;
  }
  const float phase = static_cast<float>(image(base, kHalfTurn) * t) / p.tilt_length;
  const float ease = image(base, kConstAD8) - static_cast<float>(std::cos(static_cast<double>(phase)));
  const float span = (b - a) * image(base, kImageHalf);
  p.pitch = std::fmaf(span, ease, a);
  return false;
}

}  // namespace
}  // namespace tb

// (flag) -> f1 the move's duration: from the saved pitch to the present one
// (flag set) or from the present one to the rest angle.
TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperA, uint32_t arg1) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  if (arg1 != 0) {
    p.tilt_pitch[0] = p.menu_saved_pitch.get();
    p.tilt_pitch[1] = p.pitch.get();
  } else {
    p.tilt_pitch[0] = p.pitch.get();
    p.tilt_pitch[1] = image(base, kTiltRestAngle);
  }
  const float zero = image(base, kConstA80);
  float e = p.tilt_pitch[0] - p.tilt_pitch[1];
  if (e < zero) e = -e;
  const float t = image(base, kConst3688);
  float result;
  if (e >= t) {
    result = std::fmaf(e - t, image(base, kImageHalf), t);
  } else {
    // Short moves answer zero; the caller raises it to its own minimum.
    result = e < zero ? e : zero;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperB) {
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
  const float turn = image(base, kFullTurnDegrees);
  if (p.pitch < image(base, kConst3B08)) {
    p.pitch += turn;
  } else if (p.pitch >= image(base, kConst3788)) {
    p.pitch -= turn;
  }
  if (static_cast<int32_t>(Load32(base, tb::kFrameStep)) <= 0) return;
  float r = p.pitch - p0;
  if (r < image(base, kConstA80)) r += turn;
  if (r > image(base, kConst3788)) r -= turn;
  r = r / static_cast<float>(image(base, kImageTwo) * LoadF32(base, tb::kFrameStepFloat));
  if (r < image(base, kRateLow)) {
    r = image(base, kRateLow);
  } else if (r > image(base, kConstAA0)) {
    r = image(base, kConstAA0);
  }
  p.pitch_rate = r;
}

// (): a ramp of the zoom value back to its default.
TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperD) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const float t = image(base, kConst3688);
  float m = (t - p.field_ramp_value) * image(base, kZoomRampRate);
  if (m < image(base, kConstA80)) m = -m;
  p.field_ramp_time = image(base, kConstA80);
  p.field_ramp_length = m;
  p.field_ramp_from = p.field_ramp_value.get();
  p.field_ramp_to = t;
}

// (): the view model set up from the player's second model word, at rest.
TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperE) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t model = player + kViewModel;
  const uint32_t header = slots::HandModelRecord.Call(ctx, base, kViewModelHeaderSlot);
  // The game asks for no model here: without one the header is read at
  // address 0 and its state count written at address 20.
  if (header == 0)
    rex::GetLogger("player")->warn("In-game menu: hand 1 holds no model for the view model; its header is read at 0");
  slots::ModelPrepareStates.Call(ctx, base, header);
  slots::AnimatedModelInit.Call(ctx, base, model, header, player + 1040);
  slots::StoreFloatAt20.Call(ctx, base, model, image(base, kConst3760) * LoadF32(base, kViewModelScaleWord));
  const float zero = image(base, kConstA80);
  slots::AnimStart.Call(ctx, base, model, kViewModelAnimation, static_cast<uint32_t>(0), zero,
                        LoadF32(base, kMenuLevel) * image(base, kImageHalf), zero);
  CurrentPlayerRecord(base).arm_state = 0;
}

// (): the view model's frame rises to the top or falls to rest.
TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperF) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const uint32_t s = p.arm_state;
  if (s == 0 || s == 3) return;
  const float step = static_cast<float>(LoadF32(base, kMenuLevel) * p.arm_rate) *
                     LoadF32(base, tb::kFrameStepFloat);
  if (s == 1) {
    const float x = p.arm_position + step;
    p.arm_position = x;
    if (x > image(base, kConstB84)) {
      p.arm_position = image(base, kConstB84);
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
  slots::AnimSetFrames.Call(ctx, base, CurrentPlayerAddress(base) + kViewModel, frame, frame);
}
