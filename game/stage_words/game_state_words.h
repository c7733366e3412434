#pragma once
// The game-state words that the menus, the modifiers and the results write
// and every layer reads, with their readers (game_state_words.cpp).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kDebugModeWordA = 0x82DED824;
inline constexpr uint32_t kDebugModeWordB = 0x82DEDBC4;
inline constexpr uint32_t kDebugModeWordC = 0x82DEDBC8;
inline constexpr uint32_t kSoundDiagnosticWord = 0x830633A0;
inline constexpr uint32_t kSoundDiagnosticWordB = 0x830633A4;
inline constexpr uint32_t kQ88ModeOpen = 0x830633B0;
inline constexpr uint32_t kItemViewEditWord = 0x830633C0;
inline constexpr uint32_t kModifierSwitchWord = 0x830633D0;
inline constexpr uint32_t kGamePausedWord = 0x830633EC;
inline constexpr uint32_t kNetEndWaitStart = 0x830633FC;
// 0x830633F0 (the input hold word) and 0x830633F8 (the results countdown)
// are kGameStateChangeA and life::kGameStateChangeB (player_life.h).
inline constexpr uint32_t kViewStateWord = 0x83063794;

}  // namespace tb

// () -> the word, unchanged.
TB_DECLARE_GUEST_SIGNED(ReadWordDED824, 0x82139320, uint32_t())  // the view-frame switch word
TB_DECLARE_GUEST_SIGNED(ReadWordDEDBC4, 0x82139330, uint32_t())  // also known as ReadControlMode
TB_DECLARE_GUEST_SIGNED(ReadWordDEDBC8, 0x82139340, uint32_t())  // also known as ReadControlSubMode
TB_DECLARE_GUEST_SIGNED(ReadSoundDiagnosticWord, 0x82139350, uint32_t())  // also known as SoundDebugFlagA
TB_DECLARE_GUEST_SIGNED(ReadWord0633A4, 0x82139360, uint32_t())  // also known as SoundDebugFlagB
TB_DECLARE_GUEST_SIGNED(ReadQ88ModeOpen, 0x82139370, uint32_t())
// The modifier switch word that modifier 24 sets and the fall reads; the
// fall calls it ModifierStateWord.
TB_DECLARE_GUEST_SIGNED(ReadModifierSwitchWord, 0x821393A0, uint32_t())  // also known as GetSharedGameWordB, ReadWord3063D0
TB_DECLARE_GUEST_SIGNED(ItemViewEditMode, 0x821393C0, uint32_t())  // also known as MenuTuneActive
// The word that keeps flashes and fire sounds off in split games.
TB_DECLARE_GUEST_SIGNED(ReadWord3063EC, 0x8213B200, uint32_t())
TB_DECLARE_GUEST_SIGNED(ReadViewStateWord, 0x8213D720, uint32_t())
// (value): the modifier switch word.
TB_DECLARE_GUEST_SIGNED(SetModifierSwitchWord, 0x821393B0, void(uint32_t))  // also known as SetSharedGameWordB
