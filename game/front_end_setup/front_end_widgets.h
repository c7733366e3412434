#pragma once
// The widgets every front-end screen shares: the cursor, captions, prompts,
// list rows, the menu model's switch nodes, portraits and small tests.
#include "front_end_setup/front_end_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (caption text or 0, x, top y, row height, area value A, area value B,
// fixed-place flag): the caption, the list area opened, the pointer row.
TB_DECLARE_GUEST_SIGNED(DrawMenuCaption, 0x820EAAC0, void(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t))
// (); (icon flag): the two prompts with their highlight and icon.
TB_DECLARE_GUEST_SIGNED(DrawPromptFirst, 0x820EACD8, void())
TB_DECLARE_GUEST_SIGNED(DrawPromptSecond, 0x820EAE68, void(uint64_t))
// (destination, format, values...): into 4 bytes.
TB_DECLARE_GUEST(FormatShortText, 0x820F5478)

// (output matrix): the menu backdrop's camera.
TB_DECLARE_GUEST_SIGNED(SetMenuCameraMatrices, 0x820EB288, void(uint32_t))
// (f1 x, f2 y, f3 width, f4 height, colour, shader word).
TB_DECLARE_GUEST_SIGNED(DrawSlantedPanel, 0x820EB358, void(float, float, float, float, uint32_t, uint32_t))
// (clip left, clip right, centre x, centre y, character, enlargement, test
// routine): one portrait faded at the clip edges.
TB_DECLARE_GUEST_SIGNED(DrawCharacterPortrait, 0x820EBC28, void(int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t))
// () -> 1 when the cursor lies on the lobby's panel grid.
TB_DECLARE_GUEST_SIGNED(LobbyPlayerScan, 0x820EB5E8, uint32_t())
// Empty routines of the screen tables.
TB_DECLARE_GUEST_SIGNED(FrontEndEmptyA, 0x820EA2F8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndEmptyB, 0x820EB0B8, void())

// (model record): the kind-18 switch nodes hidden; entries 8 and 15 shown,
// 9..11 and 16..18 hidden.
TB_DECLARE_GUEST_SIGNED(ResetModelNodesOfKind18, 0x820EC288, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetModelNodesOfKind18, 0x820EC308, void(uint32_t))
// (scale pair or 0): the cursor moved by the menu pad's sticks.
TB_DECLARE_GUEST_SIGNED(MenuStickInput, 0x820EC448, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawMenuCursor, 0x820EC700, void())  // also known as DrawFrontEndBackground
// (): the back prompt.
TB_DECLARE_GUEST_SIGNED(DrawPromptThird, 0x820EC830, void())
// (the text block's ten words, f1 size): block or line form.
TB_DECLARE_GUEST_SIGNED(DrawMenuHelpText, 0x820EC9C0,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t, float))
// (point index): the cursor on a projected point of the menu model.
TB_DECLARE_GUEST_SIGNED(PlaceCursorOnMenuPoint, 0x820ECA70, void(uint32_t))
// (x, y, alignment x, alignment y, text, font, style).
TB_DECLARE_GUEST_SIGNED(DrawTitleScreenText, 0x820ECAE0, void(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NextSetupRow, 0x820ECBB8, void())
// (count): per-player defaults filled up to the count.
TB_DECLARE_GUEST_SIGNED(SetFrontEndPlayerCount, 0x820ECC28, void(int32_t))
// () -> 1 when every objective that applies at the difficulty is complete.
// Also known as AllObjectivesComplete, which here names the stage's own test
// at 0x820CC338.
TB_DECLARE_GUEST_SIGNED(StageObjectivesAllComplete, 0x820ECC88, uint32_t())
// (menu modifier id) -> 1 when the primary profile may use it.
TB_DECLARE_GUEST_SIGNED(ModifierListEntry, 0x820ECD28, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(CursorOnBackRegion, 0x820ED138, uint32_t())
TB_DECLARE_GUEST_SIGNED(CursorOnSecondPrompt, 0x820ED178, uint32_t())
// (item count): the highlight below the visible items.
TB_DECLARE_GUEST_SIGNED(LayoutMenuItems, 0x820EE118, void(int32_t))

// (text, highlight, enabled, small): one list row, the list area moved on.
TB_DECLARE_GUEST_SIGNED(DrawLobbyPanel, 0x820F5558, void(uint32_t, uint32_t, uint32_t, uint32_t))
// Port routine: the same row for a text from outside the game (a player's
// name), drawn and measured with inline tags off.
TB_DECLARE_GUEST_SIGNED(DrawLobbyPanelPlain, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (text, enabled): highlighted when first enabled at or below the pointer.
TB_DECLARE_GUEST_SIGNED(DrawPointedListRow, 0x820F5848, void(uint32_t, uint32_t))
// (text): in the value column beside the last row.
TB_DECLARE_GUEST_SIGNED(DrawRowValueText, 0x820F54C8, void(uint32_t))
// (highlighted row, edit flag, row counter address).
TB_DECLARE_GUEST_SIGNED(DrawModifierNameList, 0x820F2F40, void(int32_t, uint32_t, uint32_t))
// (text, counter address, edit, available, highlight, on).
TB_DECLARE_GUEST_SIGNED(DrawModifierRow, 0x820F2CB0, void(uint32_t, uint32_t, uint64_t, uint64_t, uint64_t, uint64_t))
// (pad) -> 1 when a stick is past the dead zone.
TB_DECLARE_GUEST_SIGNED(MenuStickSample, 0x820F4500, uint32_t(int32_t))
// (screen) -> 0 where another pad may not take the menu over.
TB_DECLARE_GUEST_SIGNED(ScreenAllowsPadTakeover, 0x820F45A0, uint32_t(int32_t))
// () -> 1 outside a session or 5000 units after the lobby was entered.
TB_DECLARE_GUEST_SIGNED(LobbyEntryDelayPassed, 0x820F3640, uint32_t())
