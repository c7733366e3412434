// The in-game menu's small input routines: the stick tests, the page sound
// and the static burst, the row and section movers, opening the menu and
// the scan line.
#include <cmath>

#include "core_random/core_random.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_pad.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "game_menus/port_hooks.h"
#include "game_menus/upper_calls.h"
#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/menu_input.h"
#include "image_constants.h"
#include "stage_objects/player_items.h"
#include "player_control/upper_calls.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kStaticSoundBelow = 152;
constexpr uint32_t kScanlineVertexSize = 28;
static_assert(sizeof(MenuVertex) == kScanlineVertexSize);

// The high and low push thresholds of the menu's stick tests.
bool stick_fires(PPCContext& ctx, uint8_t* base, const PadAxisSlot& first, const PadAxisSlot& second, bool above,
                 uint32_t ready) {
  const float limit = ImageFloat(base, above ? kConst3688 : kConst3714);
  auto pushed = [&](float v) { return above ? v > limit : v < limit; };
  const bool seen = pushed(Axis(ctx, base, first)) || pushed(Axis(ctx, base, second));
  return seen && Load32(base, ready) != 0;
}

// A move's target, else nothing; the vertical latch and the sub-state clear
// after a move.
void move_to(uint8_t* base, uint32_t word, uint32_t value) {
  Store32(base, word, value);
  Store32(base, kMenuStickReadyV, 0);
  Store32(base, kMenuSubState, 0);
}

