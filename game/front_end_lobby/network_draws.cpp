// The draws of the network screens around the lobby: host or join (28), the
// LAN join list (30), the online choices (38, 42, 45), the search set-up
// (39), the search and status screens (40, 41) and the leaderboard (44).
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "net_transport/system_link.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "lobby_control/lobby_hooks.h"
#include "players/present_players.h"
#include "players/slot_strings.h"
#include "matchmaking/session_search.h"
#include "net_transport/net_state.h"
#include "render_immediate/render_immediate.h"
#include "game_menus/player_table.h"
#include "net_session/discovery.h"
#include "net_session/system_link_discovery.h"

using namespace tb;
using namespace tb::mp;
using namespace tb::netfront;

namespace {

// The number of the text shown in place of a stage, game type or mode entry when the matching
// "any" byte is set on screen 39.
constexpr uint32_t kAnyText = 40317;
// Sizes in 16-bit text units, so the stack frames reserve twice as many bytes. The 17 name units
// hold the 16 characters that PeerNameToText keeps at most, plus the terminator.
constexpr uint32_t kSummaryUnits = 30, kCellUnits = 32, kNameUnits = 17;
constexpr uint32_t kViewPicture = 46;
constexpr uint32_t kLanRowLimit = 9;
// Bounds the bar's top edge, 114 + 20 * row. Row 4 gives 194 and is drawn, row 5 gives 214 and is
// not, so this limit ends the list before the nine-row one does.
constexpr int32_t kLanRowBaseLimit = 214;
// Indices into the word table at kLeaderboardFormats, which format_text reads at four bytes an
// entry.
constexpr uint32_t kRankedNameFormat = 0, kNameFormat = 1, kScoreFormat = 2, kTimeFormat = 3, kEmptyRow = 4,
                   kEmptyPanel = 5;

// Callers pass 0 as the text where a column of rows has no heading. The panels drawn afterwards
// are given no position of their own, so a caption call comes before each group of them.
void caption(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t x, int32_t y, int32_t row, int32_t value_x,
             int32_t step, uint32_t style) {
  slots::DrawMenuCaption.Call(ctx, base, text, x, y, row, value_x, step, static_cast<uint8_t>(style));
}
void panel(PPCContext& ctx, uint8_t* base, uint32_t text, bool selected, bool enabled, uint32_t style) {
  slots::DrawLobbyPanel.Call(ctx, base, text, selected ? 1u : 0u, enabled ? 1u : 0u, style);
}
// A panel of text a peer or the online service sent: the font's inline
// tags stay off for it.
void plain_panel(PPCContext& ctx, uint8_t* base, uint32_t text, bool selected, bool enabled, uint32_t style) {
  slots::DrawLobbyPanelPlain.Call(ctx, base, text, selected ? 1u : 0u, enabled ? 1u : 0u, style);
}

// The numbered two- and three-entry choices of screens 38, 42 and 45.
void choice_screen(PPCContext& ctx, uint8_t* base, uint32_t heading, std::initializer_list<std::pair<uint32_t, bool>> rows) {
  // The caller works out which row is selected. Every row is passed as enabled, and the cursor is
  // drawn last, over the rest.
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  caption(ctx, base, Text(ctx, base, heading), 50, 115, 20, 200, 200, 0);
  ListArea(base).row_marker = 1;
  for (auto [text, selected] : rows) panel(ctx, base, Text(ctx, base, text), selected, true, 0);
  TB_CALL(DrawMenuCursor);
}

void bar_row(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t y, bool bar) {
  // The bar goes first so that the text lies on top of it, and it follows the measured width: a
  // text 100 wide at y 115 gets a bar from x 48 to 153 and from y 114 to 129.
  if (bar) Bar(ctx, base, 48, y - 1, 50 + Measured(ctx, base, text).second + 3, y + 14, kBarColour);
  HelpText(ctx, base, 50, y, text, kOpaque);
}

// The event that stopped the screen's step, chosen once: the first set
// event flag, its flag cleared in the same frame.
uint32_t status_event_text(PPCContext& ctx, uint8_t* base) {
  // Zero means that no event has been chosen yet. The choice has to be stored, because its flag is
  // cleared right away and a later frame could not find it again. While the stored word stays
  // zero, each draw asks again. The LAN list and both search screens share this word.
  if (Load32(base, kLanJoinDetail) == 0) {
    const uint32_t e = slots::FirstSelectableNetEntry.Call(ctx, base);
    Store32(base, kLanJoinDetail, e);
    slots::NetEventFlagClear.Call(ctx, base, e);
  }
  return Text(ctx, base, slots::StatusTextId.Call(ctx, base, Load32(base, kLanJoinDetail)));
}

// A found match's row text: the host's name as its four descriptive
// properties, 16 bytes with no terminator promised.
constexpr uint32_t kValueBytes = 16;

// The search's common forms; the list of matches only on screen 40.
void search_screen(PPCContext& ctx, uint8_t* base, uint32_t heading, uint32_t state, bool list) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  if (list) TB_CALL(DrawPromptFirst);
  HelpText(ctx, base, 50, 95, Text(ctx, base, heading), kOpaque);
  // Only the quick form, with `list` false, places its rows by these two words; the list form uses
  // fixed positions.
  const int32_t quick_x = LoadS32(base, kQuickSearchPanelPlace), quick_y = LoadS32(base, kQuickSearchPanelPlace + 4);
  switch (state) {
    case 1:
      HelpText(ctx, base, 50, 115, Text(ctx, base, 40250), kDimmed);
      break;
    case 3:
      HelpText(ctx, base, 50, 115, Text(ctx, base, 40253), kDimmed);
      break;
    case 4:
      HelpText(ctx, base, 50, 115, status_event_text(ctx, base), kDimmed);
      // The quick form adds one pointed row below the event text, while the list form shows the
      // text alone.
      if (!list) {
        caption(ctx, base, 0, quick_x, quick_y, 20, 205, 200, 0);
        slots::DrawPointedListRow.Call(ctx, base, Text(ctx, base, 40321), 1u);
      }
      break;
    case 2: {
      const uint32_t st = slots::NetStatusBlockAddr.Call(ctx, base);
      // Taken as signed, so a zero or negative count falls to the branch that reports no matches.
      const int32_t n = static_cast<int32_t>(slots::SearchResultCountGet.Call(ctx, base, st));
      if (n > 0) {
        // The quick form does not list its matches: with at least one found, only the heading, the
        // prompt and the cursor are drawn.
        if (!list) break;
        // The entries asked for are ten; the strings are the online service's.
        const uint32_t rows = n > static_cast<int32_t>(kSearchResultsAsked) ? kSearchResultsAsked : static_cast<uint32_t>(n);
        // One block serves all rows: 16 raw bytes first, then 34 bytes for the converted text.
        GuestFrame frame(ctx, kValueBytes + 2 * kNameUnits);
        const uint32_t raw = frame.locals(), text = raw + kValueBytes;
        for (uint32_t i = 0; i < rows; ++i) {
          // Cleared for each row, so that bytes left by the previous row cannot show up behind a
          // shorter value. PeerNameToText stops at the first zero or after 16 bytes.
          for (uint32_t k = 0; k < kValueBytes; k += 4) Store32(base, raw + k, 0);
          slots::SearchEntryPropertiesGet.Call(ctx, base, st, i, raw);
          PeerNameToText(base, text, kNameUnits, raw, kValueBytes);
          // Lives for one pass of the loop and covers both the measuring and the drawing, so the
          // bar's width fits the text as drawn. Its destructor puts the tag setting back.
          PlainMenuText plain(base);
          const int32_t y = 115 + 20 * static_cast<int32_t>(i);
          if (LoadS32(base, kSearchResultHighlight) == static_cast<int32_t>(i))
            Bar(ctx, base, 48, y - 1, Measured(ctx, base, text).second + 53, y + 14, kBarColour);
          HelpText(ctx, base, 50, y, text, kOpaque);
        }
      } else {
        HelpText(ctx, base, 50, 115, Text(ctx, base, 40251), kDimmed);
        // Both forms offer the same two rows when nothing was found; only their place differs.
        caption(ctx, base, 0, list ? 55 : quick_x, list ? 145 : quick_y, 20, 205, 200, 0);
        slots::DrawPointedListRow.Call(ctx, base, Text(ctx, base, 40311), 1u);
        slots::DrawPointedListRow.Call(ctx, base, Text(ctx, base, 40321), 1u);
      }
      break;
    }
    default:
      break;
  }
  TB_CALL(DrawMenuCursor);
}

