// The in-game menu's pass of input: the close button, the stick latches,
// the screen's animation words, and the page ring with the main list's
// items.
#include "characters/characters.h"
#include "consolelib/user_services.h"
#include "core_random/core_random.h"
#include "game_menus/front_end_lobby_calls.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_menus/port_hooks.h"
#include "game_menus/upper_calls.h"
#include "game_menus/menu_hooks.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_pad.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "stage_objects/player_items.h"
#include "render_front/render_front.h"
#include "render_text/timed_overlay.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kMenuWordsBase = 0x82F20000;  // the base the main list's tail keeps in r31
// The depth is exactly ten steps (0x08100800 * 10 = 0x50A05000), so animate meets its limit on the
// tenth step. Change the two together.
constexpr uint32_t kHighlightStep = 0x08100800, kHighlightDepth = 0x50A05000;
constexpr int32_t kPulseRest = 15;
constexpr uint32_t kPulseStep = 16, kPulseLowest = 95, kPulseTop = 255;
constexpr int32_t kScanlineTop = 342;
constexpr int32_t kQuitStage = 90;

bool axis_in_band(float v, float low, float high) { return low <= v && v <= high; }

// A latch is set again once the stick is back in the neutral band, or has
// crossed it since the last update.
void rearm(PPCContext& ctx, uint8_t* base, uint32_t latch, const PadAxisSlot& now_a, const PadAxisSlot& before_a,
           const PadAxisSlot& now_b, const PadAxisSlot& before_b) {
  if (Load32(base, latch) != 0) return;
  const float t1 = ImageFloat(base, kConst3864), t2 = ImageFloat(base, kAimHeightFactor);
  const float a = Axis(ctx, base, now_a), b = Axis(ctx, base, now_b);
  bool ready = axis_in_band(a, t2, t1) && axis_in_band(b, t2, t1);
  if (!ready) {
    const float pa = Axis(ctx, base, before_a), pb = Axis(ctx, base, before_b);
    // Both slots must have crossed the same bound since the last update, falling from above t1 or
    // rising from below t2. This catches a flick that skipped the band; one slot crossing alone
    // does not count.
    ready = (a <= t1 && pa > t1 && b <= t1 && pb > t1) || (a >= t2 && pa < t2 && b >= t2 && pb < t2);
  }
  if (ready) Store32(base, latch, 1);
}

