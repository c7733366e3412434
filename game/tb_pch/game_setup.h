#pragma once
// The game's set-up as the front end's set-up screens chose it (a network
// game, the game type, the difficulty's factors, the players' characters,
// layouts and items, the stage table): defined by the front end, read by
// every layer below it, so declared here below them all.
#include "tb_pch.h"

// -> 1 in a network game once its network item was chosen
TB_DECLARE_GUEST(NetworkGameStartFlag, 0x820EBBF8)  // also known as NetworkPlayActive

// -> the selected game-type index; (type).
TB_DECLARE_GUEST(GetGameTypeIndex, 0x820EC268)
TB_DECLARE_GUEST(SetGameTypeIndex, 0x820EC278)

// -> 1 in a network game
TB_DECLARE_GUEST(IsNetworkGame, 0x820EBB98)

// (byte): the front end's notice byte; (word): its network state word.
TB_DECLARE_GUEST(SetFrontEndNoticeByte, 0x820EA488)
TB_DECLARE_GUEST(SetFrontEndNetState, 0x820EA498)

// (player index) -> the control layout chosen for that player's slot.
TB_DECLARE_GUEST(GetPlayerControlLayout, 0x820EB880)

// -> words +8, +4 and (+4 / 60) x 1000 of the current set-up row.
TB_DECLARE_GUEST(CurrentSetupRowValue, 0x820EBB70)
TB_DECLARE_GUEST(CurrentSetupRowTime, 0x820EBB00)
TB_DECLARE_GUEST(CurrentSetupRowTimeMs, 0x820EBB28)  // also known as SetupTimeLimitMs

// () -> f1 the custom difficulty's values while the difficulty is 3, else
// neutral: the animation rate (0.0), the character factor, the damage and
// the hit-rate factors of the shots on the player (1.0).
TB_DECLARE_GUEST(AnimationRateForDifficulty, 0x82108C30)
TB_DECLARE_GUEST(CharacterFactorForDifficulty, 0x82108C78)  // also known as AnimationRateForDifficultyAlt

// () -> the view layout 0..3; the menu player's index.
TB_DECLARE_GUEST(ReadFrontEndWord424, 0x820EB800)
TB_DECLARE_GUEST(GetMenuPlayerIndex, 0x820EA698)

// () -> 1 when set-up flag bit 5 picks the per-character floats.
TB_DECLARE_GUEST(UseCharacterFloats, 0x820EBA90)  // also known as GameOptionBit5Set

// () -> the current mode's eight 8-byte item slot records.
TB_DECLARE_GUEST(CurrentModeItemSlots, 0)
TB_DECLARE_GUEST(ShotHitRateFactorForDifficulty, 0x82108D08)  // also known as ShotAccuracyFactor
TB_DECLARE_GUEST(ShotDamageFactorForDifficulty, 0x82108CC0)  // also known as ShotDamageFactor

// (): the stage completion recorded for the menu player.
TB_DECLARE_GUEST(RecordMissionResult, 0x82108D50)

// () -> 1 in a network kind of game whose set-up restricts the modes.
TB_DECLARE_GUEST(NetworkKindCheck, 0x820EBBB0)

// () -> how many views the layout holds: 4, 2 or 1.
TB_DECLARE_GUEST(FrontEndViewCount, 0x820EB810)  // also known as PlayerLimitFromSetup

// (first, second): the current player's item pair, which the menus name.
// Also known as SetPlayerItemPair and StorePlayerCarryPair.
TB_DECLARE_GUEST(RecordPlayerItemPair, 0x82108ED0)

// (player, slot 0..1) -> the name text of the player's item.
TB_DECLARE_GUEST(PlayerItemName, 0x820EAA98)  // also known as PlayerTableText

// (): the selectable character count becomes 64.
TB_DECLARE_GUEST(SetSelectableCharacterCount64, 0x820EB958)  // also known as SetFrontEndWord64

// The stage table: (stage) -> progress index; (progress index) -> row;
// (progress index) -> the highest difficulty that may start, -1 none;
// (difficulty) -> its name text, 0 outside 0..3.
TB_DECLARE_GUEST(ProgressIndexForStage, 0x820EB008)  // also known as FindStageRecordIndex
TB_DECLARE_GUEST(StageRowForProgressIndex, 0x820EB6A0)
TB_DECLARE_GUEST(StageAvailableState, 0x820EB6F8)
TB_DECLARE_GUEST(DifficultyNameText, 0x820EB050)

// Local users and the per-player set-up tables.
// () -> users in the set-up; (player) -> its local user, -1 none.
TB_DECLARE_GUEST(AssignedUserCount, 0x820EA6F8)
TB_DECLARE_GUEST(LocalUserIndexForPlayer, 0x820EA6A8)

// (player) -> fields of its character row: bytes +2, +3, halves +4, +6;
// f1 its float (set-up flag bit 5) or 1.0; f1 its value-table float. Byte
// +3 is the portrait record, also the split-screen marker's number
// (PlayerMarkerNumber); the halves are the multiplayer body and head
// (MultiplayerBodyChoice, MultiplayerHeadChoice of the body model step).
TB_DECLARE_GUEST(PlayerCharacterByte2, 0x820EB9E8)
TB_DECLARE_GUEST(PlayerCharacterByte3, 0x820EB9A8)
TB_DECLARE_GUEST(PlayerCharacterHalf4, 0x820EBA28)
TB_DECLARE_GUEST(PlayerCharacterHalf6, 0x820EB968)
TB_DECLARE_GUEST(PlayerCharacterFloat, 0x820EBAA0)
TB_DECLARE_GUEST(PlayerValueRowFloat, 0x820EBA68)
