// Input: a flag byte (bit 0 this machine hosts, bit 1 the session runs,
// bit 2 the online kind of network play), a found-game count (signed), the
// leaderboard's view, choice, scroll and selection, the nine set-up
// property bytes of the lobby manager, four players of five bytes each
// (number, assigned, requested, set-up value, start flag; the number's top
// bit marks a player of this machine), the host player's 17 name bytes,
// then bytes shared by the found-game names (64 a game) and the leaderboard
// rows (40 a row) and the search's host names (16 bytes at a 64-byte step, as many as the
// signed count byte 14 says). Each input runs the set-up step, the lobby's
// update and draw, the LAN list, the leaderboard, the search list and the
// player card. Every text drawn must end within
// its buffer and carry no control character, the per-player words must stay
// within their four, and the match's players within four.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "player_control/menu_text_draws.h"
#include "core_random/core_random.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/network_front.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/system_link.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "lobby_control/lobby_hooks.h"
#include "game_menus/game_menus.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/profile_progress.h"
#include "matchmaking/session_search.h"
#include "stage_objects/stage_objects.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_core.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_members.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "rex/function_table.h"
#include "player_control/player_control.h"
#include "net_session/join_messages.h"
#include "net_session/discovery.h"
#include "net_session/system_link_discovery.h"
#include "net_session/leaving.h"

namespace {

using namespace tb;
using namespace tb::netfront;

constexpr uint32_t kObjects = 0x3E000000, kFound = 0x3E100000, kText = 0x3E200000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kValueAt = kPropertyValueAt + 8;
constexpr uint32_t kPlayers = 4, kHeader = 16, kProps = 9, kPlayerBytes = 5, kNameBytes = 17;
constexpr uint32_t kLobbyProps[kProps] = {kSessionFlagsProperty, kStageProperty,        kGameTypeProperty,
                                          kModeEntryProperty,    kMatchLimitProperty,   kSetupFlagsProperty,
                                          kModifierMaskProperty, kTeamMaskProperty,     kPlayerCountProperty};

struct Input {
  bool host = false, running = false;
  int32_t matches = 0;
  uint32_t kind = 1;
  int32_t found = 0;
  uint8_t local = 0;  // bit per player
};
Input g_in;
uint8_t* g_base = nullptr;
rex::PPCContext g_ctx{};
std::vector<rex::GuestFunctionPair> g_table;

void answer(rex::PPCContext& c, uint64_t v) { c.r3.u64 = v; }
void nothing(rex::PPCContext&, uint8_t*) {}
void zero(rex::PPCContext& c, uint8_t*) { answer(c, 0); }
void one(rex::PPCContext& c, uint8_t*) { answer(c, 1); }

uint32_t object(uint32_t i) { return kObjects + 0x1000 * i; }

// A text a screen hands on: terminated within its 3000 units, and no
// control character from a peer.
void check_text(const uint8_t* b, uint32_t text) {
  if (text == 0) return;
  for (uint32_t u = 0; u < 3000; ++u) {
    const uint16_t c = Load16(b, text + 2 * u);
    if (c == 0) return;
    if (c < 0x20) __builtin_trap();
  }
  __builtin_trap();
}
void text_in_r3(rex::PPCContext& c, uint8_t* b) { check_text(b, c.r3.u32); }
void text_in_r5(rex::PPCContext& c, uint8_t* b) { check_text(b, c.r5.u32); }
void measured(rex::PPCContext& c, uint8_t* b) {
  check_text(b, c.r5.u32);
  Store32(b, c.r3.u32, 12);
  Store32(b, c.r4.u32, 60);
}
void sized(rex::PPCContext& c, uint8_t* b) {
  check_text(b, c.r5.u32);
  Store32(b, c.r6.u32, 60);
  Store32(b, c.r7.u32, 12);
}

void query_place(uint8_t* b, uint32_t q) {
  uint32_t i = Load32(b, q + 8);
  const bool own_only = Load32(b, q + 4) == 2;
  while (i < kPlayers && own_only && ((g_in.local >> i) & 1) == 0) ++i;
  Store32(b, q + 8, i);
  Store32(b, q + 12, i < kPlayers ? object(i) : 0);
}
void query_first(rex::PPCContext& c, uint8_t* b) {
  Store32(b, c.r3.u32 + 4, c.r4.u32);
  Store32(b, c.r3.u32 + 8, 0);
  Store32(b, c.r3.u32 + 16, 0);
  query_place(b, c.r3.u32);
}
void query_next(rex::PPCContext& c, uint8_t* b) {
  Store32(b, c.r3.u32 + 8, Load32(b, c.r3.u32 + 8) + 1);
  query_place(b, c.r3.u32);
}
void is_local(rex::PPCContext& c, uint8_t*) {
  const uint32_t i = (c.r3.u32 - kObjects) / 0x1000;
  answer(c, i < kPlayers && ((g_in.local >> i) & 1) != 0);
}
void get_byte(rex::PPCContext& c, uint8_t* b) { answer(c, Load8(b, c.r3.u32 + kValueAt)); }
void get_word(rex::PPCContext& c, uint8_t* b) { answer(c, Load32(b, c.r3.u32 + kValueAt)); }
void set_byte(rex::PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + kValueAt, static_cast<uint8_t>(c.r4.u32)); }
void set_word(rex::PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32 + kValueAt, c.r4.u32); }
void player_number(rex::PPCContext& c, uint8_t* b) {
  answer(c, Load8(b, NetPlayerProperty(c.r3.u32, kPlayerNumberIndex) + kValueAt));
}
void find_state(rex::PPCContext& c, uint8_t* b) {
  const uint32_t slot = c.r3.u32;
  answer(c, 0);
  for (uint32_t i = 0; i < kPlayers; ++i)
    if (Load8(b, NetPlayerProperty(object(i), kPlayerNumberIndex) + kValueAt) == slot) answer(c, object(i));
}
void players(rex::PPCContext& c, uint8_t*) { answer(c, kPlayers); }
void found_count(rex::PPCContext& c, uint8_t*) { c.r3.s64 = g_in.found; }
// Entry i's name field holds the input's i-th 64 bytes.
void found_entry(rex::PPCContext& c, uint8_t*) {
  const int32_t i = c.r3.s32;
  constexpr uint32_t name_at = offsetof(FoundGameRecord, host_name);
  answer(c, i >= 0 && i < g_in.found && i < 16 ? kFound + 64 * static_cast<uint32_t>(i) - name_at : 0);
}
void match_count(rex::PPCContext& c, uint8_t*) { c.r3.s64 = g_in.matches; }
// A found match's name as the search hands it: 16 bytes of the input, no
// terminator promised.
void match_value(rex::PPCContext& c, uint8_t* b) {
  std::memcpy(b + c.r5.u32, b + kFound + 64 * (c.r4.u32 % 16), 16);
}
void mode(rex::PPCContext& c, uint8_t*) { answer(c, g_in.running ? kSessionMode : 0); }
void hosting(rex::PPCContext& c, uint8_t*) { answer(c, g_in.host); }
void kind(rex::PPCContext& c, uint8_t*) { answer(c, g_in.kind); }
void text_by_id(rex::PPCContext& c, uint8_t*) { answer(c, kText); }
void manager(rex::PPCContext& c, uint8_t*) { answer(c, Load32(g_base, kLobbyManagerInstance)); }

