// Look speeds that follow the stick at a limited rate per tick, the zoom
// ramp starts, and two flag and word setters of the current player.
#include <cmath>

#include "core_view/view.h"
#include "players/option_bits.h"
#include "player_control/player_frame.h"
#include "player_control/pad_response.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "game_state.h"
#include "image_constants.h"
#include "player_control/upper_calls.h"
#include "ai_commands/upper_calls.h"

using namespace tb;
namespace {

// Moves the current player's pitch and turn rates toward an input-dependent end value by a limited
// step per frame, and starts timed ramps of the zoom value. The end value comes from the input,
// the viewport float and a gain for each side; one shared ramp steps the chosen record field
// toward it. The zoom routines choose a duration, then reset the ramp's clock and both its ends
// together.
constexpr uint32_t kGainNegative = 0x82003B14;
constexpr uint32_t kGainPositive = 0x82003B18;

float viewport_float(PPCContext& ctx, uint8_t* base) {
  TB_CALL(ViewportFloat8);
  return FloatResult(ctx);
}

// Both branches scale the input's magnitude, so the sign of the result comes from that side's
// image constant, not from x.
float target(PPCContext& ctx, uint8_t* base, float x) {
  const float zero = ImageFloat(base, kConstA80);
  if (x > zero) {
    const float v = viewport_float(ctx, base);
    return ImageFloat(base, kGainPositive) * (v * x);
  }
  if (x < zero) {
    const float v = viewport_float(ctx, base);
    return ImageFloat(base, kGainNegative) * (v * -x);
  }
  return zero;
}

// One call of the ramp on the player's float `field`: a step toward the input's
// side at the rate, never past the target; at rest it returns to zero.
void ramp(PPCContext& ctx, uint8_t* base, be<float> PlayerRecord::*field, float x, float k, bool scaled) {
  const float zero = ImageFloat(base, kConstA80);
  const float v = viewport_float(ctx, base);
  const float rate = scaled ? ImageFloat(base, kConst19B0) * (v * k) : ImageFloat(base, kConst19B0) * v;
  // k scales the rate above but not this end value, so it changes how fast the field arrives, not
  // where it stops.
  const float t = target(ctx, base, x);
  be<float>& value = CurrentPlayerRecord(base).*field;
  const float s = value;
  const float step = LoadF32(base, tb::kFrameStepFloat) * rate;
  const float release = ImageFloat(base, kConst3724), reversal = ImageFloat(base, kReversal);
  if (x > zero) {
    // A positive input drives the value down, with t as its floor. With s = -0.25, a step times
    // factor of 0.1 and t = -0.3, next is -0.35 and the clamp stores -0.3.
    const float next = std::fmaf(-step, s > zero ? release : reversal, s);
    value = next;
    if (t > next) value = t;
  } else if (x < zero) {
    const float next = std::fmaf(step, s < zero ? release : reversal, s);
    value = next;
    if (next > t) value = t;
  } else if (s > zero) {
    const float next = std::fmaf(-step, release, s);
    value = next;
    if (zero > next) value = zero;
  } else {
    // A value of exactly zero also lands here: the step lifts it above zero and the clamp puts it
    // back, so a resting field stays put.
    const float next = std::fmaf(step, release, s);
    value = next;
    if (next > zero) value = zero;
  }
}

void start_ramp(uint8_t* base, PlayerRecord& pl, float duration, float z) {
  const auto& plr = pl;
  pl.field_ramp_time = ImageFloat(base, kConstA80);
  pl.field_ramp_length = duration;
  pl.field_ramp_from = plr.field_ramp_value;
  pl.field_ramp_to = z;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PadResponseCurveA,
                         double float1) { ramp(ctx, base, &PlayerRecord::pitch_rate, static_cast<float>(float1), 0, false); }
TB_GUEST_SIGNED_FUNCTION(PadResponseCurveB,
                         double float1) { ramp(ctx, base, &PlayerRecord::digital_pitch_rate, static_cast<float>(float1), 0, false); }
TB_GUEST_SIGNED_FUNCTION(PadResponseCurveC, double float1) { return target(ctx, base, static_cast<float>(float1)); }
TB_GUEST_SIGNED_FUNCTION(PadResponseCurveD, double float1, float k) {
  ramp(ctx, base, &PlayerRecord::digital_turn_rate, static_cast<float>(float1), k, true);
}

TB_GUEST_SIGNED_FUNCTION(StartZoomRamp, float z) {
  auto& pl = CurrentPlayerRecord(base);
  const bool running = pl.field_ramp_length > pl.field_ramp_time;
  // A running ramp is compared by its end, a finished one by its present value, so repeating a
  // request does not restart the clock.
  if (z == (running ? pl.field_ramp_to : pl.field_ramp_value)) return;
  const float now = pl.field_ramp_value;
  const float d = now > z ? now - z : z - now;
  start_ramp(base, pl, ImageFloat(base, kImageHalf) * d, z);
}

TB_GUEST_SIGNED_FUNCTION(PlayerActionHelperC) {
  PlayerControlCallsUp().menu_page_factor.Call(ctx, base);
  const float z = FloatResult(ctx);
  auto& pl = CurrentPlayerRecord(base);
  const float span = ImageFloat(base, kZoomStepTime) * (z - pl.field_ramp_value);
  // The duration is the share of the way from kConst3688 to z still to go. With 60 there, z = 20
  // and a present value of 40, it is (20 - 40) / (20 - 60), half of kZoomStepTime. A value already
  // past z makes the quotient negative, hence the sign change below.
  float d = span / (z - ImageFloat(base, kConst3688));
  if (d < 0) d = -d;
  start_ramp(base, pl, d, z);
}

TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerWord4252, uint32_t arg1) { CurrentPlayerRecord(base).aim_word = arg1; }
TB_GUEST_SIGNED_FUNCTION(ChangeCurrentPlayerFlagsB, uint32_t bits, uint32_t arg2) {
  auto& pl = CurrentPlayerRecord(base);
  const auto& plr = pl;
  // Zero in arg2 sets the bits and any other value clears them; the remaining bits keep their
  // state.
  pl.flag_word_b = arg2 == 0 ? (plr.flag_word_b | bits) : (plr.flag_word_b & ~bits);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_change_current_player_flags_b{tb::AiCommandsCallsUp().change_current_player_flags_b,
                                                              tb::slots::ChangeCurrentPlayerFlagsB};
}  // namespace
