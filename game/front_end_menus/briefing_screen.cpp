// The mission briefing (screen 11): five pages, the objectives first, paged
// with the pointer's prompts and ended by a start or a way back; and the
// objectives panel it shares with the mission status screen.
#include "active_objects/active_objects.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "stage_objects/objectives.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// An objective of the briefing: its text id (0 none) and the lowest
// difficulty it is shown at.
struct BriefingObjective {
  // Both halves are stored big-endian in guest memory; be<> converts them when they are read.
  be<uint16_t> text;
  be<uint16_t> difficulty;  // +2
};
// DrawObjectivesPanel steps through the entries four bytes at a time, so the record must keep this
// size.
static_assert(sizeof(BriefingObjective) == 4);

// The title of a page is this id plus the page number: page 2 uses text 40031.
constexpr uint32_t kPageTitles = 40029;
constexpr uint32_t kObjectiveDone = 40027, kObjectiveNotDone = 40028;
constexpr uint32_t kDarkRed = 0x780000FF, kBlack = 0x000000FF;
constexpr uint32_t kObjectiveEntries = 10, kObjectiveUnits = 200;
constexpr uint32_t kBriefingParts[] = {0, 1, 3, 6};
constexpr uint32_t kStartButton = 0x1000;

bool briefing_pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}

// The drawing routine takes the position by address, so x and y are first put into a guest stack
// frame that lives until the call returns. A width limit of 0 stands for the whole viewport width.
void briefing_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour,
                   uint32_t width_limit = 0) {
  const uint32_t width =
      width_limit != 0 ? width_limit : static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, kFontA), Load32(base, kStyleA), colour, width, height,
                               0u, 0u, ImageFloat(base, kTextSize));
}

// A bounded copy: a text that does not fit leaves the buffer empty.
void bounded_copy(uint8_t* base, uint32_t out, uint32_t units, uint32_t text) {
  // The terminator is written first, so a missing text also leaves an empty string. The buffer
  // must have room for at least one unit.
  Store16(base, out, 0);
  if (text == 0) return;
  uint32_t n = 0;
  while (Load16(base, text + 2 * n) != 0) {
    // One unit stays reserved for the terminator: with 200 units a text of 199 characters fits,
    // and a 200th character empties the buffer again.
    if (n + 1 >= units) {
      Store16(base, out, 0);
      return;
    }
    Store16(base, out + 2 * n, Load16(base, text + 2 * n));
    ++n;
  }
  Store16(base, out + 2 * n, 0);
}

// The wrapped height of a text from a measuring text object.
int32_t wrapped_height(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t x, int32_t y, float wrap) {
  // The frame holds three handle words and the two size words, 20 of its 32 bytes. Each text call
  // gets a handle word of its own for its result, and the three are released in reverse order. The
  // height is read after the wrap width has been set, while the frame still exists.
  GuestFrame frame(ctx, 32);
  const uint32_t h0 = frame.locals(), h1 = h0 + 4, h2 = h0 + 8, width = h0 + 12, height = h0 + 16;
  Store32(base, width, 0);
  Store32(base, height, 0);
  const uint32_t sized =
      slots::TextCreateSized.Call(ctx, base, h0, Load32(base, kFontA), text, width, height, ImageFloat(base, kTextSize));
  const uint32_t placed = slots::TextSetPosition.Call(ctx, base, h1, sized, static_cast<float>(x), static_cast<float>(y));
  slots::TextSetWrapWidth.Call(ctx, base, h2, placed, wrap);
  for (uint32_t h : {h2, h1, h0}) slots::ObjectRelease.Call(ctx, base, h);
  return LoadS32(base, height);
}

// Gives -1 when the chosen row lies outside the stage table, so callers must test the result
// before using it as an index.
int32_t briefing_stage(uint8_t* base) {
  const int32_t row = LoadS32(base, kSelectedStageRow);
  if (row < 0 || row >= static_cast<int32_t>(kStageRowCount)) return -1;
  return StageRowAt(base, static_cast<uint32_t>(row)).stage;
}

