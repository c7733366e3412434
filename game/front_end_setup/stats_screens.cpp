// The statistics boards: the board kind (screen 45), the board screen (44)
// with its reads, header entries and rows, and the read's completion.
#include <cstring>

#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_controls.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "lobby_control/lobby_control.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "lobby_control/session_control.h"
#include "matchmaking/stats_tasks.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "consolelib/user_services.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Shows statistics boards whose rows arrive from reads that finish later. The update starts a read
// when no results are ready and no request is pending, and the completion routine fills the rows
// of the current kind and marks them ready. Changing the view, board or variant clears that state,
// which makes the next check start a new read; paging only moves through rows already held. Kind,
// view, board and variant live in shared guest words, and the kind is picked on screen 45 before
// the board screen opens.
constexpr uint32_t kBoardScreen = 44;
constexpr uint32_t kViewButton = 0x10000;
constexpr uint32_t kRowsPerPage = 10;
constexpr uint32_t kBoards = 20;
constexpr uint32_t kRankColumn = 61;
// The user ids of a friends read: the player's own and up to 100 friends.
constexpr uint32_t kFriendIds = 101;

void clear_rows(uint8_t* base) {
  std::memset(base + kGamerCardRowsA, 0, kGamerCardClearBytes);
  std::memset(base + kGamerCardRowsB, 0, kGamerCardClearBytes);
}

// With the ready byte at 0 and the request at -1, the update issues a new read. Forgetting the old
// task also means its late answer no longer matches and is dropped.
void reset_results(uint8_t* base) {
  Store32(base, kGamerCardFirstRow, 0);
  Store8(base, kGamerCardResultsReady, 0);
  Store32(base, kGamerCardRequest, static_cast<uint32_t>(-1));
  clear_rows(base);
}

// The kind's row buffer, 0 for a kind that has none.
uint32_t rows_of(uint32_t kind) { return kind == 0 ? kGamerCardRowsA : kind == 1 ? kGamerCardRowsB : 0; }

// The view's board: its own, or the chosen board's after the query for kind 1.
uint32_t board_after_query(PPCContext& ctx, uint8_t* base, uint32_t control, uint32_t plain, uint32_t queried) {
  if (Load32(base, kGamerCardKind) != 1) return plain;
  // Runs before the task is started, handing over the chosen board and variant that the returned
  // board number relies on.
  slots::GamerCardQueryA.Call(ctx, base, control, Load32(base, kGamerCardBoard), Load32(base, kGamerCardVariant));
  return queried;
}

uint64_t user_id(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  slots::PlayerSlotUserId.Call(ctx, base, slot);
  // Taken from the whole register because user ids are 64 bits wide.
  return ctx.r3.u64;
}

uint32_t done_routine() { return slots::GamerCardReadDone.guest_address(); }

// The read of the current view; the task slot it answers, -1 when none was
// free or nothing was asked.
void issue_read(PPCContext& ctx, uint8_t* base, uint32_t control, uint32_t slot) {
  const uint32_t view = Load32(base, kGamerCardView);
  uint32_t task = static_cast<uint32_t>(-1);
  if (view == 1) {
    const uint32_t board = board_after_query(ctx, base, control, 1, 2);
    task = static_cast<uint32_t>(slots::GamerCardTaskB.Call(ctx, base, control, board, 1u, kRowsPerPage,
                                                            done_routine()));
  } else if (view == 0) {
    const uint32_t board = board_after_query(ctx, base, control, 0, 3);
    // Without an online player nothing is asked; the request stays -1, so the next update tries
    // again.
    if (slot == 0) return;
    // Room for 101 ids of 8 bytes, 808 bytes of guest stack, held until the function returns.
    GuestFrame frame(ctx, 8 * kFriendIds);
    const uint32_t list = frame.locals();
    Store64(base, list, user_id(ctx, base, slot));
    const int32_t friends = static_cast<int32_t>(slots::PlayerSlotWord3276.Call(ctx, base, slot));
    // The player's own id already fills entry 0. Three friends give n = 4; from the 101st friend
    // on they are left out, and a missing record ends the list early.
    uint32_t n = 1;
    for (int32_t i = 0; i < friends && n < kFriendIds; ++i) {
      const uint32_t record = slots::PlayerSlotCount3276.Call(ctx, base, slot, static_cast<int32_t>(i));
      if (record == 0) break;
      Store64(base, list + 8 * n++, Load64(base, record));
    }
    task = static_cast<uint32_t>(slots::GamerCardTaskA.Call(ctx, base, control, board, list, n, done_routine()));
  } else if (view == 2) {
    const uint32_t board = board_after_query(ctx, base, control, 4, 5);
    if (slot == 0) return;
    const uint64_t id = user_id(ctx, base, slot);
    if (id == 0) return;
    task = static_cast<uint32_t>(slots::GamerCardTaskC.Call(ctx, base, control, board, id, kRowsPerPage,
                                                            done_routine()));
  } else {
    return;
  }
  // If no task could be started this stores -1, which the update reads as "ask again".
  Store32(base, kGamerCardRequest, task);
}

