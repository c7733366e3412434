// The item page's list input: a float position that a small push moves
// smoothly and a press or full push steps, the cursor row taken from it,
// the eased pixel offset of the list, and taking the row's item.
#include <algorithm>

#include "characters/characters.h"
#include "game_items/hands.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_pad.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "player_hands/player_hands.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "stage_words/game_state_words.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

// Moves the item page's cursor through the inventory list and puts the chosen row's item into hand
// 0. ItemPageInput works on a local copy of one float position: buttons and stick pushes change
// it, it is clamped, the whole cursor row is taken from it, and it is stored again at the end. The
// list's pixel scroll eases toward that row over successive calls. ItemPageSelect uses the stored
// cursor row, not the float.
constexpr uint32_t kItemPageStep = 0x82424684;  // float
constexpr uint32_t kFullPushUp = kConst3D74, kFullPushDown = 0x82003D70;
constexpr uint32_t kDriftAbove = 0x82003D6C, kDriftBelow = 0x82003844;
constexpr int32_t kRowHeight = 12, kVariantRowHeight = 14;
constexpr uint32_t kTakeButtons = 0xA000, kTakeIfOther = 0x1000, kAnyButton = 0xFFFF;
constexpr uint32_t kSelectionWord = 4760;
constexpr int32_t kSelectTimer = 10;