// Returns the guest address of the string, not a text number, so the result goes straight to a
// panel or to FormatText.
uint32_t format_text(uint32_t which, const uint8_t* base) { return Load32(base, kLeaderboardFormats + 4 * which); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen28Draw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  HelpText(ctx, base, 50, 96, Text(ctx, base, 40310), kOpaque);
  // A non-zero byte means the first row and zero the second. The back highlight overrides both, so
  // at most one of the three is marked.
  const bool first = Load8(base, kHostJoinHighlight) != 0, back = Load32(base, kBackHighlight) != 0;
  bar_row(ctx, base, Text(ctx, base, 40311), 115, first && !back);
  bar_row(ctx, base, Text(ctx, base, 40312), 135, !first && !back);
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen38Draw) {
  // A value outside 0 to 2 leaves all three rows unselected.
  const int32_t row = LoadS32(base, kOnlineMenuHighlight);
  choice_screen(ctx, base, 40313, {{40314, row == 0}, {40315, row == 1}, {40311, row == 2}});
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen42Draw) {
  // Both rows derive from one byte, so exactly one of them is selected.
  const bool first = Load8(base, kYesNoChoice) != 0;
  choice_screen(ctx, base, 40337, {{40320, first}, {40319, !first}});
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen45Draw) {
  const int32_t choice = LoadS32(base, kGamerCardKind);
  choice_screen(ctx, base, 40238, {{40385, choice == 0}, {40386, choice == 1}});
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen39Draw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  caption(ctx, base, Text(ctx, base, 40316), 50, 135, 20, 160, 200, 0);
  auto hovered = [&](uint32_t r) { return Load8(base, kSearchRowHighlights[r]) != 0; };
  // Both indices are signed and may lie outside their tables, so they are checked before a table
  // row is read.
  const int32_t stage = LoadS32(base, fe::kMultiplayerStage), type = LoadS32(base, kGameTypeIndex);
  // A stage row or game type past its table names nothing.
  const uint32_t stage_name = Load8(base, kAnyStage) != 0   ? Text(ctx, base, kAnyText)
                              : stage >= 0 && stage <= kLastStageRow ? Text(ctx, base, StageChoiceRow(base, stage).name)
                                                                     : 0;
  const uint32_t type_name = Load8(base, kAnyGameType) != 0 ? Text(ctx, base, kAnyText)
                             : type >= 0 && type < kGameTypes   ? Text(ctx, base, GameType(base, type).name)
                                                                : 0;
  // The text number is the first 16-bit word of the current mode entry.
  const uint32_t entry_name = Load8(base, kAnyModeEntry) != 0
                                  ? Text(ctx, base, kAnyText)
                                  : Text(ctx, base, Load16(base, slots::CurrentModeEntry.Call(ctx, base)));
  const uint32_t kind_name = Text(ctx, base, Load8(base, kSearchOptionByte) != 0 ? 40320 : 40319);
  const std::pair<uint32_t, uint32_t> rows[4] = {
      {40015, stage_name}, {40014, type_name}, {40017, entry_name}, {40318, kind_name}};
  for (uint32_t r = 0; r < 4; ++r) {
    // The mode entry row, r = 2, is disabled for game type 3. Its value is still drawn.
    panel(ctx, base, Text(ctx, base, rows[r].first), hovered(r), r != 2 || type != 3, 0);
    // A zero name leaves the row with its label only.
    if (rows[r].second != 0) slots::DrawRowValueText.Call(ctx, base, rows[r].second);
  }
  GuestFrame frame(ctx, 2 * kSummaryUnits);
  // No modifier gives text 40323 and exactly one gives 40342. From two on, 40341 is formatted with
  // the count, so 3 selected passes 3 as its argument. The frame must stay alive until the panel
  // below has drawn the summary from it.
  const uint32_t n = slots::CountSelectedModifierFlags.Call(ctx, base);
  uint32_t summary = Text(ctx, base, n == 1 ? 40342 : 40323);
  if (n >= 2) {
    CallGuest(ctx, base, slots::FormatText, {frame.locals(), kSummaryUnits, Text(ctx, base, 40341), n});
    summary = frame.locals();
  }
  panel(ctx, base, summary, hovered(4), true, 0);
  panel(ctx, base, Text(ctx, base, 40321), hovered(5), true, 0);
  TB_CALL(DrawMenuCursor);
}

