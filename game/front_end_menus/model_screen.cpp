// Screen 6: the menu model as a pointable object beside two prompts.
// Selecting the model goes on to the main menu, or carries out the action a
// prompt armed; one action opens a close-up with a choice of two. Left alone
// long enough, the front end starts over at the title.
#include <algorithm>

#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Runs one update of the screen: count idle time, pose the model, then read the pad either in the
// close-up or in browsing, and finally turn the result into a screen change. The steps talk
// through words of the front-end state, where kGo and kZoomPoint mean "off" when negative. Posing
// has to come before browsing, because the model's clickable rectangle is projected from the point
// that place_model stores.
constexpr uint32_t kLeftButtons = 0x222, kRightButtons = 0x111, kIdleButtons = 0xFFFF;
constexpr uint32_t kChoiceSound = 18, kLeaveSound = 118, kGoSound = 77, kFirstActionSound = 79, kArmSound = 222;
constexpr int32_t kIdleLimit = 1801;
constexpr uint32_t kShownPartA = 14, kShownPartB = 13;

// The screen's words of the front-end state.
constexpr uint32_t kGo = kScreen06CursorPoint;  // >= 0: go to the main menu
constexpr uint32_t kArmed = kScreen06Word;      // 0 none, 1 first prompt, 2 second
constexpr uint32_t kZoomPoint = kScreen06Mode;  // >= 0: the close-up of that point
constexpr uint32_t kZoomChoice = kScreen06Choice;
// The named words hold a rectangle's right and bottom; its left and top are the two floats, 8
// bytes, before them, which is where rect_at starts reading.
constexpr uint32_t kPromptRect1 = kScreen06TextEndA - 8, kPromptRect2 = kScreen06TextEndB - 8;

struct Rect {
  float left, top, right, bottom;
};
// The edges count as inside. A rectangle with swapped edges contains no point, so the corners have
// to be sorted beforehand.
bool inside(const Rect& r, float x, float y) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; }
Rect rect_at(const uint8_t* base, uint32_t at) {
  const Vec4& r = View<Vec4>(base, at);  // left, top, right, bottom
  return {r.x, r.y, r.z, r.w};
}

float axis(PPCContext& ctx, uint8_t* base, const PadAxisSlot& slot) {
  return static_cast<float>(slot.Call(ctx, base, Load32(base, kMenuPadWord)));
}
bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}
void sound(PPCContext& ctx, uint8_t* base, uint32_t id) { Sound(ctx, base, id, 0); }
void cursor_on(PPCContext& ctx, uint8_t* base, uint32_t point) {
  slots::PlaceCursorOnMenuPoint.Call(ctx, base, point);
}

void count_idle(PPCContext& ctx, uint8_t* base) {
  const float low = ImageFloat(base, kModelScreenDeadZone), high = ImageFloat(base, kModelScreenDeadZone + 4);
  const float x = axis(ctx, base, slots::PadAxis0), y = axis(ctx, base, slots::PadAxis1);
  // A stick resting exactly on a bound still counts as idle.
  const bool moved = x < low || x > high || y < low || y > high;
  // The count grows by kFrameStep rather than by one per call, so kIdleLimit is in the units of
  // that step.
  if (pressed(ctx, base, kIdleButtons) || moved) Store32(base, kScreenTicks, 0);
  else Store32(base, kScreenTicks, Load32(base, kScreenTicks) + Load32(base, kFrameStep));
}

void place_model(PPCContext& ctx, uint8_t* base, uint32_t model) {
  // Room for two matrices of 64 bytes plus 16 to align them: locals at 0x1008 would put look at
  // 0x1010 and placed at 0x1050.
  GuestFrame frame(ctx, 2 * 64 + 16);
  const uint32_t look = (frame.locals() + 15) & ~15u, placed = look + 64;
  // MatrixLookAt takes its nine floats in f1 to f9, so they are loaded directly before the call,
  // with no other call between.
  for (unsigned i = 0; i < 9; ++i) ctx.fpr(1 + i).f64 = ImageFloat(base, kModelScreenCamera + 4 * i);
  CallGuest(ctx, base, slots::MatrixLookAt, {look});
  slots::MatrixTranslation.Call(ctx, base, kMenuModelPosition, placed);
  slots::MatrixScale3x3.Call(ctx, base, ImageFloat(base, kModelScreenScale), placed);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, look, placed);
  const uint32_t nodes = Load16(base, View<AnimatedModel>(base, model).header + 14);
  // One matrix of 64 bytes per node, though only the first is filled here.
  const uint32_t block = slots::CurrentPoolAlloc.Call(ctx, base, 64 * nodes);
  View<AnimatedModel>(base, model).part_matrices = block;
  // When the pool is exhausted the model is left with no matrices, and the menu point keeps its
  // earlier position.
  if (block == 0) return;
  slots::MatrixCopy.Call(ctx, base, placed, block);
  // Offset 48 is the matrix's fourth row, its translation. It becomes the first menu point, which
  // model_rect projects.
  for (uint32_t i = 0; i < 3; ++i) Store32(base, kMenuPointTable + 4 * i, Load32(base, block + 48 + 4 * i));
}