void animate(PPCContext& ctx, uint8_t* base) {
  const uint32_t normal = Load32(base, kMenuTextColour);
  uint32_t highlight = Load32(base, kMenuHighlightColour);
  int32_t countdown = S32(base, kMenuPulseCountdown);
  // The countdown is tested before it is lowered, so a rest of 15 holds the colour for 16 passes
  // (15 down to 0). Then each pass takes one step off, and the tenth step puts the plain colour
  // back.
  if (countdown < 0) highlight -= kHighlightStep;
  --countdown;
  if (highlight <= normal - kHighlightDepth) {
    highlight = normal;
    countdown = kPulseRest;
  }
  Store32(base, kMenuHighlightColour, highlight);
  Store32(base, kMenuPulseCountdown, static_cast<uint32_t>(countdown));

  uint32_t pulse = Load32(base, kMenuPulseValue);
  int32_t pulse_countdown = S32(base, kMenuPulseValueCountdown);
  if (pulse_countdown < 0) pulse -= kPulseStep;
  --pulse_countdown;
  // 255 less ten steps of 16 is 95, so the value restarts at 255 on the step that reaches 95; the
  // lowest one stored on the way down is 111.
  if (pulse <= kPulseLowest) {
    pulse = kPulseTop;
    pulse_countdown = kPulseRest;
  }
  Store32(base, kMenuPulseValue, pulse);
  Store32(base, kMenuPulseValueCountdown, static_cast<uint32_t>(pulse_countdown));

  const float s = ImageFloat(base, kFullTurnRadians);
  float phase = std::fmaf(ImageFloat(base, kMenuAnimSpeed) * s, ImageFloat(base, kMenuPhaseFactor),
                          LoadF32(base, kMenuPhase));
  if (phase > ImageFloat(base, kHalfTurn)) {
    phase -= s;
  } else if (phase < ImageFloat(base, kConst386C)) {
    phase += s;
  }
  StoreF32(base, kMenuPhase, phase);

  // Only the low 16 bits of the threshold count: with 0xF800, about one uniform random word in 32
  // exceeds 0xF8000000. The call comes before kMenuFlicker is read, so a level it leaves there is
  // picked up below.
  if (RandomWord32(ctx, base) > ((Load32(base, kMenuBurstThreshold) & 0xFFFFu) << 16)) TB_CALL(MenuStaticBurst);
  uint32_t level = Load32(base, kMenuFlicker);
  // Below the quiet level the top two random bits add 0 to 3 per pass, and the clamp stops an
  // overshoot. At the quiet level no random word is drawn here.
  if (level < kMenuQuietStatic) level += (RandomWord32(ctx, base) >> 30) & 3u;
  if (level > kMenuQuietStatic) level = kMenuQuietStatic;
  Store32(base, kMenuFlicker, level);

  // The line moves four units per pass from 342 down to -342, then returns to 342, which makes 172
  // positions in a cycle.
  int32_t line = S32(base, kMenuScanlinePosition) - 4;
  if (line >= kScanlineTop + 1) {
    line = -kScanlineTop;
  } else if (line < -kScanlineTop) {
    line = kScanlineTop;
  }
  Store32(base, kMenuScanlinePosition, static_cast<uint32_t>(line));
  // The clamp above keeps level from passing kMenuQuietStatic; without it this unsigned difference
  // could wrap. At the quiet level the result is 0.
  Store32(base, kMenuScanlineAlpha, (kMenuQuietStatic - level) * 4);
  Store8(base, kMenuChanged, 0);
  Store16(base, kMenuToggleHalf, static_cast<uint16_t>(~Load16(base, kMenuToggleHalf) & 1u));
}

void to_page(uint8_t* base, uint32_t page) { Store32(base, kInGameMenuPage, page); }

// The item page opens on the item in hand: left where an earlier visit put
// it (row 0 from the stage's start), its cursor's row would go into the hand
// on the page's Start, which closes the menu.
void to_item_page(PPCContext& ctx, uint8_t* base) {
  to_page(base, 1);
  TB_CALL(SyncItemListSelection);
  const int32_t held = CurrentPlayerRecord(base).selected_position;
  // The cursor and the float position describe the same row, so both are written from one value,
  // read after the sync call has run.
  Store32(base, kItemPageCursor, static_cast<uint32_t>(held));
  StoreF32(base, kItemPagePosition, static_cast<float>(held) + ImageFloat(base, kItemPageRowCentre));
}

// A return to the main list through the ring shows its top level again.
void to_main_top(uint8_t* base) {
  to_page(base, 0);
  Store32(base, kMenuReturnWord, 0);
  // Rows 6 and up belong to a submenu. They all fall back to row 2, even 10 and 11, which
  // main_list_back returns to row 5.
  if (S32(base, kInGameMenuRow) >= 6) Store32(base, kInGameMenuRow, 2);
}

void to_main_row(uint8_t* base, uint32_t row) {
  to_page(base, 0);
  Store32(base, kMenuReturnWord, 0);
  Store32(base, kInGameMenuRow, row);
}

bool edit_mode(PPCContext& ctx, uint8_t* base) { return slots::ItemViewEditMode.Call(ctx, base) != 0; }

struct Group {
  int32_t first, last;
};
// One row number covers three levels: 0 to 5 is the top list, 6 to 9 opens from row 2, and 10 to
// 11 from row 5. Pass the row from before a cursor move: a step down from 5 gives 6, which would
// pick the submenu instead of wrapping to 0.
Group group_of(int32_t row) {
  if (row < 6) return {0, 5};
  if (row < 10) return {6, 9};
  return {10, 11};
}

