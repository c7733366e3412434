#include "tb_hooks/menu_keys.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "front_end_menus/front_end_state.h"  // kMainMenuHitHeight
#include "front_end_menus/options_draws.h"    // the controls screen's label column
#include "front_end_setup/front_end_setup.h"  // StageAvailableState
#include "front_end_setup/front_end_words.h"  // kMenuGridColumnX, kMenuGridRowY, the main menu's list, screen 9's rows
#include "front_end_setup/later_screens.h"   // the lists' tops and row heights
#include "tb_hooks/game_words.h"
#include "tb_hooks/key_mapping.h"
#include "tb_hooks/menu_cursor.h"

namespace tb::hooks {
namespace {

constexpr int32_t kGridColumns = 5, kGridRows = 4;
constexpr uint16_t kGridDpad = kPadUpButton | kPadDownButton | kPadLeftButton | kPadRightButton;
// The main menu's rows on the PC: solo, the modifiers' while any is open,
// multiplayer, options and quit.
constexpr int32_t kMainMenuRows = 4;
constexpr int32_t kBesideList = 24;
// The multiplayer menu and host or join draw their two rows at 115 and 135,
// 20 high, from x 50; the update takes the first band below its top word
// plus 115, the second up to plus 135.
constexpr float kNetworkListX = 50, kNetworkFirstBandEnd = 115, kNetworkRowHeight = 20;
// The options menu's rows the update tests (its item limit hook's ten).
constexpr int32_t kOptionsMenuRows = 10;
constexpr int32_t kControlsRowCount = 5;

uint16_t g_dpad_held = 0;

// A press of Start (Return by default) and where it began.
struct StartPress {
  bool held = false;
  bool chooses = false;  // it began on a list that takes no Start: it is A there
  bool front_end = false;
  int32_t screen = -1;
};
StartPress g_start;

// The front end's lists picked by the pointer, none of whose updates reads
// Start: the main menu, the stage grid, the difficulty screen, the
// multiplayer menu, host or join, OPTIONS and the controls.
bool start_chooses_on(int32_t screen) {
  switch (screen) {
    case kMainMenuScreen:
    case kStageGridScreen:
    case kDifficultyScreen:
    case kMultiplayerMenuScreen:
    case kHostJoinScreen:
    case kOptionsMenuScreen:
    case kControlsScreen:
      return true;
    default:
      return false;
  }
}

// A PC player chooses with Return first, which gives Start: on those lists a
// Start press of the keys chooses as A does (a pad's Start stays the game's).
// The press belongs to the screen it began on, so Start held over from the
// screen before chooses nothing, and a press that chose gives the next
// screen neither A nor Start (the briefing would start the stage on it)
// until it is let go. The Return that left the briefing gives the stage no
// Start either: held into its first frames it would start the in-game
// menu's opening there, which the player's first Escape then undoes.
void start_chooses(uint8_t* base, bool front_end, int32_t screen) {
  PadState& pad = Pad0(base);
  const bool keys_start = std::exchange(KeyMapping().keys_start, false);
  if (!keys_start) {
    g_start = {};
    return;
  }
  if (!g_start.held) g_start = {true, front_end && start_chooses_on(screen), front_end, screen};
  if (g_start.front_end && !front_end) {
    pad.buttons = static_cast<uint16_t>(pad.buttons & ~kPadStart);
    return;
  }
  if (!g_start.chooses) return;
  pad.buttons = static_cast<uint16_t>(pad.buttons & ~kPadStart);
  if (front_end && screen == g_start.screen) pad.buttons = static_cast<uint16_t>(pad.buttons | kPadA);
}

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

// The two rows either side of the first band's end, 115 below the top word
// (the multiplayer menu, host or join).
void network_menu_step(uint8_t* base, uint16_t pressed, uint32_t top_word) {
  const float end = static_cast<float>(LoadS32(base, top_word)) + kNetworkFirstBandEnd;
  const float centres[2] = {end - kNetworkRowHeight / 2, end + kNetworkRowHeight / 2};
  StepMenuRow(base, pressed, centres, kNetworkListX - kBesideList);
}

// Rows of one height from a top: the options menu's and the controls'.
void even_rows_step(uint8_t* base, uint16_t pressed, float top, float height, int32_t rows, float x) {
  if (!(height > 0)) return;
  float centres[kOptionsMenuRows];
  for (int32_t i = 0; i < rows; ++i) centres[i] = top + height * (static_cast<float>(i) + 0.5f);
  StepMenuRow(base, pressed, std::span<const float>(centres, static_cast<size_t>(rows)), x);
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

bool StepMenuRow(uint8_t* base, uint16_t pressed, std::span<const float> centres, float x) {
  const bool up = (pressed & kPadUpButton) != 0, down = (pressed & kPadDownButton) != 0;
  if (up == down || centres.empty()) return false;
  const int32_t last = static_cast<int32_t>(centres.size()) - 1;
  const float y = LoadF32(base, kFrontEndCursorY);
  const float first_gap = last > 0 ? centres[1] - centres[0] : kNetworkRowHeight;
  const float last_gap = last > 0 ? centres[last] - centres[last - 1] : kNetworkRowHeight;
  int32_t row;
  if (y < centres[0] - first_gap / 2) {
    row = 0;
  } else if (y > centres[last] + last_gap / 2) {
    row = last;
  } else {
    row = 0;
    // Half-way between two rows is the upper one's: the lists' bands end
    // there, the edge included.
    for (int32_t i = 1; i <= last; ++i)
      if (std::fabs(centres[i] - y) < std::fabs(centres[row] - y)) row = i;
    row = std::clamp(row + (down ? 1 : -1), 0, last);
  }
  PlaceMenuCursor(base, x, centres[row]);
  return true;
}

void MenuPadStep(rex::PPCContext& ctx, uint8_t* base) {
  const bool front_end = LoadS32(base, kCurrentStage) == kFrontEndStage;
  const int32_t screen = LoadS32(base, kCurrentScreen);
  start_chooses(base, front_end, screen);
  const uint16_t dpad = static_cast<uint16_t>(Pad0(base).buttons & kGridDpad);
  const uint16_t pressed = static_cast<uint16_t>(dpad & ~g_dpad_held);
  g_dpad_held = dpad;
  if (pressed == 0 || !front_end) return;
  switch (screen) {
    case kStageGridScreen: stage_grid_step(base, pressed); break;
    case kMainMenuScreen: main_menu_step(base, pressed); break;
    case kDifficultyScreen: difficulty_step(ctx, base, pressed); break;
    case kMultiplayerMenuScreen: network_menu_step(base, pressed, kMultiplayerMenuTop); break;
    case kHostJoinScreen: network_menu_step(base, pressed, kHostJoinMenuTop); break;
    // Beside the rows where the screens' starts put the cursor.
    case kOptionsMenuScreen:
      even_rows_step(base, pressed, LoadF32(base, kOptionsMenuTop), LoadF32(base, kOptionsMenuRowHeight),
                     kOptionsMenuRows, LoadF32(base, kOptionsMenuX) - ImageFloat(base, kConstB84));
      break;
    case kControlsScreen:
      even_rows_step(base, pressed, LoadF32(base, kControlsMenuTop), LoadF32(base, kControlsRowHeight),
                     kControlsRowCount, options::ControlsLabelX(base) - fe::kCursorInset);
      break;
    default: break;
  }
}

void ResetMenuKeysForTesting() {
  g_dpad_held = 0;
  g_start = {};
}

}  // namespace tb::hooks