Rect model_rect(PPCContext& ctx, uint8_t* base, uint32_t model) {
  GuestFrame frame(ctx, 32);
  const uint32_t a = frame.locals(), b = a + 8, ca = a + 16, cb = a + 24;
  rex::FillBytes(base, a, 0, 32);
  slots::TwoPassObjectStep.Call(ctx, base, model, a + 4, a, b + 4, b);
  slots::ProjectExtentToScreen.Call(ctx, base, kMenuPointTable, a, b, ca, cb);
  const Vec2 &corner_a = View<Vec2>(base, ca), &corner_b = View<Vec2>(base, cb);
  const float ax = corner_a.x, ay = corner_a.y, bx = corner_b.x, by = corner_b.y;
  // The projected corners can come in either order: (300, 100) and (120, 220) give left 120, top
  // 100, right 300, bottom 220.
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

void close_up(PPCContext& ctx, uint8_t* base) {
  auto choose = [&](uint32_t value) {
    Store32(base, kZoomChoice, value);
    sound(ctx, base, kChoiceSound);
  };
  // Left sets 1 and right sets 0, each only when the choice differs, so a repeated press makes no
  // sound.
  if (pressed(ctx, base, kLeftButtons) && Load32(base, kZoomChoice) == 0) choose(1);
  else if (pressed(ctx, base, kRightButtons) && Load32(base, kZoomChoice) == 1) choose(0);
  const float x = axis(ctx, base, slots::PadAxis0);
  // The same test of the current choice keeps a held stick from switching and sounding on every
  // update.
  if (x < ImageFloat(base, kModelScreenStickLimits) && Load32(base, kZoomChoice) == 0) choose(1);
  else if (x > ImageFloat(base, kModelScreenStickLimits + 4) && Load32(base, kZoomChoice) == 1) choose(0);
  // Read before the word is set to -1, since the cursor goes back to this point on leaving.
  const uint32_t point = Load32(base, kZoomPoint);
  if (pressed(ctx, base, kSelectButtons)) {
    sound(ctx, base, kLeaveSound);
    cursor_on(ctx, base, point);
    Store32(base, kZoomPoint, static_cast<uint32_t>(-1));
  } else if (pressed(ctx, base, kBackButton)) {
    cursor_on(ctx, base, point);
    Store32(base, kZoomPoint, static_cast<uint32_t>(-1));
    sound(ctx, base, kLeaveSound);
  }
}

void browse(PPCContext& ctx, uint8_t* base, uint32_t model) {
  const Rect r = model_rect(ctx, base, model);
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  const bool select = pressed(ctx, base, kSelectButtons);
  if (select && inside(r, x, y)) {
    switch (Load32(base, kArmed)) {
      case 0:
        // Acted on at the end of this same update, which requests the main menu.
        Store32(base, kGo, 0);
        sound(ctx, base, kGoSound);
        break;
      case 1:
        Store32(base, kArmed, 0);
        sound(ctx, base, kFirstActionSound);
        break;
      case 2:
        // The close-up takes over from the next update, as this one has already chosen to browse.
        Store32(base, kZoomPoint, 0);
        Store32(base, kZoomChoice, 1);
        Store32(base, kArmed, 0);
        sound(ctx, base, kChoiceSound);
        break;
      default:
        break;
    }
  }
  // Tested after the model, not instead of it. The cases above have cleared kArmed by now, so a
  // carried-out action does not also fall into the disarming branch and play the leave sound.
  if (select) {
    if (inside(rect_at(base, kPromptRect1), x, y)) {
      Store32(base, kArmed, 1);
      sound(ctx, base, kArmSound);
    } else if (inside(rect_at(base, kPromptRect2), x, y)) {
      Store32(base, kArmed, 2);
      sound(ctx, base, kArmSound);
    } else if (Load32(base, kArmed) != 0) {
      // Selecting empty space drops the armed action, just as the back button does below.
      Store32(base, kArmed, 0);
      sound(ctx, base, kLeaveSound);
    }
  } else if (pressed(ctx, base, kBackButton) && Load32(base, kArmed) != 0) {
    Store32(base, kArmed, 0);
    sound(ctx, base, kLeaveSound);
  }
  slots::MenuStickInput.Call(ctx, base, 0u);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen06Update) {
  count_idle(ctx, base);
  const uint32_t model = Load32(base, kFrontEndModel);
  if (model != 0) {
    place_model(ctx, base, model);
    slots::ResetModelNodesOfKind18.Call(ctx, base, model);
    slots::SetModelNodesOfKind18.Call(ctx, base, model);
    SetNodeState(ctx, base, model, kShownPartA, 1);
    SetNodeState(ctx, base, model, kShownPartB, 1);
  }
  // Leaving for the main menu keeps kGo at 0, so on return this puts the cursor back on the first
  // point and clears the request. It has to run before browsing, or the old request would leave
  // the screen again at once.
  if (LoadS32(base, kGo) >= 0) {
    Store32(base, kGo, 0);
    cursor_on(ctx, base, 0);
    Store32(base, kGo, static_cast<uint32_t>(-1));
  }
  // The close-up needs no model, while browsing does for its hit test.
  if (LoadS32(base, kZoomPoint) >= 0) close_up(ctx, base);
  else if (model != 0) browse(ctx, base, model);

  if (LoadS32(base, kGo) >= 0) {
    Store32(base, kRequestedScreen, 7);
    slots::LayoutMenuItems.Call(ctx, base, 0);
  } else if (LoadS32(base, kScreenTicks) >= kIdleLimit) {
    // Reached only when no move to the main menu is pending, so a selection made in the same
    // update wins over the timeout.
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, 0);
    Store32(base, kJumpScreen, 1);
  }
}
