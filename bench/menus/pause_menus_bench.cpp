// Four players' menus in one frame against the 16.7 ms frame: for each
// player the pause menu's step and the in-game menu's pass of input on the
// options page, then the results page with the ranked table drawn (the
// text and box routines are empty doubles, so the figure is the menus' own
// work).
#include <benchmark/benchmark.h>

#include <vector>

#include "core_random/random.h"
#include "core_view/view.h"
#include "game_hooks/game_hooks.h"
#include "game_main/game_main.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/pause_menu.h"
#include "game_menus/present_players.h"
#include "game_menus/text_bank.h"
#include "game_pads/pads.h"
#include "game_audio/game_audio.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "player_control/player_record.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "rex/function_table.h"
#include "rex/thread.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kRecords = 0x3B000000, kStride = 0x2200, kFont = 0x3B100000, kBlock = 0x3B200000;
constexpr uint32_t kPlayers = 4;

void none(PPCContext&, uint8_t*) {}
void zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
void same(PPCContext&, uint8_t*) {}
void hundred(PPCContext& c, uint8_t*) { c.r3.u64 = 100; }
void text(PPCContext& c, uint8_t*) { c.r3.u64 = 0x3B300000; }
void axis(PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; }
void down(PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 & 0x404; }
void sizes(PPCContext& c, uint8_t* b) {
  Store32(b, c.r6.u32, 40);
  Store32(b, c.r7.u32, 10);
}
void measure(PPCContext& c, uint8_t* b) {
  Store32(b, c.r3.u32, 10);
  Store32(b, c.r4.u32, 40);
}

struct PauseMenus {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    for (uint32_t i = 0; i < kPlayers; ++i) {
      const uint32_t r = kRecords + kStride * i;
      Store32(base, kPlayerRecords + 4 * i, r);
      for (uint32_t u = 0; u < 8; ++u) Store16(base, r + 8532 + 2 * u, static_cast<uint16_t>('a' + u + i));
      Store32(base, kPlayerStatsRecords + kPlayerStatsRecordSize * i + 36, i * 3);
    }
    Store32(base, kFont, kBlock);
    Store32(base, 0x830884C8, kFont);
    Store32(base, kFrameTicks, 1);
    for (auto* s : {&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                    &slots::ViewportExtentHeight, &slots::ViewportWidth, &slots::ViewportHeight})
      rex::SetDouble(*s, hundred);
    for (auto* s : {&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis2, &slots::PadAxis3, &slots::PadAxis4,
                    &slots::PadAxis5, &slots::PadAxis6, &slots::PadAxis7})
      rex::SetDouble(*s, axis);
    for (auto* s : {&slots::MeasureText}) rex::SetDouble(*s, measure);
    for (auto* s : {&slots::DrawMenuTextBlock, &slots::DrawMenuTextLines, &slots::DrawSelectionBar,
                    &slots::PauseOptionsDraw, &slots::PlaySoundEffect, &slots::StartZoomRampTimed,
                    &slots::SetCurrentPlayerFlag752, &slots::TextSetScale, &slots::ObjectRelease,
                    &slots::DrawMenuTextStyled, &slots::PlayerLabelText, &slots::SetNextStage})
      rex::SetDouble(*s, none);
    for (auto* s : {&slots::GetGameTypeIndex, &slots::GameSetupValueIsTwo, &slots::TimedOverlayActive,
                    &slots::ViewAngleBlendRunning, &slots::ItemViewEditMode, &slots::IsNetworkGame,
                    &slots::PadStickLerpX, &slots::PadStickLerpY, &slots::GetFrameStamp, &slots::GetMenuPlayerIndex,
                    &slots::ReadFrontEndWord424, &slots::OptionsPageSettledHook, &slots::PadButtonsHeld})
      rex::SetDouble(*s, zero);
    for (auto* s : {&slots::GameTypeCheck, &slots::GameTypeCheckB, &slots::NetMultiplayerFlagGet,
                    &slots::PlayerWord480Check})
      rex::SetDouble(*s, one);
    rex::SetDouble(slots::UserIndexForPlayer, same);
    rex::SetDouble(slots::PlayerOrdinal, same);
    rex::SetDouble(slots::PadButtonPressed, down);
    rex::SetDouble(slots::TextById, text);
    rex::SetDouble(slots::PlayerItemName, text);
    rex::SetDouble(slots::TextCreateSized, sizes);
    rex::SetDouble(slots::RandomInt, zero);
    Store32(base, kMenuBurstThreshold, 0xFFFF);
    Store32(base, kMenuExtraSoundChance, 0xFFFF);
    return true;
  }

  void Frame() {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kPlayers; ++i) {
      CallGuest(ctx, base, slots::SelectCurrentPlayer, {i});
      auto& p = PauseFields(base, kRecords + kStride * i);
      p.open = 1;
      p.row = kResultsRow;
      p.cursor = 3;
      Store32(base, kInGameMenuPage, 3);
      Store32(base, kOptionsPageRow, 5);
      ctx.r1.u64 = kStackTop;
      CallGuest(ctx, base, slots::PauseMenuUpdate, {});
      CallGuest(ctx, base, slots::InGameOptionsInput, {});
      CallGuest(ctx, base, slots::PauseMenuDraw, {});
    }
  }
};

PauseMenus& pause_menus() {
  static PauseMenus* m = [] {
    auto* made = new PauseMenus;
    if (!made->Open()) std::abort();
    return made;
  }();
  return *m;
}

void BM_FourPlayersMenusFrame(benchmark::State& state) {
  PauseMenus& m = pause_menus();
  rex::SetCurrentGuestBase(m.memory.base());
  for (auto _ : state) m.Frame();
}
BENCHMARK(BM_FourPlayersMenusFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
