// Input: a byte of players (1..4), a byte of the viewing player, a byte of
// the cursor, a byte of flags (results running, ranked table, blinks, the
// options page, a fuzzed format), 16 bytes whose first four are table
// values and the next four the option rows' count, window and first two
// ids, then per player a name of 24 units and its 112-byte statistics
// record, then the rest as a format of 16-bit units. The pages must draw
// every name terminated within 17 units and with the font's inline tags
// off, read only the four players' records, and hand on only texts that end
// within their buffers: the pause heading's 16 units, the in-game text
// page's 250.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "players/option_bits.h"
#include "game_pads/pads.h"
#include "game_menus/pause_menu.h"
#include "players/player_options.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/profile_progress.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "render_text/render_text.h"
#include "rex/function_table.h"
#include "text_engine/text_engine.h"
#include "player_control/player_control.h"
#include "player_control/view_panes.h"

namespace {

using namespace tb;

constexpr uint32_t kRecords = 0x40100000, kStride = 0x2200;
constexpr uint32_t kFont = 0x42300000, kBlock = 0x42400000, kTexts = 0x42500000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kNameUnits = 24, kTagSwitch = 6704;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

void nothing(rex::PPCContext&, uint8_t*) {}
void zero(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void one(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
void text(rex::PPCContext& c, uint8_t*) { c.r3.u64 = kTexts; }
void view_value(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 100; }

// A text the pages hand on must end within its buffer.
void check_name(uint8_t* b, uint32_t at) {
  for (uint32_t u = 0; u < kPauseNameUnits; ++u)
    if (Load16(b, at + 2 * u) == 0) return;
  __builtin_trap();
}
void sized(rex::PPCContext& c, uint8_t* b) {
  if (Load8(b, kBlock + kTagSwitch) != 0) __builtin_trap();
  check_name(b, c.r5.u32);
  Store32(b, c.r6.u32, 40);
  Store32(b, c.r7.u32, 10);
}
void styled(rex::PPCContext& c, uint8_t* b) {
  if (Load8(b, kBlock + kTagSwitch) != 0) __builtin_trap();
  check_name(b, c.r5.u32);
  c.r3.u64 = 1;
}
// A drawn text ends within the largest buffer a page prints into.
void block(rex::PPCContext& c, uint8_t* b) {
  for (uint32_t u = 0; u < kTextPageUnits; ++u)
    if (Load16(b, c.r5.u32 + 2 * u) == 0) return;
  __builtin_trap();
}
void measure(rex::PPCContext& c, uint8_t* b) {
  Store32(b, c.r3.u32, 10);
  Store32(b, c.r4.u32, 40);
}

uint32_t g_cell_calls = 0;
void cell(rex::PPCContext& c, uint8_t*) {
  ++g_cell_calls;
  c.r3.u64 = c.r5.u32 & 1;
}

void install() {
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                  &slots::ViewportExtentHeight, &slots::ViewportWidth, &slots::ViewportHeight})
    rex::SetDouble(*s, view_value);
  rex::SetDouble(slots::TextById, text);
  rex::SetDouble(slots::MeasureText, measure);
  rex::SetDouble(slots::DrawMenuTextBlock, block);
  rex::SetDouble(slots::DrawMenuTextLines, block);
  rex::SetDouble(slots::DrawSelectionBar, nothing);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawInGameMenuFrame, &slots::ViewAngleBlendRunning, &slots::PadButtonPressed,
                  &slots::MenuStickUp, &slots::MenuStickDown, &slots::GetMenuPlayerIndex,
                  &slots::GetPlayerControlLayout, &slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4,
                  &slots::GetPlayerOptionBit5, &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7,
                  &slots::GetPlayerOptionBit8, &slots::GetPlayerOptionBit9})
    rex::SetDouble(*s, zero);
  rex::SetDouble(slots::ControlLayoutNameText, text);
  rex::SetDouble(slots::GameSetupValueIsTwo, zero);
  rex::SetDouble(slots::GetGameTypeIndex, zero);
  rex::SetDouble(slots::GameTypeCheck, one);
  rex::SetDouble(slots::GameTypeCheckB, one);
  rex::SetDouble(slots::PlayerLabelText, nothing);
  rex::SetDouble(slots::PlayerItemName, text);
  rex::SetDouble(slots::ReadFrontEndWord424, zero);
  rex::SetDouble(slots::TextCreateSized, sized);
  rex::SetDouble(slots::TextSetScale, nothing);
  rex::SetDouble(slots::ObjectRelease, nothing);
  rex::SetDouble(slots::DrawMenuTextStyled, styled);
  rex::SetDouble(slots::NumberCellDraw, cell);
  rex::SetDouble(slots::DrawTimeText, cell);
}

