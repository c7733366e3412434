#pragma once
// The front end's mode and set-up state.
#include "tb_pch.h"

// -> 1 while a network game is being played
TB_DECLARE_GUEST(NetworkPlayActive, 0x820EBBF8)
// -> the selected game-type index
TB_DECLARE_GUEST(GetGameTypeIndex, 0x820EC268)
TB_DECLARE_GUEST(InitFrontEndState, 0x820EA948)
// -> 1 in a network game
TB_DECLARE_GUEST(IsNetworkGame, 0x820EBB98)
// (byte): the front end's notice byte; (word): its network state word.
TB_DECLARE_GUEST(SetFrontEndNoticeByte, 0x820EA488)
TB_DECLARE_GUEST(SetFrontEndNetState, 0x820EA498)
// (player index) -> the player's marker number from the front end's player entry.
TB_DECLARE_GUEST(PlayerMarkerNumber, 0)
// (player index) -> the control layout chosen for that player's slot.
TB_DECLARE_GUEST(GetPlayerControlLayout, 0x820EB880)
// (player index) -> the byte that picks the voice of that player's character.
TB_DECLARE_GUEST(MultiplayerCharacterFlag, 0x820EB9E8)
TB_DECLARE_GUEST(ClearScreenHistory, 0x820EA4A8)
// (player) -> f1 values of the player's set-up row
TB_DECLARE_GUEST(PlayerSetupValueA, 0)
TB_DECLARE_GUEST(PlayerSetupValueB, 0)
// -> the match time limit and the score limit of the set-up
TB_DECLARE_GUEST(SetupMatchTimeLimit, 0)
TB_DECLARE_GUEST(CurrentSetupRowValue, 0x820EBB70)
TB_DECLARE_GUEST(ApplyPlayerOptionsAtStageStart, 0x820EB8C0)
// () -> the difficulty-3 rating pull, 0.0 at other difficulties.
TB_DECLARE_GUEST(AnimationRateForDifficulty, 0x82108C30)
// () -> the difficulty-3 damage rate, 1.0 at other difficulties.
TB_DECLARE_GUEST(AnimationRateForDifficultyAlt, 0x82108C78)
// () -> the split layout word; the menu player's index.
TB_DECLARE_GUEST(ReadFrontEndWord424, 0x820EB800)
TB_DECLARE_GUEST(GetMenuPlayerIndex, 0x820EA698)

// () -> 1 when game option bit 0x20 is set.
TB_DECLARE_GUEST(GameOptionBit5Set, 0x820EBA90)
TB_DECLARE_GUEST(GetViewLayoutWord, 0)
// (player index) -> the multiplayer body and head choices.
TB_DECLARE_GUEST(MultiplayerBodyChoice, 0)
TB_DECLARE_GUEST(MultiplayerHeadChoice, 0)
// () -> the current mode's eight 8-byte item slot records.
TB_DECLARE_GUEST(CurrentModeItemSlots, 0)
// () -> the enemy accuracy / damage setting at difficulty 3, else 1.0.
TB_DECLARE_GUEST(ShotAccuracyFactor, 0x82108D08)
TB_DECLARE_GUEST(ShotDamageFactor, 0x82108CC0)
// (): the stage completion recorded for the menu player.
TB_DECLARE_GUEST(RecordMissionResult, 0x82108D50)
// () -> 1 in a network kind of game whose set-up restricts the modes.
TB_DECLARE_GUEST(NetworkKindCheck, 0x820EBBB0)
// () -> how many players the split layout holds: 4, 2 or 1.
TB_DECLARE_GUEST(PlayerLimitFromSetup, 0x820EB810)
// (player index) -> the local user (0..3) that plays it, -1 none.
TB_DECLARE_GUEST(LocalUserIndexForPlayer, 0x820EA6A8)
// (16-bit buffer, units, 16-bit format, values...).
TB_DECLARE_GUEST(FormatText, 0x820EA440)
// (): the front-end word that modifier 1 sets to 64.
TB_DECLARE_GUEST(SetFrontEndWord64, 0x820EB958)
