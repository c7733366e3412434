#pragma once
// The game's set-up as the front end's set-up screens chose it (a network
// game, the game type, the difficulty's factors, the players' characters,
// layouts and items, the stage table): the front end writes these words and
// every layer reads them, so they stand below the players and the gameplay
// with their readers, and include nothing above them.
#include "signed_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Set-up words of the front end's state blocks.
inline constexpr uint32_t kFrontEndMode = 0x8272B36C;  // 2 = a network game
inline constexpr int32_t kNetworkMode = 2;
inline constexpr uint32_t kFrontEndNetState = 0x8272B398;
inline constexpr uint32_t kQ88Rate1 = 0x8272B3B0, kQ88Rate2 = 0x8272B3B4, kQ88Rate3 = 0x8272B3B8;
inline constexpr uint32_t kSetupFlagsByte = 0x8272B3BD;
inline constexpr uint32_t kMenuPlayerIndex = 0x8272B3D8;
inline constexpr uint32_t kSelectableCharacterCount = 0x8272B3E8;
inline constexpr uint32_t kPlayerCharacter = 0x8272B3EC;  // four words, negative = the player's own index
inline constexpr uint32_t kPlayerValueRow = 0x8272B40C;   // four words
inline constexpr uint32_t kSetupRowIndex = 0x8272B420;
inline constexpr uint32_t kViewLayout = 0x8272B424;
inline constexpr uint32_t kUserPlayerIndex = 0x8272B428;  // four words, -1 = user not in the set-up
inline constexpr uint32_t kNetworkMultiplayerChosen = 0x82F60FB4;
inline constexpr uint32_t kNetStatusFlags = 0x82F61020;        // byte
inline constexpr uint32_t kUserAssignmentActive = 0x82F61023;  // byte
inline constexpr uint32_t kQ88Rate4 = 0x82F6104C;
inline constexpr uint32_t kFrontEndPlayerCount = 0x82F6107C;
inline constexpr uint32_t kGameTypeIndex = 0x82F61084;
inline constexpr uint32_t kYesNoChoice = 0x82F61090;  // byte

// Tables of the image the set-up indexes.
inline constexpr uint32_t kStageRows = 0x8272B570;
inline constexpr uint32_t kStageRowCount = 30;
inline constexpr uint32_t kSetupRows = 0x8272B8B8;       // 12-byte rows
inline constexpr uint32_t kCharacterTable = 0x8272BA80;  // 12-byte rows
inline constexpr uint32_t kCharacterRows = 64;           // up to the player value table
inline constexpr uint32_t kPlayerValueTable = 0x8272BD80;  // 8-byte rows

// One stage row of the stage table: its label, its name's text id (the list
// ends at the first row whose id is 0) and the shorter name the stage grid
// prefers (0 = none).
struct StageRow {
  be<uint32_t> label;          // +0, 16-bit text
  be<uint16_t> name_id;        // +4
  be<uint16_t> short_name_id;  // +6
  be<int32_t> stage;           // +8, negative = no playable stage
  be<uint32_t> unused12;
  be<uint32_t> word16;     // +16
  be<int32_t> progress;    // +20, progress index and grid cell
  be<uint32_t> objectives;  // +24
};
static_assert(sizeof(StageRow) == 28 && offsetof(StageRow, progress) == 20);

inline StageRow& StageRowAt(uint8_t* base, uint32_t row) {
  return View<StageRow>(base, kStageRows + 28 * row);
}

// One character table row.
struct CharacterRow {
  uint8_t byte0, byte1, byte2, byte3;  // +3 the portrait record
  be<uint16_t> half4, half6;
  be<float> value;  // +8
};
static_assert(sizeof(CharacterRow) == 12);

}  // namespace tb

// -> 1 in a network game once its network item was chosen
TB_DECLARE_GUEST_SIGNED(NetworkGameStartFlag, 0x820EBBF8, uint32_t())  // also known as NetworkPlayActive

// -> the selected game-type index; (type).
TB_DECLARE_GUEST_SIGNED(GetGameTypeIndex, 0x820EC268, int32_t())
TB_DECLARE_GUEST_SIGNED(SetGameTypeIndex, 0x820EC278, void(uint32_t))

// -> 1 in a network game
TB_DECLARE_GUEST_SIGNED(IsNetworkGame, 0x820EBB98, uint32_t())
// -> players of the match (1 outside a network game)
TB_DECLARE_GUEST_SIGNED(GetMatchPlayerCount, 0x820F6290, int32_t())

// (byte): the front end's notice byte; (word): its network state word.
TB_DECLARE_GUEST_SIGNED(SetFrontEndNoticeByte, 0x820EA488, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetFrontEndNetState, 0x820EA498, void(uint32_t))