// Holds the addresses of two floats in the image, not coordinates; both limits are exclusive.
struct Band {
  uint32_t low, high;
};
// The order must match the kHeader routines in GamerCardScreenUpdate, since band b is reported as
// -1 - b and turned back into that index.
constexpr Band kHeaderBands[5] = {{kEllipseHalfX, kEllipseCentreX}, {kConst3BF0, kConstB7C},
                                  {kConst620C, kConst3DE4},         {kConst19C4, kConst6208},
                                  {kConst6210, kShotAspectScale}};
constexpr uint32_t kRowTops[10] = {kLanRowBottom, kConst6204, kConst6200, kConst3BF0, kConst61FC,
                                   kConst620C,    kConst61F8, kConst19C4, kConst61F4, kConst6210};

// One number covers both kinds of target: -1 to -5 for the header entries, 0 to 9 for the rows
// shown. To the right of the limit but between bands, the pointer still falls through to the rows.
// Above the first row top it gives 0, below the last 9.
int32_t hot_item(const uint8_t* base) {
  const float y = LoadF32(base, kFrontEndCursorY);
  if (LoadF32(base, kFrontEndCursorX) > ImageFloat(base, kShotAspectScale)) {
    for (int32_t b = 0; b < 5; ++b)
      if (ImageFloat(base, kHeaderBands[b].low) < y && y < ImageFloat(base, kHeaderBands[b].high)) return -1 - b;
  }
  int32_t hot = 0;
  for (int32_t r = 0; r < 10; ++r)
    if (y > ImageFloat(base, kRowTops[r])) hot = r;
  return hot;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GamerCardScreenEnter) {
  EnsureMenuModel(ctx, base);
  Store8(base, kGamerCardResultsReady, 0);
  Store32(base, kGamerCardView, 1);
  Store32(base, kGamerCardRequest, static_cast<uint32_t>(-1));
  clear_rows(base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen45Enter) { EnsureMenuModel(ctx, base); }

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen45Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  if (screen::InBackRegion(base)) {
    if (screen::Pressed(ctx, base, kSelectButtons)) screen::GoBack(base, 7);
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 7);
  } else {
    // The line dividing the two kinds lies 115 below the menu's top: with a top of 100, a cursor
    // at 215 still means kind 0 and anything lower on the screen kind 1. The kind is stored before
    // the board screen is requested, so that screen opens on it.
    const float top = static_cast<float>(LoadS32(base, kGamerCardMenuTop) + 115);
    Store32(base, kGamerCardKind, LoadF32(base, kFrontEndCursorY) > top ? 1 : 0);
    if (screen::Pressed(ctx, base, kSelectButtons)) Store32(base, kRequestedScreen, kBoardScreen);
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
}

TB_GUEST_SIGNED_FUNCTION(GamerCardNextView) {
  const uint32_t v = Load32(base, kGamerCardView);
  // Cycles 0, 1, 2 and back to 0; a larger value also returns to 0.
  Store32(base, kGamerCardView, v >= 2 ? 0 : v + 1);
  reset_results(base);
}

TB_GUEST_SIGNED_FUNCTION(GamerCardNextBoard) {
  // Kind 0 has no choice of board, so its results are left untouched.
  if (Load32(base, kGamerCardKind) != 1) return;
  const uint32_t b = Load32(base, kGamerCardBoard) + 1;
  Store32(base, kGamerCardBoard, b >= kBoards ? 0 : b);
  reset_results(base);
}

TB_GUEST_SIGNED_FUNCTION(GamerCardNextVariant) {
  if (Load32(base, kGamerCardKind) != 1) return;
  const uint32_t v = Load32(base, kGamerCardVariant);
  Store32(base, kGamerCardVariant, v >= 2 ? 0 : v + 1);
  reset_results(base);
}

TB_GUEST_SIGNED_FUNCTION(GamerCardPageUp) {
  const int32_t first = LoadS32(base, kGamerCardFirstRow);
  if (Load32(base, kGamerCardView) != 0 || Load8(base, kGamerCardResultsReady) == 0 || first <= 0) return;
  // Goes back ten rows but not past the start: 25 becomes 15, while 7 becomes 0.
  Store32(base, kGamerCardFirstRow, first <= 9 ? 0 : static_cast<uint32_t>(first - 10));
}

TB_GUEST_SIGNED_FUNCTION(GamerCardPageDown) {
  if (Load32(base, kGamerCardView) != 0 || Load8(base, kGamerCardResultsReady) == 0) return;
  const int32_t first = LoadS32(base, kGamerCardFirstRow);
  // Moves on only if the next page has at least one row. With 25 rows the first row goes 0, 10, 20
  // and stays there, because 25 is not more than 30.
  if (static_cast<int32_t>(slots::GamerCardRowCount.Call(ctx, base)) > first + 10)
    Store32(base, kGamerCardFirstRow, static_cast<uint32_t>(first + 10));
}

