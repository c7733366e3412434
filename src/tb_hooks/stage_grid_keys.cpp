#include "tb_hooks/stage_grid_keys.h"

#include <algorithm>

#include "front_end_setup/front_end_words.h"  // kMenuGridColumnX, kMenuGridRowY
#include "tb_hooks/game_words.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::hooks {
namespace {

constexpr int32_t kStageGridScreen = 8;
constexpr int32_t kGridColumns = 5, kGridRows = 4;
constexpr uint16_t kGridDpad = kPadUpButton | kPadDownButton | kPadLeftButton | kPadRightButton;

uint16_t g_grid_dpad_held = 0;

int32_t grid_column_x(const uint8_t* base, int32_t c) { return LoadS32(base, kMenuGridColumnX + 4 * static_cast<uint32_t>(c)); }
int32_t grid_row_y(const uint8_t* base, int32_t r) { return LoadS32(base, kMenuGridRowY + 4 * static_cast<uint32_t>(r)); }

// The cell of a position along one axis: past the half-way point to the next
// cell's position is the next cell, as the grid's own pick counts.
template <class Position>
int32_t cell_along(int32_t count, float v, Position position) {
  int32_t index = 0;
  while (index + 1 < count && static_cast<float>(position(index) + position(index + 1)) * 0.5f <= v) ++index;
  return index;
}

}  // namespace

// The step starts from the cursor's cell, not the pick: the pick snaps back
// off a closed cell, the cursor stays, and the next press goes past it.
void StageGridPadStep(uint8_t* base) {
  const uint16_t dpad = static_cast<uint16_t>(Pad0(base).buttons & kGridDpad);
  const uint16_t pressed = static_cast<uint16_t>(dpad & ~g_grid_dpad_held);
  g_grid_dpad_held = dpad;
  if (pressed == 0 || LoadS32(base, kCurrentStage) != kFrontEndStage ||
      LoadS32(base, kCurrentScreen) != kStageGridScreen)
    return;
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorX + 4);
  int32_t column = cell_along(kGridColumns, x, [base](int32_t c) { return grid_column_x(base, c); });
  int32_t row = cell_along(kGridRows, y, [base](int32_t r) { return grid_row_y(base, r); });
  if (pressed & kPadLeftButton) --column;
  if (pressed & kPadRightButton) ++column;
  if (pressed & kPadUpButton) --row;
  if (pressed & kPadDownButton) ++row;
  column = std::clamp(column, 0, kGridColumns - 1);
  row = std::clamp(row, 0, kGridRows - 1);
  PlaceMenuCursor(base, static_cast<float>(grid_column_x(base, column)), static_cast<float>(grid_row_y(base, row)));
}

void ResetStageGridKeysForTesting() { g_grid_dpad_held = 0; }

}  // namespace tb::hooks