void briefing_hover(uint8_t* base) {
  // All three flags are cleared and then exactly one is set, so a select press always has one
  // prompt to act on.
  for (uint32_t w : {kPointerOnPrompt1, kPointerOnPrompt2, kBackHighlight}) Store32(base, w, 0);
  // True while a later page exists: with five pages, page 3 gives 3 < 4, and page 4 gives 4 < 4,
  // which is false.
  const bool more = LoadS32(base, kBriefingPage) < LoadS32(base, kBriefingPageCount) - 1;
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  const bool right = x > ImageFloat(base, kPromptRegionLeft);
  const float y1 = ImageFloat(base, kSecondPromptTop), y2 = ImageFloat(base, kBackRegionTop);
  // The regions are tested from the back prompt upwards. A pointer that hits none of them, or that
  // is on the second prompt on the last page, falls to the default: the next page while there is
  // one, otherwise the start.
  if (right && y > y2) Store32(base, kBackHighlight, 1);
  else if (right && y > y1 && more) Store32(base, kPointerOnPrompt2, 1);
  else if (right && y <= y1) Store32(base, kPointerOnPrompt1, 1);
  else Store32(base, more ? kPointerOnPrompt2 : kPointerOnPrompt1, 1);
}

// A page back, or out of the screen from the first page.
void page_back(uint8_t* base) {
  const int32_t page = LoadS32(base, kBriefingPage);
  if (page > 0) Store32(base, kBriefingPage, static_cast<uint32_t>(page - 1));
  else Store32(base, kMenuBackChosen, 1);
}

}  // namespace

// The hover flags are worked out first, because the select button acts on whichever of them is
// set. Start confirms from any page, whatever the pointer is on. The model nodes are set after the
// buttons, so a page change shows in the same update.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen11Update) {
  briefing_hover(base);
  if (briefing_pressed(ctx, base, kStartButton)) {
    Store32(base, kMenuConfirmed, 1);
    Sound(ctx, base, kMenuSound, 0);
  } else if (briefing_pressed(ctx, base, kSelectButtons)) {
    // The page needs no upper check here: briefing_hover sets this flag only while another page
    // follows.
    if (Load32(base, kPointerOnPrompt2) != 0) Store32(base, kBriefingPage, Load32(base, kBriefingPage) + 1);
    else if (Load32(base, kBackHighlight) != 0) page_back(base);
    else if (Load32(base, kPointerOnPrompt1) != 0) Store32(base, kMenuConfirmed, 1);
    Sound(ctx, base, kMenuSound, 0);
  } else if (briefing_pressed(ctx, base, kBackButton)) {
    page_back(base);
    Sound(ctx, base, kMenuSound, 0);
  }

  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  // The two nodes set with this value belong to the objectives page alone; on later pages they are
  // given state 0.
  const uint32_t first_page = LoadS32(base, kBriefingPage) == 0 ? 1 : 0;
  const int32_t stage = briefing_stage(base);
  SetNodeState(ctx, base, model, 12, first_page);
  // The stage picks its node by offset: stage 3 uses node 25. Without the test a stage of -1 would
  // set node 21 instead.
  if (stage >= 0) SetNodeState(ctx, base, model, 22 + static_cast<uint32_t>(stage), first_page);
  for (uint32_t part : kBriefingParts) SetNodeState(ctx, base, model, part, 1);
  slots::MenuStickInput.Call(ctx, base, 0u);

  // A confirmation wins if both words are set. The way back goes two steps, with screen 8 to fall
  // back on, and the grid gets the chosen mission's progress value only if the row is inside the
  // table.
  if (Load32(base, kMenuConfirmed) != 0) {
    Store32(base, fe::kGameStartFlag, 1);
    Store32(base, kJumpScreen, 12);
  } else if (Load32(base, kMenuBackChosen) != 0) {
    Store32(base, kBackSteps, 2);
    Store32(base, kBackFallbackScreen, 8);
    const int32_t row = LoadS32(base, kSelectedStageRow);
    if (row >= 0 && row < static_cast<int32_t>(kStageRowCount))
      slots::MenuGridEntry.Call(ctx, base,
                                static_cast<int32_t>(static_cast<int32_t>(StageRowAt(base, static_cast<uint32_t>(row)).progress)));
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen11Draw) {
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  slots::DrawQuadPreset.Call(ctx, base, k0, k0, k0, k1);
  TB_CALL(DrawMenuBackdrop);
  // The texts are 16-bit units, hence two bytes for each. The same buffer serves the stage panel
  // and then the page's text, one after the other, so neither may count on its contents
  // afterwards.
  GuestFrame frame(ctx, 2 * kPanelBufferUnits);
  const uint32_t buffer = frame.locals();
  slots::DrawStageInfoPanel.Call(ctx, base, buffer);
  const int32_t page = LoadS32(base, kBriefingPage);
  if (page >= 0 && page <= 4)
    briefing_text(ctx, base, 55, 143, slots::TextById.Call(ctx, base, kPageTitles + static_cast<uint32_t>(page)),
                  kBlack);
  const uint32_t briefing = Load32(base, kCurrentBriefing);
  if (page == 0) {
    slots::DrawObjectivesPanel.Call(ctx, base, 167, buffer, 0u);
  } else if (page >= 1 && page <= 4 && briefing != 0) {
    // The record starts with four 16-bit text ids for pages 1 to 4: page 3 reads the one at offset
    // 4. The objectives follow at offset 8.
    const uint32_t id = Load16(base, briefing + 2 * static_cast<uint32_t>(page - 1));
    bounded_copy(base, buffer, kPanelBufferUnits, slots::TextById.Call(ctx, base, id));
    briefing_text(ctx, base, 55, 167, buffer, kBlack, 320);
  }
  TB_CALL(DrawPromptFirst);
  TB_CALL(DrawPromptThird);
  if (page <= 3) slots::DrawPromptSecond.Call(ctx, base, 0u);
  TB_CALL(DrawMenuCursor);
}

