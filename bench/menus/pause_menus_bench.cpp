// Four players' menus in one frame against the 16.7 ms frame: for each
// player the pause menu's step and the in-game menu's pass of input on the
// options page, then the results page with the ranked table drawn (the
// text and box routines are empty doubles, so the figure is the menus' own
// work). The second figure adds each player's in-game menu drawn through
// the view model's dispatch on the options page (the draw primitives again
// empty doubles).
#include <benchmark/benchmark.h>

#include <vector>

#include "core_random/core_random.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "game_hooks/game_hooks.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_menus/menu_page_port_hooks.h"
#include "front_end_setup/front_end_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "players/option_bits.h"
#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "game_audio/game_audio.h"
#include "players/player_slots.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "render_text/text_chain.h"
#include "game_menus/pause_menu.h"
#include "players/net_players.h"
#include "game_menus/player_table.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "render_text/timed_overlay.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "player_control/player_control.h"
#include "player_control/view_panes.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
// Player records are 0x2200 (8,704) bytes apart, so the four end at 0x3B008800, below the font
// word. The highest offset written here, 8,546 plus two bytes, stays inside one record.
constexpr uint32_t kRecords = 0x3B000000, kStride = 0x2200, kFont = 0x3B100000, kBlock = 0x3B200000;
constexpr uint32_t kPlayers = 4;
constexpr uint32_t kMatrix = 0x3B400000;

// Touches no register, so a caller that reads a result finds whatever r3 held at the call.
void none(PPCContext&, uint8_t*) {}
void zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
// r3 carries both the first argument and the result, so leaving it alone hands the argument back:
// player 2 gets index 2.
void same(PPCContext&, uint8_t*) {}
void hundred(PPCContext& c, uint8_t*) { c.r3.u64 = 100; }
void text(PPCContext& c, uint8_t*) { c.r3.u64 = 0x3B300000; }
// Floating-point results travel in f1, not r3, so the stick axes need a double of their own.
void axis(PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; }
// The second argument, in r4, is the button mask asked about. Only bits 0x400 and 0x004 are
// reported as pressed: mask 0x0400 gives 0x400, mask 0x0001 gives 0. The menus thus get input to
// handle in every pass.
void down(PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 & 0x404; }
// The results go out through pointers in the third and fourth of r3 to r6's successors, r6 and r7,
// and r3 is left as it came.
void sizes(PPCContext& c, uint8_t* b) {
  Store32(b, c.r6.u32, 40);
  Store32(b, c.r7.u32, 10);
}
// Here the pointers are the first two arguments, and the smaller value goes to the first of them.
void measure(PPCContext& c, uint8_t* b) {
  Store32(b, c.r3.u32, 10);
  Store32(b, c.r4.u32, 40);
}

