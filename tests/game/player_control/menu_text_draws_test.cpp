// Menu text on the text object chain: what each routine hands the chain.
#include <algorithm>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "rex/thread.h"
#include "core_matrix4/matrix4.h"
#include "render_front/render_front.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "menu_text_bench.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "active_objects/active_objects.h"
#include "image_constants.h"
#include "player_control/player_control.h"

namespace {

using namespace tb;
using MenuTextTest = tb::test::MenuTextBench;


TEST_F(MenuTextTest, MeasureWritesHeightThroughTheFirstAndWidthThroughTheSecond) {
  Call(slots::MeasureText, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0}, {1.5});
  // The sizing call takes the width's address before the height's, while MeasureText reports the
  // height first, so the 12 and the 41 must come out crosswise.
  EXPECT_EQ(ReadU32(kXY), 12u);
  EXPECT_EQ(ReadU32(kXY + 4), 41u);
  EXPECT_EQ(Find("measure").f1, 1.5);
  EXPECT_EQ(releases_, 1);
}

TEST_F(MenuTextTest, BlockMeasuresWithTheDrawsWrapAndMovesYByTheHeight) {
  WriteU32(kXY, 10);
  WriteU32(kXY + 4, 100);
  // The stack arguments go where the call's stack pointer will be.
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // Arguments 1 to 8 go in registers, so 9 and 11 are on the stack. Argument 9 is the y offset,
  // seen below as 100 + 5 = 105.
  SetStackArgument(base(), ctx(), 9, 5);
  SetStackArgument(base(), ctx(), 11, 0xFFFFFFFF);
  Call(slots::DrawMenuTextBlock, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xFF0000FF, 200, 300});
  EXPECT_EQ(Names(), (std::vector<std::string>{"measure", "TextSetWrapWidth", "TextSetScale", "create", "TextSetPosition",
                                               "TextSetColour", "TextSetWrapWidth", "TextSetScale"}));
  EXPECT_EQ(Find("TextSetWrapWidth").f1, 211.0);     // an absolute x: x + width + 1
  // The second entry belongs to the drawn text. Were its wrap different from the measuring one,
  // the measured height would not fit the drawn lines.
  EXPECT_EQ(Find("TextSetWrapWidth", 1).f1, 211.0);
  EXPECT_EQ(Find("TextSetPosition").f2, 105.0);     // y + y offset
  EXPECT_EQ(Find("TextSetColour").word, 0xFF0000FFu);
  EXPECT_EQ(Find("TextSetScale").f1, -1.0);
  // The height 12 moves y from 100 to 112, not to 117.
  EXPECT_EQ(ReadU32(kXY + 4), 112u);  // the offset is not added
  // Eight steps were recorded and each stored a handle, so eight releases leave none held.
  EXPECT_EQ(releases_, 8);
}

TEST_F(MenuTextTest, RotatedBlockNegatesYAndSetsTheMatrix) {
  Double(slots::Matrix4RotationAxis);
  // The multiply must get this address as its first argument, which ties the rotation to the text
  // object's own matrix.
  Double(slots::TextMatrixAddress, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x41610000; });
  auto& mul = Double(slots::Matrix4MultiplySimd);
  WriteU32(kXY, 10);
  WriteU32(kXY + 4, 100);
  Call(slots::SetTextDrawFlag, {7});
  // The flag is kept as 0 or 1: the 7 passed in is stored as 1.
  EXPECT_EQ(ReadU8(kMenuTextRotated), 1);
  Call(slots::DrawMenuTextBlock, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0, 200, 300});
  EXPECT_EQ(mul.last().r[0], 0x41610000u);
  EXPECT_LT(Find("TextSetPosition").f2, 0.0);
  EXPECT_EQ(Find("TextSetPosition").f1, 10.0);
  // Find returns the step named none on a miss, so comparing the name proves that the matrix was
  // set.
  EXPECT_EQ(Find("TextSetMatrix").name, "TextSetMatrix");
  Call(slots::SetTextDrawFlag, {0});
  EXPECT_EQ(ReadU8(kMenuTextRotated), 0);
}

TEST_F(MenuTextTest, LinesDrawOutlineCopiesByTheRadius) {
  WriteU32(kXY, 10);
  WriteU32(kXY + 4, 100);
  WriteF32(kOutlineStep, 1.0f);
  auto creates = [&] {
    int n = 0;
    for (const auto& s : steps_) n += s.name == "create";
    return n;
  };
  // The counts include the text itself. Radius 0 gives one copy and the text, radius 1 gives 3 x 3
  // copies and the text, and radius -1 gives no copy at all.
  const std::pair<int32_t, int> cases[] = {{0, 2}, {1, 10}, {-1, 1}};
  for (auto [radius, expected] : cases) {
    steps_.clear();
    WriteU8(kOutlineSwitch, 1);
    WriteU32(kOutlineRadius, static_cast<uint32_t>(radius));
    Call(slots::DrawMenuTextLines, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xAA, 0xBB, 200});
    EXPECT_EQ(creates(), expected) << radius;
  }
  steps_.clear();
  // With the switch off the radius of 3 must be ignored; otherwise 7 x 7 copies would join the one
  // text.
  WriteU8(kOutlineSwitch, 0);
  WriteU32(kOutlineRadius, 3);
  Call(slots::DrawMenuTextLines, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xAA, 0xBB, 200});
  EXPECT_EQ(creates(), 1);
  EXPECT_EQ(Find("TextSetWrapWidth").f1, 210.0);  // no + 1 here
  EXPECT_EQ(Find("TextSetColour").word, 0xAAu);
}

TEST_F(MenuTextTest, SelectionBarHandsTheCornersOnUnchanged) {
  auto& box = Double(slots::DrawBox);
  // The second corner is left of and above the first, and one value is negative. The bar must
  // neither sort the corners nor read -5 as unsigned.
  Call(slots::DrawSelectionBar, {50, 40, 10, static_cast<uint64_t>(-5), 0x11223344});
  EXPECT_EQ(box.last().r[0], 0x11223344u);
  EXPECT_EQ(box.last().f[0], 50.0);
  EXPECT_EQ(box.last().f[2], 10.0);
  EXPECT_EQ(box.last().f[3], -5.0);
}

}  // namespace
