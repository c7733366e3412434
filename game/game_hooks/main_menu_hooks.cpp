// The main menu's item loops step through the port's hook: slots 3, 4 and 6
// have nothing behind them on the PC.
#include "game_hooks/game_hooks.h"

#include "front_end_menus/front_end_menus.h"
#include "render_draw/render_draw.h"
#include "tb_pch/signed_words.h"
#include "front_end_menus/upper_calls.h"

namespace {
constexpr uint32_t kItemSlots = 8;
constexpr int32_t kMainMenuScreen = 7;

// Names the indices whose successor is hidden, not the hidden ones themselves: 2, 3 and 5 stand
// before 3, 4 and 6.
bool skipped(uint32_t index) { return index == 2 || index == 3 || index == 5; }
}  // namespace

TB_GUEST_FUNCTION(MainMenuItemSkipHook) {
  const uint32_t word = ctx.r3.u32;
  uint32_t index = Load32(base, word);
  while (skipped(index)) ++index;
  // From 2 the loop steps to 4 and 5 is stored; from 5 it steps to 6 and 7 is stored. Starting at
  // 0, the word therefore runs through 0, 1, 2, 5, 7, and the 8 stored last ends the caller's
  // loop.
  Store32(base, word, index + 1);
  ctx.r3.u64 = index + 1 < kItemSlots ? 1 : 0;
}

// The answer is inverted: 1 means the item is left out.
TB_GUEST_FUNCTION(MainMenuItemVisibleHook) { ctx.r3.u64 = (ctx.r3.u64 & 0xFF) == 0 ? 1 : 0; }

TB_GUEST_FUNCTION(EmptyMenuHook) {}

TB_GUEST_FUNCTION(MainMenuDrawLoopHook) {
  GuestFrame frame(ctx, 16);
  // The index lives in guest memory because the skip hook takes its address and advances it there.
  const uint32_t index = frame.locals();
  Store32(base, index, 0);
  uint32_t drawn = 0;
  do {
    // Each call receives the previous call's result, starting from 0.
    drawn = slots::DrawMainMenuItems.Call(ctx, base, static_cast<int32_t>(Load32(base, index)),
                                          static_cast<int32_t>(drawn));
  } while (CallGuest(ctx, base, slots::MainMenuItemSkipHook, {index}) != 0);
  if (LoadS32(base, tb::draw::kCurrentScreen) == kMainMenuScreen) TB_CALL(VersionTextHook);
  TB_CALL(DrawMainMenuBackground);
}

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_main_menu_item_skip{tb::MainMenuCallsUp().item_skip, tb::slots::MainMenuItemSkipHook};
const tb::UpperRoutineFill fill_main_menu_item_hidden{tb::MainMenuCallsUp().item_hidden, tb::slots::MainMenuItemVisibleHook};
const tb::UpperRoutineFill fill_main_menu_item_drawn{tb::MainMenuCallsUp().item_drawn, tb::slots::EmptyMenuHook};
const tb::UpperRoutineFill fill_main_menu_draw_loop{tb::MainMenuCallsUp().draw_loop, tb::slots::MainMenuDrawLoopHook};