// Owns the guest memory, the function table and the one register context that all calls share.
// Open must succeed before Frame or PageDraws is used. The doubles it installs are set on the
// global slots and stay for the rest of the run.
struct PauseMenus {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};

  // Fails only when the guest memory cannot be reserved, and in that case nothing has been
  // installed yet.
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
      // Eight 16-bit letters, shifted by one for each player: player 0 gets a to h, player 1 gets
      // b to i. The records therefore differ from each other.
      for (uint32_t u = 0; u < 8; ++u) Store16(base, r + 8532 + 2 * u, static_cast<uint16_t>('a' + u + i));
      // The players get 0, 3, 6 and 9, so no two of them tie on this word.
      Store32(base, kPlayerStatsRecords + kPlayerStatsRecordSize * i + 36, i * 3);
    }
    // Two steps of pointers: the fixed word leads to kFont, and the word at kFont leads to kBlock.
    Store32(base, kFont, kBlock);
    Store32(base, 0x830884C8, kFont);
    Store32(base, kFrameTicks, 1);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                    &slots::ViewportExtentHeight, &slots::ViewportWidth, &slots::ViewportHeight})
      rex::SetDouble(*s, hundred);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis2, &slots::PadAxis3, &slots::PadAxis4,
                    &slots::PadAxis5, &slots::PadAxis6, &slots::PadAxis7})
      rex::SetDouble(*s, axis);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::MeasureText}) rex::SetDouble(*s, measure);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{
                    &slots::DrawMenuTextBlock, &slots::DrawMenuTextLines, &slots::DrawSelectionBar,
                    &slots::PauseOptionsDraw, &slots::PlaySoundEffect, &slots::StartZoomRampTimed,
                    &slots::SetCurrentPlayerFlag752, &slots::TextSetScale, &slots::ObjectRelease,
                    &slots::DrawMenuTextStyled, &slots::PlayerLabelText, &slots::SetNextStage})
      rex::SetDouble(*s, none);
    // Zero answers keep the frame on the local path: no network game, no timed overlay and no
    // button held. Fresh presses still arrive through PadButtonPressed, which is doubled
    // separately below.
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{
                    &slots::GetGameTypeIndex, &slots::GameSetupValueIsTwo, &slots::TimedOverlayActive,
                    &slots::ViewAngleBlendRunning, &slots::ItemViewEditMode, &slots::IsNetworkGame,
                    &slots::PadStickLerpX, &slots::PadStickLerpY, &slots::GetFrameStamp, &slots::GetMenuPlayerIndex,
                    &slots::ReadFrontEndWord424, &slots::OptionsPageSettledHook, &slots::PadButtonsHeld})
      rex::SetDouble(*s, zero);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GameTypeCheck, &slots::GameTypeCheckB, &slots::NetMultiplayerFlagGet,
                    &slots::PlayerWord480Check})
      rex::SetDouble(*s, one);
    // Player numbers pass through unchanged here and in PlayerOrdinal, so each of the four players
    // maps to its own index.
    rex::SetDouble(slots::UserIndexForPlayer, same);
    rex::SetDouble(slots::PlayerOrdinal, same);
    rex::SetDouble(slots::PadButtonPressed, down);
    // All texts share one address whatever the id, so the ids used below need not exist in any
    // bank.
    rex::SetDouble(slots::TextById, text);
    rex::SetDouble(slots::PlayerItemName, text);
    rex::SetDouble(slots::TextCreateSized, sizes);
    // A constant in place of a random number keeps one frame's work like the next. CrtRand is
    // fixed to 0 further down for the same effect.
    rex::SetDouble(slots::RandomInt, zero);
    // The page drawing's primitives.
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::TextCreate, &slots::TextSetPosition, &slots::TextSetColour, &slots::TextSetDrawMode,
                    &slots::DrawBox, &slots::Matrix4Copy, &slots::Matrix4Scaling, &slots::Matrix4MultiplySimd,
                    &slots::DrawSegmentedStrip, &slots::DrawMenuTriangles, &slots::DrawFlatQuad,
                    &slots::OptionPlayerLeaf, &slots::SetGameWord0480,
                    &slots::D3DDevice_SetRenderState_StencilEnable, &slots::D3DDevice_SetRenderState_StencilFunc,
                    &slots::D3DDevice_SetRenderState_StencilRef, &slots::D3DDevice_SetRenderState_StencilPass,
                    &slots::D3DDevice_SetRenderState_ColorWriteEnable, &slots::D3DDevice_SetRenderState_AlphaTestEnable,
                    &slots::D3DDevice_SetRenderState_AlphaFunc, &slots::D3DDevice_SetRenderState_AlphaRef,
                    &slots::ApplyTextureAndShaders, &slots::D3DDevice_SetPixelShader, &slots::DrawImmediateShape,
                    &slots::SetMusicVolume, &slots::SetSoundEffectsVolume, &slots::ChangeOptionByIndex,
                    // the host's own option rows, which this program does not link
                    &slots::OptionsItemHook, &slots::OptionsItemHookTwin, &slots::CrosshairOptionText})
      rex::SetDouble(*s, none);
    for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PickAlternateOrDefault, &slots::CrtRand, &slots::PrimaryPlayerSlot,
                    &slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit5,
                    &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7, &slots::GetPlayerOptionBit8,
                    &slots::GetPlayerOptionBit9, &slots::GetPlayerOptionBit18, &slots::GetPrimaryOption11,
                    &slots::GetPrimaryOption13})
      rex::SetDouble(*s, zero);
    rex::SetDouble(slots::NetPlayerNumberForUser, same);
    // Ten rows of four 16-bit ids, 8 bytes each. Row 3, at offset 24, holds 44003, 44100, 44101
    // and 44102, while even rows such as row 2 end in 0, so both forms of the last field occur.
    for (uint32_t r = 0; r < 10; ++r) {
      Store16(base, kOptionRowTable + 8 * r, static_cast<uint16_t>(44000 + r));
      Store16(base, kOptionRowTable + 8 * r + 2, 44100);
      Store16(base, kOptionRowTable + 8 * r + 4, 44101);
      Store16(base, kOptionRowTable + 8 * r + 6, r % 2 ? 44102 : 0);
    }
    // All four records point at the same matrix address, which PageDraws also passes to the
    // dispatch.
    for (uint32_t i = 0; i < kPlayers; ++i) Store32(base, kRecords + kStride * i + 4496, kMatrix);
    Store32(base, kMenuBurstThreshold, 0xFFFF);
    Store32(base, kMenuExtraSoundChance, 0xFFFF);
    return true;
  }

  // Runs one frame for all four players in turn. The menu state is written again before each
  // player's calls, because the doubled presses can move the cursor, change the page or close a
  // menu, and later iterations would then measure different work.
  void Frame() {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kPlayers; ++i) {
      slots::SelectCurrentPlayer.Call(ctx, base, i);
      // A view straight into player i's record, so these assignments change guest memory and are
      // what the calls below read.
      auto& p = PauseFields(base, kRecords + kStride * i);
      p.open = 1;
      p.row = kResultsRow;
      p.cursor = 3;
      // The page and its row are single words and not fields of a record, so what one player's
      // pass leaves there would carry over to the next player.
      Store32(base, kInGameMenuPage, 3);
      Store32(base, kOptionsPageRow, 5);
      ctx.r1.u64 = kStackTop;
      slots::PauseMenuUpdate.Call(ctx, base);
      slots::InGameOptionsInput.Call(ctx, base);
      // Drawing comes last and so shows the state that the update and the input pass have left.
      slots::PauseMenuDraw.Call(ctx, base);
    }
  }

  // Each player's open in-game menu drawn on the options page.
  void PageDraws() {
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < kPlayers; ++i) {
      slots::SelectCurrentPlayer.Call(ctx, base, i);
      // Set again here because the input pass in Frame may have moved either word. Without this
      // the dispatch could draw another page.
      Store32(base, kInGameMenuPage, 3);
      Store32(base, kOptionsPageRow, 5);
      ctx.r1.u64 = kStackTop;
      slots::InGameMenuDrawDispatch.Call(ctx, base, kMatrix, 1u);
    }
  }
};

// Built on first use and shared by both benchmarks, so set-up stays out of the timed loops. It is
// never deleted, and a failed Open ends the program, as no figure could be taken without guest
// memory.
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
  // Open sets the current base only once, on first use. Setting it on each entry keeps the calls
  // on this fixture's memory if another fixture has set its own in the meantime.
  rex::SetCurrentGuestBase(m.memory.base());
  for (auto _ : state) m.Frame();
}
// One iteration is the whole frame for four players, so the time compares directly with 16,700
// microseconds.
BENCHMARK(BM_FourPlayersMenusFrame)->Unit(benchmark::kMicrosecond);

// The difference between this figure and the previous one is the cost of the four page draws.
void BM_FourPlayersMenusFrameWithPageDraws(benchmark::State& state) {
  PauseMenus& m = pause_menus();
  rex::SetCurrentGuestBase(m.memory.base());
  for (auto _ : state) {
    m.Frame();
    m.PageDraws();
  }
}
BENCHMARK(BM_FourPlayersMenusFrameWithPageDraws)->Unit(benchmark::kMicrosecond);

}  // namespace
