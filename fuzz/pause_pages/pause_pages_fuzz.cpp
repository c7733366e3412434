// Input: a byte of players (1..4), a byte of the viewing player, a byte of
// the cursor, a byte of flags (results running, ranked table, blinks, the
// options page), 16 bytes whose first four are table values, then per player a name of 24 units and its
// 112-byte statistics record. The pages must draw every name terminated
// within 17 units and with the font's inline tags off, and read only the
// four players' records.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "game_menus/present_players.h"
#include "game_menus/text_bank.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "player_control/player_record.h"
#include "player_support/player_support.h"
#include "render_text/render_text.h"
#include "rex/function_table.h"
#include "text_engine/text_engine.h"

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
  for (auto* s : {&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                  &slots::ViewportExtentHeight, &slots::ViewportWidth, &slots::ViewportHeight})
    rex::SetDouble(*s, view_value);
  rex::SetDouble(slots::TextById, text);
  rex::SetDouble(slots::MeasureText, measure);
  rex::SetDouble(slots::DrawMenuTextBlock, nothing);
  rex::SetDouble(slots::DrawMenuTextLines, nothing);
  rex::SetDouble(slots::DrawSelectionBar, nothing);
  rex::SetDouble(slots::PauseOptionsDraw, nothing);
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
  static const char kFormat[] = "%s %d %s";
  std::memcpy(base + 0x82016118, kFormat, sizeof kFormat);
  size_t at = kHead;
  for (uint32_t i = 0; i < players && at < size; ++i) {
    const uint32_t record = kRecords + kStride * i;
    for (uint32_t u = 0; u < kNameUnits && at + 1 < size; ++u, at += 2)
      Store16(base, record + 8532 + 2 * u, static_cast<uint16_t>(data[at] << 8 | data[at + 1]));
    const size_t n = std::min<size_t>(kPlayerStatsRecordSize, size - at);
    std::memcpy(base + kPlayerStatsRecords + kPlayerStatsRecordSize * i, data + at, n);
    at += n;
  }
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
  CallGuest(g->ctx, base, slots::PauseMenuDraw, {});
  // Every table asks its cells for the present players only.
  g_cell_calls = 0;
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, base, slots::PauseMenuPanelDraw,
            {slots::NumberCellDraw.guest_address(), 0, 0, viewer, data[4], data[5], data[6], data[7]});
  if (g_cell_calls > players) __builtin_trap();
  if (Load8(base, kBlock + kTagSwitch) != 1) __builtin_trap();
  return 0;
}
