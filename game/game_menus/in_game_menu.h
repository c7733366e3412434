#pragma once
// The game's own in-game menu: the words of its pages, cursors and effects,
// put back to the closed menu at every stage start, and the routines of its
// input and pages.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A vertex of the menus' flat meshes: x, the game's 0.0f word, z, a zero
// word, two more 0.0f words, then red, green, blue and alpha.
struct MenuVertex {
  be<float> x;
  be<uint32_t> y;       // +4
  be<float> z;          // +8
  be<uint32_t> word12;
  be<uint32_t> u, v;    // +16
  uint8_t colour[4];    // +24
};
static_assert(sizeof(MenuVertex) == 28 && offsetof(MenuVertex, colour) == 24);

inline constexpr uint32_t kInGameMenuPage = 0x82F1F970;  // 0 main list, 1..5 sub-pages
inline constexpr uint32_t kInGameMenuFocus = 0x82F1F974;
inline constexpr uint32_t kOptionsPageRow = 0x82F1F978;
inline constexpr uint32_t kInGameMenuRow = 0x82F1F97C;
inline constexpr uint32_t kTextPageEntry = 0x82F1F980;
inline constexpr uint32_t kMenuChanged = 0x82F1F984;      // byte
inline constexpr uint32_t kMenuReturnWord = 0x82F1F988;   // cleared on every return to the main list
inline constexpr uint32_t kMenuSubState = 0x82F1F98C;
inline constexpr uint32_t kItemPageScroll = 0x82F1F994;
inline constexpr uint32_t kItemPageScrollTarget = 0x82F1F998;
inline constexpr uint32_t kItemPageCursor = 0x82F1F99C;
inline constexpr uint32_t kItemPagePosition = 0x82F1F9A0;  // float
// Image float: where in its row the item page's position rests.
inline constexpr uint32_t kItemPageRowCentre = 0x82003D38;
inline constexpr uint32_t kItemPageScrollSettled = 0x82F1F9A4;
inline constexpr uint32_t kItemPageSelectTimer = 0x82F1F9A8;
inline constexpr uint32_t kMenuOpenFloatA = 0x82F1F9AC;
inline constexpr uint32_t kMenuOpenFloatB = 0x82F1F9B0;
inline constexpr uint32_t kMenuStickReadyH = 0x82F1F9B8;
inline constexpr uint32_t kMenuStickReadyV = 0x82F1F9BC;
inline constexpr uint32_t kItemPageStickHeld = 0x82F1F9C0;
inline constexpr uint32_t kMenuScanlineAlpha = 0x82F1F9CC;
inline constexpr uint32_t kMenuPhase = 0x82F1F9D0;         // float
inline constexpr uint32_t kMenuScanlinePosition = 0x82F1F9F8;
inline constexpr uint32_t kMenuHighlightColour = 0x82F1F9FC;  // animated; the text colour at stage start
inline constexpr uint32_t kMenuTextColour = 0x8242463C;
inline constexpr uint32_t kMenuTextColourHigh = 0x82424640;
inline constexpr uint32_t kMenuTextColourDim = 0x82424594;
inline constexpr uint32_t kMenuSection = 0x82424588;  // objectives page section 0..4
inline constexpr uint32_t kMenuSectionB = 0x82424590;
inline constexpr uint32_t kMenuPulseCountdown = 0x82424654;
inline constexpr uint32_t kMenuPulseValue = 0x82424658;
inline constexpr uint32_t kMenuPulseValueCountdown = 0x8242465C;
inline constexpr uint32_t kMenuFlicker = 0x82424660;
inline constexpr uint32_t kMenuBurstThreshold = 0x82424664;  // low 16 bits
inline constexpr uint32_t kMenuExtraSoundChance = 0x82424668;
inline constexpr uint32_t kMenuAnimSpeed = 0x8242466C;  // float
inline constexpr uint32_t kMenuToggleHalf = 0x82424670;  // u16
inline constexpr uint32_t kQuitToFrontEnd = 0x82F60FD0;

