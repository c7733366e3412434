/*
 * Turns mouse counts into movement of the front end's cursor, the player's view and the crosshair.
 * Either tick takes the shared counts and resets them, so a count is used by one tick only.
 * MouseLookTick serves the menu pointer first, then waits for a player and a settled view, and
 * then takes one of three ways: aiming, auto-aim, or free look with gun sway. g_look carries the
 * state between ticks.
 */
#include "tb_hooks/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::hooks {
namespace {

constexpr float kCountsPerDegree = 10;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;
// Half of a 60 degree view, so zoom_scale gives 1 at that field of view.
constexpr float kTan30 = 0.57735026f;
constexpr float kSwayCounts = 16000;
constexpr float kSwayLimit = 0.2f;
// Taken off each crosshair lane per tick: from the sway limit of 0.2 the way back takes about 16
// ticks.
constexpr float kRecentreStep = 0.0125f;
constexpr uint32_t kSettleFrames = 60;
constexpr int32_t kStickAtRest = 6000;
constexpr uint32_t kOptionBit7 = 1u << 7;

struct MouseLook {
  uint32_t last_game_word = 0, last_view_mode = 0;
  int32_t last_stage = 0;
  bool settling = false, saw_view_mode = false;
  uint32_t settle_frames = 0;
  uint32_t last_aim_word = 0;
  bool aim_mouse_moved = false;
  bool recentring = false;
};
MouseLook g_look;

float wrap_turn(float a) {
  // fmod keeps the sign of its input, so a negative angle needs one turn added: -0.5 becomes about
  // 5.78.
  a = std::fmod(a, kFullTurn);
  return a < 0 ? a + kFullTurn : a;
}

// A scaling of the sensitivity by the zoomed field of view.
float zoom_scale(float fov) {
  // Written so that NaN also gives 1. A field of view of 30 gives tan 15 / tan 30, about 0.46.
  if (!(fov > 0.5f && fov < 60.0f)) return 1;
  return std::tan(fov / 2 * kDegreesToRadians) / kTan30;
}

// Stops at zero instead of crossing it: 0.01 less a step of 0.0125 gives 0.
float toward_zero(float v, float step) { return v > 0 ? std::max(0.0f, v - step) : std::min(0.0f, v + step); }

// A sway lane keeps its old value when its step would carry it past the limit.
float sway_lane(float old, float step) {
  // Each direction tests its own limit only, so a value already outside may still step back: 0.5
  // with a step of -0.1 gives 0.4.
  const float next = old + step;
  if (step > 0 && next > kSwayLimit) return old;
  if (step < 0 && next < -kSwayLimit) return old;
  return next;
}

float clamp_unit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// Skips frames after a stage change until the view settles.
bool settled(int32_t stage, uint32_t view_mode) {
  if (stage != g_look.last_stage) {
    g_look.last_stage = stage;
    g_look.settling = true;
    g_look.saw_view_mode = false;
    g_look.settle_frames = 0;
  }
  if (g_look.settling) {
    if (view_mode != 0) {
      g_look.saw_view_mode = true;
      return false;
    }
    // If a non-zero view mode was seen, its return to zero settles the view at once; if none shows
    // up, 60 calls are skipped and the 61st passes.
    if (!g_look.saw_view_mode && g_look.settle_frames++ < kSettleFrames) return false;
    g_look.settling = false;
    return true;
  }
  return view_mode == 0;
}

// The pointer places the front end's cursor; where it cannot, the counts
// move it, there only: on a stage they are the look's, and carried over
// they would leave the pointer wherever the play's turns took it when the
// front end comes back.
void menu_pointer(uint8_t* base, int32_t dx, int32_t dy) {
  // The pointer is asked first on a stage too. When it owns the cursor the counts are dropped, or
  // they would move it twice.
  if (MenuCursorFromPointer(base) || LoadS32(base, kCurrentStage) != kFrontEndStage) return;
  const float sensitivity = Settings().menu_sensitivity;
  StoreF32(base, kFrontEndCursorX, LoadF32(base, kFrontEndCursorX) + sensitivity * static_cast<float>(dx) / 5);
  StoreF32(base, kFrontEndCursorX + 4, LoadF32(base, kFrontEndCursorX + 4) + sensitivity * static_cast<float>(dy) / 5);
}

}  // namespace

void MenuPointerTick(uint8_t* base) {
  auto& shared = Shared();
  menu_pointer(base, shared.mouse_dx.exchange(0), shared.mouse_dy.exchange(0));
}

