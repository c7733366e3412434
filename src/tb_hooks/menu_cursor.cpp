/*
 * Keeps the game's front-end cursor and the desktop pointer, or a script's pointer, at the same
 * place. MenuCursorFromPointer compares the cursor with the position last written: an unchanged
 * cursor follows the pointer, a large jump is undone once, and other movement takes the pointer
 * along. g_menu holds both last positions between calls, in client pixels for the pointer and menu
 * units for the cursor. The two clamp hooks let the cursor use the whole window and undo jumps by
 * the same rule.
 */
#include "tb_hooks/menu_cursor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/input_source.h"

namespace tb::hooks {
namespace {

constexpr float kMenuWidth = 440, kMenuHeight = 330;
// Both are distances in menu units, not pixels.
constexpr float kSnapThreshold = 12, kSamePlace = 0.5f;
constexpr uint32_t kRepeatFrames = 4;
constexpr int kScriptWidth = 1280, kScriptHeight = 720;

// The far-off starting values match no real cursor position, so the first jump is never taken for
// a repeat.
struct MenuPointer {
  input::Point last_pointer{-1, -1};
  float written_x = -1e9f, written_y = -1e9f;
  float jump_x = -1e9f, jump_y = -1e9f;
  uint32_t jump_frame = 0;
  uint32_t frame = 0;
  uint32_t uncaptured_calls = 0;
  uint32_t geometry_logs = 0;
  bool script_mode = false;
  float script_x = 0, script_y = 0;
  bool script_placed = false;  // the script put its pointer since the last look
};
MenuPointer g_menu;

// A negative x in last_pointer is the mark for not tracking; the written position means something
// only while this is true.
bool tracking() { return g_menu.last_pointer.x >= 0; }

bool repeated(float cx, float cy) {
  return std::fabs(cx - g_menu.jump_x) <= kSamePlace && std::fabs(cy - g_menu.jump_y) <= kSamePlace &&
         g_menu.frame - g_menu.jump_frame < kRepeatFrames;
}

float distance_from_written(float cx, float cy) {
  return std::max(std::fabs(cx - g_menu.written_x), std::fabs(cy - g_menu.written_y));
}

void write_cursor(uint8_t* base, float x, float y) {
  StoreF32(base, kFrontEndCursorX, x);
  StoreF32(base, kFrontEndCursorX + 4, y);
}

// Undoes a jump of the game's cursor unless it repeats one just undone.
bool undo_jump(uint8_t* base, float cx, float cy) {
  // Moves of up to 12 units pass. A jump from (100,100) to (200,100) is put back the first time;
  // if it comes again within the next 3 counted frames it stands, and MenuCursorFromPointer brings
  // the pointer to it.
  if (!(distance_from_written(cx, cy) > kSnapThreshold) || repeated(cx, cy)) return false;
  g_menu.jump_x = cx;
  g_menu.jump_y = cy;
  g_menu.jump_frame = g_menu.frame;
  write_cursor(base, g_menu.written_x, g_menu.written_y);
  return true;
}

// The pointer follows the cursor (and tracking starts there).
void pointer_to_cursor(const ViewRect& m, input::Size size, float cx, float cy) {
  // Scales menu units into the menu's rectangle. In a 1280x720 window with a 16:9 view that
  // rectangle is 960 wide from x 160, so cursor (220,165) becomes pixel (640,360). The clamp keeps
  // the pixel inside the client area.
  input::Point pixel{static_cast<int>(m.x0 + m.w * cx / kMenuWidth), static_cast<int>(m.y0 + m.h * cy / kMenuHeight)};
  pixel.x = std::clamp(pixel.x, 0, size.width - 1);
  pixel.y = std::clamp(pixel.y, 0, size.height - 1);
  if (g_menu.script_mode) {
    g_menu.script_x = static_cast<float>(pixel.x);
    g_menu.script_y = static_cast<float>(pixel.y);
  } else {
    input::Input().WarpPointer(pixel);
  }
  // Remembering the target pixel keeps the next call from reading this placement as a mouse move.
  // The cursor's exact position is stored, not the one rounded to a pixel.
  g_menu.last_pointer = pixel;
  g_menu.written_x = cx;
  g_menu.written_y = cy;
}

std::optional<input::Size> client_size() {
  // Script coordinates refer to a fixed 1280x720 area, whatever the real window's size.
  if (g_menu.script_mode) return input::Size{kScriptWidth, kScriptHeight};
  auto size = input::Input().ClientSize();
  if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
  return size;
}

}  // namespace

ViewRect PresentedViewRect(int width, int height) {
  const auto& s = Settings();
  const float ax = s.aspect_x, ay = s.aspect_y, w = static_cast<float>(width), h = static_cast<float>(height);
  // Compares the aspects without dividing. For 16:9 in 2000x900, 14400 is below 18000, so the view
  // is 1600 wide with bars of 200 at the sides; otherwise the bars go above and below.
  if (ax * h < ay * w) {
    const float vw = ax * h / ay;
    return {(w - vw) / 2, 0, vw, h};
  }
  const float vh = ay * w / ax;
  return {0, (h - vh) / 2, w, vh};
}

ViewRect MenuRect(const ViewRect& v) {
  // The menu is the centred 4:3 part of the view; a view no wider than that is used whole.
  const float menu_w = 4 * v.h / 3;
  if (v.w > menu_w) return {v.x0 + (v.w - menu_w) / 2, v.y0, menu_w, v.h};
  return v;
}

std::optional<MenuBounds> MenuBoundsFromWindow() {
  if (!input::Input().HasWindow()) return std::nullopt;
  const auto size = input::Input().ClientSize();
  if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
  const ViewRect m = MenuRect(PresentedViewRect(size->width, size->height));
  if (m.w < 1 || m.h < 1) return std::nullopt;
  const float w = static_cast<float>(size->width), h = static_cast<float>(size->height);
  // The limits are the centres of the window's outermost pixels, in menu units. At 1280x720 with a
  // 16:9 view, x runs from about -73 to 513, beyond the menu's own 0 to 440.
  return MenuBounds{(0.5f - m.x0) * kMenuWidth / m.w, (w - m.x0 - 0.5f) * kMenuWidth / m.w,
                    (0.5f - m.y0) * kMenuHeight / m.h, (h - m.y0 - 0.5f) * kMenuHeight / m.h};
}

// The next MenuCursorFromPointer then starts afresh by moving the pointer to the cursor, unless a
// script has placed its pointer.
void StopMenuPointerTracking() { g_menu.last_pointer = {-1, -1}; }

// Script mode stays on from here until the reset, and the desktop pointer is no longer read for
// the cursor.
void SetScriptPointer(float x, float y) {
  g_menu.script_mode = true;
  g_menu.script_x = x;
  g_menu.script_y = y;
  g_menu.script_placed = true;
}
bool ScriptPointerActive() { return g_menu.script_mode; }

bool MenuCursorFromPointer(uint8_t* base) {
  auto& in = input::Input();
  auto& shared = Shared();
  if (!g_menu.script_mode && (!in.HasWindow() || !in.Foreground() || shared.pc_menu_open)) {
    StopMenuPointerTracking();
    return false;
  }
  if (LoadS32(base, kCurrentStage) != kFrontEndStage) {
    StopMenuPointerTracking();
    return false;
  }
  const auto size = client_size();
  if (!size) return false;
  // The counter rises only on calls without capture, so the line is logged on the first of them
  // and every 120th after.
  if (!g_menu.script_mode && !in.Captured() && g_menu.uncaptured_calls++ % 120 == 0)
    rex::GetLogger("krnl")->info("TBMENUMOUSE menus without capture: watch_open {}", shared.watch_open.load());
  if (g_menu.geometry_logs < 3) {
    ++g_menu.geometry_logs;
    rex::GetLogger("krnl")->info("TBMENUCURSOR view {}x{} at {},{} client {}x{}", 440, 330, 0, 0, size->width,
                                 size->height);
  }
  const float cx = LoadF32(base, kFrontEndCursorX), cy = LoadF32(base, kFrontEndCursorX + 4);
  input::Point p;
  if (g_menu.script_mode) {
    p = {static_cast<int>(g_menu.script_x), static_cast<int>(g_menu.script_y)};
  } else {
    const auto pointer = in.Pointer();
    if (!pointer) return false;
    p = *pointer;
    // A busy or outside pointer leaves the cursor alone but keeps tracking, and the call still
    // counts as handled.
    if (in.PointerBusy() || p.x < 0 || p.y < 0 || p.x >= size->width || p.y >= size->height) return true;
  }
  ++g_menu.frame;
  const ViewRect m = MenuRect(PresentedViewRect(size->width, size->height));
  const auto cursor_to_pointer = [&] {
    g_menu.last_pointer = p;
    // The half pixel aims at the pixel's centre, which agrees with the limits of
    // MenuBoundsFromWindow.
    g_menu.written_x = (static_cast<float>(p.x) + 0.5f - m.x0) * kMenuWidth / m.w;
    g_menu.written_y = (static_cast<float>(p.y) + 0.5f - m.y0) * kMenuHeight / m.h;
    write_cursor(base, g_menu.written_x, g_menu.written_y);
  };
  // A script's pointer put while nothing tracks is a move to where it says:
  // tracking starts there, not at the cursor as a desktop pointer's does.
  const bool placed = std::exchange(g_menu.script_placed, false);
  if (!tracking() && placed) {
    cursor_to_pointer();
    return true;
  }
  if (tracking()) {
    // Jumps are tested first. A cursor still within half a unit of the written place was not moved
    // by the game, so the pointer may lead.
    if (undo_jump(base, cx, cy)) return true;
    if (!(distance_from_written(cx, cy) > kSamePlace)) {
      if (p == g_menu.last_pointer) return true;
      cursor_to_pointer();
      return true;
    }
  }
  // Reached when tracking starts, when the cursor moved a little by itself, or when a jump was
  // repeated: here the cursor leads.
  pointer_to_cursor(m, *size, cx, cy);
  return true;
}

void PlaceMenuCursor(uint8_t* base, float x, float y) {
  write_cursor(base, x, y);
  // While tracking, the pointer and the written position must move too, or the new place would be
  // taken for a jump and undone.
  if (!tracking()) return;
  const auto size = client_size();
  if (!size) return;
  pointer_to_cursor(MenuRect(PresentedViewRect(size->width, size->height)), *size, x, y);
}

void ResetMenuCursorForTesting() { g_menu = {}; }

namespace {

void clamp_axis(uint8_t* base, uint32_t word, float low, float high) {
  const float v = LoadF32(base, word);
  if (v > high) {
    StoreF32(base, word, high);
  } else if (v < low) {
    StoreF32(base, word, low);
  }
}

}  // namespace
}  // namespace tb::hooks

// Inside the menu stick routine, right after it moved the cursor: the clamp
// is the whole visible window, not the menu's 4:3 part.
TB_GUEST_FUNCTION(ClampMenuCursorX) {
  using namespace tb::hooks;
  const auto bounds = MenuBoundsFromWindow();
  // Without usable window bounds the clamp is the menu itself less a margin of 2 units.
  clamp_axis(base, kFrontEndCursorX, bounds ? bounds->min_x : 2.0f, bounds ? bounds->max_x : 438.0f);
}

TB_GUEST_FUNCTION(ClampMenuCursorY) {
  using namespace tb::hooks;
  const auto bounds = MenuBoundsFromWindow();
  clamp_axis(base, kFrontEndCursorX + 4, bounds ? bounds->min_y : 2.0f, bounds ? bounds->max_y : 328.0f);
  // The jump test needs both axes and a valid written position, hence the tracking check. Undoing
  // it here puts the cursor back before MenuCursorFromPointer next looks.
  if (LoadS32(base, tb::hooks::kCurrentStage) == tb::hooks::kFrontEndStage && tracking())
    undo_jump(base, LoadF32(base, kFrontEndCursorX), LoadF32(base, kFrontEndCursorX + 4));
}