// Counts up to the first row whose id is 0, so rows after a gap are not included. Views other than
// 0 report 0, even when they hold rows.
TB_GUEST_SIGNED_FUNCTION(GamerCardRowCount) {
  uint32_t n = 0;
  if (Load8(base, kGamerCardResultsReady) != 0 && Load32(base, kGamerCardView) == 0) {
    const uint32_t rows = Load32(base, kGamerCardKind) != 0 ? kGamerCardRowsB : kGamerCardRowsA;
    while (n < kGamerCardRows && Load64(base, rows + kGamerCardRowSize * n) != 0) ++n;
  }
  return n;
}

TB_GUEST_SIGNED_FUNCTION(GamerCardReadDone, uint32_t result, uint32_t task, uint32_t ok_word) {
  // Only the low byte carries the flag; the rest of the word is ignored.
  const bool ok = (ok_word & 0xFF) != 0;
  // An answer counts only while the board screen is still shown and its task is the one awaited.
  // Otherwise it could write rows of an earlier view over the current ones.
  if (LoadS32(base, draw::kCurrentScreen) != static_cast<int32_t>(kBoardScreen) || Load32(base, kGamerCardRequest) != task)
    return;
  Store32(base, kGamerCardRequest, static_cast<uint32_t>(-1));
  if (ok) {
    const uint32_t h = slots::StatsSpecViewIdGet.Call(ctx, base, result, 0u);
    const uint32_t kind = Load32(base, kGamerCardKind);
    const uint32_t rows = rows_of(kind);
    for (uint32_t i = 0; rows != 0 && i < kGamerCardRows; ++i) {
      const uint32_t row = rows + kGamerCardRowSize * i;
      if (slots::StatsRowPlayerIdGet.Call(ctx, base, result, h, i, row) == 0) {
        // An id of 0 marks the row as empty for the counting and for opening a card.
        Store64(base, row, 0);
        continue;
      }
      // Within a row the id is at 0, the name at 8, the value at 24 and the rank at 32.
      slots::StatsRowNameGet.Call(ctx, base, result, h, i, row + 8);
      slots::StatsRowRankGet.Call(ctx, base, result, h, i, row + 32);
      if (kind == 0) slots::StatsValueInt64Get.Call(ctx, base, result, h, i, kRankColumn, row + 24);
      else slots::StatsRowValueGet.Call(ctx, base, result, h, i, row + 24);
    }
  }
  // Set after a failed read as well. The board then stays empty instead of asking again on every
  // update, until another view, board or variant is chosen.
  Store8(base, kGamerCardResultsReady, 1);
}

// The gamer card opened is the shown row's: the first row shown plus the hot
// item, inside the board.
TB_GUEST_SIGNED_FUNCTION(GamerCardScreenUpdate) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  const uint32_t control = slots::SessionControlGet.Call(ctx, base);
  if (screen::InBackRegion(base)) {
    if (screen::Pressed(ctx, base, kSelectButtons)) screen::GoBack(base, 7);
    screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
    return;
  }
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 7);
    screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
    return;
  }
  // Handled before the read check, so the new view's read can start in this same call.
  if (screen::Pressed(ctx, base, kViewButton)) slots::GamerCardNextView.Call(ctx, base);
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  if (Load8(base, kGamerCardResultsReady) == 0 && LoadS32(base, kGamerCardRequest) == -1)
    issue_read(ctx, base, control, slot);
  const int32_t hot = hot_item(base);
  Store32(base, kGamerCardHot, static_cast<uint32_t>(hot));
  if (screen::Pressed(ctx, base, kSelectButtons)) {
    static const rex::GuestFunctionSlot* const kHeader[5] = {&slots::GamerCardNextView, &slots::GamerCardNextBoard,
                                                             &slots::GamerCardNextVariant, &slots::GamerCardPageUp,
                                                             &slots::GamerCardPageDown};
    if (hot < 0) {
      // A hot item of -3 becomes index 2, the variant entry.
      CallGuest(ctx, base, *kHeader[-1 - hot], {});
    } else if (Load8(base, kGamerCardResultsReady) != 0 && slot != 0) {
      const uint32_t rows = rows_of(Load32(base, kGamerCardKind));
      // With the first row at 20 and hot item 4, row 24 is opened. The range check is needed
      // because the hot item follows the pointer, whether or not a row is filled there.
      const int32_t index = LoadS32(base, kGamerCardFirstRow) + hot;
      if (rows != 0 && index >= 0 && index < static_cast<int32_t>(kGamerCardRows)) {
        const uint64_t id = Load64(base, rows + kGamerCardRowSize * static_cast<uint32_t>(index));
        bool allowed = false;
        if (id != 0) allowed = slots::PlayerSlotFlags42520.Call(ctx, base, slot, id) != 0;
        if (allowed) {
          // The registers are set by hand just before the call, as the id needs all 64 bits and an
          // earlier guest call could overwrite them.
          ctx.r3.u64 = static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index);
          ctx.r4.u64 = id;
          slots::__imp__XamShowGamerCardUIForXUID.Call(ctx, base);
        }
      }
    }
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
}
