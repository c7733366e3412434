#pragma once
// The 2D text API: a text object is created around a text and a font, each
// chain step sets one thing on it and writes it into a new handle, and the
// release of the handles draws the text once and destroys it. A handle is a
// guest word holding the object's address; the routines take its address.
#include "tb_pch.h"

namespace tb {

// The game's main font (a font record's address).
inline constexpr uint32_t kMainFontWord = 0x830884BC;

}  // namespace tb

// (handle address, font, text) -> the new text object in the handle.
TB_DECLARE_GUEST(TextCreate, 0x8209BCD8)
// Chain steps: (out handle address, in handle address, values...) -> the out
// handle address.
// f1 x, f2 y.
TB_DECLARE_GUEST(TextSetPosition, 0x8209BA00)
// red, green, blue, alpha 0..255.
TB_DECLARE_GUEST(TextSetColourRgba, 0x8209BB00)
// f1 size; sizes not above zero are ignored.
TB_DECLARE_GUEST(TextSetScale, 0x8209BBB8)
// (handle address): drops one reference; the last draws and destroys.
TB_DECLARE_GUEST(ObjectRelease, 0x8209B890)