void MouseLookTick(uint8_t* base) {
  const auto& s = Settings();
  auto& shared = Shared();
  // Taken before any return below, so counts gathered while the look is blocked do not turn the
  // view in one jump later.
  const int32_t dx = shared.mouse_dx.exchange(0), dy = shared.mouse_dy.exchange(0);
  menu_pointer(base, dx, dy);
  const uint32_t address = HookedPlayer(base);
  if (address == 0) return;
  PlayerRecord& p = View<PlayerRecord>(base, address);
  const uint32_t view_mode = p.view_mode_word != 0 ? p.view_mode_word.get() : static_cast<uint32_t>(p.menu_state.get());
  const uint32_t game_word = Load32(base, kPauseWord);
  // Option bit 7 is cleared only on a tick where the pause word or view mode changed, not
  // continuously.
  if (game_word != g_look.last_game_word || view_mode != g_look.last_view_mode) {
    if (const uint32_t slot = FirstPlayerSlot(base); slot != 0) {
      uint32_t options = Load32(base, slot + kSlotOptions) & ~kOptionBit7;
      Store32(base, slot + kSlotOptions, options);
    }
    g_look.last_game_word = game_word;
    g_look.last_view_mode = view_mode;
  }
  if (!settled(LoadS32(base, kCurrentStage), view_mode)) return;

  float v = s.mouse_sens;
  float dxe = static_cast<float>(dx);
  const float fdy = static_cast<float>(dy);
  // Here sideways movement turns the alternative angles, in radians, and dxe becomes 0 so that the
  // yaw does not turn as well; dy still moves the pitch. At sensitivity 1, 100 counts are 10
  // degrees, about 0.1745.
  if (Load32(base, kAltControlMode) == 1 && dx != 0 && Load32(base, kAltControlRecord) != 0) {
    const float w = (s.invert_x ? -dxe : dxe) / kCountsPerDegree * v * kDegreesToRadians;
    StoreF32(base, kAltAimAngle, wrap_turn(LoadF32(base, kAltAimAngle) + w));
    const float a = wrap_turn(LoadF32(base, kAltAimSmoothed) + w);
    StoreF32(base, kAltAimSmoothed, a);
    StoreF32(base, kAltAimAccum, a * ImageFloat(base, kConst3C64));
    dxe = 0;
  }
  const uint32_t aim = p.aim_flag;
  if (aim != g_look.last_aim_word) {
    g_look.aim_mouse_moved = false;
    // The copy is cleared only when aiming begins. After aiming ends, free look starts from
    // whatever the copy holds.
    if (aim != 0) p.crosshair_copy[0] = p.crosshair_copy[1] = 0.0f;
    p.crosshair[0] = p.crosshair[1] = 0.0f;
    g_look.last_aim_word = aim;
  }
  const bool moved = dy != 0 || dxe != 0;
  auto turn = [&](float sens) {
    // Yaw and pitch are in degrees: 50 counts at a sensitivity of 2 turn 10.
    p.yaw = p.yaw + (s.invert_x ? -dxe : dxe) / kCountsPerDegree * sens;
    p.pitch = p.pitch - (s.invert_y ? -fdy : fdy) / kCountsPerDegree * sens;
  };
  if (aim == 1) {
    v *= s.aim_sens;
    if (s.aim_zoom_scaling) v *= zoom_scale(p.view.field_of_view);
    if (moved) {
      g_look.aim_mouse_moved = true;
      turn(v);
    }
    const PadState& pad = Pad0(base);
    // The right stick takes the crosshair over: it is left as it stands, and the mouse centres it
    // again only after its next movement.
    if (std::abs(int{pad.right_x}) > kStickAtRest || std::abs(int{pad.right_y}) > kStickAtRest) {
      g_look.aim_mouse_moved = false;
      g_look.recentring = false;
      return;
    }
    // Once the mouse has moved during this aim, the crosshair is held at the centre on still ticks
    // too.
    if (g_look.aim_mouse_moved) {
      p.crosshair[0] = p.crosshair[1] = 0.0f;
      p.crosshair_copy[0] = p.crosshair_copy[1] = 0.0f;
    }
    g_look.recentring = false;
    return;
  }
  const uint32_t slot = FirstPlayerSlot(base);
  if (slot != 0 && (Load32(base, slot + kSlotOptions) & kAutoAimBit) != 0) {
    if (moved) turn(v);
    g_look.recentring = false;
    return;
  }
  float i = p.crosshair_copy[0], g = p.crosshair_copy[1];
  bool write_only = false;
  // A still mouse starts recentring, and the first such tick writes the values unchanged: 0.03
  // stays, then goes to 0.0175, 0.005 and 0. Movement does not cancel it; until both lanes reach 0
  // each tick still steps inward before the sway is added.
  if (g_look.recentring) {
    i = toward_zero(i, kRecentreStep);
    g = toward_zero(g, kRecentreStep);
    if (i == 0 && g == 0) {
      g_look.recentring = false;
      if (!moved) {
        g_look.recentring = true;
        write_only = true;
      }
    } else if (!moved) {
      write_only = true;
    }
  } else if (!moved) {
    g_look.recentring = true;
    write_only = true;
  }
  if (!write_only) {
    turn(v);
    // At sensitivity 1, 160 counts shift a lane by 0.01.
    const float ax = v * dxe / kSwayCounts, ay = v * fdy / kSwayCounts;
    const float step_y = s.invert_y ? -ay : ay;
    if (s.gun_sway) {
      i = sway_lane(i, ax);
      g = sway_lane(g, step_y);
    }
  }
  i = clamp_unit(i);
  g = clamp_unit(g);
  p.crosshair[0] = i;
  p.crosshair[1] = g;
  // The next tick starts from the copy, so it must match what the crosshair was given.
  p.crosshair_copy[0] = i;
  p.crosshair_copy[1] = g;
}

void ResetMouseLookForTesting() { g_look = {}; }

}  // namespace tb::hooks
