/*
 * Turns the current player's yaw and pitch straight from the stick and holds the game's own look
 * still on the frames it does so. The pad entry reads the look pair from guest memory and passes
 * it to the turn; when the turn claims the look, the entry zeroes the pair and its copies. One
 * static record carries the chosen style into the turn and the turn's claim out to the rate hook,
 * which therefore has to run after it.
 */
#include "tb_hooks/pad_look.h"

#include <algorithm>
#include <cmath>

#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"

namespace tb::hooks {
namespace {

constexpr float kFullTiltLook = 80;
// 210 degrees a second at full tilt, at 60 frames a second, in single precision.
constexpr float kTurnPerFrame = 210.0f * (1.0f / 60.0f);
constexpr float kTan30 = 0.57735026f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kMaxLogLines = 3000;

struct PadLookState {
  int32_t style = 0;
  bool active = false;
  uint32_t calls = 0, lines = 0;
};
PadLookState g_pad;

}  // namespace

bool PadLook(uint8_t* base, const PadLookInput& in) {
  const auto& s = Settings();
  const uint32_t current = Load32(base, kCurrentPlayerWord);
  // Cleared before the early returns, so a frame left to the game also leaves its look rate alone.
  g_pad.active = false;
  if (!s.pad_modern_look || g_pad.style == 1 || g_pad.style == 3 || current == 0) return false;
  if (Load32(base, kAltControlMode) == 1 && Load32(base, kAltControlRecord) != 0) return false;
  g_pad.active = true;
  PlayerRecord& p = View<PlayerRecord>(base, current);
  // The look stays claimed here although nothing turns, so the game's look gets zeroed input too.
  if (p.view_mode_word != 0 || p.menu_state != 0) return true;
  const float vx = in.look_x / kFullTiltLook, vy = in.look_y / kFullTiltLook;
  const float r = std::sqrt(vx * vx + vy * vy);
  const float dz = s.pad_deadzone;
  const bool aiming = p.aim_flag == 1;
  if (r > dz) {
    // Keeps the divisor below at 0.01 or more when the two dead zones meet or overlap.
    const float top = std::max(1 - s.pad_outer_deadzone, dz + 0.01f);
    // With dead zones 0.2 and 0.1, top is 0.9 and a tilt of 0.55 gives t = 0.5; a curve of 2 then
    // makes l 0.25.
    const float t = (std::min(top, r) - dz) / (top - dz);
    const float l = std::pow(t, s.pad_look_curve);
    float m = s.pad_look_sens * kTurnPerFrame;
    if (aiming) {
      m *= s.pad_aim_sens;
      const float f = p.view.field_of_view;
      // A 30 degree view gives tan 15 / tan 30, about 0.46 of the unzoomed rate.
      if (s.aim_zoom_scaling && f > 0.5f && f < 60.0f) m *= std::tan(f / 2 * kDegreesToRadians) / kTan30;
    }
    p.yaw = p.yaw + (vx / r) * l * m;
    const float lift = (vy / r) * l;
    const float pitch = p.pitch + s.pad_look_sens_y * m * (in.invert_not_set ? lift : -lift);
    p.pitch = std::clamp(pitch, -90.0f, 90.0f);
  }
  if (aiming) {
    p.crosshair[0] = p.crosshair[1] = 0.0f;
    p.crosshair_copy[0] = p.crosshair_copy[1] = 0.0f;
  }
  return true;
}

void ResetPadLookForTesting() { g_pad = {}; }

}  // namespace tb::hooks

using tb::hooks::g_pad;

// (control layout just chosen by the pad control)
TB_GUEST_FUNCTION(PadLookStyleHook) { g_pad.style = ctx.r3.s32; }

// (pad work block: look pair +0, move pair +8; invert-not-set flag; the
// addresses of the look copies the game's own look goes on to read)
TB_GUEST_FUNCTION(tb_pad_look) {
  using namespace tb::hooks;
  const uint32_t block = ctx.r3.u32;
  const PadLookInput in{LoadF32(base, block), LoadF32(base, block + 4), ctx.r4.u32 != 0};
  // Calls count only while the setting is on; every sixth one logs, before the turn changes yaw
  // and pitch.
  if (Settings().debug_pad_look && g_pad.calls++ % 6 == 0 && g_pad.lines < kMaxLogLines) {
    ++g_pad.lines;
    const uint32_t current = Load32(base, tb::kCurrentPlayerWord);
    float yaw = 0, pitch = 0, cx = 0, cy = 0;
    uint32_t aim = 0;
    if (current != 0) {
      const auto& p = tb::View<tb::PlayerRecord>(base, current);
      yaw = p.yaw, pitch = p.pitch, aim = p.aim_flag, cx = p.crosshair[0], cy = p.crosshair[1];
    }
    rex::GetLogger("krnl")->info(
        "TBPADLOOK player {} style {} invert {} look {:.3f} {:.3f} move {:.3f} {:.3f} yaw {:.3f} pitch {:.3f} aim {} "
        "crosshair {:.3f} {:.3f}",
        LoadS32(base, tb::kControlPlayerIndex), g_pad.style, in.invert_not_set ? 0 : 1, in.look_x, in.look_y,
        LoadF32(base, block + 8), LoadF32(base, block + 12), yaw, pitch, aim, cx, cy);
  }
  if (!PadLook(base, in)) return;
  StoreF32(base, block, 0.0f);
  StoreF32(base, block + 4, 0.0f);
  StoreF32(base, ctx.r5.u32, 0.0f);
  StoreF32(base, ctx.r6.u32, 0.0f);
}

// (player record) later in the same pad step: its look rate stays at rest.
TB_GUEST_FUNCTION(PadLookRateClearHook) {
  using namespace tb::hooks;
  const uint32_t current = Load32(base, tb::kCurrentPlayerWord);
  // The claim holds for the current player alone, so another player's record keeps its rate.
  if (g_pad.active && current != 0 && current == ctx.r3.u32) tb::View<tb::PlayerRecord>(base, current).auto_centre = 0;
}
