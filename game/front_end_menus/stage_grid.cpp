// The stage grid's drawing (screen 8): a picture per cell, bright on the cell
// the update picked and dim while closed, and the open stages' names.
#include "front_end_menus/front_end_menus.h"
#include "player_control/menu_text_draws.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "render_text/text_bank.h"
#include "render_immediate/render_immediate.h"
#include "unplaced_zero.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_settings.h"
#include "player_control/player_control.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// Draws the twenty cells in two passes, pictures first and then names, between the backdrop and
// the closing prompt and cursor. Each pass looks up the record on a cell again through
// grid_record, so nothing is kept from one frame to the next. The picked cell is read from
// kStageGridCell and never written here. The names share one guest stack buffer, which
// grid_caption refills for each cell before it is measured and drawn.
constexpr uint32_t kGridCells = 20, kGridColumns = 5;
// Counts 16-bit units with the terminator included, so at most 49 characters show.
constexpr uint32_t kCaptionUnits = 50;
// The low byte is left zero because grid_name ORs the alpha into it.
constexpr uint32_t kHoveredName = 0xFFFFFF00, kOpenName = 0x96969600;

// The record on the cell: the first whose value word is the cell, before the
// table's end; -1 none.
int32_t grid_record(uint8_t* base, uint32_t cell) {
  for (uint32_t i = 0; i < kStageRowCount; ++i) {
    const StageRow& row = StageRowAt(base, i);
    // Tested before the value word, so an end row whose value word is 0 is not taken for cell 0.
    if (row.name_id == 0) return -1;
    if (row.progress == static_cast<int32_t>(cell)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Cells run row by row: cell 13 takes column 13 % 5 = 3 and row 13 / 5 = 2, each an index into a
// table of 4-byte words.
int32_t cell_x(const uint8_t* base, uint32_t cell) { return LoadS32(base, kMenuGridColumnX + 4 * (cell % kGridColumns)); }
int32_t cell_y(const uint8_t* base, uint32_t cell) { return LoadS32(base, kMenuGridRowY + 4 * (cell / kGridColumns)); }

// The result is cut to 32 bits before it is read as signed, so the -1 of a closed stage stays
// negative for the callers' tests.
int32_t cell_state(PPCContext& ctx, uint8_t* base, uint32_t cell) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::StageAvailableState.Call(ctx, base, cell)));
}

void grid_picture(PPCContext& ctx, uint8_t* base, uint32_t cell, const StageRow& row) {
  // Such a record gets no picture, but grid_name does not test the stage and can still write its
  // name.
  if (row.stage < 0) return;
  const uint32_t picture = slots::StageSettingsPicture.Call(ctx, base, static_cast<int32_t>(row.stage));
  const int32_t state = cell_state(ctx, base, cell);
  // Closed is tested first, so a closed cell keeps brightness 0 even while it is the picked one; 1
  // is the picked open cell and 2 the other open ones.
  const uint32_t which = state < 0 ? 0 : LoadS32(base, kStageGridCell) == static_cast<int32_t>(cell) ? 1 : 2;
  const float b = LoadF32(base, kGridBrightness + 4 * which);
  if (Load32(base, kGridBrightness + 4 * which) == 0)
    NoteUnplacedZero(kGridBrightness, "kGridBrightness", "the stage grid draws its cells' pictures black");
  UnplacedDataMissing(base, kGridPictureOffset, 16, "kGridPictureOffset, kGridPictureFactor",
                      "the stage grid's pictures start at their cells' anchors");
  // Each axis adds its own offset times factor to the cell's anchor; the y pair lies 4 bytes after
  // the x pair.
  const float x = static_cast<float>(cell_x(base, cell)) + LoadF32(base, kGridPictureOffset) * LoadF32(base, kGridPictureFactor);
  const float y =
      static_cast<float>(cell_y(base, cell)) + LoadF32(base, kGridPictureOffset + 4) * LoadF32(base, kGridPictureFactor + 4);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, picture);
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  // These go to f1 to f11 in this order, with the brightness in the first three. They are loaded
  // after the last other guest call, since such a call may overwrite the floating-point registers.
  const float quad[11] = {b, b, b, k1, x, y, k1, k0, k0, k1, k1};
  for (unsigned i = 0; i < 11; ++i) ctx.fpr(1 + i).f64 = quad[i];
  CallGuest(ctx, base, slots::DrawImageQuad, {texture, 0, 0});
}