// The registers the main list's tail takes.
void tail_registers(PPCContext& ctx, int32_t row, Group g, uint32_t player) {
  // The row goes in unwrapped, and r10 carries the 0 that InGameMenuInputAlt stores in
  // kMenuSubState. The register choices here must match the ones InGameMenuInput and
  // InGameMenuInputAlt read.
  ctx.r11.u64 = static_cast<uint32_t>(row);
  ctx.r10.u64 = 0;
  ctx.r9.u64 = kMenuWordsBase;
  ctx.r30.u64 = static_cast<uint32_t>(g.first);
  ctx.r29.u64 = static_cast<uint32_t>(g.last);
  ctx.r31.u64 = kMenuWordsBase;
  ctx.r28.u64 = player;
}

void wrap_in_group(uint8_t* base, Group g) {
  const int32_t row = S32(base, kInGameMenuRow);
  if (row < g.first) {
    Store32(base, kInGameMenuRow, static_cast<uint32_t>(g.last));
  } else if (row > g.last) {
    Store32(base, kInGameMenuRow, static_cast<uint32_t>(g.first));
  }
}

void main_list_select(PPCContext& ctx, uint8_t* base, uint32_t player) {
  uint32_t row;
  {
    // The port's hook sees the row in a word and may change it.
    GuestFrame frame(ctx, 16);
    // The hook is given the address of a copy, so a changed word selects the action below without
    // altering kInGameMenuRow.
    Store32(base, frame.locals(), Load32(base, kInGameMenuRow));
    CallGuest(ctx, base, slots::OptionsScreenStateHook, {frame.locals()});
    row = Load32(base, frame.locals());
  }
  switch (row) {
    case 0: TB_CALL(SetCurrentPlayerFlag752); break;
    case 1: to_item_page(ctx, base); PageChange(ctx, base, kMenuPageTargetSide); break;
    // Opening a submenu only moves the row; the page stays 0, and the next pass finds the new
    // group through group_of.
    case 2: Store32(base, kInGameMenuRow, 6); break;
    case 4:
      if (CallGuest(ctx, base, slots::__imp__XamUserGetSigninState, {player}) != 0)
        CallGuest(ctx, base, slots::SystemUiRequestHook, {player});
      break;
    case 5: Store32(base, kInGameMenuRow, 10); break;
    case 6:
      to_page(base, 5);
      Store32(base, kTextPageEntry, 0);
      PageChange(ctx, base, kMenuPageTargetSide);
      break;
    case 7: to_page(base, 4); PageChange(ctx, base, kMenuPageTargetSide); break;
    case 8: to_page(base, 2); PageChange(ctx, base, kMenuPageTargetMid); break;
    case 9:
      to_page(base, 3);
      PageChange(ctx, base, kMenuPageTargetMid);
      Store32(base, kOptionsPageRow, 0);
      break;
    case 10: Store32(base, kInGameMenuRow, 5); break;
    case 11:
      slots::RequestFrontEndStage.Call(ctx, base);
      Store32(base, kQuitToFrontEnd, 1);
      slots::SavePrimaryPlayerSettings.Call(ctx, base);
      break;
    default: break;
  }
}

// Each submenu returns to the row that opens it. At the top level, back does the same as selecting
// row 0. The stored row decides, not the word the select hook may have changed.
void main_list_back(PPCContext& ctx, uint8_t* base) {
  const int32_t row = S32(base, kInGameMenuRow);
  if (row >= 10) {
    Store32(base, kInGameMenuRow, 5);
  } else if (row >= 6) {
    Store32(base, kInGameMenuRow, 2);
  } else {
    TB_CALL(SetCurrentPlayerFlag752);
  }
}