// The found games' names come from other machines: bounded, without
// control characters, drawn with the font's inline tags off; the rows stop
// at the table's nine and at the screen's fifth.
TB_GUEST_SIGNED_FUNCTION(LanJoinDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  HelpText(ctx, base, 50, 96, Text(ctx, base, 40249), kOpaque);
  // The states are numbered as in search_screen: 1 and 3 show a fixed text, 4 the event that
  // stopped the step, and 2 the results.
  switch (Load32(base, kLanJoinState)) {
    case 1:
      HelpText(ctx, base, 50, 115, Text(ctx, base, 40250), kDimmed);
      break;
    case 3:
      HelpText(ctx, base, 50, 115, Text(ctx, base, 40253), kDimmed);
      break;
    case 4:
      HelpText(ctx, base, 50, 115, status_event_text(ctx, base), kDimmed);
      break;
    case 2: {
      const int32_t found = static_cast<int32_t>(slots::FoundGamesCount.Call(ctx, base));
      if (found > 0) {
        const uint32_t rows = found > static_cast<int32_t>(kLanRowLimit) ? kLanRowLimit : static_cast<uint32_t>(found);
        GuestFrame frame(ctx, 2 * kNameUnits);
        const uint32_t name = frame.locals();
        for (uint32_t i = 0; i < rows && 114 + 20 * static_cast<int32_t>(i) < kLanRowBaseLimit; ++i) {
          const uint32_t entry = slots::FoundGameEntry.Call(ctx, base, static_cast<int32_t>(i));
          // A null entry ends the list early, even if the count promised more rows.
          if (entry == 0) break;
          // The row is the host's name, the entry's name field (its first
          // words are the game's configuration and session).
          PeerNameToText(base, name, kNameUnits, entry + static_cast<uint32_t>(offsetof(FoundGameRecord, host_name)),
                         kNameUnits);
          // Must exist before the name is measured, since the width and the drawing both depend on
          // the tag setting.
          PlainMenuText plain(base);
          const int32_t y = 115 + 20 * static_cast<int32_t>(i);
          if (LoadS32(base, kLanJoinHighlight) == static_cast<int32_t>(i))
            Bar(ctx, base, 48, y - 1, Measured(ctx, base, name).second + 53, y + 14, kBarColour);
          HelpText(ctx, base, 50, y, name, kOpaque);
        }
      } else {
        HelpText(ctx, base, 50, 115, Text(ctx, base, 40251), kDimmed);
        const uint32_t join = Text(ctx, base, 40311);
        // Only the low byte of the hook's result counts as its answer.
        const bool on_refresh = (CallGuest(ctx, base, slots::PointerOnRefreshHook, {}) & 0xFF) != 0;
        // The join row is the default choice: it carries the bar unless the pointer is on refresh,
        // on the prompt, or the back entry is highlighted.
        if (!on_refresh && Load32(base, kPointerOnPrompt1) == 0 && Load32(base, kBackHighlight) == 0)
          Bar(ctx, base, 50, 145, Measured(ctx, base, join).second + 53, 159, kBarColour);
        HelpText(ctx, base, 50, 145, join, kOpaque);
      }
      // Runs in state 2 whether or not games were found.
      TB_CALL(LanRefreshDrawHook);
      break;
    }
    default:
      break;
  }
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen40Draw) {
  // Screens 40 and 41 share one routine but read separate state words, so each search keeps its
  // own progress.
  search_screen(ctx, base, 40334, Load32(base, kSessionSearchState), true);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen41Draw) {
  search_screen(ctx, base, 40336, Load32(base, kQuickSearchState), false);
}