void install() {
  const std::vector<rex::GuestFunctionPair> extras = {
      {slots::SearchResultCountGet.guest_address(), reinterpret_cast<uint64_t>(&match_count)}};
  g_table = rex::BuildFunctionTable(extras);
  rex::SetFunctionTable(g_table.data());
  rex::FillIndirectTable(g_base, g_table.data());
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::MenuStickInput, &slots::ResetModelNodesOfKind18, &slots::LobbyMessageSend, &slots::PlaySoundEffect,
        &slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawPromptFirst, &slots::DrawPlayerCard,
        &slots::DrawMatchSetupSummary, &slots::DrawMenuCursor, &slots::DrawViewLayoutRow, &slots::DrawMenuCaption,
        &slots::DrawSelectionBar, &slots::DrawImageQuad, &slots::TextSetPosition, &slots::TextSetColour,
        &slots::TextSetScale, &slots::TextSetWrapWidth, &slots::ObjectRelease, &slots::UpdateViewLayout,
        &slots::MatchStartPrepare, &slots::PlayersStartFlagSetAll, &slots::LobbyCardTextsHook,
        &slots::LanRefreshDrawHook, &slots::SessionOptionApplyA, &slots::SessionOptionApplyB,
        &slots::SessionOptionApplyMode, &slots::SetPlayerOptionBit, &slots::NetEventFlagClear,
        &slots::tb_lobby_start_request, &slots::LobbyPromptHook, &slots::AssetLoadOnce, &slots::DrawIconQuad,
        &slots::DrawCharacterPortrait, &slots::DrawDebugTexturedQuad, &slots::PortraitTableHook,
        &slots::PortraitNameTextHook})
    rex::SetDouble(*s, nothing);
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::PadButtonPressed, &slots::PadButtonsHeld, &slots::LobbyPlayerScan, &slots::PlayerSlotByPlayer,
        &slots::FindOnlinePlayerSlot, &slots::NetTitleWordGet, &slots::NetSessionObjectGetAlias,
        &slots::NetTimeCachedGet, &slots::RandomInt, &slots::PrimaryPlayerSlot, &slots::NetEventFlagGet,
        &slots::ReadyButtonHook, &slots::tb_lobby_host_start, &slots::PointerOnRefreshHook,
        &slots::ClientReadyFlagHook, &slots::PickAlternateOrDefault, &slots::GetPlayerOptionBit3,
        &slots::GetPlayerOptionBit4, &slots::SlotControlLayout, &slots::NetPlayerQueryForMenu})
    rex::SetDouble(*s, zero);
  rex::SetDouble(slots::PeerInfoForCard, one);
  rex::SetDouble(slots::PlayerCardNameDrawHook, text_in_r3);
  rex::SetDouble(slots::NetFlagGet, one);
  rex::SetDouble(slots::SearchEntryPropertiesGet, match_value);
  rex::SetDouble(slots::NetStatusBlockAddr, zero);
  rex::SetDouble(slots::DrawPointedListRow, text_in_r3);
  rex::SetDouble(slots::PropertyGetByte, get_byte);
  rex::SetDouble(slots::PropertyGetWord, get_word);
  rex::SetDouble(slots::PropertySetUInt8, set_byte);
  rex::SetDouble(slots::PropertySetBool, set_byte);
  rex::SetDouble(slots::PropertySetInt32, set_word);
  rex::SetDouble(slots::NetObjectQueryFirst, query_first);
  rex::SetDouble(slots::NetObjectQueryNext, query_next);
  rex::SetDouble(slots::NetObjectIsLocal, is_local);
  rex::SetDouble(slots::NetPlayerSettingGet, player_number);
  rex::SetDouble(slots::FindNetPlayerStateForPlayer, find_state);
  rex::SetDouble(slots::NetPlayersCountGet, players);
  rex::SetDouble(slots::LobbyPlayerQuery, players);
  rex::SetDouble(slots::FoundGamesCount, found_count);
  rex::SetDouble(slots::FoundGameEntry, found_entry);
  rex::SetDouble(slots::NetModeGet, mode);
  rex::SetDouble(slots::NetSessionActiveGet, hosting);
  rex::SetDouble(slots::NetMultiplayerFlagGet, kind);
  rex::SetDouble(slots::LobbyManagerGet, manager);
  rex::SetDouble(slots::TextById, text_by_id);
  rex::SetDouble(slots::MeasureText, measured);
  rex::SetDouble(slots::TextCreateSized, sized);
  rex::SetDouble(slots::TextCreate, text_in_r5);
  rex::SetDouble(slots::DrawMenuHelpText, text_in_r5);
  rex::SetDouble(slots::DrawLobbyPanel, text_in_r3);
  rex::SetDouble(slots::DrawRowValueText, text_in_r3);
}