// The wrap, then confirm or back, on the stored row.
void main_list_finish(PPCContext& ctx, uint8_t* base, Group g, uint32_t player) {
  // The wrap comes first because a cursor move may have stored a row outside its group; a confirm
  // in the same pass then acts on the wrapped row. Select wins when both keys are pressed.
  wrap_in_group(base, g);
  if (Pressed(ctx, base, menu_pad::kSelect)) {
    main_list_select(ctx, base, player);
  } else if (Pressed(ctx, base, menu_pad::kBack)) {
    main_list_back(ctx, base);
  }
}

}  // namespace

// An active timed overlay stops the whole pass, latches and animation included. Otherwise the
// latches are rearmed before the page handlers run, and the animation words advance whatever page
// is open. The close button does not end the pass.
TB_GUEST_SIGNED_FUNCTION(InGameOptionsInput) {
  if (slots::TimedOverlayActive.Call(ctx, base) != 0) return;
  if (Pressed(ctx, base, menu_pad::kClose)) TB_CALL(SetCurrentPlayerFlag752);
  rearm(ctx, base, kMenuStickReadyH, slots::PadAxis0, slots::PadAxis2, slots::PadAxis4, slots::PadAxis6);
  rearm(ctx, base, kMenuStickReadyV, slots::PadAxis1, slots::PadAxis3, slots::PadAxis5, slots::PadAxis7);
  animate(ctx, base);
  // The page word is read once, so a page opened by a handler gets its own input from the next
  // pass on. The next key leads through 0, 1, 2, 3, 4 and back to 0; page 5 lies outside this ring
  // and opens from main row 6.
  switch (Load32(base, kInGameMenuPage)) {
    case 0: TB_CALL(MainPageSwitchInput); break;
    case 1: TB_CALL(InventoryPageSwitchInput); break;
    case 2:
      switch (Load32(base, kInGameMenuFocus)) {
        case 0: TB_CALL(ControlsPageItemInput); break;
        case 2: TB_CALL(OptionsFocusReset); break;
        default: break;
      }
      TB_CALL(ControlsPageSwitchInput);
      break;
    case 3: {
      const uint32_t row = Load32(base, kOptionsPageRow);
      if (row == 0) {
        TB_CALL(OptionsItem0Input);
      } else if (row == 1) {
        TB_CALL(OptionsItem1Input);
      } else if (row >= 3 && row <= 11) {
        TB_CALL(OptionsRowMove);
      }
      TB_CALL(OptionsPageKeys);
      break;
    }
    case 4: TB_CALL(ObjectivesPageKeys); break;
    case 5: TB_CALL(TextPageKeys); break;
    default: break;
  }
}

TB_GUEST_SIGNED_FUNCTION(MainPageSwitchInput) {
  if (Load32(base, kMenuSubState) != 0) return;
  // Edit mode blocks only the page keys; the list below still takes input, even in a pass where a
  // key has just changed the page.
  if (!edit_mode(ctx, base)) {
    // Both keys may act in one pass; the later one keeps the page.
    if (Pressed(ctx, base, menu_pad::kPrevious)) {
      to_page(base, 4);
      PageChange(ctx, base, kMenuPageTargetSide);
    }
    if (Pressed(ctx, base, menu_pad::kNext)) {
      to_item_page(ctx, base);
      PageChange(ctx, base, kMenuPageTargetSide);
    }
  }
  TB_CALL(InGameMainPageInput);
}

TB_GUEST_SIGNED_FUNCTION(InventoryPageSwitchInput) {
  if (Load32(base, kMenuSubState) != 0) return;
  if (!edit_mode(ctx, base)) {
    if (Pressed(ctx, base, menu_pad::kPrevious)) {
      to_main_top(base);
      PageChange(ctx, base, kMenuPageTargetMain);
    }
    if (Pressed(ctx, base, menu_pad::kNext)) {
      to_page(base, 2);
      Store32(base, kMenuStickReadyH, 0);
      PageChange(ctx, base, kMenuPageTargetMid);
    }
  }
  if (Pressed(ctx, base, menu_pad::kBack)) {
    to_main_row(base, 1);
    PageChange(ctx, base, kMenuPageTargetMain);
  }
}

