#pragma once
// The player table and the current player: the player order, player records
// and their creation, player indexes, users and the network state of each
// player, and the mode table's index.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The block of player globals beside the four record words (kPlayerRecords)
// and the current record word (kCurrentPlayerWord).
inline constexpr uint32_t kModeIndexWord = 0x82F1FA94;
inline constexpr uint32_t kNextPlayerSerial = 0x82F1FAA8;
inline constexpr uint32_t kPlayerOrder = 0x82F1FC78;  // four s32, a permutation of 0..3
inline constexpr uint32_t kModeTable = 0x8241CDE8;     // image data, 12-byte entries
inline constexpr uint32_t kModeItemSlotsField = 4;     // the mode's eight item slot records
inline constexpr uint32_t kModeEntrySize = 12;
inline constexpr uint32_t kModeEntryNetworkFlag = 8;  // byte

// PlayerRecord fields these routines own beyond the typed view's.
inline constexpr uint32_t kPlayerRecordSize = 8576;
inline constexpr uint32_t kPlayerFactorA = 4728;
inline constexpr uint32_t kPlayerFactorB = 4732;
inline constexpr uint32_t kPlayerNetStat = 8280;
inline constexpr uint32_t kPlayerSerial = 8288;
inline constexpr uint32_t kPlayerLocalOrdinal = 8528;
inline constexpr uint32_t kPlayerName = 8532;  // 16 wide characters with the end
inline constexpr uint32_t kPlayerNameUnits = 16;

// PlayerStatsRecord fields.
inline constexpr uint32_t kStatFloatA = 92;
inline constexpr uint32_t kStatFloatB = 100;
inline constexpr uint32_t kStatKillsAgainst = 36;  // 4 x u32, by victim
inline constexpr uint32_t kStatNetByte = 104;

// The name a player gets when nothing better is known (a wide text).
inline constexpr uint32_t kDefaultPlayerName = 0x82003EAC;
// Network-player objects (the class descriptor is kNetObjectQueryClass).
inline constexpr uint32_t kNetPlayerUserIndex = 820;
inline constexpr uint32_t kNetPlayerName = 768;  // 8-bit text
inline constexpr uint32_t kNetPlayerProperties = 1336;  // 52-byte properties
inline constexpr uint32_t kNetPropertySize = 52;

}  // namespace tb

// -> present players
TB_DECLARE_GUEST_SIGNED(CountPlayers, 0x820C9AF0, uint32_t())

// (player index): that player becomes current
TB_DECLARE_GUEST_SIGNED(SelectCurrentPlayer, 0x820C9B40, void(uint32_t))

// -> index of the current player
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerIndex, 0x820C9B80, int32_t())

// (player index) -> 1 when the player has no player-state object or its
// owner is this console, else 0.
TB_DECLARE_GUEST_SIGNED(PlayerNetValue, 0x820CA560, uint32_t(uint32_t))

// (player index) -> the user index that player's pad belongs to
TB_DECLARE_GUEST_SIGNED(UserIndexForPlayer, 0x820CA110, int32_t(uint32_t))

// -> the network player state of the current player, 0 for none
TB_DECLARE_GUEST_SIGNED(FindNetPlayerStateForCurrentPlayer, 0x820CA338, uint32_t())

TB_DECLARE_GUEST_SIGNED(CurrentPlayerNetValue, 0x820CA520, uint32_t())

// (player index) -> its place among the present players (0 the first).
TB_DECLARE_GUEST_SIGNED(PlayerOrdinal, 0x820CA060, uint32_t(int32_t))

// (body position) -> the index of the player whose body it is, -1 none.
TB_DECLARE_GUEST_SIGNED(FindPlayerIndexByObject, 0x820C9B90, int32_t(uint32_t))

// (player index) -> that player's replicated player-state object, 0 when none.
TB_DECLARE_GUEST_SIGNED(FindNetPlayerStateForPlayer, 0x820CA3E8, uint32_t(uint32_t))
// (): the replicated statistics of every network player into its records
// (also known as RemotePlayerStatsMirror: the properties 12..19 of the
// record, the embedded properties 4..11 counted from the player index).
TB_DECLARE_GUEST_SIGNED(CopyNetPlayerStats, 0x820CA958, void())

// (f1) -> player +4728 / +4732.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerFactor, 0x820C9C30, void(double))
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerFactorB, 0x820C9C40, void(double))
// (width, height), (left, top) -> player +2304.. / +2308..
TB_DECLARE_GUEST_SIGNED(SetPlayerViewportSize, 0x820C9C00, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerViewportOrigin, 0x820C9C18, void(uint32_t, uint32_t))