void step_between(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t up, uint32_t down) {
  if (Up(ctx, base)) {
    move_to(base, word, up);
  } else if (Down(ctx, base)) {
    move_to(base, word, down);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MenuStickLeft) {
  return stick_fires(ctx, base, slots::PadAxis0, slots::PadAxis4, false, kMenuStickReadyH) ? 1 : 0;
}
TB_GUEST_SIGNED_FUNCTION(MenuStickRight) {
  return stick_fires(ctx, base, slots::PadAxis0, slots::PadAxis4, true, kMenuStickReadyH) ? 1 : 0;
}
TB_GUEST_SIGNED_FUNCTION(MenuStickUp) {
  return stick_fires(ctx, base, slots::PadAxis1, slots::PadAxis5, true, kMenuStickReadyV) ? 1 : 0;
}
TB_GUEST_SIGNED_FUNCTION(MenuStickDown) {
  return stick_fires(ctx, base, slots::PadAxis1, slots::PadAxis5, false, kMenuStickReadyV) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(MenuStaticBurst) {
  const uint32_t level = RandomWord32(ctx, base) % 96u + 128u;
  Store32(base, kMenuFlicker, level);
  if (level < kStaticSoundBelow) Sound(ctx, base, kMenuStaticSound, kInGameMenuSourceName, 870);
}

TB_GUEST_SIGNED_FUNCTION(MenuSelectFeedback) {
  Store32(base, kMenuStickReadyH, 0);
  Sound(ctx, base, kMenuPageSound, kInGameMenuSourceName, 876);
  const uint32_t r = RandomWord32(ctx, base);
  if (r > (Load32(base, kMenuExtraSoundChance) << 16)) TB_CALL(MenuStaticBurst);
  Store8(base, kMenuChanged, 1);
}

TB_GUEST_SIGNED_FUNCTION(MenuPageFactor) {
  uint32_t target = kMenuPageTargetMain;
  switch (Load32(base, kInGameMenuPage)) {
    case 1: case 4: case 5: target = kMenuPageTargetSide; break;
    case 2: case 3: target = kMenuPageTargetMid; break;
    default: break;
  }
  return ImageFloat(base, target);
}

TB_GUEST_SIGNED_FUNCTION(ControlsPageItemInput) {
  // The port's keyboard page, opened from main row 8, takes the page's input.
  if (CallGuest(ctx, base, slots::OptionsPageSettledHook, {}) == 1) return;
  if ((Up(ctx, base) || Down(ctx, base)) && Load32(base, kMenuSubState) == 0) {
    Store32(base, kInGameMenuFocus, 2);
    Store32(base, kMenuStickReadyV, 0);
  }
}

TB_GUEST_SIGNED_FUNCTION(OptionsFocusReset) {
  if (Up(ctx, base) && Load32(base, kMenuSubState) == 0) {
    Store32(base, kInGameMenuFocus, 0);
    Store32(base, kMenuStickReadyV, 0);
    return;
  }
  if (Down(ctx, base) && Load32(base, kMenuSubState) == 0) {
    Store32(base, kInGameMenuFocus, 0);
    Store32(base, kMenuStickReadyV, 0);
  }
}

TB_GUEST_SIGNED_FUNCTION(OptionsRowMove) {
  int32_t row = S32(base, kOptionsPageRow);
  if (Up(ctx, base)) {
    row -= 1;
    if (row == 2) row = 1;  // row 2 is never selected
    move_to(base, kOptionsPageRow, static_cast<uint32_t>(row));
  } else if (Down(ctx, base)) {
    row += 1;
    if (row == 2) row = 3;
    move_to(base, kOptionsPageRow, static_cast<uint32_t>(row));
  }
  Store32(base, kOptionsPageRow, static_cast<uint32_t>(row));
  MenusCallsUp().options_row_wrap.Call(ctx, base, static_cast<uint32_t>(row));
  row = S32(base, kOptionsPageRow);
  if (row > 11) row = 0;
  if (row < 0) row = 11;
  Store32(base, kOptionsPageRow, static_cast<uint32_t>(row));
}

// Up from row 0 goes to the last row the wrap hook keeps (10): the game's 11
// would be wrapped back to 0 by the hook on the next pass, so the cursor
// could never leave row 0 upwards.
TB_GUEST_SIGNED_FUNCTION(OptionsItem0Input) { step_between(ctx, base, kOptionsPageRow, kOptionsLastRow, 1); }
TB_GUEST_SIGNED_FUNCTION(OptionsItem1Input) { step_between(ctx, base, kOptionsPageRow, 0, 3); }

TB_GUEST_SIGNED_FUNCTION(MenuSectionMove0) {
  // Both directions are tested here: up and down together leave section 1.
  if (Up(ctx, base)) move_to(base, kMenuSection, 4);
  if (Down(ctx, base)) move_to(base, kMenuSection, 1);
}
TB_GUEST_SIGNED_FUNCTION(BriefingSection1Input) { step_between(ctx, base, kMenuSection, 0, 2); }
TB_GUEST_SIGNED_FUNCTION(MenuSectionMove2) { step_between(ctx, base, kMenuSection, 1, 3); }
TB_GUEST_SIGNED_FUNCTION(MenuSectionMove3) { step_between(ctx, base, kMenuSection, 2, 4); }
TB_GUEST_SIGNED_FUNCTION(BriefingObjectivesInput) { step_between(ctx, base, kMenuSection, 3, 0); }

TB_GUEST_FUNCTION(OpenInGameMenu) {
  const uint32_t start_on_objectives = ctx.r3.u32;
  Store32(base, kMenuOpenFloatA, Load32(base, 0x82003D80));
  Store32(base, kMenuSectionB, 4);
  Store32(base, kMenuOpenFloatB, Load32(base, kMenuOpenFloatStartB));
  Store32(base, kMenuSubState, 0);
  Store32(base, kMenuSection, 4);
  Store32(base, kInGameMenuPage, start_on_objectives != 0 ? 4 : 0);
  TB_CALL(SyncItemListSelection);
}

TB_GUEST_SIGNED_FUNCTION(MenuScanlineQuad, uint32_t out) {
  const int32_t a = S32(base, kMenuScanlinePosition);
  const uint8_t alpha = static_cast<uint8_t>(Load32(base, kMenuScanlineAlpha));
  const float r = ImageFloat(base, 0x82003D78) - static_cast<float>(a) * static_cast<float>(a);
  const int32_t half = ToS32(std::sqrt(r));
  // A position beyond the radius saturates the root's conversion to the most
  // negative integer; its negation wraps to itself, as the console's does.
  const int32_t minus_half = static_cast<int32_t>(0u - static_cast<uint32_t>(half));
  const uint32_t zero = Load32(base, kConstA80);
  uint32_t v = out;
  for (int32_t y : {a, a + 4}) {
    for (int32_t x : {minus_half, half}) {
      MenuVertex& vertex = View<MenuVertex>(base, v);
      vertex.x = static_cast<float>(x);
      vertex.y = zero;
      vertex.z = static_cast<float>(y);
      vertex.word12 = 0;
      vertex.u = zero;
      vertex.v = zero;
      vertex.colour[0] = 0;
      vertex.colour[1] = 160;
      vertex.colour[2] = 0;
      vertex.colour[3] = alpha;
      v += kScanlineVertexSize;
    }
  }
}

// The player's control reaches this through its interface.
const tb::UpperRoutineFill fill_menu_page_factor{tb::PlayerControlCallsUp().menu_page_factor, tb::slots::MenuPageFactor};