// Data of the image the input reads.
inline constexpr uint32_t kOptionThirdValueFlags = 0x824245EE;  // u16, 8 bytes apart
inline constexpr uint32_t kMainPageItemTexts = 0x82424688;      // 12 text ids
inline constexpr uint32_t kInGameMenuSourceName = 0x82003D48;
inline constexpr uint32_t kMenuPageTargetMain = 0x82003D60;  // overlay targets, floats
inline constexpr uint32_t kMenuPageTargetMid = 0x82003D64;
inline constexpr uint32_t kMenuPageTargetSide = 0x82003D68;
inline constexpr uint32_t kMenuOpenFloatStartB = 0x82003D7C;
inline constexpr uint32_t kMenuPhaseFactor = 0x82003E7C;
// The cursor's scale on a slider row, shared with the front end's sliders.
inline constexpr uint32_t kSliderScale = 0x820037C0;
// The options page's last row under the port's row wrap (its centre-dot row
// takes one of the game's twelve).
inline constexpr int32_t kOptionsLastRow = 10;

// The static level when no burst runs.
inline constexpr uint32_t kMenuQuietStatic = 224;

// Sounds of the effects bank.
inline constexpr uint32_t kMenuPageSound = 159, kMenuOptionSound = 43, kMenuStaticSound = 236;

// Pad masks of the menu player's pressed word.
namespace menu_pad {
inline constexpr uint32_t kClose = 0x101000, kPrevious = 0x20, kNext = 0x2000, kBack = 0x4000,
                          kAnyPageKey = 0x6020, kUp = 0x808, kDown = 0x404, kSelect = 0x8000,
                          kLeft = 0x202, kRight = 0x101, kRaise = 0x111, kLower = 0x222;
}

}  // namespace tb

