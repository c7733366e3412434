// Queries of the pad block. Between two updates they all answer the same
// snapshot, so a press is seen by every reader of one step.
#include <algorithm>

#include "game_pads/upper_calls.h"
#include "game_pads/pad_queries.h"
#include "game_pads/pads.h"
#include "players/local_players.h"
#include "players/pad_rumble.h"
#include "render_text/upper_calls.h"

namespace {

using namespace tb;

PadBlock& pad_block(uint8_t* base) { return View<PadBlock>(base, kPadBlock); }

// Pads outside 0..3 read as idle: the block has nothing for them.
bool pad_in_range(uint32_t pad) { return pad < kPadCount; }

// With the block's connection check on, a disconnected pad answers idle and
// the query's counter for it grows.
bool answers_idle(PPCContext& ctx, uint8_t* base, uint32_t pad, be<uint32_t>* counters) {
  if (!pad_in_range(pad)) return true;
  if ((pad_block(base).connection_check & kPadConnectionCheckBit) == 0) return false;
  if ((slots::IsPadConnected.Call(ctx, base, pad) & 0xFF) != 0) return false;
  counters[pad] += 1;
  return true;
}

using AxisArray = be<float>[4];

double answer_axis(PPCContext& ctx, uint8_t* base, uint32_t pad, AxisArray PadBlock::*axis,
                 be<uint32_t> (PadBlock::*counters)[4]) {
  auto& block = pad_block(base);
  float value = answers_idle(ctx, base, pad, block.*counters) ? ImageFloat(base, kConstA80)
                                                              : (block.*axis)[pad].get();
  return value;
}

// The left stick's position on one axis as a value from a to b: the
// integer's low byte, -60..60 mapped to 0..120.
int32_t stick_lerp(PPCContext& ctx, uint8_t* base, const PadAxisSlot& axis, uint32_t pad, int32_t a,
                   int32_t b) {
  double f = axis.Call(ctx, base, pad);
  int32_t whole;
  if (std::isnan(f) || f <= -2147483648.0)
    whole = INT32_MIN;
  else if (f >= 2147483648.0)
    whole = INT32_MAX;
  else
    whole = static_cast<int32_t>(f);
  int32_t v = static_cast<int8_t>(whole & 0xFF);
  int32_t m = std::clamp(v + 60, 0, 120);
  // 32-bit arithmetic as the guest's: the product wraps, the division truncates.
  int32_t span = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
  int32_t product = static_cast<int32_t>(static_cast<uint32_t>(span) * static_cast<uint32_t>(m));
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product / 120));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PadAxis0, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::left_x, &PadBlock::idle_left_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis1, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::left_y, &PadBlock::idle_left_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis2, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::previous_left_x, &PadBlock::idle_left_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis3, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::previous_left_y, &PadBlock::idle_left_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis4, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::right_x, &PadBlock::idle_right_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis5, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::right_y, &PadBlock::idle_right_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis6, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::previous_right_x, &PadBlock::idle_right_axis);
}
TB_GUEST_SIGNED_FUNCTION(PadAxis7, uint32_t pad) {
  return answer_axis(ctx, base, pad, &PadBlock::previous_right_y, &PadBlock::idle_right_axis);
}

// The held buttons answer while the debug menu is open; only presses are kept
// from the game then.
TB_GUEST_SIGNED_FUNCTION(PadButtonsHeld, uint32_t pad, uint32_t mask) {
  auto& block = pad_block(base);
  return answers_idle(ctx, base, pad, block.idle_held) ? 0 : block.held[pad] & mask;
}

TB_GUEST_SIGNED_FUNCTION(PadButtonPressed, uint32_t pad, uint32_t mask) {
  if (PadCallsUp().debug_menu_is_open.Call(ctx, base) != 0) {
    return 0;
  }
  auto& block = pad_block(base);
  return answers_idle(ctx, base, pad, block.idle_pressed) ? 0 : block.pressed[pad] & mask;
}

TB_GUEST_SIGNED_FUNCTION(PadStickLerpX, uint32_t pad, int32_t a, int32_t b) {
  return stick_lerp(ctx, base, slots::PadAxis0, pad, a, b);
}
TB_GUEST_SIGNED_FUNCTION(PadStickLerpY, uint32_t pad, int32_t a, int32_t b) {
  return stick_lerp(ctx, base, slots::PadAxis1, pad, a, b);
}

TB_GUEST_SIGNED_FUNCTION(PadRumble, int32_t pad, double time) {
  if (pad == -1) return;
  // The pad goes on as its word, zero-extended.
  const auto word = static_cast<uint32_t>(pad);
  const double left = ImageFloat(base, kRumbleLevelA);
  const double right = ImageFloat(base, kRumbleLevelB);
  const double duration = time;
  slots::PadRumbleStep.Call(ctx, base, word, left, right, duration);
}

TB_GUEST_SIGNED_FUNCTION(CountConnectedPads) {
  uint32_t count = 0;
  for (uint32_t pad = 0; pad < kPadCount; ++pad)
    if ((slots::IsPadConnected.Call(ctx, base, pad) & 0xFF) != 0) ++count;
  return count;
}

TB_GUEST_SIGNED_FUNCTION(PadConnected, uint32_t pad) {
  return (slots::IsPadConnected.Call(ctx, base, pad) & 0xFF) != 0 ? 1 : 0;
}

namespace {
// The timed overlay ends when the pad that opened it holds its dismiss button.
const tb::UpperRoutineFill fill_pad_buttons_held{tb::TextCallsUp().pad_buttons_held, tb::slots::PadButtonsHeld};
}  // namespace