int32_t whole(float p) { return ToS32(p); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ItemPageInput) {
  const int32_t n = static_cast<int32_t>(slots::CountInventoryEntries.Call(ctx, base));
  float p = LoadF32(base, kItemPagePosition);
  // A non-zero sub-state blocks only the moves made by input; the clamp, the scroll easing and the
  // drift at the end still run.
  const bool free = Load32(base, kMenuSubState) == 0;
  const float step = ImageFloat(base, kItemPageStep), r = ImageFloat(base, kItemPageRowCentre);
  auto up = [&] {
    if (free && whole(p) > 0) p -= step;
  };
  auto down = [&] {
    if (free && whole(p) < n - 1) p += step;
  };
  // In edit mode the buttons and the full-push test are skipped, but the small push and the
  // latched stick step below still act.
  if (slots::ItemViewEditMode.Call(ctx, base) == 0) {
    if (Pressed(ctx, base, menu_pad::kUp) || Axis(ctx, base, slots::PadAxis1) > ImageFloat(base, kFullPushUp)) {
      up();
    } else if (Pressed(ctx, base, menu_pad::kDown) ||
               Axis(ctx, base, slots::PadAxis1) < ImageFloat(base, kFullPushDown)) {
      down();
    } else if (Held(ctx, base, menu_pad::kUp)) {
      up();
    } else if (Held(ctx, base, menu_pad::kDown)) {
      down();
    }
  }
  // This is the row stored by the previous call. The steps above may already have carried p out of
  // it, which the comparison with the new row picks up later.
  const int32_t cursor = S32(base, kItemPageCursor);
  const float a = Axis(ctx, base, slots::PadAxis1);
  const float analog = ImageFloat(base, kSliderScale);
  // The small-push down bound is the image float the debug menu names as
  // its low stick bound.
  if (free) {
    if (ImageFloat(base, kConstC28) < a && a < ImageFloat(base, kFullPushUp) && cursor > 0) {
      // The axis value keeps its sign, so the same expression serves both directions: with
      // positive scales, a push up lowers p and a push down raises it.
      p -= a * analog * r;
    } else if (ImageFloat(base, kFullPushDown) < a && a < ImageFloat(base, 0x82000C24) && whole(p) < n - 1) {
      p -= a * analog * r;
    }
  }
  const float v1 = Axis(ctx, base, slots::PadAxis1), v5 = Axis(ctx, base, slots::PadAxis5);
  const float hi = ImageFloat(base, kConst3864), lo = ImageFloat(base, kAimHeightFactor);
  const bool pushed_up = v1 > hi || v5 > hi, pushed_down = v1 < lo || v5 < lo;
  const bool held = Load32(base, kItemPageStickHeld) != 0;
  const float stick_step = ImageFloat(base, kConstAD8);
  // The held word allows one step per push: both axes must come back inside the bounds before
  // another step counts. It is updated even while moves are blocked.
  if (free && pushed_up && !held && cursor > 0) {
    p -= stick_step;
  } else if (free && pushed_down && !held && cursor < n - 1) {
    p += stick_step;
  }
  Store32(base, kItemPageStickHeld, pushed_up || pushed_down ? 1 : 0);
  // The lower bound is applied last and so wins on an empty list, where the upper bound is 0 - r.
  p = std::min(p, static_cast<float>(n) - r);
  p = std::max(p, ImageFloat(base, kConst19B8));
  const int32_t row = whole(p);
  if (row != cursor) {
    Store32(base, kItemPageCursor, static_cast<uint32_t>(row));
    // Entering another row drops the fraction, so row 3 starts at 3 + r whichever way it was
    // reached.
    p = static_cast<float>(row) + r;
  }
  const int32_t height = Load32(base, kVariantMode) != 0 ? kVariantRowHeight : kRowHeight;
  // Row 2 sits at offset 0. Cursor 5 gives (2 - 5) * 12 = -36, or -42 with the taller variant
  // rows.
  const int32_t target = (2 - S32(base, kItemPageCursor)) * height;
  Store32(base, kItemPageScrollTarget, static_cast<uint32_t>(target));
  int32_t o = S32(base, kItemPageScroll);
  if (o > target) {
    // Moves a third of the distance plus one pixel: from 0 toward -36 the first call gives -13.
    // The extra pixel lets the last steps arrive, and a distance of 1 moves exactly 1, so it
    // cannot overshoot. The settled word turns 1 on the call after arrival.
    o = o - (o - target) / 3 - 1;
    Store32(base, kItemPageScrollSettled, 0);
  } else if (o < target) {
    o = o + (target - o) / 3 + 1;
    Store32(base, kItemPageScrollSettled, 0);
  } else {
    Store32(base, kItemPageScrollSettled, 1);
  }
  Store32(base, kItemPageScroll, static_cast<uint32_t>(o));
  const float c = static_cast<float>(S32(base, kItemPageCursor));
  const float drift = ImageFloat(base, kConst3724);
  // With no button held, p creeps back toward the row's resting point; between the two bounds it
  // is left alone.
  if (p > c + ImageFloat(base, kDriftAbove) && !Held(ctx, base, kAnyButton)) {
    p -= drift;
  } else if (p < c + r - ImageFloat(base, kDriftBelow) && !Held(ctx, base, kAnyButton)) {
    p += drift;
  }
  StoreF32(base, kItemPagePosition, p);
}

TB_GUEST_FUNCTION(ItemPageSelect) {
  const uint32_t row = Load32(base, kItemPageCursor);
  if (!Pressed(ctx, base, kTakeButtons)) {
    // The second button takes the item only when the row's code differs from what hand 0 holds;
    // the buttons tested first take it regardless.
    if (!Pressed(ctx, base, kTakeIfOther)) return;
    if (slots::ItemCodeAtListIndex.Call(ctx, base, row) == slots::PlayerHandWord.Call(ctx, base, 0u)) return;
  }
  const uint32_t code = slots::ItemCodeAtListIndex.Call(ctx, base, row);
  slots::ChangeHandItem.Call(ctx, base, 0u, static_cast<int32_t>(code));
  slots::ChangeHandItem.Call(ctx, base, 1u, 0);
  Store32(base, CurrentPlayerAddress(base) + kSelectionWord, row);
  Store32(base, kItemPageSelectTimer, kSelectTimer);
  Sound(ctx, base, kMenuPageSound, kInGameMenuSourceName, 2658);
}
