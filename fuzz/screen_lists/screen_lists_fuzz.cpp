// Input: a found-game count (16-bit), a session count (16-bit, signed), ten
// session entry bytes (0 = an empty entry), half the statistics rows that
// exist, the board's view (bits 0..1) and kind (bit 2), then cursor rows of two bytes each (y, buttons). Each cursor row runs one
// frame of the LAN join, session search and board screens. A join must name
// a listed game or a non-empty session among the ten asked for, the LAN
// highlight must stay on a listed row, and a read's fill must stay inside
// its board's 101 rows.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "character_models/character_models.h"
#include "consolelib/user_services.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "front_end_setup/screen_hooks.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/stats_tasks.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/peer_table.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/session_control.h"
#include "matchmaking/session_search.h"
#include "net_session/discovery.h"
#include "net_session/hosting.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/net_state.h"
#include "net_transport/system_link.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "render_draw/render_draw.h"
#include "rex/function_table.h"
#include "net_records/properties.h"
#include "net_session/leaving.h"

namespace {

using namespace tb;

// The regions start 0x100000 apart, so they can't run into each other: the found-game entries take
// at most 100 * 120 = 12000 bytes, and the status block is cleared over 0x1000.
constexpr uint32_t kFound = 0x3D000000, kStatus = 0x3D100000, kSlot = 0x3D200000, kModel = 0x3D300000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kGuard = 0x5AFE5AFE;

struct Input {
  uint32_t found = 0;
  // Signed, so a count below zero reaches the search screens too: bytes FF FE give -2.
  int32_t sessions = 0;
  // Twice one input byte, so even and 0 to 510, which lets more rows exist than the board holds.
  uint32_t rows = 0;
  uint32_t buttons = 0;
};
Input g_in;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  // The runtime is given a pointer to this vector's data, so it must stay alive and must not be
  // resized after install().
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

void answer(rex::PPCContext& c, uint32_t v) { c.r3.u64 = v; }
void nothing(rex::PPCContext&, uint8_t*) {}
void zero(rex::PPCContext& c, uint8_t*) { answer(c, 0); }
void one(rex::PPCContext& c, uint8_t*) { answer(c, 1); }

void found_count(rex::PPCContext& c, uint8_t*) { answer(c, g_in.found); }
// Only the first hundred entries are ever filled, while found_count reports the full number, up to
// 65535. With 500 found, entry 99 has an address and entry 100 gives 0.
void found_entry(rex::PPCContext& c, uint8_t*) {
  const uint32_t i = c.r3.u32;
  answer(c, i < g_in.found && i < 100 ? kFound + 120 * i : 0);
}
// Checks the arguments of a join against the tables the input filled. r7 tells the two callers
// apart, r3 names the entry and r6 must carry that entry's own data word.
void join(rex::PPCContext& c, uint8_t* b) {
  const uint32_t r3 = c.r3.u32, word = c.r6.u32;
  if (c.r7.u32 == 1) {  // the LAN screen: a listed game's fields
    // r3 points 8 bytes into an entry. For kFound + 248 the index is 240 / 120 = 2, and the word
    // must be 0x1002. An r3 below kFound + 8 wraps here, which the first test below rejects; the
    // remainder test rejects a pointer into the middle of an entry.
    const uint32_t i = (r3 - 8 - kFound) / 120;
    if (r3 < kFound + 8 || i >= g_in.found || i >= kLanListedGames || (r3 - 8 - kFound) % 120 != 0) __builtin_trap();
    if (word != Load32(b, kFound + 120 * i)) __builtin_trap();
  } else {  // a search: a non-empty entry among the ten asked for
    // Undoes entry_a, which answers 0xA000 plus the index: 0xA003 is entry 3. Anything below
    // 0xA000 wraps to a huge index and fails the range test.
    const uint32_t i = r3 - 0xA000;
    if (i >= kSearchResultsAsked || word == 0 || word != Load32(b, kStatus + 128 + 4 * i)) __builtin_trap();
  }
}
void status_count(rex::PPCContext& c, uint8_t* b) { answer(c, Load32(b, c.r3.u32 + 44)); }
void entry_word(rex::PPCContext& c, uint8_t* b) {
  if (c.r4.u32 >= 16) __builtin_trap();  // the record's entry words
  answer(c, Load32(b, c.r3.u32 + 128 + 4 * c.r4.u32));
}
// Stands in for three getters. Each answer carries the entry's index, so join can tell which entry
// it was given.
void entry_a(rex::PPCContext& c, uint8_t*) { answer(c, 0xA000 + c.r4.u32); }
// Row r5 exists while it is below the input's row count. Its id, 0x100 plus the row, is written
// through r6 only then; a row that doesn't exist leaves the output untouched and answers 0.
void stats_d(rex::PPCContext& c, uint8_t* b) {
  const bool exists = c.r5.u32 < g_in.rows;
  if (exists) Store64(b, c.r6.u32, 0x100 + c.r5.u32);
  answer(c, exists);
}
void stats_column(rex::PPCContext& c, uint8_t* b) { Store32(b, c.r6.u32, 1); }
// Same as stats_column, but this getter's output address comes in r7.
void stats_e(rex::PPCContext& c, uint8_t* b) { Store32(b, c.r7.u32, 1); }
// The frame loop looks for this same 2 in kGamerCardRequest before it completes a read.
void task(rex::PPCContext& c, uint8_t*) { answer(c, 2); }
void status_block(rex::PPCContext& c, uint8_t*) { answer(c, kStatus); }
void slot(rex::PPCContext& c, uint8_t*) { answer(c, kSlot); }
void pressed(rex::PPCContext& c, uint8_t*) { answer(c, g_in.buttons & c.r4.u32); }
void model_state(rex::PPCContext& c, uint8_t*) { answer(c, kModel + 0x100); }

// Needs g and g->base set. The extras go into the function table by guest address, while the loops
// below replace slots directly. The table has to be built before it is registered and used to fill
// the indirect table.
void install() {
  const std::vector<rex::GuestFunctionPair> extras = {
      {slots::FoundGamesCount.guest_address(), reinterpret_cast<uint64_t>(&found_count)},
      {slots::FoundGameEntry.guest_address(), reinterpret_cast<uint64_t>(&found_entry)},
      {slots::SessionJoinStart.guest_address(), reinterpret_cast<uint64_t>(&join)},
      {slots::SearchResultCountGet.guest_address(), reinterpret_cast<uint64_t>(&status_count)},
      {slots::SearchEntryDataWordGet.guest_address(), reinterpret_cast<uint64_t>(&entry_word)},
      {slots::SearchEntrySessionIdGet.guest_address(), reinterpret_cast<uint64_t>(&entry_a)},
      {slots::StatusEntryCallB.guest_address(), reinterpret_cast<uint64_t>(&entry_a)},
      {slots::SearchEntryHostAddressGet.guest_address(), reinterpret_cast<uint64_t>(&entry_a)},
      {slots::GamerCardTaskA.guest_address(), reinterpret_cast<uint64_t>(&task)},
      {slots::GamerCardTaskB.guest_address(), reinterpret_cast<uint64_t>(&task)},
      {slots::GamerCardTaskC.guest_address(), reinterpret_cast<uint64_t>(&task)},
      {slots::GamerCardQueryA.guest_address(), reinterpret_cast<uint64_t>(&nothing)},
      {slots::MatchStartPrepare.guest_address(), reinterpret_cast<uint64_t>(&nothing)},
      {slots::DiscoveryActiveGet.guest_address(), reinterpret_cast<uint64_t>(&one)},
      {slots::DiscoveryElapsedMs.guest_address(), reinterpret_cast<uint64_t>(&zero)},
  };
  g->table = rex::BuildFunctionTable(extras);
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::MenuStickInput, &slots::ResetModelNodesOfKind18,
                                                      &slots::LobbyMessageSend, &slots::PlaySoundEffect,
        &slots::__imp__XamShowGamerCardUIForXUID, &slots::NetEventFlagsClearAll, &slots::PropertySetBool})
    rex::SetDouble(*s, nothing);
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::tb_lan_refresh_update,
                                                                                  &slots::NetModeGet,
                                                                                  &slots::PadButtonsHeld,
                                    &slots::PlayerSlotWord3276, &slots::NetSessionObjectGetAlias})
    rex::SetDouble(*s, zero);
  rex::SetDouble(slots::PadButtonPressed, pressed);
  rex::SetDouble(slots::StatsSpecViewIdGet, zero);
  rex::SetDouble(slots::StatsRowPlayerIdGet, stats_d);
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::StatsRowRankGet,
                                                                                  &slots::StatsRowValueGet,
                                                                                  &slots::StatsRowNameGet})
    rex::SetDouble(*s, stats_column);
  rex::SetDouble(slots::StatsValueInt64Get, stats_e);
  rex::SetDouble(slots::NetStatusBlockAddr, status_block);
  rex::SetDouble(slots::FindOnlinePlayerSlot, slot);
  rex::SetDouble(slots::SessionControlGet, slot);
  rex::SetDouble(slots::PlayerSlotUserId, one);
  rex::SetDouble(slots::PlayerSlotFlags42520, one);
  rex::SetDouble(slots::ModelNodeState, model_state);
}

