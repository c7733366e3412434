#pragma once
// The game's own in-game menu: the words of its pages, cursors and effects,
// put back to the closed menu at every stage start.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kInGameMenuPage = 0x82F1F970;  // 0 main list, 1..5 sub-pages
inline constexpr uint32_t kInGameMenuFocus = 0x82F1F974;
inline constexpr uint32_t kOptionsPageRow = 0x82F1F978;
inline constexpr uint32_t kInGameMenuRow = 0x82F1F97C;
inline constexpr uint32_t kMenuSubState = 0x82F1F98C;
inline constexpr uint32_t kItemPageScroll = 0x82F1F994;
inline constexpr uint32_t kItemPageScrollTarget = 0x82F1F998;
inline constexpr uint32_t kItemPageCursor = 0x82F1F99C;
inline constexpr uint32_t kItemPagePosition = 0x82F1F9A0;  // float
inline constexpr uint32_t kItemPageScrollSettled = 0x82F1F9A4;
inline constexpr uint32_t kItemPageSelectTimer = 0x82F1F9A8;
inline constexpr uint32_t kMenuStickReadyH = 0x82F1F9B8;
inline constexpr uint32_t kMenuStickReadyV = 0x82F1F9BC;
inline constexpr uint32_t kItemPageStickHeld = 0x82F1F9C0;
inline constexpr uint32_t kMenuHighlightColour = 0x82F1F9FC;  // animated; the text colour at stage start
inline constexpr uint32_t kMenuTextColour = 0x8242463C;
inline constexpr uint32_t kMenuSection = 0x82424588;  // objectives page section 0..4
inline constexpr uint32_t kMenuFlicker = 0x82424660;
inline constexpr uint32_t kMenuExtraSoundChance = 0x82424668;
inline constexpr uint32_t kQuitToFrontEnd = 0x82F60FD0;

}  // namespace tb
