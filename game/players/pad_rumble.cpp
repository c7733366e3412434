// The pad queries and the vibration records: requests, the per-frame timer
// step and the send flag the poll takes.
#include <cmath>

#include "image_constants.h"
#include "players/pad_layer.h"
#include "players/pad_rumble.h"
#include "render_text/upper_calls.h"
#include "game_input/upper_calls.h"

namespace {

using namespace tb;

// A negative level (or one that is not a number) becomes the lower bound,
// then the upper bound caps it.
float clamp_level(const uint8_t* base, double level) {
  const double low = ImageDouble(base, kConstAC0);
  const double high = ImageDouble(base, kConstAA8);
  double v = level >= 0.0 ? level : low;
  v = high - v >= 0.0 ? v : high;
  return static_cast<float>(v);
}

// Truncated toward zero to a 64-bit integer, saturating, then its low 16 bits.
uint16_t motor_speed(double v) {
  int64_t whole;
  if (std::isnan(v))
    whole = INT64_MIN;
  else if (v >= 9223372036854775808.0)
    whole = INT64_MAX;
  else if (v <= -9223372036854775808.0)
    whole = INT64_MIN;
  else
    whole = static_cast<int64_t>(v);
  return static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFF);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(IsPadConnected, uint32_t pad) { return PadRecord(base, pad).connected; }
TB_GUEST_SIGNED_FUNCTION(PadHeldButtons, uint32_t pad) { return PadRecord(base, pad).held; }
TB_GUEST_SIGNED_FUNCTION(PadPressedButtons, uint32_t pad) { return PadRecord(base, pad).pressed; }

TB_GUEST_SIGNED_FUNCTION(PadRecordWord276, uint32_t pad, uint32_t x_address, uint32_t y_address) {
  const auto& r = PadRecord(base, pad);
  Store32(base, x_address, static_cast<uint32_t>(r.left_x.get()));
  Store32(base, y_address, static_cast<uint32_t>(r.left_y.get()));
}

TB_GUEST_SIGNED_FUNCTION(PadRecordWord284, uint32_t pad, uint32_t x_address, uint32_t y_address) {
  const auto& r = PadRecord(base, pad);
  Store32(base, x_address, static_cast<uint32_t>(r.right_x.get()));
  Store32(base, y_address, static_cast<uint32_t>(r.right_y.get()));
}

TB_GUEST_SIGNED_FUNCTION(PadRecordByte316, uint32_t pad, uint32_t left_address, uint32_t right_address) {
  const auto& r = PadRecord(base, pad);
  Store8(base, left_address, r.left_trigger);
  Store8(base, right_address, r.right_trigger);
}

TB_GUEST_SIGNED_FUNCTION(PadRumbleStep, uint32_t pad, double left_level, double right_level, double time) {
  const float left = clamp_level(base, left_level);
  const float right = clamp_level(base, right_level);
  const float duration = static_cast<float>(time);
  auto& r = RumbleRecord(base, pad);
  if (r.enabled == 0) return;
  const float rest = ImageFloat(base, kConstA80);
  r.left = left;
  r.right = right;
  r.remaining = duration;
  r.pad = static_cast<uint8_t>(pad);
  r.send = 1;
  if (left == rest && right == rest) {
    r.active = 0;
    r.untimed = 1;
  } else {
    r.active = 1;
    r.untimed = duration == rest ? 1 : 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(PadTakeEvent, uint8_t pad) {
  auto& r = RumbleRecord(base, pad);
  uint32_t result = r.send;
  r.send = 0;
  return result;
}

TB_GUEST_SIGNED_FUNCTION(RumbleTimersStep, uint32_t vibration, float dt) {
  const float rest = ImageFloat(base, kConstA80);
  for (uint32_t n = 0; n < kPadLayerPads; ++n) {
    auto& r = RumbleRecord(base, n);
    float t = r.remaining;
    if (t == rest) continue;
    t = t - dt;
    r.remaining = t;
    if (t > rest) {
      r.send = 1;
    } else {
      slots::RumbleStop.Call(ctx, base, static_cast<uint8_t>(n));
    }
  }
  const double factor = ImageDouble(base, kRumbleSpeedFactor);
  for (uint32_t n = 0; n < kPadLayerPads; ++n) {
    const auto& r = RumbleRecord(base, n);
    auto& out = View<pads::VibrationRecord>(base, vibration + sizeof(pads::VibrationRecord) * n);
    out.left = motor_speed(static_cast<double>(r.left.get()) * factor);
    out.right = motor_speed(static_cast<double>(r.right.get()) * factor);
  }
}

// The zero levels are sent once, in the frame of the stop.
TB_GUEST_SIGNED_FUNCTION(RumbleStop, uint8_t pad) {
  auto& r = RumbleRecord(base, pad);
  const float rest = ImageFloat(base, kConstA80);
  r.left = rest;
  r.right = rest;
  if (r.active != 0) r.send = 1;
  r.active = 0;
}

TB_GUEST_SIGNED_FUNCTION(RumbleRecordsReset) {
  for (uint32_t n = 0; n < kPadLayerPads; ++n) {
    auto& r = RumbleRecord(base, n);
    r.enabled = 1;
    r.byte1 = 1;
    r.byte3 = 0;
    r.send = 0;
  }
}

namespace {
// A timed message ends when a pad holds one of its release buttons.
const tb::UpperRoutineFill fill_pad_held_buttons{tb::TextCallsUp().pad_held_buttons, tb::slots::PadHeldButtons};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_is_pad_connected{tb::InputCallsUp().is_pad_connected, tb::slots::IsPadConnected};
}  // namespace
