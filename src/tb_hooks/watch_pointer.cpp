#include "players/item_lists.h"
#include "tb_hooks/watch_pointer.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "rex/logging.h"
#include "rex/ui/keybinds.h"
#include "tb_app/app_tb_app.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/menu_cursor.h"
#include "tb_input/input_source.h"
#include "stage_objects/player_items.h"

namespace tb::hooks {
namespace {

namespace vk = rex::ui::vk;

constexpr int32_t kHoldFrames = 6, kReleaseFrames = 6;
constexpr int32_t kWeaponStepDelay = 8;
constexpr uint32_t kMaxWeaponSteps = 40;
constexpr float kVirtualWidth = 1280, kVirtualHeight = 720;
constexpr float kMenuAspect = 1.3333334f;
constexpr int16_t kStickRowThreshold = 16001;

struct Watch {
  std::deque<uint32_t> queue;
  int32_t press_timer = 0;
  uint32_t current_press = 0;
  // Where the pointer stood at the last look; none until the open menu has
  // seen it once.
  std::optional<input::Point> last_pointer;
  uint64_t warps = 0;  // the source's warp count at the last look
  bool prev_left = false, prev_right = false;
  int32_t slider_row = -1;
  int32_t weapon_target = -1;
  bool weapon_confirm = false;
  uint32_t weapon_steps = 0, weapon_delay = 0;
  bool controls_tab_seen = false;
  uint16_t row_keys = 0xFFFF;
  int32_t press_page = -1;  // the page a trigger press began on
  // A click or a right press made while presses play out, taken after them.
  bool held_click = false, held_back = false;
  input::Point held_point{-1, -1};
  input::Size held_size{0, 0};
};
Watch g_watch;
RebindRows g_rows;

uint32_t selection_word(int tab) {
  switch (tab) {
    case 0: return kInGameMenuRow;
    case 1: return kItemPageCursor;
    case 2: return kInGameMenuFocus;
    case 3: return kOptionsPageRow;
    default: return 0;
  }
}

int32_t count_inventory(rex::PPCContext& ctx, uint8_t* base) {
  rex::PPCContext copy = ctx;
  return static_cast<int32_t>(slots::CountInventoryEntries.Call(copy, base));
}

// The first view's player when its own menu is open in a split game.
uint32_t menu_player(const uint8_t* base) {
  if (LoadS32(base, kCurrentStage) == kFrontEndStage || Load32(base, kPlayerRecords + 4) == 0) return 0;
  const uint32_t p = FirstViewPlayer(base);
  return p != 0 && View<PlayerRecord>(base, p).pause_word != 0 ? p : 0;
}

bool busy() { return g_watch.press_timer != 0 || !g_watch.queue.empty(); }

void apply_queue(uint8_t* base) {
  auto& w = g_watch;
  const int32_t page = LoadS32(base, kInGameMenuPage);
  // A trigger turns the page on its first frame; held on, the new page
  // would read it too (the options page's volume bars take the held
  // shoulder bits as slider steps), so it is let go once the page turns.
  if (w.press_timer > 0 && (w.current_press & (kPressLeftTrigger | kPressRightTrigger)) && page != w.press_page)
    w.press_timer = 1;
  // Each press is held 6 frames; the next starts when 6 of release are over.
  if (w.press_timer > 0) {
    if (--w.press_timer == 0) w.press_timer = -kReleaseFrames;
  } else {
    if (w.press_timer < 0) ++w.press_timer;
    if (w.press_timer == 0 && !w.queue.empty()) {
      w.current_press = w.queue.front();
      w.queue.pop_front();
      w.press_timer = kHoldFrames;
      w.press_page = page;
    }
  }
  if (w.press_timer <= 0) return;
  PadState& pad = Pad0(base);
  pad.buttons = static_cast<uint16_t>(pad.buttons | (w.current_press & 0xFFFF));
  if (w.current_press & kPressLeftTrigger) pad.left_trigger = 255;
  if (w.current_press & kPressRightTrigger) pad.right_trigger = 255;
}

void step_weapon(rex::PPCContext& ctx, uint8_t* base) {
  auto& w = g_watch;
  if (w.weapon_target == -1 || !w.queue.empty() || w.press_timer != 0) return;
  if (w.weapon_delay > 0) {
    --w.weapon_delay;
    return;
  }
  const int32_t selection = LoadS32(base, kItemPageCursor);
  if (selection == w.weapon_target) {
    if (w.weapon_confirm) QueuePresses(kPadA, 1);
    w.weapon_target = -1;
    w.weapon_confirm = false;
    return;
  }
  if (w.weapon_steps++ < kMaxWeaponSteps) {
    QueuePresses(w.weapon_target > selection ? kPadDownButton : kPadUpButton, 1);
    w.weapon_delay = kWeaponStepDelay;
  } else {
    w.weapon_target = -1;  // the game does not get there
  }
  (void)ctx;
}

struct Strip {
  float y, first, spacing;
};
Strip tab_strip(int tab) {
  if (tab == 0) return {584, 409, 116};
  if (tab == 1 || tab == 4) return {647, 344, 149};
  return {695, 294, 174};
}

void open_changed(bool open, int32_t tab, bool left, bool right, std::optional<input::Point> pointer) {
  Shared().watch_open = open;
  rex::GetLogger("krnl")->info("TBWATCH {} (tab {})", open ? "open, pointer shown" : "closed", tab);
  CallCursorVisible(open);
  auto& w = g_watch;
  w.queue.clear();
  w.press_timer = 0;
  w.held_click = w.held_back = false;
  w.slider_row = -1;
  // A menu opens on the row the game chose (its first): the pointer where
  // it already stands, or where the end of the mouse look's capture warps
  // it, chooses nothing until the player moves it.
  w.last_pointer = pointer;
  w.warps = input::Input().Warps();
  w.prev_left = left;
  w.prev_right = right;
}

// The pause menu of a game of several players stands in the middle of its
// player's view, in the view's 320 x 240 units: 4 and 3 pixels each of the
// 1280 x 720 plane. A row's line stands 13 pixels below its top, and the
// labels from 200 pixels left of the middle to 260 right of it.
constexpr float kUnitX = 4, kUnitY = 3, kRowMiddle = 13, kLabelsFrom = -200, kLabelsTo = 260;

void split_menu(rex::PPCContext& ctx, uint8_t* base, uint32_t player, bool inside, float px_virtual, float vy,
                bool moved, bool click) {
  const uint32_t selection_address = player + kPlayerMenuSelection;
  const uint32_t selection = Load32(base, selection_address);
  if (!inside) return;
  const int32_t n = std::min<int32_t>(LoadS32(base, kPauseOptionRowCount), 64);
  if (n < 1) return;
  std::optional<uint32_t> group;
  for (int32_t i = 0; i < n; ++i)
    if (Load32(base, kPauseOptionRows + 12 * i) == selection) group = Load32(base, kPauseOptionRows + 12 * i + 4);
  const PlayerRecord& view = View<PlayerRecord>(base, player);
  const auto middle = [](uint16_t from, uint16_t extent) {
    return static_cast<float>(static_cast<int16_t>(from) + (static_cast<int16_t>(extent) >> 1));
  };
  const float middle_x = middle(view.view_left, view.view_width) * kUnitX;
  const float middle_y = middle(view.view_top, view.view_height) * kUnitY;
  if (!group || px_virtual < middle_x + kLabelsFrom || px_virtual > middle_x + kLabelsTo) return;
  // The rows the page shows: a window of them, as the drawing scrolls it.
  rex::PPCContext copy = ctx;
  const uint32_t selected = slots::FindOptionEntry.Call(copy, base, static_cast<int32_t>(selection));
  const int32_t first = PauseOptionsFirstShown(base, selected), window = LoadS32(base, kPauseWindowRows);
  const int32_t row_base = LoadS32(base, kFirstRowY), row_step = LoadS32(base, kRowSpacing);
  std::optional<uint32_t> entry;
  int32_t k = 0;
  for (int32_t i = 0; i < n && !entry && k - first < window; ++i) {
    if (Load32(base, kPauseOptionRows + 12 * i + 4) != *group) continue;
    const int32_t shown = k++ - first;
    if (shown < 0) continue;
    const float row_y =
        middle_y + (static_cast<float>(shown) * static_cast<float>(row_step) + static_cast<float>(row_base)) * kUnitY +
        kRowMiddle;
    if (std::fabs(row_y - vy) <= 18) entry = Load32(base, kPauseOptionRows + 12 * i);
  }
  if (!entry) return;
  if (moved && !busy() && *entry != selection) Store32(base, selection_address, *entry);
  if (click && !busy()) {
    Store32(base, selection_address, *entry);
    QueuePresses(kPadA, 1);
  }
}

}  // namespace

RebindRows& WatchRebindRows() { return g_rows; }

void QueuePresses(uint32_t code, int count) {
  for (int i = 0; i < count; ++i) g_watch.queue.push_back(code);
}

int WatchHitTest(rex::PPCContext& ctx, uint8_t* base, int tab, float vx, float vy) {
  switch (tab) {
    case 0: {
      if (vx < 300 || vx > 730) return -1;
      const int32_t selection = LoadS32(base, kInGameMenuRow);
      const int rows = selection >= 10 ? 2 : 4;
      static constexpr int kFirst[] = {0, 1, 2, 5}, kSecond[] = {6, 7, 8, 9}, kThird[] = {10, 11};
      for (int i = 0; i < rows; ++i) {
        if (std::fabs(vy - (260.0f + 36.0f * static_cast<float>(i))) > 18) continue;
        return selection < 6 ? kFirst[i] : selection < 10 ? kSecond[i] : kThird[i];
      }
      return -1;
    }
    case 1: {
      if (vx < 380 || vx > 610 || vy < 380 || vy > 640) return -1;
      const int entry = static_cast<int>(std::floor((vy - 488) / 36)) + LoadS32(base, kItemPageCursor);
      return entry >= 0 && entry < count_inventory(ctx, base) ? entry : -1;
    }
    case 2:
      if (std::fabs(vy - 553) <= 20) return 0;
      if (std::fabs(vy - 598) <= 20) return 2;
      return -1;
    case 3:
      if (vx < 230 || vx > 1160) return -1;
      if (vy >= 88 && vy <= 136) return 0;
      if (vy >= 150 && vy <= 200) return 1;
      for (int k = 0; k < 8; ++k)
        if (std::fabs(vy - (268.0f + 45.0f * static_cast<float>(k))) <= 22) return k + 3;
      return -1;
    default: return -1;
  }
}

std::vector<float> WatchClickTargets(int tab, int entry) {
  if (tab == 2 && entry == 0) return {543, 733, 937, 1103};
  if (tab == 2 && entry == 2) return {802, 1000};
  if (tab == 3 && entry >= 3 && entry <= 10) return {803, 1002};
  return {};
}

void WatchPointerTick(rex::PPCContext& ctx, uint8_t* base) {
  auto& w = g_watch;
  auto& shared = Shared();
  auto& in = input::Input();
  const uint32_t player = menu_player(base);
  const int32_t tab = LoadS32(base, kInGameMenuPage);
  // The menu's pointer follows the mouse whether the stage's look does or not.
  bool open = player != 0 || (Load32(base, kPauseWord) == 1 && Load32(base, kPlayerRecords + 4) == 0 && tab < 5);
  if (LoadS32(base, kCurrentStage) == kFrontEndStage) open = false;
  if (open != shared.watch_open)
    open_changed(open, tab, in.KeyDown(vk::kLButton), in.KeyDown(vk::kRButton), in.Pointer());

  if (shared.options_page_settled) {
    if (tab == 2) {
      w.controls_tab_seen = true;
    } else if (tab > 2 || w.controls_tab_seen) {
      shared.options_page_settled.exchange(false);
      w.controls_tab_seen = false;
    }
  } else {
    w.controls_tab_seen = false;
  }
  auto& script = Script();
  if (!open) {
    script.click_pending = false;
    return;
  }

  const int32_t d = shared.wheel_down.exchange(0) - shared.wheel_up.exchange(0);
  const bool weapon_list = tab == 1 && player == 0;
  if (weapon_list) {
    if (d != 0) {
      const int32_t count = std::max(1, count_inventory(ctx, base));
      const int32_t from = w.weapon_target != -1 ? w.weapon_target : LoadS32(base, kItemPageCursor);
      w.weapon_target = std::clamp(from + d, 0, count - 1);
      w.weapon_confirm = false;
      w.weapon_steps = 0;
    }
  } else if (d != 0 && (player != 0 || tab < 4) && w.queue.size() <= 3 && w.press_timer == 0) {
    QueuePresses(d > 0 ? kPadDownButton : kPadUpButton, std::min(std::abs(d), 2));
  }
  if (weapon_list) {
    step_weapon(ctx, base);
  } else {
    w.weapon_target = -1;
  }

  // Where the pointer is and what the buttons do.
  input::Point p;
  input::Size size;
  bool left = false, right = false, click = false;
  if (script.click_pending) {
    script.click_pending = false;
    p = {static_cast<int>(script.click_x), static_cast<int>(script.click_y)};
    size = {1280, 720};
    left = click = true;
  } else {
    const auto pointer = in.Pointer();
    const auto client = in.ClientSize();
    if (!in.HasWindow() || !in.Foreground() || !pointer || !client || client->width <= 0 || client->height <= 0) {
      apply_queue(base);
      return;
    }
    p = *pointer;
    size = *client;
    left = in.KeyDown(vk::kLButton);
    right = in.KeyDown(vk::kRButton);
    click = left && !w.prev_left;
  }
  // A click made while the presses play out waits for them at its point;
  // a fresh one takes its place.
  if (click && busy()) {
    w.held_click = true;
    w.held_point = p;
    w.held_size = size;
  } else if (w.held_click && !busy() && !click) {
    w.held_click = false;
    p = w.held_point;
    size = w.held_size;
    click = true;
  } else if (click) {
    w.held_click = false;
  }
  const ViewRect view = PresentedViewRect(size.width, size.height);
  // While the capture still holds the pointer (it lets go a little after
  // the menu opens), its motion is the mouse look's, and a warp is the
  // program's: neither is a choice.
  const bool warped = in.Warps() != w.warps;
  w.warps = in.Warps();
  const bool moved = w.last_pointer && !(p == *w.last_pointer) && !in.Captured() && !warped;
  w.last_pointer = p;
  const float px_virtual = (static_cast<float>(p.x) - view.x0) * kVirtualWidth / view.w;
  const float vx = (px_virtual - 640) / (kMenuAspect / (view.w / view.h)) + 640;
  const float vy = (static_cast<float>(p.y) - view.y0) * kVirtualHeight / view.h;
  const bool inside = vx >= 0 && vx < kVirtualWidth && vy >= 0 && vy < kVirtualHeight;
  if (right && !w.prev_right && inside) {
    if (busy()) {
      w.held_back = true;
    } else {
      QueuePresses(kPadB, 1);
    }
  } else if (w.held_back && !busy()) {
    w.held_back = false;
    QueuePresses(kPadB, 1);
  }
  w.prev_left = left;
  w.prev_right = right;

  if (player != 0) {
    split_menu(ctx, base, player, inside, px_virtual, vy, moved, click);
    apply_queue(base);
    return;
  }
  uint16_t frame_press = 0;
  if (w.slider_row != -1) {
    const uint32_t slot = FirstPlayerSlot(base);
    if (slot != 0 && left && tab == 3) {
      const float target = std::clamp((vx - 256) / 800, 0.0f, 1.0f) * 255;
      const float value = Load8(base, slot + (w.slider_row == 0 ? kSlotVolumeB : kSlotVolumeA));
      if (value < target - 8) frame_press = kPadRightButton;
      if (value > target + 8) frame_press = kPadLeftButton;
    } else {
      w.slider_row = -1;
    }
  } else if (inside) {
    const Strip strip = tab_strip(tab);
    const uint32_t selection_address = selection_word(tab);
    if (std::fabs(vy - strip.y) <= 22) {
      if (click && !busy()) {
        const int t = static_cast<int>(std::floor((vx - strip.first) / strip.spacing + 0.5f));
        // The game turns to the next page on its left trigger and back on
        // its right one (which it shares with the left shoulder). The
        // options page's music bar lowers on held shoulder bits, so a turn
        // back that would enter it goes forward round the ring instead.
        if (t >= 0 && t <= 4 && t != tab) {
          if (t > tab || tab == 4)
            QueuePresses(kPressLeftTrigger, (t - tab + 5) % 5);
          else
            QueuePresses(kPressRightTrigger, tab - t);
        }
      }
    } else if (tab == 2 && shared.options_page_settled) {
      const int row = static_cast<int>(std::floor((vy - 159) / 31.5f));
      const int rows = g_rows.count ? g_rows.count() : 0;
      if (row > 0 && row < rows && !busy() && px_virtual > 320 && px_virtual < 900) {
        if (moved && g_rows.select) g_rows.select(row);
        if (click && g_rows.begin) g_rows.begin(row);
      }
    } else if (selection_address != 0) {
      const int e = WatchHitTest(ctx, base, tab, vx, vy);
      if (e >= 0 && !busy() && tab != 1 && moved && e != LoadS32(base, selection_address))
        Store32(base, selection_address, static_cast<uint32_t>(e));
      if (click && !busy() && e >= 0) {
        if (tab == 1) {
          w.weapon_target = e;
          w.weapon_confirm = true;
          w.weapon_steps = 0;
        } else if (tab == 0) {
          Store32(base, selection_address, static_cast<uint32_t>(e));
          QueuePresses(kPadA, 1);
        } else if (tab == 3 && (e == 0 || e == 1)) {
          Store32(base, selection_address, static_cast<uint32_t>(e));
          w.slider_row = e;
        } else {
          Store32(base, selection_address, static_cast<uint32_t>(e));
          const auto targets = WatchClickTargets(tab, e);
          for (size_t i = 0; i < targets.size(); ++i) {
            if (std::fabs(targets[i] - vx) > 90) continue;
            QueuePresses(kPadLeftButton, static_cast<int>(targets.size()));
            QueuePresses(kPadRightButton, static_cast<int>(i));
            break;
          }
        }
      }
    }
  }
  apply_queue(base);
  if (frame_press != 0) Pad0(base).buttons = static_cast<uint16_t>(Pad0(base).buttons | frame_press);
}

void WatchControlsTab(uint8_t* base) {
  auto& w = g_watch;
  auto& shared = Shared();
  const bool rebinding = g_rows.active && g_rows.active();
  if (!(shared.options_page_settled && shared.watch_open && LoadS32(base, kInGameMenuPage) == 2 && !rebinding &&
        g_rows.count && g_rows.selected && g_rows.select)) {
    w.row_keys = 0xFFFF;
    return;
  }
  PadState& pad = Pad0(base);
  auto& in = input::Input();
  const bool enter = in.Foreground() && in.KeyDown(vk::kReturn);
  uint16_t keys = pad.buttons;
  if (enter) keys = static_cast<uint16_t>((keys & ~kPadStart) | kPadA);
  if (pad.left_y >= kStickRowThreshold) keys |= kPadUpButton;
  if (pad.left_y <= -kStickRowThreshold) keys |= kPadDownButton;
  const uint16_t fresh = keys & static_cast<uint16_t>(~w.row_keys);
  w.row_keys = keys;
  const int c = g_rows.count();
  int s = g_rows.selected();
  if (fresh & kPadUpButton) s = s <= 1 ? c - 1 : s - 1;
  if (fresh & kPadDownButton) s = s >= c - 1 ? 1 : s + 1;
  if (fresh & (kPadUpButton | kPadDownButton)) g_rows.select(s);
  if ((fresh & kPadA) && g_rows.begin) g_rows.begin(s);
  uint16_t drop = kPadStart | kPadLb | kPadRb;
  if (enter) drop |= kPadA;
  pad.buttons = static_cast<uint16_t>(pad.buttons & ~drop);
}

void ResetWatchPointerForTesting() {
  g_watch = {};
  g_rows = {};
}

}  // namespace tb::hooks
