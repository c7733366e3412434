// The in-game menus' text styles over the shared draws.
#include <algorithm>

#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "game/player_control/menu_text_bench.h"
#include "player_control/menu_text_draws.h"

namespace {

using namespace tb;
using MenuTextTest = tb::test::MenuTextBench;

TEST_F(MenuTextTest, StylesDrawWithTheirRoutineAndCentringHalvesTheWidth) {
  auto& block = Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t*) { x_seen_ = ReadU32(c.r3.u32); });
  auto& lines = Double(slots::DrawMenuTextLines);
  Double(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 640; });
  Double(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 480; });
  EXPECT_EQ(Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 0, 0, 0xFFFFFFFF}).u32(), 0u);
  EXPECT_EQ(Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 7, 0, 0xFFFFFFFF}).u32(), 1u);
  EXPECT_EQ(block.count() + lines.count(), 0u);
  EXPECT_EQ(std::count_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.name == "measure"; }), 2);
  width_ = 41;
  Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 3, 1, 0xFFFFFFFF});
  EXPECT_EQ(x_seen_, 80u);  // 100 - (41 >> 1)
  EXPECT_EQ(block.last().r[5], 0xFF4040B0u);
  EXPECT_EQ(block.last().r[6], 640u);
  Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 4, 0, 0xFFFFFFFF});
  EXPECT_EQ(lines.last().r[5], 0xFFA0A0F0u);
  EXPECT_EQ(lines.last().r[6], 0x700000A0u);
}

}  // namespace
