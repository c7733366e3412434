// Screen 25 presents the characters one entry at a time: each entry is its
// own pass through the screen, so the update waits, picks the next entry and
// starts the screen over; the end of the table leaves for the main menu, the
// stage grid or the options menu.
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "players/profile_progress.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "game_state.h"

using namespace tb;
using fe::kPresentationAfterMission;
using fe::kPresentationIndex;

namespace {

constexpr int32_t kEntryFrames = 181, kModelDrawFrames = 91;
constexpr int32_t kMenuWidth = 440, kMenuHeight = 330;
constexpr uint32_t kStageGridReturnCell = 17;
constexpr uint32_t kMainMenu = 7, kStageGrid = 8, kPresentation = 25, kOptionsMenu = 33;

// The presentation's words of the front-end state.

void start_over(uint8_t* base, uint32_t screen) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, 0);
  Store32(base, kJumpScreen, screen);
}

void back_to_options(uint8_t* base) {
  start_over(base, kOptionsMenu);
  Store32(base, kPresentationFromOptions, 0);
  Store32(base, kPresentationAfterMission, 0);
}

void to_main_menu(PPCContext& ctx, uint8_t* base) {
  start_over(base, kMainMenu);
  slots::LayoutMenuItems.Call(ctx, base, 0);
}

// One in ten thousand: a special character shows now and then even before
// the players have earned it.
bool rare_draw(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t x = slots::RandomInt.Call(ctx, base) * 2 + b;
  return x % 10000 == 0;
}

bool shown(PPCContext& ctx, uint8_t* base, const PresentationEntry& e) {
  if (e.after_mission_only != 0 && Load32(base, kPresentationAfterMission) == 0) return false;
  switch (static_cast<int32_t>(e.character)) {
    case 39:
    case 40:
      return slots::AnyUserFinishedStage18.Call(ctx, base) != 0;
    case 13:
    case 14:
      return slots::AnyUserFinishedStage18.Call(ctx, base) != 0 || rare_draw(ctx, base);
    case 12:
    case 15:
      return slots::AnyUserFinishedStage19.Call(ctx, base) != 0 || rare_draw(ctx, base);
    default:
      return true;
  }
}

void end_of_run(PPCContext& ctx, uint8_t* base) {
  if (Load32(base, kPresentationFromOptions) != 0) {
    back_to_options(base);
  } else if (Load32(base, kPresentationAfterMission) != 0) {
    start_over(base, kStageGrid);
    slots::MenuGridEntry.Call(ctx, base, static_cast<int32_t>(kStageGridReturnCell));
    Store32(base, kPresentationAfterMission, 0);
  } else {
    to_main_menu(ctx, base);
  }
}

void set_viewport(PPCContext& ctx, uint8_t* base) {
  slots::ViewportSetFloat8.Call(ctx, base, ImageFloat(base, kPresentationProjection));
  slots::ViewportSetRange.Call(ctx, base, ImageFloat(base, kPresentationRange),
                               ImageFloat(base, kPresentationRange + 4));
  slots::ViewportSetWord36.Call(ctx, base, 1u);
  slots::ViewportSetFloat12.Call(ctx, base, ImageFloat(base, kPresentationAspect));
  slots::SetPlayerViewportSize.Call(ctx, base, static_cast<uint32_t>(kMenuWidth), static_cast<uint32_t>(kMenuHeight));
  slots::ViewportSetExtent.Call(ctx, base, static_cast<uint16_t>(kMenuWidth), static_cast<uint16_t>(kMenuHeight));
  slots::SetPlayerViewportOrigin.Call(ctx, base, static_cast<uint32_t>(0), static_cast<uint32_t>(0));
  slots::ViewportSetOrigin.Call(ctx, base, uint16_t{0}, uint16_t{0});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen25Update) {
  set_viewport(ctx, base);
  const int32_t t = LoadS32(base, kScreenTicks) + static_cast<int32_t>(Load32(base, kFrameStep));
  Store32(base, kScreenTicks, static_cast<uint32_t>(t));
  if (t >= kModelDrawFrames) slots::SetModelDrawFlag.Call(ctx, base, 0u);

  if (slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), 0xFFFFFFFFu) != 0) {
    if (Load32(base, kPresentationFromOptions) != 0) {
      back_to_options(base);
    } else if (Load32(base, kPresentationAfterMission) != 0) {
      // The next frame passes the wait: the press skips to the next entry.
      Store32(base, kScreenTicks, kEntryFrames - 1);
      return;
    } else {
      to_main_menu(ctx, base);
    }
  }
  if (LoadS32(base, kScreenTicks) < kEntryFrames) return;

  for (;;) {
    const uint32_t i = Load32(base, kPresentationIndex) + 1;
    Store32(base, kPresentationIndex, i);
    if (i >= kPresentationEntries) break;  // an unterminated table ends at its area's end
    const PresentationEntry& e = PresentationAt(base, i);
    if (!shown(ctx, base, e)) continue;
    if (PresentationAt(base, i).character < 0) break;
    start_over(base, kPresentation);
    return;
  }
  Store32(base, kPresentationIndex, 0);
  end_of_run(ctx, base);
}
