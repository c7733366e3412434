#pragma once
// The pause menu of games of several players: each present player's menu
// kept in that player's record, its option rows, and the end-of-match
// results with their awards and scores.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The menu's fields of a player record, from +8260 on.
inline constexpr uint32_t kPauseMenuFieldsOffset = 8260;
inline constexpr uint32_t kPauseNameUnits = 17;  // the name copy, terminator included
struct PauseMenuFields {
  be<int32_t> open;            // +8260, 1 while the menu is shown
  be<int32_t> cursor;          // +8264, results page 0..3; 7 = confirmed
  be<int32_t> option_value;    // +8268
  be<int32_t> sticks_centred;  // +8272
  uint8_t unknown8276[32];
  be<int32_t> life_stamp;      // +8308, frame stamp of the longest-interval statistic
  be<int32_t> event_counter;   // +8312, the highest-count statistic's counter
  uint8_t unknown8316[4];
  be<int32_t> close_timer;     // +8320
  uint8_t unknown8324[12];
  be<uint32_t> award_text[2];  // +8336, 0 none
  uint8_t unknown8344[180];
  be<int32_t> row;             // +8524, the selected option row id (28: the results page)
  be<int32_t> menu_word;       // +8528
  be<uint16_t> name[kPauseNameUnits];  // +8532, UTF-16
};
static_assert(offsetof(PauseMenuFields, row) == 8524 - kPauseMenuFieldsOffset &&
              offsetof(PauseMenuFields, name) == 8532 - kPauseMenuFieldsOffset);
inline PauseMenuFields& PauseFields(uint8_t* base, uint32_t player_record) {
  return View<PauseMenuFields>(base, player_record + kPauseMenuFieldsOffset);
}

// Player record words besides: +480 state, +484/+488 copied to +500/+504 on
// opening.
inline constexpr uint32_t kPauseStateWord = 480, kPauseOpenCopyFrom = 484, kPauseOpenCopyTo = 500;
inline constexpr int32_t kResultsRow = 28, kOptionsFirstRow = 8, kConfirmedCursor = 7;

// Game-state words of the menu and the results.
inline constexpr uint32_t kBlinkSlowTicks = 0x830633DC;
inline constexpr uint32_t kBlinkFast = 0x830633E0;
inline constexpr uint32_t kBlinkSlow = 0x830633E4;
inline constexpr uint32_t kPausingPlayer = 0x830633E8;
inline constexpr uint32_t kBlinkFastTicks = 0x830633F4;

// The option rows: 12 bytes each (+0 id, +4 page, +8 text id), room for 21.
inline constexpr uint32_t kPauseOptionRows = 0x82DEDC08;
inline constexpr uint32_t kPauseOptionRowCount = 0x82DEDD04;
inline constexpr uint32_t kPauseOptionRowSize = 12;
inline constexpr uint32_t kPauseOptionRowRoom = 21;
// The option window's rows shown at once, its first row's y and the row
// spacing (s32; the y from the middle of the player's view).
inline constexpr uint32_t kPauseWindowRows = 0x82DEDD38, kFirstRowY = 0x82DEDD3C, kRowSpacing = 0x82DEDD40;
// The table's rows in use, at most its room.
uint32_t PauseOptionRowsCounted(const uint8_t* base);
// Of the rows of the page of the selected row (its address in the table),
// the index of the first the options page shows: the window of
// kPauseWindowRows rows starts a row above the selected one and stops at the
// page's last. The drawing and the port's pointer place the rows by it.
int32_t PauseOptionsFirstShown(const uint8_t* base, uint32_t selected);
inline constexpr uint32_t kPauseSourceName = 0x820160FC;
inline constexpr uint32_t kAwardTextTable = 0x82DEDBE0;  // 17 u16 text ids
inline constexpr uint32_t kMatchTimeScale = 0x82016110;  // float

}  // namespace tb

// (): the pause options page of the current player.
TB_DECLARE_GUEST_SIGNED(PauseOptionsUpdate, 0x8213B4D8, void())
TB_DECLARE_GUEST(PauseOptionsDraw, 0x8213B9D8)
// (row id) -> its row; (page) -> the page's first row; (row id) -> the next
// or previous row of its page, wrapping. The table's start when none.
TB_DECLARE_GUEST_SIGNED(FindOptionEntry, 0x8213B210, uint32_t(int32_t))  // also known as FindOptionRowById
TB_DECLARE_GUEST_SIGNED(FindOptionRowByGroup, 0x8213B268, uint32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(NextOptionRowInGroup, 0x8213B2C0, uint32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(PrevOptionRowInGroup, 0x8213B3C0, uint32_t(int32_t))
// (player index) -> 1 on the move's button or stick push.
TB_DECLARE_GUEST_SIGNED(PauseMenuInputPrev, 0x82139490, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PauseMenuInputNext, 0x82139518, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PauseMenuInputIncrease, 0x821395A0, uint32_t(uint32_t))  // also known as MenuNextPressed
TB_DECLARE_GUEST_SIGNED(PauseMenuInputDecrease, 0x82139628, uint32_t(uint32_t))  // also known as MenuPreviousPressed
TB_DECLARE_GUEST_SIGNED(ClosePauseMenu, 0x8213A278, void())
// () -> 1 when the current player's results cursor may step back.
TB_DECLARE_GUEST(PlayerMenuStateCheck, 0x82139418)  // also known as PauseCursorCanGoBack
// (value) -> 1 when the game type lets the sub-page go on.
TB_DECLARE_GUEST_SIGNED(GameTypeCheck, 0x8213AA88, uint32_t(uint32_t))  // also known as GameTypeCheckA
// (): every player into the results, with awards.
TB_DECLARE_GUEST_SIGNED(GameStateTransition, 0x82139AD8, void())
// (count, four values) -> the index of the smallest / largest / smallest,
// ties at random.
TB_DECLARE_GUEST(IndexOfSmallestInt, 0x82139798)
TB_DECLARE_GUEST(IndexOfLargestFloat, 0x82139858)
TB_DECLARE_GUEST(IndexOfSmallestFloat, 0x82139948)
// (): the current player's menu drawn in its view.
TB_DECLARE_GUEST_SIGNED(PauseMenuDraw, 0x8213C680, void())
// (cell routine, x, y, player, four values, stack: own, ally, other style).
TB_DECLARE_GUEST(PauseMenuPanelDraw, 0x8213ABA0)
