#pragma once
// The network front end: the set-up kept in agreement between the machines
// of a session, the network match set-up (29), the lobby (31), the player
// card (37), the LAN join list (30), the network choices (28, 38, 42, 45),
// the online search set-up (39), the search screens (40, 41) and the
// leaderboard (44).
#include "front_end_lobby/match_setup.h"
#include "front_end_setup/front_end_words.h"
#include "front_end_setup/later_screens.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "lobby_control/lobby_cycle.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The screens' handlers: update and draw of 29; draws of 28, 30, 38 to 42,
// 44 and 45; enter, update and draw of the lobby; update and draw of the
// player card.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen28Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen29Update, 0x82100738, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen29Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(LanJoinDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(LobbyEnter, 0x82106E10, void())
TB_DECLARE_GUEST_SIGNED(LobbyUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(LobbyDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(PlayerCardUpdate, 0x82106358, void())
TB_DECLARE_GUEST_SIGNED(PlayerCardDraw, 0x820FE9E8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen38Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen39Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen40Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen41Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen42Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(LeaderboardScreenDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen45Draw, 0, void())

namespace tb::netfront {

// The set-up properties of the lobby manager, by property number: the
// session flags (the one the hosting step sets), then the option
// properties whose ranges fit each word.
inline constexpr uint32_t kSessionFlagsProperty = LobbyPropertyOffset(9);
inline constexpr uint32_t kStageProperty = LobbyPropertyOffset(11);
// The game type is property 12, kGameTypeProperty of the lobby cycle.
inline constexpr uint32_t kModeEntryProperty = LobbyPropertyOffset(13);
inline constexpr uint32_t kMatchLimitProperty = LobbyPropertyOffset(14);
inline constexpr uint32_t kSetupFlagsProperty = LobbyPropertyOffset(15);
inline constexpr uint32_t kModifierMaskProperty = LobbyPropertyOffset(16);
inline constexpr uint32_t kTeamMaskProperty = LobbyPropertyOffset(17);
inline constexpr uint32_t kPlayerCountProperty = LobbyPropertyOffset(20);

// Network player properties the set-up uses, by definition index.
inline constexpr uint32_t kPlayerNumberIndex = 8, kStartFlagIndex = 6, kMusicIndex = 17;
inline constexpr uint32_t kAssignedCharacterIndex = 20, kRequestedCharacterIndex = 21, kSetupValueIndex = 22;
// The host object's word +20 of the lobby manager; a player's record at +12
// of its object, whose byte +12 marks a player of this machine.
inline constexpr uint32_t kLobbyHostObject = 20, kObjectRecord = 12, kRecordLocal = 12;
// The host player's network object, 0 without a lobby manager or a host.
inline uint32_t LobbyHostObject(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base);
  return manager != 0 ? Load32(base, manager + kLobbyHostObject) : 0;
}
// The session object's start-prepared property.
inline constexpr uint32_t kStartPreparedProperty = 728;
inline constexpr uint32_t kNoRequest = 64;
inline constexpr uint32_t kSessionMode = 4;

// The player card's focused row (-1 none, modes 4, 6 and 7 while a value,
// a character or its assignment is chosen) and the name's place.
inline constexpr uint32_t kCardRow = 0x8272C5DC;
inline constexpr uint32_t kCardNameX = 0x8272C608, kCardNameY = 0x8272C60C;  // s32

// The set-up words under the tree's names.
inline constexpr uint32_t kRequestedCharacter = kPlayerAppearance;  // four words
inline constexpr uint32_t kPlayerSetupValue = kPlayerValueRow;     // four words
inline constexpr uint32_t kSessionJoinedFlag = kHostingChosen;     // byte
inline constexpr uint32_t kBackTarget = kBackReplaceScreen;

// The network front end's words no description places: the port's stretch
// of the unplaced block.
inline constexpr uint32_t kNetSetupRow = kUnplacedBase + 0xF5C000;      // s32, -1 none
inline constexpr uint32_t kNetSetupListBase = kUnplacedBase + 0xF5C004;  // s32, game data
inline constexpr uint32_t kNetSetupNote = kUnplacedBase + 0xF5C008;     // wrap width, x, y (f32)
inline constexpr uint32_t kLobbyStartX2 = kUnplacedBase + 0xF5C014;     // f32: START region 2, picker top
inline constexpr uint32_t kLobbyStartY2 = kUnplacedBase + 0xF5C018;
inline constexpr uint32_t kLobbyPickerFirst = kUnplacedBase + 0xF5C01C;  // f32
inline constexpr uint32_t kLobbyPickerStep = kUnplacedBase + 0xF5C020;   // f32
inline constexpr uint32_t kLobbyStatusX = kUnplacedBase + 0xF5C028;      // f32
inline constexpr uint32_t kLobbyStatusMeasureY = kUnplacedBase + 0xF5C02C;
inline constexpr uint32_t kLobbyStatusScale = kUnplacedBase + 0xF5C030;
inline constexpr uint32_t kLobbyStatusWrap = kUnplacedBase + 0xF5C034;
inline constexpr uint32_t kQuickSearchPanelPlace = kUnplacedBase + 0xF5C038;  // x, y (s32)
inline constexpr uint32_t kLeaderboardIconPlace = kUnplacedBase + 0xF5C040;   // x, y, size (f32)
// The leaderboard's formats: rank and name, name, score, time, empty row,
// empty panel (UTF-16 addresses of the game data).
inline constexpr uint32_t kLeaderboardFormats = kUnplacedBase + 0xF5C060;
// The player card's layout (s32): row label x, value x, row step, first row
// y, portrait size, portrait x and y; the pointer band's offset and the
// strip's scroll speed; the band factors F1 < F2 < F3 and the back prompt's
// corner (f32).
inline constexpr uint32_t kCardLayout = kUnplacedBase + 0xF5C078;  // 7 words
inline constexpr uint32_t kCardBandOffset = kUnplacedBase + 0xF5C094;
inline constexpr uint32_t kCardScrollSpeed = kUnplacedBase + 0xF5C098;
inline constexpr uint32_t kCardBandFactors = kUnplacedBase + 0xF5C09C;  // 3 floats
inline constexpr uint32_t kCardBackCorner = kUnplacedBase + 0xF5C0A8;   // x, y
// The card's head: the portrait's texture corners K0 and K1 and its width per
// unit of height; the peer icon's size and its entry of the front end's
// textures (s32).
inline constexpr uint32_t kCardPortraitFloats = kUnplacedBase + 0xF5C0B0;  // K0, K1, Kp (f32)
inline constexpr uint32_t kCardPeerIconSize = kUnplacedBase + 0xF5C0BC;    // f32
inline constexpr uint32_t kCardPeerIconEntry = kUnplacedBase + 0xF5C0C0;   // s32

// A player number a peer sent indexes the four per-player words only below 4.
inline constexpr uint32_t kNetSetupPlayers = 4;

}  // namespace tb::netfront