// Draws the names and then the values as two columns of ten rows, followed by the side panels. One
// signed word, `hot`, marks the selection for all of them: 0 to 9 is a page line, -1 the view, -2
// the stage, -3 the difficulty, -4 the previous page and -5 the next.
TB_GUEST_SIGNED_FUNCTION(LeaderboardScreenDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  const uint32_t view = Load32(base, kGamerCardView), choice = Load32(base, kGamerCardKind);
  const bool ready = Load8(base, kGamerCardResultsReady) != 0;
  // Choice 0 reads the table whose values are scores; any other choice reads the one whose values
  // are times.
  const uint32_t rows = choice == 0 ? kGamerCardRowsA : kGamerCardRowsB;
  const int32_t scroll = LoadS32(base, kGamerCardFirstRow), hot = LoadS32(base, kGamerCardHot);
  const uint32_t filled = slots::GamerCardRowCount.Call(ctx, base);
  GuestFrame frame(ctx, 2 * (kCellUnits + kNameUnits));
  const uint32_t cell = frame.locals(), name = cell + 2 * kCellUnits;
  // The row a page line shows; the scroll reaches only the filled rows.
  auto row_of = [&](int32_t r) -> int32_t {
    if (view != 0) return r;
    const int32_t k = scroll + r;
    return k >= 0 && static_cast<uint32_t>(k) < filled ? k : -1;
  };
  auto row_at = [&](int32_t k) { return rows + kGamerCardRowSize * static_cast<uint32_t>(k); };
  // The range tests must come before the load, because row_at turns a negative index into a huge
  // offset. A row whose first 64-bit word is zero counts as empty.
  auto shown = [&](int32_t k) { return ready && k >= 0 && k < static_cast<int32_t>(kGamerCardRows) && Load64(base, row_at(k)) != 0; };
  auto rank_of = [&](int32_t k) { return Load32(base, row_at(k) + 32); };

  caption(ctx, base, Text(ctx, base, 40387), 50, 115, 20, 205, 200, 0);
  for (int32_t r = 0; r < 10; ++r) {
    const int32_t k = row_of(r);
    const bool selected = r == hot;
    if (!shown(k)) {
      panel(ctx, base, format_text(kEmptyRow, base), selected, false, 1);
      continue;
    }
    PeerNameToText(base, name, kNameUnits, row_at(k) + 8, 16);
    const uint32_t rank = rank_of(k);
    // A rank of 0 means unranked: the name is formatted without a number, its panel is disabled,
    // and the value column shows the empty row for that line.
    if (rank == 0) CallGuest(ctx, base, slots::FormatText, {cell, kCellUnits, format_text(kNameFormat, base), name});
    else CallGuest(ctx, base, slots::FormatText, {cell, kCellUnits, format_text(kRankedNameFormat, base), rank, name});
    // The cell contains a player's name, so it takes the variant that keeps inline tags off.
    plain_panel(ctx, base, cell, selected, rank != 0, 1);
  }
  caption(ctx, base, Text(ctx, base, choice == 0 ? 40388 : 40041), 240, 115, 20, 205, 200, 1);
  for (int32_t r = 0; r < 10; ++r) {
    const int32_t k = row_of(r);
    const bool selected = r == hot;
    // Empty lines still get a panel here, which keeps the values level with the names of the first
    // column.
    if (!shown(k) || rank_of(k) == 0) {
      panel(ctx, base, format_text(kEmptyRow, base), selected, false, 1);
      continue;
    }
    const uint64_t value = Load64(base, row_at(k) + 24);
    if (choice == 0) {
      // The score is one 64-bit argument.
      SetArguments(ctx, {cell, kCellUnits, format_text(kScoreFormat, base)});
      // The first three arguments fill r3 to r5, so the score goes whole into r6, the fourth
      // argument register.
      ctx.r6.u64 = value;
      TB_CALL(FormatText);
    } else {
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
      // Times are stored as negative thousandths of a second, and the division by -1000 turns the
      // sign and drops the fraction. For example, -3723456 gives s = 3723, m = 62 and h = 1, which
      // is passed on as 1, 2 and 3.
      const int32_t s = v / -1000, m = s / 60, h = m / 60;
      CallGuest(ctx, base, slots::FormatText,
                {cell, kCellUnits, format_text(kTimeFormat, base), static_cast<uint32_t>(h),
                 static_cast<uint32_t>(m - 60 * h), static_cast<uint32_t>(s - 60 * m)});
    }
    panel(ctx, base, cell, selected, true, 1);
  }
  caption(ctx, base, 0, 320, 135, 40, 205, 200, 0);
  // The view is unsigned, so this one test keeps the text number within 40389 to 40391.
  if (view <= 2) panel(ctx, base, Text(ctx, base, 40389 + view), hot == -1, true, 0);
  const uint32_t picture = slots::PickAlternateOrDefault.Call(ctx, base, fe::kButtonPictureTable + 8 * kViewPicture);
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  const float quad[11] = {k1, k1, k1, k1, LoadF32(base, kLeaderboardIconPlace), LoadF32(base, kLeaderboardIconPlace + 4),
                          LoadF32(base, kLeaderboardIconPlace + 8), k0, k0, k1, k1};
  // The eleven floats travel in f1 to f11, apart from the integer arguments, and must be in place
  // before the call.
  for (unsigned i = 0; i < 11; ++i) ctx.fpr(1 + i).f64 = quad[i];
  CallGuest(ctx, base, slots::DrawImageQuad, {picture, 0, 0});
  const uint32_t empty = format_text(kEmptyPanel, base);
  uint32_t stage_text = 0;
  if (choice != 0)
    for (uint32_t i = 0; i < kStageRowCount; ++i) {
      // The search does not stop at a match, so the last row with this progress number decides.
      // The short name is preferred when the row has one.
      const StageRow& row = StageRowAt(base, i);
      if (row.progress.get() != LoadS32(base, kGamerCardBoard)) continue;
      stage_text = Text(ctx, base, row.short_name_id != 0 ? row.short_name_id.get() : row.name_id.get());
    }
  // Without a stage an empty, disabled panel takes the slot, so the same number of panels precedes
  // those that follow.
  if (stage_text != 0) panel(ctx, base, stage_text, hot == -2, true, 0);
  else panel(ctx, base, empty, false, false, 0);
  const uint32_t difficulty = Load32(base, kGamerCardVariant);
  if (choice != 0 && difficulty <= 2) panel(ctx, base, Text(ctx, base, 39955 + difficulty), hot == -3, true, 0);
  else panel(ctx, base, empty, false, false, 0);
  if (view == 0) {
    // With 25 filled rows, scroll 10 allows a next page since 25 > 20, and scroll 20 does not
    // since 25 < 30.
    const bool previous = ready && scroll > 0;
    const bool next = ready && static_cast<int32_t>(filled) > scroll + 10;
    // The selection is tied to the enabled state, so a page panel that leads nowhere is not shown
    // as selected even when `hot` points at it.
    panel(ctx, base, Text(ctx, base, 39942), hot == -4 && previous, previous, 0);
    panel(ctx, base, Text(ctx, base, 39941), hot == -5 && next, next, 0);
  }
  TB_CALL(DrawMenuCursor);
}