// Puts the stack pointer back to the same place for each call, so frames don't creep down the
// guest stack however many cursor rows the input has. The guest's result is dropped.
void call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, g->base, slot, args);
}

uint32_t u16(const uint8_t* d) { return static_cast<uint32_t>(d[0] << 8 | d[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fixed part is 2 + 2 + 10 + 1 + 1 = 16 bytes. An input of just that size enters the board
  // screen but runs no frame.
  if (size < 16) return 0;
  // Guest memory and doubles are set up once and kept for later inputs, so the words the checks
  // rely on are written again below for each input.
  if (!g) {
    g = new State;
    g->base = fuzz::GuestMemoryForRun();
    install();
  }
  uint8_t* base = g->base;
  // No button is down until the first cursor row, so the enter call below sees none pressed.
  g_in = {u16(data), static_cast<int16_t>(u16(data + 2)), 2u * data[14], 0};
  std::memset(base + kStatus, 0, 0x1000);
  Store32(base, kStatus + 44, static_cast<uint32_t>(g_in.sessions));
  // Byte 0 leaves an empty entry, byte 5 gives 0x6005. Entry words 10 to 15 stay zero from the
  // clear above, so a session count over ten leads only to empty entries.
  for (uint32_t i = 0; i < 10; ++i) Store32(base, kStatus + 128 + 4 * i, data[4 + i] == 0 ? 0 : 0x6000 + data[4 + i]);
  // Entries past the found count may keep words from an earlier input, but found_entry doesn't
  // hand them out and join refuses them.
  for (uint32_t i = 0; i < 100 && i < g_in.found; ++i) Store32(base, kFound + 120 * i, 0x1000 + i);
  Store32(base, kFrontEndModel, kModel);
  // Builds a short pointer chain: kModel + 8 leads to a block at kModel + 0x40, whose word at 8
  // leads to kModel + 0x80 and whose halfword at 12 holds 8.
  Store32(base, kModel + 8, kModel + 0x40);
  Store32(base, kModel + 0x48, kModel + 0x80);
  Store16(base, kModel + 0x4C, 8);
  Store32(base, kMenuPadWord, 0);
  Store32(base, draw::kCurrentScreen, 44);
  StoreF32(base, kPromptRegionLeft, 300.0f);
  StoreF32(base, kBackRegionTop, 290.0f);
  StoreF32(base, kLanJoinListTop, 100.0f);
  StoreF32(base, kLanRowBottom, 20.0f);
  Store32(base, kSearchResultTop, 0);
  Store32(base, kGamerCardBoard, kGuard);
  call(slots::GamerCardScreenEnter);
  // Written after the enter call so that the input's choice stands whatever that call stores. Two
  // bits give 0 to 3, and 3 folds back to view 0.
  Store32(base, kGamerCardView, (data[15] & 3) % 3);
  Store32(base, kGamerCardKind, (data[15] >> 2) & 1);

  for (size_t at = 16; at + 2 <= size; at += 2) {
    StoreF32(base, kFrontEndCursorX, 100.0f);
    // Covers 0 to 382.5 in steps of 1.5, so the cursor can be above the list top at 100 or past
    // the back region's top at 290.
    StoreF32(base, kFrontEndCursorY, static_cast<float>(data[at]) * 1.5f);
    // The top bit presses the select buttons; the low bit of the same byte is kept for the read's
    // completion below.
    g_in.buttons = data[at + 1] & 0x80 ? kSelectButtons : 0;
    // Each screen's state is put back to 2 before its update, so every frame tests the same state
    // even if an earlier one moved it on.
    Store32(base, kLanJoinState, 2);
    call(slots::LanJoinUpdate);
    const int32_t highlight = static_cast<int32_t>(Load32(base, kLanJoinHighlight));
    // Compared as signed, so a negative highlight passes. With 3 games found, 0 to 2 are allowed;
    // with none found, any highlight from 0 up traps.
    if (highlight >= static_cast<int32_t>(std::min(g_in.found, kLanListedGames))) __builtin_trap();
    Store32(base, kSessionSearchState, 2);
    call(slots::FrontEndScreen40Update);
    Store32(base, kQuickSearchState, 2);
    call(slots::FrontEndScreen41Update);
    // Set again for each frame, so the check below covers this frame's update and read completion
    // together.
    Store32(base, kGamerCardBoard, kGuard);
    call(slots::GamerCardScreenUpdate);
    // Completes the read in the frame that has it pending, with the third argument 0 or 1 from the
    // input so both cases run.
    if (Load32(base, kGamerCardRequest) == 2) call(slots::GamerCardReadDone, {0x3D400000, 2, data[at + 1] & 1u});
    if (Load32(base, kGamerCardBoard) != kGuard) __builtin_trap();
    // Asked only once the request word is 0xFFFFFFFF and the ready byte is set. The count itself
    // is not checked; the call is made to run the code over whatever the read left.
    if (Load32(base, kGamerCardRequest) == 0xFFFFFFFFu && Load8(base, kGamerCardResultsReady) != 0)
      call(slots::GamerCardRowCount);
  }
  return 0;
}
