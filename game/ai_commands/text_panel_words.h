#pragma once
// The scrolling text panel's words, which the player support's panel draws
// from, a stage script starts and waits on and the player's stage set-up
// points at its list; they stand in the lowest folder that reads them.
#include "tb_pch.h"

namespace tb {
// The scrolling text panel: a stage script sets the state to rolling and
// waits for finished; the counter is the scroll position.
inline constexpr uint32_t kTextPanelCounter = 0x82F1F8C4;  // s32
inline constexpr uint32_t kTextPanelState = 0x82F1F8C8;    // s32: kTextPanelRolling, kTextPanelFinished
inline constexpr uint32_t kTextPanelList = 0x82F1F8CC;     // first TextPanelEntry, 0 = none
inline constexpr int32_t kTextPanelRolling = 1;
inline constexpr int32_t kTextPanelFinished = 2;
// One line of the list; the list ends at a line whose two ids are 0.
struct TextPanelEntry {
  be<uint16_t> text[2];  // text ids of columns A and B; 0x5011 = empty column
  struct {
    be<int16_t> x;
    be<int16_t> align;  // 1 right edge at x, 2 centred, else left edge
  } column[2];
};
static_assert(sizeof(TextPanelEntry) == 12);
}  // namespace tb
