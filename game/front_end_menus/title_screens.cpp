// The update handlers of the title road (screens 1, 2, 3 and 5): each counts
// the frame steps on its screen and starts over at the next screen on its
// time-out or a button.
#include "core_view/view.h"
#include "front_end_menus/front_end_lobby_calls.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "game_pads/pads.h"
#include "game_state.h"

using namespace tb;
using namespace tb::fe;

namespace {

int32_t add_frame_step(uint8_t* base) {
  const int32_t t = LoadS32(base, kScreenTicks) + LoadS32(base, kFrameStep);
  Store32(base, kScreenTicks, static_cast<uint32_t>(t));
  return t;
}

bool any_button(PPCContext& ctx, uint8_t* base) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), 0xFFFFu) != 0;
}

bool first_run(const uint8_t* base) { return Load32(base, kTitleScreensWord) != 0; }

void start_over(PPCContext& ctx, uint8_t* base, int32_t screen) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, 0);
  Store32(base, kJumpScreen, static_cast<uint32_t>(screen));
  if (screen == 7) slots::LayoutMenuItems.Call(ctx, base, 0);
}

// Screens 1 to 3 share one shape: the time-out, then a button that walks on
// during the first run (marking the skip where it counts) or opens the menu.
void walk_on(PPCContext& ctx, uint8_t* base, bool timed_out, int32_t next, bool marks_skip) {
  if (timed_out) {
    start_over(ctx, base, next);
    return;
  }
  if (!any_button(ctx, base)) return;
  if (!first_run(base)) {
    start_over(ctx, base, 7);
    return;
  }
  if (marks_skip) Store32(base, kFirstScreensWord, 1);
  start_over(ctx, base, next);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen01Update) { walk_on(ctx, base, add_frame_step(base) > 240, 2, false); }

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen02Update) { walk_on(ctx, base, add_frame_step(base) > 500, 3, true); }

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen03Update) {
  add_frame_step(base);
  slots::ViewportSetWord36.Call(ctx, base, 0u);
  walk_on(ctx, base, slots::ModelDisplayStateIs2.Call(ctx, base) != 0, 4, true);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen05Update) {
  const int32_t t = add_frame_step(base);
  if (t > 180) {
    if (Load32(base, kFirstScreensWord) != 0) {
      start_over(ctx, base, 7);
    } else {
      Store32(base, kPresentationAfterMission, 0);
      Store32(base, kPresentationIndex, 1);
      start_over(ctx, base, 25);
    }
    return;
  }
  if (first_run(base)) {
    if (Load32(base, kTitleButtonSeen) == 0 || t <= 90) {
      if (any_button(ctx, base)) Store32(base, kTitleButtonSeen, 1);
    } else {
      start_over(ctx, base, 7);
    }
    return;
  }
  if (any_button(ctx, base)) start_over(ctx, base, 7);
}
