#pragma once
// In-game menus, the pause menu and the menus module's small routines. The
// players, options, modifiers, item lists and text bank have headers of their
// own beside this one.
#include "stage_words/game_state_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The step clock.
inline constexpr uint32_t kFrameStampLast = 0x83062E5C;  // u32 microseconds
inline constexpr uint32_t kFrameStampPrev = 0x83062E58;
inline constexpr uint32_t kTickTotal = 0x83062E54;       // s32
inline constexpr uint32_t kTickTotalPrev = 0x82C8AAA4;
inline constexpr uint32_t kFrameTicks = 0x82C8AAA8;       // s32 ticks of the displayed frame
inline constexpr uint32_t kFrameTicksFloatA = 0x82C8AAAC;  // the same as a float (B: frame::kFloatClockStep)
inline constexpr uint32_t kFrameTickFlag = 0x82C8AAB4;

inline constexpr uint32_t kIteratorBaseTable = 0x820160DC;

// Menu text.
inline constexpr uint32_t kTimeTextOffset = 0x82DEDD08;   // s32

// The player carry pairs kept across stages: two words per player.
inline constexpr uint32_t kPlayerCarryPairs = 0x82F60F70;

}  // namespace tb

// Step clock: () the stamps; (ticks) the step's ticks; (ticks) the per-step
// entry that also raises the tick flag.
TB_DECLARE_GUEST_SIGNED(FrameClockReset, 0x82136B88, void())
TB_DECLARE_GUEST_SIGNED(StepTicksSet, 0x82136BC0, void(int32_t))
TB_DECLARE_GUEST_SIGNED(FrameClockTick, 0x82136C50, void(int32_t))
TB_DECLARE_GUEST_SIGNED(UnloadPlayersStep, 0x820C21D8, void())

// (player index)
TB_DECLARE_GUEST_SIGNED(ModifierCodeInputStep, 0x82137F30, void())  // also known as ButtonComboLog, RecordModifierButtonPress
TB_DECLARE_GUEST_SIGNED(PauseMenuUpdate, 0x8213BF80, void())

// (): the radar of the current player's view in a game of several players.
TB_DECLARE_GUEST(DrawPlayerOverlayIcons, 0x820CB9D8)
// (x, y, text, style 0..6, centred, scale) -> 0 for style 0, else 1.
TB_DECLARE_GUEST(DrawMenuTextStyled, 0x8213A2D8)  // also known as RankedNameDraw
// (x, y, ticks, style, scale): the ticks as a two-field time.
TB_DECLARE_GUEST_SIGNED(DrawTimeText, 0x8213A650, void(int32_t, int32_t, int32_t, uint32_t, uint32_t))  // also known as PauseTableCellDraw
// (x, y, value, style, size) -> drawn.
TB_DECLARE_GUEST(NumberCellDraw, 0x8213A5F0)
// (buffer, size, player): the player's placement text.
TB_DECLARE_GUEST_SIGNED(PlayerLabelText, 0x8213A8A8, void(uint32_t, uint32_t, int32_t))
// (player index) -> the player's value for the results' ranking.
TB_DECLARE_GUEST_SIGNED(PlayerScore, 0x8213A720, uint32_t(uint32_t))  // also known as PlayerMenuStateUpdate
// () -> 0 for game type 1, 1 for the others up to 6.
TB_DECLARE_GUEST(GameTypeCheckB, 0x8213AB28)

TB_DECLARE_GUEST_SIGNED(InGameOptionsInput, 0x820C7C20, void())

// (count, four values) -> the index of the greatest, ties at random.
TB_DECLARE_GUEST(PickHighestOfFour, 0x821396D8)  // also known as IndexOfLargestInt

// (46 menu vertices, 46, direction 1 or -1, f1 radius): one gauge arc.
TB_DECLARE_GUEST_SIGNED(BuildMenuBarMesh, 0x820C90D0, void(uint32_t, uint32_t, int32_t, double))  // also known as PlayerFloatCalculation
// (start on page 4 when non-zero): the menu's page words for opening.
TB_DECLARE_GUEST(OpenInGameMenu, 0x820C4280)  // also known as ResetMenuPageState
// (plane matrix, open flag): the current in-game menu page drawn on the view
// model's face; the flag is 1 while the menu is open.
TB_DECLARE_GUEST_SIGNED(InGameMenuDrawDispatch, 0x820C8FA8, void(uint32_t, uint32_t))
// (vertex, x, y, w, h, x base, y base) -> the vertex after the four written.
TB_DECLARE_GUEST_SIGNED(BuildMenuQuad, 0x820C9880, uint32_t(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))

// (player): the debug mode words off, the fly camera at the player's view; (): on.
TB_DECLARE_GUEST_SIGNED(DebugModeWordsOff, 0x821392D0, void())
TB_DECLARE_GUEST_SIGNED(DebugModeWordsOn, 0x82139308, void())
// (iterator, flags) -> the iterator: the base table back, freed on bit 0.
TB_DECLARE_GUEST_SIGNED(IteratorBaseDelete, 0x821393D0, uint32_t(uint32_t, uint32_t))
