/*
 * Turns wheel notches, portrait clicks and back into a target character, then walks the game's own
 * selection there with timed presses written into pad 0. A tick first settles the target from the
 * input, then advances the press timer, which compares the game's present character with the
 * target before it starts another press. The state lasts from tick to tick, so the tick must run
 * once a frame for the timing to hold.
 */
#include "front_end_setup/front_end_widgets.h"
#include "tb_hooks/character_select.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/key_mapping.h"
#include "tb_input/input_source.h"

namespace tb::hooks {
namespace {

namespace vk = rex::ui::vk;

// Where the game draws its five portraits in menu space.
constexpr float kPortraitCentreX = 213.3f, kPortraitSpacing = 83.9f;
constexpr float kPortraitHalfWidth = 36, kPortraitTop = 55, kCentreBottom = 165, kSideBottom = 144;
constexpr int32_t kHoldFrames = 6, kGapFrames = 6;

// An origin of -1 means the screen has not been seen open, a target of -1 that no move is pending.
// The pulse phase is positive while a button is held, negative while it is released and 0 when a
// new press may start.
struct CharacterSelect {
  int32_t origin = -1, target = -1;
  bool confirm = false;
  bool prev_back = false, prev_mouse = false;
  int32_t pulse_phase = 0, pulse_delay = 0;
  int32_t pulse_count = 0, max_pulses = 0;
  uint16_t pulse_button = 0;
  bool on_screen = false;
  bool script_click = false;
};
CharacterSelect g_select;

void aim_at(int32_t cur, int32_t target) {
  g_select.target = std::max(target, 0);
  g_select.pulse_count = 0;
  // The cap ends a walk to a character the game never reaches, such as one past the last. From 2
  // to 5 it allows 3 * 4 + 4 = 16 presses.
  g_select.max_pulses = std::abs(cur - g_select.target) * 4 + 4;
}

}  // namespace

bool CharacterSelectOnScreen() { return g_select.on_screen; }
void CharacterSelectScriptClick() { g_select.script_click = true; }

void CharacterSelectTick(uint8_t* base) {
  auto& s = g_select;
  if (!(LoadS32(base, kCurrentStage) == kFrontEndStage &&
        LoadS32(base, kCurrentScreen) == kCharacterSelectScreen)) {
    s.origin = s.target = -1;
    s.pulse_phase = 0;
    s.on_screen = s.script_click = false;
    return;
  }
  s.on_screen = true;
  auto& in = input::Input();
  const int32_t cur = LoadS32(base, kCharacterBrowse);
  const bool busy = Load32(base, kSetupPlayerConfirmed) != 0;
  const bool front = in.Foreground();
  const bool mouse_down = front && in.KeyDown(vk::kLButton);
  if (s.origin < 0) {
    s.origin = cur;
    // A back or mouse button still held from the previous screen must not count as a fresh press
    // here.
    s.prev_back = true;
    s.prev_mouse = mouse_down;
    rex::GetLogger("krnl")->info("TBCHARSEL open, character {}", cur);
  }
  PadState& pad = Pad0(base);
  const bool back = (pad.buttons & kPadB) != 0 || KeyBindingHeld(Binding::kB) ||
                    (front && (in.KeyDown(vk::kEscape) || in.KeyDown(vk::kRButton)));
  auto& shared = Shared();
  if (busy) {
    // Wheel turns made while the player is confirmed are thrown away, or they would move the
    // selection later.
    s.target = -1;
    shared.wheel_up = 0;
    shared.wheel_down = 0;
  } else {
    if (back) {
      // B is removed on each frame it is held, not just the first, or the game would see it one
      // frame later.
      pad.buttons = static_cast<uint16_t>(pad.buttons & ~kPadB);
      if (!s.prev_back && s.target < 0) {
        rex::GetLogger("krnl")->info("TBCHARSEL back: return to character {}", s.origin);
        aim_at(cur, s.origin);
        s.confirm = true;
      }
    }
    const int32_t up = shared.wheel_up.exchange(0), down = shared.wheel_down.exchange(0);
    if (up != down && !s.confirm) {
      // Notches add to a pending target: at character 4 with target 6, one more notch down gives
      // 7.
      aim_at(cur, (s.target >= 0 ? s.target : cur) + down - up);
      s.confirm = false;
    }
    if ((mouse_down && !s.prev_mouse) || s.script_click) {
      const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorX + 4);
      // x = 300 gives 1.03, so portrait 1 with its centre at 297.2, a hit. x = 250 rounds to
      // portrait 0 but lies 36.7 from its centre, in the gap, and misses.
      const int32_t d = static_cast<int32_t>(std::round((x - kPortraitCentreX) / kPortraitSpacing));
      const float centre = kPortraitCentreX + kPortraitSpacing * static_cast<float>(d);
      const bool hit = std::abs(d) <= 2 && y >= kPortraitTop && std::fabs(x - centre) <= kPortraitHalfWidth &&
                       y <= (d == 0 ? kCentreBottom : kSideBottom);
      if (hit) {
        const int32_t from = s.target >= 0 ? s.target : cur;
        aim_at(cur, from + d);
        s.confirm = d == 0;
      }
    }
  }
  s.prev_back = back;
  s.prev_mouse = mouse_down;
  s.script_click = false;

  uint16_t press = 0;
  if (s.pulse_phase > 0) {
    // The press began on the frame that set the phase to 6, so phases 5 to 1 make up the other
    // five held frames.
    s.pulse_phase = s.pulse_phase == 1 ? -kGapFrames : s.pulse_phase - 1;
    if (s.pulse_phase >= 0) press = s.pulse_button;
  } else {
    // A step: 6 frames held, 6 released, 6 more of wait.
    if (s.pulse_phase < 0) ++s.pulse_phase;
    if (s.pulse_phase == 0 && s.target >= 0) {
      if (s.pulse_delay > 0) {
        --s.pulse_delay;
      } else if (cur == s.target) {
        if (s.confirm) {
          s.pulse_button = kPadA;
          s.pulse_phase = kHoldFrames;
          press = kPadA;
        }
        s.target = -1;
        s.confirm = false;
      } else if (s.pulse_count < s.max_pulses) {
        ++s.pulse_count;
        s.pulse_button = cur < s.target ? kPadRightButton : kPadLeftButton;
        s.pulse_phase = kHoldFrames;
        // This wait starts to run down after the release, so steps begin 18 frames apart and the
        // game has time to update its character before the next comparison.
        s.pulse_delay = kGapFrames;
        press = s.pulse_button;
      } else {
        s.target = -1;
        s.confirm = false;
      }
    }
  }
  if (press != 0) pad.buttons = static_cast<uint16_t>(pad.buttons | press);
}

void ResetCharacterSelectForTesting() { g_select = {}; }

}  // namespace tb::hooks

// The front-end cursor on the character select screen, which the mouse
// drives with mouse look on or off.
TB_GUEST_FUNCTION(CharSelCursorDrawHook) {
  const rex::PPCContext saved = ctx;
  tb::slots::DrawMenuCursor.Call(ctx, base);
  // The draw call changes guest registers, so the caller's are put back.
  ctx = saved;
}
