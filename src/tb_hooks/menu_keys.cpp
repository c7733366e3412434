#include "tb_hooks/menu_keys.h"

#include <algorithm>
#include <cmath>

#include "front_end_menus/front_end_state.h"  // kMainMenuHitHeight
#include "front_end_setup/front_end_setup.h"  // StageAvailableState
#include "front_end_setup/front_end_words.h"  // kMenuGridColumnX, kMenuGridRowY, the main menu's list, screen 9's rows
#include "tb_hooks/game_words.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::hooks {
namespace {

constexpr int32_t kGridColumns = 5, kGridRows = 4;
constexpr uint16_t kGridDpad = kPadUpButton | kPadDownButton | kPadLeftButton | kPadRightButton;
// The main menu's rows on the PC: solo, the modifiers' while any is open,
// multiplayer, options and quit.
constexpr int32_t kMainMenuRows = 4;
constexpr int32_t kBesideList = 24;

uint16_t g_dpad_held = 0;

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

// The step starts from the cursor's cell, not the pick: the pick snaps back
// off a closed cell, the cursor stays, and the next press goes past it.
void stage_grid_step(uint8_t* base, uint16_t pressed) {
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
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

// Up and down put the cursor in the middle of the row above or below the one
// it is in, beside the list where the game starts it on its return to the
// menu; the game's own hover test then takes that row. A row spans its line
// height around its middle, half its hit height below the row's top.
void main_menu_step(uint8_t* base, uint16_t pressed) {
  if ((pressed & (kPadUpButton | kPadDownButton)) == 0) return;
  const float first = static_cast<float>(LoadS32(base, kMenuListY)) +
                      static_cast<float>(LoadS32(base, fe::kMainMenuHitHeight)) / 2;
  const float height = static_cast<float>(LoadS32(base, kMenuLineHeight));
  if (!(height > 0)) return;
  const int32_t rows = kMainMenuRows + (Load32(base, kAnyModifierAvailable) != 0 ? 1 : 0);
  const float y = LoadF32(base, kFrontEndCursorY);
  int32_t row = static_cast<int32_t>(std::clamp(std::floor((y - first) / height + 0.5f), 0.0f, float(rows - 1)));
  if (pressed & kPadUpButton) --row;
  if (pressed & kPadDownButton) ++row;
  row = std::clamp(row, 0, rows - 1);
  PlaceMenuCursor(base, static_cast<float>(LoadS32(base, kMenuListX) - kBesideList),
                  first + height * static_cast<float>(row));
}

// Screen 9's rows: the cursor goes to the middle of the open row above or
// below the one under it (counted as the screen's hover counts), where the
// screens before it start the pointer, so the screen's hover takes that row.
void difficulty_step(rex::PPCContext& ctx, uint8_t* base, uint16_t pressed) {
  if ((pressed & (kPadUpButton | kPadDownButton)) == 0) return;
  const int32_t stage_row = LoadS32(base, kSelectedStageRow);
  int32_t open = 0;
  if (stage_row >= 0 && stage_row < static_cast<int32_t>(kStageRowCount)) {
    rex::PPCContext copy = ctx;
    const uint32_t progress = static_cast<uint32_t>(StageRowAt(base, static_cast<uint32_t>(stage_row)).progress.get());
    open = std::max(0, static_cast<int32_t>(slots::StageAvailableState.Call(copy, base, progress)));
  }
  const float y = LoadF32(base, kFrontEndCursorY);
  int32_t row = 0;
  while (row < open && y >= DifficultyRowTop(row + 1)) ++row;
  if (pressed & kPadUpButton) --row;
  if (pressed & kPadDownButton) ++row;
  row = std::clamp(row, 0, open);
  PlaceMenuCursor(base, ImageFloat(base, kDifficultyHighlightX),
                  static_cast<float>(kDifficultyRowMiddle + kDifficultyRowPitch * row));
}

}  // namespace

void MenuPadStep(rex::PPCContext& ctx, uint8_t* base) {
  const uint16_t dpad = static_cast<uint16_t>(Pad0(base).buttons & kGridDpad);
  const uint16_t pressed = static_cast<uint16_t>(dpad & ~g_dpad_held);
  g_dpad_held = dpad;
  if (pressed == 0 || LoadS32(base, kCurrentStage) != kFrontEndStage) return;
  const int32_t screen = LoadS32(base, kCurrentScreen);
  if (screen == kStageGridScreen) stage_grid_step(base, pressed);
  if (screen == kMainMenuScreen) main_menu_step(base, pressed);
  if (screen == kDifficultyScreen) difficulty_step(ctx, base, pressed);
}

void ResetMenuKeysForTesting() { g_dpad_held = 0; }

}  // namespace tb::hooks
