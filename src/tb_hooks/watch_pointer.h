#pragma once
// The watch (the in-game pause screen) and the split-screen menus with the
// mouse: hovering selects, clicks select and confirm, the tab strip
// switches tabs, the wheel scrolls and the volume sliders follow a held
// button. Everything becomes timed presses of pad 0, so the game sees
// ordinary buttons.
#include <cstdint>
#include <functional>
#include <vector>

#include "tb_pch.h"

namespace tb::hooks {

// Press codes: low 16 bits pad buttons, these two the triggers at 255.
inline constexpr uint32_t kPressLeftTrigger = 0x10000, kPressRightTrigger = 0x20000;

// The controls tab's key list, kept by the controls pages.
struct RebindRows {
  std::function<int()> count;  // rows, the header row 0 included
  std::function<int()> selected;
  std::function<void(int)> select;
  std::function<bool()> active;  // a key capture runs
  std::function<void(int)> begin;
};
RebindRows& WatchRebindRows();

// The entry under the virtual point (1280 x 720) on a tab, or -1.
int WatchHitTest(rex::PPCContext& ctx, uint8_t* base, int tab, float vx, float vy);
// The x positions of a chooser entry's choices.
std::vector<float> WatchClickTargets(int tab, int entry);
void QueuePresses(uint32_t code, int count);

// The watch's open state, wheel, pointer and the press queue into pad 0.
void WatchPointerTick(rex::PPCContext& ctx, uint8_t* base);
// Row selection of the controls tab from the pad's buttons.
void WatchControlsTab(uint8_t* base);

void ResetWatchPointerForTesting();

}  // namespace tb::hooks