TB_GUEST_FUNCTION(ControlsPageSwitchInput) {
  if (Pressed(ctx, base, menu_pad::kPrevious)) {
    to_item_page(ctx, base);
    PageChange(ctx, base, kMenuPageTargetSide);
  } else if (Pressed(ctx, base, menu_pad::kNext)) {
    // Pages 2 and 3 share the target kMenuPageTargetMid, so moving between them makes no
    // PageChange call, here and on the way back in OptionsPageKeys.
    to_page(base, 3);
    Store32(base, kOptionsPageRow, 0);
    Store32(base, kMenuStickReadyH, 0);
  } else if (Pressed(ctx, base, menu_pad::kBack)) {
    // Back lands on the main row that opens this page, 8 here; the other pages use 1, 9, 7 and 6.
    // These numbers must follow the cases in main_list_select.
    to_main_row(base, 8);
    PageChange(ctx, base, kMenuPageTargetMain);
  }
}

TB_GUEST_FUNCTION(OptionsPageKeys) {
  if (Pressed(ctx, base, menu_pad::kPrevious)) {
    to_page(base, 2);
    Store32(base, kInGameMenuFocus, 0);
    Store32(base, kMenuStickReadyH, 0);
  } else if (Pressed(ctx, base, menu_pad::kNext)) {
    to_page(base, 4);
    PageChange(ctx, base, kMenuPageTargetSide);
  } else if (Pressed(ctx, base, menu_pad::kBack)) {
    to_main_row(base, 9);
    PageChange(ctx, base, kMenuPageTargetMain);
  }
}

TB_GUEST_FUNCTION(ObjectivesPageKeys) {
  if (Pressed(ctx, base, menu_pad::kPrevious)) {
    to_page(base, 3);
    Store32(base, kOptionsPageRow, 0);
    PageChange(ctx, base, kMenuPageTargetMid);
  } else if (Pressed(ctx, base, menu_pad::kNext)) {
    to_main_top(base);
    PageChange(ctx, base, kMenuPageTargetMain);
  } else if (Pressed(ctx, base, menu_pad::kBack)) {
    to_main_row(base, 7);
    PageChange(ctx, base, kMenuPageTargetMain);
  }
}

TB_GUEST_FUNCTION(TextPageKeys) {
  if (!Pressed(ctx, base, menu_pad::kAnyPageKey)) return;
  to_main_row(base, 6);
  PageChange(ctx, base, kMenuPageTargetMain);
}

TB_GUEST_SIGNED_FUNCTION(InGameMainPageInput) {
  const uint32_t player = MenuPlayer(ctx, base);
  const int32_t row = S32(base, kInGameMenuRow);
  const Group g = group_of(row);
  if (Up(ctx, base)) {
    tail_registers(ctx, row - 1, g, player);
    MenusCallsUp().main_cursor_up.Call(ctx, base);
    return;
  }
  if (Down(ctx, base)) {
    tail_registers(ctx, row + 1, g, player);
    MenusCallsUp().main_cursor_down.Call(ctx, base);
    return;
  }
  main_list_finish(ctx, base, g, player);
}

TB_GUEST_FUNCTION(InGameMenuInput) {
  Store32(base, ctx.r9.u32 - 0x644, ctx.r10.u32);
  TB_CALL(InGameMenuInputAlt);
}

TB_GUEST_FUNCTION(InGameMenuInputAlt) {
  // The group comes from the registers and not from group_of, since r11 may already hold a row
  // outside it: -1 after a step up from row 0 has to become 5.
  const Group g{static_cast<int32_t>(ctx.r30.u32), static_cast<int32_t>(ctx.r29.u32)};
  const uint32_t player = ctx.r28.u32;
  Store32(base, kInGameMenuRow, ctx.r11.u32);
  Store32(base, kMenuSubState, ctx.r10.u32);
  main_list_finish(ctx, base, g, player);
}
