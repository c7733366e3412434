#pragma once
// The settings pages inside the game's options screens: the pointer's row,
// the dragged slider and the name row's arrow, kept by the input hook and
// read by the draw hook. Front-end thread only.
#include <cstdint>
#include <utility>

#include "tb_pch.h"

namespace tb::menu {

struct PageInputState {
  int32_t selected_row = -1;  // the page row under the pointer
  int32_t dragged_row = -1;   // the slider row the pointer drags
  int32_t arrow_hover = 0;    // -1 / +1 over the name row's arrows
  float row_spacing = 24.0f;
  float value_x = 245.0f;     // the page's value column, past its widest label
  bool held_off_bar = false;  // the game page: accept went down on a volume row beside its bar
};
PageInputState& PageInput();

// Whether the launcher sits beside the installation: worked out once.
bool LauncherPresent();

// The extra rows of the game's own options page under the pointer: 2..8
// (2..9 with the launcher), -1 none.
int32_t ExtraRowUnderPointer(const uint8_t* base);

// The game's text chain and box as the pages use them: a text at (x, y) in
// a colour, a text's measured (width, height), and a filled box.
void DrawMenuText(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, float x, float y, uint32_t colour);
std::pair<int32_t, int32_t> MeasureMenuText(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text);
void DrawMenuBox(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1);
// The entry of a custom text id in the port's block.
uint32_t CustomTextAddress(uint32_t id);

void ResetPageHooksForTesting();

}  // namespace tb::menu