void call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
  g_ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g_ctx, g_base, slot, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t fixed = kHeader + kProps + kPlayers * kPlayerBytes + kNameBytes;
  if (size < fixed) return 0;
  if (!g_base) {
    g_base = fuzz::GuestMemoryForRun();
    install();
  }
  uint8_t* b = g_base;
  g_in = {(data[0] & 1) != 0, (data[0] & 2) != 0, 0, (data[0] & 4) != 0 ? 2u : 1u, static_cast<int8_t>(data[1]), 0};
  const uint32_t manager_at = 0x3E300000;
  Store32(b, kLobbyManagerInstance, manager_at);
  Store32(b, kBytePropertyClass + kPropertyValueSlot, rex::GuestRoutineAddress(slots::PropertyGetByte));
  Store32(b, kWordPropertyClass + kPropertyValueSlot, rex::GuestRoutineAddress(slots::PropertyGetWord));
  Store16(b, kText, 'T');
  Store16(b, kText + 2, 0);
  // The leaderboard's formats take the name as their only text.
  for (uint32_t k = 0; k < 6; ++k) Store32(b, kLeaderboardFormats + 4 * k, kText);
  for (uint32_t k = 0; k < kProps; ++k) {
    Store32(b, manager_at + kLobbyProps[k], kBytePropertyClass);
    Store8(b, manager_at + kLobbyProps[k] + kValueAt, data[kHeader + k]);
  }
  const uint8_t* p = data + kHeader + kProps;
  for (uint32_t i = 0; i < kPlayers; ++i, p += kPlayerBytes) {
    const uint32_t o = object(i);
    for (uint32_t k = 0; k < kNetPlayerPropertyCount; ++k)
      Store32(b, NetPlayerProperty(o, k), k == kMusicIndex ? kWordPropertyClass : kBytePropertyClass);
    if (p[0] & 0x80) g_in.local |= static_cast<uint8_t>(1u << i);
    Store8(b, NetPlayerProperty(o, kPlayerNumberIndex) + kValueAt, p[0] & 0x7F);
    Store8(b, NetPlayerProperty(o, kAssignedCharacterIndex) + kValueAt, p[1]);
    Store8(b, NetPlayerProperty(o, kRequestedCharacterIndex) + kValueAt, p[2]);
    Store8(b, NetPlayerProperty(o, kSetupValueIndex) + kValueAt, p[3]);
    Store8(b, NetPlayerProperty(o, kStartFlagIndex) + kValueAt, p[4]);
  }
  // The host player's name, exactly as sent: no terminator promised.
  Store32(b, manager_at + kLobbyHostObject, object(0));
  for (uint32_t k = 0; k < kNameBytes; ++k) Store8(b, object(0) + kNetPlayerName + k, p[k]);
  const uint8_t* rest = p + kNameBytes;
  const size_t rest_size = size - fixed;
  std::memset(b + kFound, 0, 64 * 16);
  std::memcpy(b + kFound, rest, std::min<size_t>(rest_size, 64 * 16));
  std::memset(b + kGamerCardRowsA, 0, kGamerCardRows * kGamerCardRowSize);
  std::memcpy(b + kGamerCardRowsA, rest, std::min<size_t>(rest_size, kGamerCardRows * kGamerCardRowSize));
  std::memset(b + kGamerCardRowsB, 0, kGamerCardRows * kGamerCardRowSize);
  std::memcpy(b + kGamerCardRowsB, rest, std::min<size_t>(rest_size, kGamerCardRows * kGamerCardRowSize));

  Store32(b, kGamerCardView, data[2] % 4);
  Store32(b, kGamerCardKind, data[3] & 1);
  Store8(b, kGamerCardResultsReady, data[3] & 2 ? 1 : 0);
  Store32(b, kGamerCardFirstRow, static_cast<uint32_t>(static_cast<int8_t>(data[4])) * 3);
  Store32(b, kGamerCardHot, static_cast<uint32_t>(static_cast<int8_t>(data[5]) % 12));
  Store32(b, kGamerCardVariant, data[6]);
  Store32(b, kGamerCardBoard, data[7]);
  Store32(b, kLanJoinState, 2);
  Store32(b, kLanJoinHighlight, data[8] % 8);
  StoreF32(b, kFrontEndCursorX, static_cast<float>(data[9]) * 1.75f);
  StoreF32(b, kFrontEndCursorY, static_cast<float>(data[10]) * 1.3f);
  Store32(b, kGameTypeIndex, data[11]);
  Store32(b, fe::kMultiplayerStage, data[12]);
  Store32(b, kPointerLobbyPlayer, static_cast<uint32_t>(-1));
  for (uint32_t i = 0; i < 4; ++i) Store8(b, kViewLayoutAvailable + i, (data[13] >> i) & 1);
  // The words on each side of the three per-player tables.
  constexpr uint32_t kGuard = 0x5AFE5AFE;
  Store32(b, kSelectableCharacterCount, kGuard);
  Store32(b, kSearchSetupWord, kGuard);

  call(slots::SyncMatchSetup);
  call(slots::LobbyUpdate);
  call(slots::LobbyDraw);
  call(slots::LanJoinDraw);
  call(slots::LeaderboardScreenDraw);
  g_in.matches = static_cast<int8_t>(data[14]);
  Store32(b, kSessionSearchState, 2);
  Store32(b, kSearchResultHighlight, data[15] % 12);
  call(slots::FrontEndScreen40Draw);
  // The card of the host's player in each of its modes: its name as sent,
  // its strip at the input's place.
  constexpr int32_t kCardModes[] = {-1, 3, 4, 6, 7, 8};
  Store32(b, kPlayerCardObject, object(0));
  Store32(b, kCardRow, static_cast<uint32_t>(kCardModes[data[15] % 6]));
  Store32(b, kPlayerCardWordA, static_cast<uint32_t>(static_cast<int8_t>(data[12])));
  Store32(b, kPlayerCardWordB, data[13] % 84);
  Store32(b, kPlayerCardCharacter, static_cast<uint32_t>(static_cast<int8_t>(data[11])));
  call(slots::PlayerCardDraw);
  if (Load32(b, kSelectableCharacterCount) != kGuard || Load32(b, kSearchSetupWord) != kGuard) __builtin_trap();
  if (static_cast<int32_t>(Load32(b, fe::kMatchPlayerCount)) > 4) __builtin_trap();
  return 0;
}