// The caption in at most 50 characters: capitals unless the variant keeps
// the case, then the suffix as far as it fits.
void grid_caption(uint8_t* base, uint32_t out, uint32_t name) {
  // Runs on through both loops, so the suffix starts where the name stopped and the two share 49
  // units: a name of 45 leaves room for 4 units of suffix.
  uint32_t n = 0;
  const bool capitals = Load32(base, kVariantMode) == 0;
  for (; name != 0 && n < kCaptionUnits - 1; ++n) {
    uint16_t c = Load16(base, name + 2 * n);
    if (c == 0) break;
    // The test has only a lower bound: 0x61 becomes 0x41, and 0xE9 becomes 0xC9. The suffix below
    // is copied without this change.
    if (capitals && c >= 0x61) c = static_cast<uint16_t>(c - 0x20);
    Store16(base, out + 2 * n, c);
  }
  const uint32_t suffix = Load32(base, kGridCaptionSuffix);
  if (suffix == 0) NoteUnplacedZero(kGridCaptionSuffix, "kGridCaptionSuffix", "the stage grid's names have no suffix");
  for (uint32_t i = 0; suffix != 0 && n < kCaptionUnits - 1; ++i, ++n) {
    const uint16_t c = Load16(base, suffix + 2 * i);
    if (c == 0) break;
    Store16(base, out + 2 * n, c);
  }
  Store16(base, out + 2 * n, 0);
}

void grid_name(PPCContext& ctx, uint8_t* base, uint32_t cell, const StageRow& row, uint32_t buffer) {
  if (cell_state(ctx, base, cell) < 0) return;
  const uint32_t colour = LoadS32(base, kStageGridCell) == static_cast<int32_t>(cell) ? kHoveredName : kOpenName;
  const uint32_t id = row.short_name_id != 0 ? static_cast<uint32_t>(row.short_name_id) : static_cast<uint32_t>(row.name_id);
  grid_caption(base, buffer, slots::TextById.Call(ctx, base, id));
  const uint32_t font = Load32(base, kFontB), style = Load32(base, kStyleB);
  const auto [h, w] = Measure(ctx, base, buffer, font, style, ImageFloat(base, kTextSize));
  // The bottom edge is fixed at the cell's y + 29 and a taller text grows upwards: with y 100 and
  // height 12 the bar and text start at 117 and the bar ends at 129.
  const int32_t x = cell_x(base, cell) - 31, y = cell_y(base, cell) - h + 29;
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x), static_cast<int32_t>(y),
                               static_cast<int32_t>(x + w), static_cast<int32_t>(cell_y(base, cell) + 29), 0u);
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  // The same text is drawn twice on the same spot, first with alpha 0xFF and then with 0x64.
  for (uint32_t alpha : {0xFFu, 0x64u}) TextBlock(ctx, base, x, y, buffer, font, style, colour | alpha, width, height);
}

}  // namespace

// A cell without a stage record draws nothing.
TB_GUEST_SIGNED_FUNCTION(StageListDraw) {
  TB_CALL(DrawMenuBackdrop);
  for (uint32_t cell = 0; cell < kGridCells; ++cell) {
    const int32_t record = grid_record(base, cell);
    if (record >= 0) grid_picture(ctx, base, cell, StageRowAt(base, static_cast<uint32_t>(record)));
  }
  GuestFrame frame(ctx, 2 * kCaptionUnits + 16);
  // A separate pass, so that a later cell's picture cannot cover the name or bar of an earlier
  // one.
  for (uint32_t cell = 0; cell < kGridCells; ++cell) {
    const int32_t record = grid_record(base, cell);
    if (record >= 0) grid_name(ctx, base, cell, StageRowAt(base, static_cast<uint32_t>(record)), frame.locals());
  }
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}
