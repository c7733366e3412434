#pragma once
// The in-game menu's drawing: the dispatch the view-model pass calls, the
// frame and noise overlay under every page, and the six pages. Each page
// draw also runs its own page's input at fixed points, as the game does.
#include "tb_pch.h"
#include "player_control/player_control.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Image data of the page drawing.
inline constexpr uint32_t kMenuTextColourSelected = 0x82424644;
inline constexpr uint32_t kMenuTextColourSecond = 0x82424648;  // the lines variant's outline colour
inline constexpr uint32_t kItemPageRowColour = 0x82424638;
// Image floats the pages share: the options labels' x (also the volume bars'
// first colour base), the bars' first colour scale, the item view's text x
// (also the bars' second colour scale), and the item views' radius factors.
inline constexpr uint32_t kInGameOptionsLabelX = 0x82003E44, kSliderRedScale = 0x82003E84, kItemLineX = 0x82003DA0;
inline constexpr uint32_t kItemViewRadiusUp = 0x82003DDC, kItemViewRadiusDown = 0x82003DD8;
inline constexpr uint32_t kMainHeadingX = 0x82003D84, kMainHeadingY = 0x82003D88;  // floats
inline constexpr uint32_t kMainListBarHeight = 0x824246B8, kMainListBarWidth = 0x824246BC;  // floats
inline constexpr uint32_t kMainListRowStep = 0x824246C0, kMainListLeft = 0x824246C4,
                          kMainListTop = 0x824246C8;  // s32
inline constexpr uint32_t kNoiseLevelBase = 0x824246CC;  // float
inline constexpr uint32_t kItemPageBandTop = 0x824246D0, kItemPageBandBottom = 0x824246D4;  // s32
inline constexpr uint32_t kOptionRowTable = 0x824245E8;  // ten 8-byte rows: label, three choices
inline constexpr uint32_t kLayoutNameCentres = 0x824246D8;  // four x words of the layout row's names
// The effects volume bar's left, width, height and top, then the music
// bar's x0, width, height and top (floats).
inline constexpr uint32_t kVolumeSliderLeft = 0x824246E8, kVolumeSliderWidth = 0x824246EC,
                          kSliderHeight = 0x824246F0, kSliderTop = 0x824246F4;
inline constexpr uint32_t kMusicBarRect = 0x824246F8;
inline constexpr uint32_t kControlsBodyColour = 0x82424708;
inline constexpr uint32_t kDiagramOriginX = 0x8242470C, kDiagramOriginY = 0x82424710,
                          kDiagramScale = 0x82424714;  // floats
inline constexpr uint32_t kDiagramTextScale = 0x82424718;  // s32
inline constexpr uint32_t kOptionRowY = 0x8242471C;       // float
inline constexpr uint32_t kLayoutRowY = 0x82424720, kLayoutRowX = 0x82424724;  // s32
// The controls page's colour copies, made on its first run under the bits
// of the guard word.
inline constexpr uint32_t kControlsColourGuard = 0x82F1FA8C;
inline constexpr uint32_t kControlsLabelCopy = 0x82F1FA80, kControlsOverlayCopy = 0x82F1FA84,
                          kControlsStickCopy = 0x82F1FA88;
// Two scratch matrices of the frame.
inline constexpr uint32_t kMenuFrameDepth = 0x82F1FA00, kMenuFrameScale = 0x82F1FA40;
// The noise overlay's texture record and pixel shader word.
inline constexpr uint32_t kMenuNoiseShaderWord = 0x82F0DD68;
// Texts of the image: the section buffer's start, the objective line
// prefixes and letter format, the text page's format, the tuning prints.
inline constexpr uint32_t kBriefingPrefixA = 0x82003E48, kBriefingPrefixB = 0x82003E50,
                          kBriefingLetterFormat = 0x82003E58;
inline constexpr uint32_t kTextPageFormat = 0x82003E68;
inline constexpr uint32_t kItemViewTuneFormat = 0x82003DA4, kItemPageTuneFormat = 0x82003E10;

// The text page prints into 500 bytes: 250 units.
inline constexpr uint32_t kTextPageUnits = 250;

// While the game's tuning word is set, the pad edits three camera floats of
// the held item's table entry (left/right and up/down by 2, the shoulder
// buttons scale the radius) and prints them, in table order from `first`,
// with `format`. The item page and the main page's item view each tune
// their own three.
void TuneHeldItemView(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t left_right, uint32_t up_down,
                      uint32_t radius, uint32_t format);

}  // namespace tb

// (matrix, mode): the tabs lit, then the open page (mode 1) or the closed
// overlay (mode 0).
// InGameMenuDrawDispatch, 0x820C8FA8, is declared in game_menus.h.
// (matrix, mode 0/1/other): the menu's frame under a page.
TB_DECLARE_GUEST_SIGNED(DrawInGameMenuFrame, 0x820C4380, void(uint32_t, uint32_t))  // also known as MenuFrameDraw
// (): the noise rectangle that also marks the stencil.
TB_DECLARE_GUEST_SIGNED(DrawMenuNoiseOverlay, 0x820C4E38, void())
// The six pages, each (matrix).
TB_DECLARE_GUEST_SIGNED(MainPageDraw, 0x820C5030, void(uint32_t))  // also known as DrawMainPage
TB_DECLARE_GUEST_SIGNED(InventoryPageDraw, 0x820C5158, void(uint32_t))  // also known as DrawItemsPage
TB_DECLARE_GUEST_SIGNED(DrawControlsPage, 0x820C8420, void(uint32_t))  // also known as ControlsPageDraw
TB_DECLARE_GUEST_SIGNED(DrawOptionsPage, 0x820C8D58, void(uint32_t))  // also known as OptionsPageDraw
TB_DECLARE_GUEST_SIGNED(BriefingPageDraw, 0x820C6A18, void(uint32_t))  // also known as DrawObjectivesPage
TB_DECLARE_GUEST(DrawTextPage, 0x820C7110)
// Page 0's pieces: the heading and rows; the titles; the selected item.
TB_DECLARE_GUEST_SIGNED(MainPageListDraw, 0x820C4630, void())  // also known as OptionsRowStepHook
TB_DECLARE_GUEST_SIGNED(DrawMainPageTitles, 0x820C4938, void())  // also known as MainPageTitleDraw
TB_DECLARE_GUEST_SIGNED(DrawSelectedItemView, 0x820C4A68, void())  // also known as MainPageItemViewDraw
// Page 3's pieces: (matrix, projection) the music bar; () the option rows.
TB_DECLARE_GUEST_SIGNED(DrawMusicVolumeBar, 0x820C82B0, void())
TB_DECLARE_GUEST_SIGNED(DrawOptionRows, 0x820C61A8, void())  // also known as OptionsListDraw, OptionsRowTextHook
// (value to answer, then DrawMenuTextLines' arguments but the last) -> the value.
TB_DECLARE_GUEST(DrawMenuTextLinesKeep, 0x820C2868)