// Stick tests of the menu player: () -> 1 on a push while the axis's ready
// word is set. They never clear it; the routine that acts on the push does.
TB_DECLARE_GUEST_SIGNED(MenuStickLeft, 0x820C3320, uint32_t())  // also known as OptionLeftTest
TB_DECLARE_GUEST_SIGNED(MenuStickRight, 0x820C3388, uint32_t())  // also known as OptionRightTest
TB_DECLARE_GUEST_SIGNED(MenuStickUp, 0x820C33F0, uint32_t())
TB_DECLARE_GUEST_SIGNED(MenuStickDown, 0x820C3458, uint32_t())
// (): a random static level, with the static sound below 152.
TB_DECLARE_GUEST_SIGNED(MenuStaticBurst, 0x820C34C0, void())  // also known as MenuRandomExtraSound
// (): the page sound, the horizontal latch cleared, sometimes a burst.
TB_DECLARE_GUEST_SIGNED(MenuSelectFeedback, 0x820C3558, void())  // also known as MenuPageChangeSound
// Page 2 sub-state 0 and 2 steps.
TB_DECLARE_GUEST_SIGNED(ControlsPageItemInput, 0x820C3650, void())
TB_DECLARE_GUEST_SIGNED(OptionsFocusReset, 0x820C36E8, void())  // also known as ControlsSubPageInput
// Options page rows 3..11.
TB_DECLARE_GUEST_SIGNED(OptionsRowMove, 0x820C3780, void())  // also known as OptionsItemStepper
TB_DECLARE_GUEST_SIGNED(OptionsItem0Input, 0x820C3878, void())
TB_DECLARE_GUEST_SIGNED(OptionsItem1Input, 0x820C3900, void())
// Objectives page section steps 0..4.
TB_DECLARE_GUEST_SIGNED(MenuSectionMove0, 0x820C3ED8, void())  // also known as BriefingSection0Input
TB_DECLARE_GUEST_SIGNED(BriefingSection1Input, 0x820C3F60, void())  // also known as MenuSectionMove1
TB_DECLARE_GUEST_SIGNED(MenuSectionMove2, 0x820C3FE8, void())  // also known as BriefingSection2Input
TB_DECLARE_GUEST_SIGNED(MenuSectionMove3, 0x820C4070, void())  // also known as BriefingSection3Input
TB_DECLARE_GUEST_SIGNED(BriefingObjectivesInput, 0x820C40F8, void())  // also known as MenuSectionMove4
// (four 28-byte vertices): the scan line of the menu screen.
TB_DECLARE_GUEST_SIGNED(MenuScanlineQuad, 0x820C4180, void(uint32_t))  // also known as BuildFlickerQuad
// (level word address): the 16-bit level moved by the pad, kept in 0..32767.
TB_DECLARE_GUEST_SIGNED(AdjustMenuLevel, 0x820C56F0, void(uint32_t))  // also known as VolumeLevelAdjust
// (row y): the control layout row, with its input while it has the focus.
TB_DECLARE_GUEST_SIGNED(ControlLayoutSelector, 0x820C58D0, void(int32_t))
// (player index, option index): left, right or select on one option.
TB_DECLARE_GUEST_SIGNED(ChangeOptionByIndex, 0x820C5BA0, void(uint32_t, uint32_t))  // also known as OptionRowInput
// The main list's item input and its two continuations after a move (r11 the
// new row, r10 0, r30/r29 the group's first/last row, r28 the menu player).
TB_DECLARE_GUEST_SIGNED(InGameMainPageInput, 0x820C7390, void())  // also known as MainPageInput, OptionsRowDownHook, OptionsRowUpHook
TB_DECLARE_GUEST(InGameMenuInput, 0x820C7430)
TB_DECLARE_GUEST(InGameMenuInputAlt, 0x820C7454)
// Page switching of the ring, one per page.
TB_DECLARE_GUEST_SIGNED(MainPageSwitchInput, 0x820C76A8, void())  // also known as MainPageStep
TB_DECLARE_GUEST_SIGNED(InventoryPageSwitchInput, 0x820C7790, void())  // also known as ItemsPageKeys
TB_DECLARE_GUEST(ControlsPageSwitchInput, 0x820C78C8)  // also known as ControlsPageKeys
TB_DECLARE_GUEST(OptionsPageKeys, 0x820C79C0)  // also known as OptionsPageSwitchInput
TB_DECLARE_GUEST(ObjectivesPageKeys, 0x820C7AB8)  // also known as BriefingPageSwitchInput
TB_DECLARE_GUEST(TextPageKeys, 0x820C7BB8)  // also known as Page5SwitchInput
// The item page: the list position, cursor and eased offset from the pad;
// the cursor row's item taken into hand 0.
TB_DECLARE_GUEST_SIGNED(ItemPageInput, 0x820C3988, void())  // also known as InventoryListInput
TB_DECLARE_GUEST(ItemPageSelect, 0x820C5080)  // also known as InventorySelectInput
// (page, the 20 tab vertex records): the open page's tab lit.
TB_DECLARE_GUEST_SIGNED(HighlightMenuQuads, 0x820C42E0, void(uint32_t, uint32_t))
// (records, angle divisor, -, centre flag, f1 size): a face mesh.
TB_DECLARE_GUEST_SIGNED(BuildMenuMesh, 0x820C94A0, void(uint32_t, int32_t, uint32_t, uint32_t, double))
// (view, world, records, -, fan flag): a face mesh as 16 or 18 triangles.
TB_DECLARE_GUEST_SIGNED(DrawMenuTriangles, 0x820C9760, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (view, world, four records): one quad as two triangles.
TB_DECLARE_GUEST_SIGNED(DrawFlatQuad, 0x820C9930, void(uint32_t, uint32_t, uint32_t))
// (): the sound-effects volume read, moved, stored, applied and drawn.
TB_DECLARE_GUEST_SIGNED(VolumeSliderPage, 0x820C8140, void())  // also known as DrawEffectsVolumeBar