// -> words +8, +4 and (+4 / 60) x 1000 of the current set-up row.
TB_DECLARE_GUEST_SIGNED(CurrentSetupRowValue, 0x820EBB70, int32_t())
TB_DECLARE_GUEST_SIGNED(CurrentSetupRowTime, 0x820EBB00, int32_t())
TB_DECLARE_GUEST_SIGNED(CurrentSetupRowTimeMs, 0x820EBB28, int32_t())  // also known as SetupTimeLimitMs

// () -> f1 the custom difficulty's values while the difficulty is 3, else
// neutral: the animation rate (0.0), the character factor, the damage and
// the hit-rate factors of the shots on the player (1.0).
TB_DECLARE_GUEST_SIGNED(AnimationRateForDifficulty, 0x82108C30, double())
TB_DECLARE_GUEST_SIGNED(CharacterFactorForDifficulty, 0x82108C78, double())  // also known as AnimationRateForDifficultyAlt

// () -> the view layout 0..3; the menu player's index.
TB_DECLARE_GUEST_SIGNED(ReadFrontEndWord424, 0x820EB800, int32_t())
TB_DECLARE_GUEST_SIGNED(GetMenuPlayerIndex, 0x820EA698, int32_t())

// () -> 1 when set-up flag bit 5 picks the per-character floats.
TB_DECLARE_GUEST_SIGNED(UseCharacterFloats, 0x820EBA90, uint32_t())  // also known as GameOptionBit5Set

// () -> the current mode's eight 8-byte item slot records.
TB_DECLARE_GUEST_SIGNED(ShotHitRateFactorForDifficulty, 0x82108D08, double())  // also known as ShotAccuracyFactor
TB_DECLARE_GUEST_SIGNED(ShotDamageFactorForDifficulty, 0x82108CC0, double())  // also known as ShotDamageFactor

// () -> 1 in a network kind of game whose set-up restricts the modes
// (built with the front end's set-up words, which it reads with the network
// transport's play word).
TB_DECLARE_GUEST_SIGNED(NetworkKindCheck, 0x820EBBB0, uint32_t())

// () -> how many views the layout holds: 4, 2 or 1.
TB_DECLARE_GUEST_SIGNED(FrontEndViewCount, 0x820EB810, uint32_t())  // also known as PlayerLimitFromSetup

// (first, second): the current player's item pair, which the menus name.
// Also known as SetPlayerItemPair and StorePlayerCarryPair.
TB_DECLARE_GUEST_SIGNED(RecordPlayerItemPair, 0x82108ED0, void(uint32_t, uint32_t))

// (player, slot 0..1) -> the name text of the player's item.
TB_DECLARE_GUEST_SIGNED(PlayerItemName, 0x820EAA98, uint32_t(uint32_t, uint32_t))  // also known as PlayerTableText

// (): the selectable character count becomes 64.
TB_DECLARE_GUEST_SIGNED(SetSelectableCharacterCount64, 0x820EB958, void())  // also known as SetFrontEndWord64

// The stage table: (stage) -> progress index; (progress index) -> row.
TB_DECLARE_GUEST_SIGNED(ProgressIndexForStage, 0x820EB008, int32_t(int32_t))  // also known as FindStageRecordIndex
TB_DECLARE_GUEST_SIGNED(StageRowForProgressIndex, 0x820EB6A0, int32_t(int32_t))

// Local users and the per-player set-up tables.
// () -> users in the set-up; (player) -> its local user, -1 none.
TB_DECLARE_GUEST_SIGNED(AssignedUserCount, 0x820EA6F8, uint32_t())
TB_DECLARE_GUEST_SIGNED(LocalUserIndexForPlayer, 0x820EA6A8, int32_t(int32_t))
// (user): joined as the next player with a character no other shows;
// (): players renumbered densely in user order.
TB_DECLARE_GUEST_SIGNED(AssignUserToPlayer, 0x820EA880, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CompactUserAssignment, 0x820EA758, void())

// (player) -> fields of its character row: bytes +2, +3, halves +4, +6;
// f1 its float (set-up flag bit 5) or 1.0; f1 its value-table float. Byte
// +3 is the portrait record, also the split-screen marker's number
// (PlayerMarkerNumber); the halves are the multiplayer body and head
// (MultiplayerBodyChoice, MultiplayerHeadChoice of the body model step).
TB_DECLARE_GUEST_SIGNED(PlayerCharacterByte2, 0x820EB9E8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerCharacterByte3, 0x820EB9A8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerCharacterHalf4, 0x820EBA28, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerCharacterHalf6, 0x820EB968, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerCharacterFloat, 0x820EBAA0, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerValueRowFloat, 0x820EBA68, double(uint32_t))