uint32_t g_ranked = 0;
void ranked(rex::PPCContext& c, uint8_t*) { c.r3.u64 = g_ranked; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 4 + 16;
  if (size < kHead) return 0;
  if (!g) {
    g = new State;
    g->base = fuzz::GuestMemoryForRun();
    install();
    rex::SetDouble(slots::NetMultiplayerFlagGet, ranked);
  }
  uint8_t* base = g->base;
  const uint32_t players = data[0] % 4 + 1, viewer = data[1] % players, cursor = data[2] % 9, flags = data[3];
  for (uint32_t i = 0; i < 4; ++i) {
    std::memset(base + kRecords + kStride * i, 0, kStride);
    Store32(base, kPlayerRecords + 4 * i, i < players ? kRecords + kStride * i : 0);
  }
  std::memset(base + kPlayerStatsRecords, 0, kPlayerStatsRecordSize * 4);
  // The heading format is the image's own; its two texts and number come
  // from the text bank and the player index.
  size_t at = kHead;
  for (uint32_t i = 0; i < players && at < size; ++i) {
    const uint32_t record = kRecords + kStride * i;
    for (uint32_t u = 0; u < kNameUnits && at + 1 < size; ++u, at += 2)
      Store16(base, record + 8532 + 2 * u, static_cast<uint16_t>(data[at] << 8 | data[at + 1]));
    const size_t n = std::min<size_t>(kPlayerStatsRecordSize, size - at);
    std::memcpy(base + kPlayerStatsRecords + kPlayerStatsRecordSize * i, data + at, n);
    at += n;
  }
  // The heading's and the text page's formats: the image's own form, or the
  // rest of the input.
  static const char16_t kFormat[] = u"%s %d %s";
  for (uint32_t u = 0; u < 64; ++u) {
    uint16_t unit = u < 9 ? kFormat[u] : 0;
    if ((flags & 0x20) != 0) unit = at + 1 < size ? static_cast<uint16_t>(data[at] << 8 | data[at + 1]) : 0;
    if (u == 63) unit = 0;
    Store16(base, 0x82016118 + 2 * u, unit);
    Store16(base, kTextPageFormat + 2 * u, unit);
    if ((flags & 0x20) != 0) at += 2;
  }
  // The option rows: ids from the input, every row on page 0.
  std::memset(base + kPauseOptionRows, 0, kPauseOptionRowSize * kPauseOptionRowRoom);
  Store32(base, kPauseOptionRowCount, data[8]);
  Store32(base, 0x82DEDD38, data[9] % 8);
  for (uint32_t r = 0; r < kPauseOptionRowRoom; ++r) Store32(base, kPauseOptionRows + kPauseOptionRowSize * r, 8 + (data[10 + r % 2] + r) % 24);
  Store32(base, kFont, kBlock);
  Store32(base, 0x830884C8, kFont);
  Store8(base, kBlock + kTagSwitch, 1);
  Store32(base, life::kGameStateChangeB, flags & 1);
  g_ranked = (flags >> 1) & 1;
  Store32(base, kBlinkFast, (flags >> 2) & 1);
  Store32(base, kBlinkSlow, (flags >> 3) & 1);
  const uint32_t me = kRecords + kStride * viewer;
  auto& fields = PauseFields(base, me);
  fields.open = 1;
  fields.row = (flags & 0x10) ? kOptionsFirstRow : kResultsRow;
  fields.cursor = static_cast<int32_t>(cursor);
  Store32(base, kCurrentPlayerWord, me);
  Store32(base, kControlPlayerIndex, viewer);
  Store32(base, kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * viewer);
  g->ctx.r1.u64 = kStackTop - 0x100;
  slots::PauseMenuDraw.Call(g->ctx, base);
  // The ranked table asks its cells for the present players only; the split
  // screen's grid has a fixed layout: two cells for two players, four for
  // four, else three (one player still gets the cells of players 1 and 2).
  g_cell_calls = 0;
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, base, slots::PauseMenuPanelDraw,
            {slots::NumberCellDraw.guest_address(), 0, 0, viewer, data[4], data[5], data[6], data[7]});
  const uint32_t grid_cells = players == 2 ? 2 : players == 4 ? 4 : 3;
  if (g_cell_calls > (g_ranked ? players : grid_cells)) __builtin_trap();
  if (Load8(base, kBlock + kTagSwitch) != 1) __builtin_trap();
  // The pause options page on its own, and the in-game text page's print.
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, base, slots::PauseOptionsDraw, {});
  Store32(base, kTextPageEntry, cursor % 4);
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, base, slots::DrawTextPage, {0});
  return 0;
}
