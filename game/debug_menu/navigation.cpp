// The menu's open state, the pause rule, the frame step and the pad
// navigation over a page.
#include "debug_menu/debug_menu.h"
#include "front_end_setup/front_end_setup.h"
#include "game_pads/pads.h"
#include "game_pads/upper_calls.h"
#include "front_end_setup/upper_calls.h"
#include "image_constants.h"
#include "net_transport/net_transport.h"

namespace tb {
namespace {

uint32_t menu_pad(const uint8_t* base) { return Load32(base, kDebugMenuPad); }

float axis(PPCContext& ctx, uint8_t* base, const PadAxisSlot& slot) {
  return static_cast<float>(slot.Call(ctx, base, menu_pad(base)));
}

uint32_t pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, menu_pad(base), mask);
}

// Calls one operation of the item's kind with the item.
void call_operation(PPCContext& ctx, uint8_t* base, uint32_t item, uint32_t entry) {
  const uint32_t table = View<DebugMenuItem>(base, item).operations;
  CallGuestAddress(ctx, base, Load32(base, table + entry), {item});
}

// The vertical push: one step at once, then after the first delay, then at
// every repeat delay while the push is held.
int32_t held_step(uint8_t* base, DebugMenuPage& page, bool held, int32_t direction) {
  if (!held) {
    page.countdown = static_cast<int32_t>(Load32(base, kDebugMenuFirstDelay));
    return direction;
  }
  if (page.countdown == 0) return 0;
  page.countdown -= 1;
  if (page.countdown != 0) return 0;
  page.countdown = static_cast<int32_t>(Load32(base, kDebugMenuRepeatDelay));
  return direction;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DebugMenuSetOpen, uint32_t pad, uint8_t open) {
  Store32(base, kDebugMenuPad, pad);
  Store8(base, kDebugMenuOpenByte, open);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuIsOpen) { return Load8(base, kDebugMenuOpenByte); }

// The pads and the set-up screens ask the open test from below.
const tb::UpperRoutineFill fill_pads_debug_menu_is_open{tb::PadCallsUp().debug_menu_is_open, tb::slots::DebugMenuIsOpen};
const tb::UpperRoutineFill fill_setup_debug_menu_is_open{tb::SetupScreensCallsUp().debug_menu_is_open,
                                                         tb::slots::DebugMenuIsOpen};

TB_GUEST_SIGNED_FUNCTION(DebugMenuPausesGame) {
  if (Load8(base, kDebugMenuOpenByte) == 0) {
    return 0;
  }
  if (slots::IsNetworkGame.Call(ctx, base) == 0) {
    return 1;
  }
  return slots::NetMultiplayerFlagGet.Call(ctx, base) == 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuUpdate) {
  slots::DebugMenuInput.Call(ctx, base, Load32(base, kDebugMenuCurrentPage));
  if (Load32(base, kDebugMenuStatusText) == 0) return;
  const float time = LoadF32(base, kDebugMenuStatusTime) - ImageFloat(base, kConst19B0);
  StoreF32(base, kDebugMenuStatusTime, time);
  if (ImageFloat(base, kConstA80) > time) Store32(base, kDebugMenuStatusText, 0);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuInput, uint32_t page_address) {
  auto& page = View<DebugMenuPage>(base, page_address);
  const float high = ImageFloat(base, kConstC28);
  const float low = ImageFloat(base, kDebugMenuStickLow);
  uint32_t candidate = page.cursor;
  int32_t steps = 0;

  const float vertical = axis(ctx, base, slots::PadAxis1);
  if (vertical > high) {
    steps = held_step(base, page, axis(ctx, base, slots::PadAxis3) > high, -1);
  } else if (vertical < low) {
    steps = held_step(base, page, axis(ctx, base, slots::PadAxis3) < low, +1);
  } else {
    page.countdown = 0;
    const float horizontal = axis(ctx, base, slots::PadAxis0);
    if (horizontal > high && !(axis(ctx, base, slots::PadAxis2) > high)) {
      steps = kDebugMenuPageJump;
    } else if (horizontal < low && !(axis(ctx, base, slots::PadAxis2) < low)) {
      steps = -kDebugMenuPageJump;
    }
  }

  // A walk past the top or the bottom ends on 0 and leaves the cursor.
  for (; candidate != 0 && steps < 0; ++steps) candidate = View<DebugMenuItem>(base, candidate).above;
  for (; candidate != 0 && steps > 0; --steps) candidate = View<DebugMenuItem>(base, candidate).below;

  // The pad answers presses to the menu only while the open byte is 0, and
  // the items see the menu as closed.
  const uint8_t open = Load8(base, kDebugMenuOpenByte);
  Store8(base, kDebugMenuOpenByte, 0);
  g_debug_menu_closed_by_item = false;
  if (page.back != 0 && pressed(ctx, base, kDebugMenuButtonBack) != 0) {
    Store32(base, kDebugMenuCurrentPage, page.back);
  } else if (page.cursor != 0) {
    call_operation(ctx, base, page.cursor, kOpUpdate);
    if (pressed(ctx, base, kDebugMenuButtonActivate) != 0) {
      call_operation(ctx, base, page.cursor, kOpActivate);
    }
  }
  if (!g_debug_menu_closed_by_item) Store8(base, kDebugMenuOpenByte, open);
  g_debug_menu_closed_by_item = false;

  if (candidate != 0) page.cursor = candidate;
}