// A briefing record without entries (no stage chosen) lists nothing.
TB_GUEST_SIGNED_FUNCTION(DrawObjectivesPanel, int32_t first_y, uint32_t buffer, uint32_t status_word) {
  // Lists the objectives shown at the chosen difficulty. The briefing passes 0 and gets a wide
  // text column; a nonzero status word narrows the column and adds the done or not done text
  // beside it.
  const bool status = status_word != 0;
  const uint32_t briefing = Load32(base, kCurrentBriefing);
  if (briefing == 0) return;
  const int32_t difficulty = LoadS32(base, kSelectedDifficulty);
  int32_t shown = 0, lines_used = 0;
  for (uint32_t i = 0; i < kObjectiveEntries; ++i) {
    const uint32_t entry = briefing + 8 + 4 * i;
    const auto& objective = View<BriefingObjective>(base, entry);
    const uint32_t id = objective.text;
    // A skipped entry uses up neither a number nor a line, so the list has no gaps. With
    // difficulty 1 chosen, an entry marked 2 is left out.
    if (id == 0 || static_cast<int32_t>(objective.difficulty) > difficulty) continue;
    bounded_copy(base, buffer, kObjectiveUnits, Load32(base, kObjectiveLabel));
    // The label is copied afresh for each entry and its first character is raised by the count
    // shown so far: a label beginning with "1" begins with "3" on the third objective.
    Store16(base, buffer, static_cast<uint16_t>(Load16(base, buffer) + shown));
    const int32_t h = Measure(ctx, base, buffer, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize)).first;
    // Rows are placed by text lines used, not by entries: from 167, with a line height of 20 and
    // three lines used, the next one starts at 227.
    const int32_t y = first_y + lines_used * h;
    briefing_text(ctx, base, 55, y, buffer, kBlack);
    const uint32_t text = slots::TextById.Call(ctx, base, id);
    briefing_text(ctx, base, 75, y, text, kBlack, status ? 220 : 320);
    // The wrap value is a right edge, counted from the text's x of 75. With the status column it
    // is 296, which keeps the text left of the status word at 310.
    const int32_t wrapped = wrapped_height(ctx, base, text, 75, y, static_cast<float>(75 + (status ? 221 : 321)));
    // Whole lines only: a height of 45 over 20 gives 2. A line height of 0 counts as one line,
    // which also avoids a division by zero.
    const int32_t lines = h > 0 && wrapped / h > 1 ? wrapped / h : 1;
    if (status) {
      // The status is asked for by the entry's place in the record, not by the number shown, since
      // skipped entries would shift the latter.
      const bool done = static_cast<uint32_t>(slots::ObjectiveStatus.Call(ctx, base, static_cast<int32_t>(i))) == 1;
      briefing_text(ctx, base, 310, y, slots::TextById.Call(ctx, base, done ? kObjectiveDone : kObjectiveNotDone),
                    done ? kBlack : kDarkRed);
    }
    lines_used += lines;
    ++shown;
  }
}
