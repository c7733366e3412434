#pragma once
// The text draws the HUD and the menus share, built in menu_text_draws.cpp,
// with the words they read.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kMenuTextRotated = 0x83063B18;  // byte
inline constexpr uint32_t kOutlineSwitch = 0x82420240;    // byte
inline constexpr uint32_t kOutlineRadius = 0x82DEDD94;    // s32
inline constexpr uint32_t kOutlineStep = 0x82DEDD90;      // f32
inline constexpr uint32_t kRotatedTextAngle = 0x82DEDD8C; // f32

}  // namespace tb

// (height out, width out, text, font, -, 0, f1 size): the two measures.
TB_DECLARE_GUEST_SIGNED(MeasureText, 0x8213E098, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))

// (x word, y word, text, font, -, colour, outline colour, width, stack:
// advance, y offset, -, size): one line, with outline copies when switched on.
TB_DECLARE_GUEST_SIGNED(DrawMenuTextLines, 0x8213E398, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (x word address, y word address, text, font, text word, colour, clip
// width, clip height, stack y offset, -, size).
TB_DECLARE_GUEST_SIGNED(DrawMenuTextBlock, 0x8213E0D8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (left, top, right, bottom, colour): the filled bar behind a text.
TB_DECLARE_GUEST_SIGNED(DrawSelectionBar, 0x8213E018, void(int32_t, int32_t, int32_t, int32_t, uint32_t))

// (flag): the next text blocks rotated.
TB_DECLARE_GUEST_SIGNED(SetTextDrawFlag, 0x8213E380, void(uint32_t))
