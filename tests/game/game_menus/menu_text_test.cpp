// Menu text on the text object chain: what each routine hands the chain.
#include <algorithm>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "rex/thread.h"
#include "core_matrix4/matrix4.h"
#include "render_front/render_front.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "menus_bench.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "active_objects/active_objects.h"
#include "image_constants.h"
#include "player_control/player_control.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Chain steps recorded with their float arguments; the measuring object
// writes a fixed width and height when its last handle is released.
class MenuTextTest : public MenusBench {
 protected:
  struct Step {
    std::string name;
    double f1, f2;
    uint32_t word;
  };
  void SetUp() override {
    MenusBench::SetUp();
    Double(slots::TextCreate, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 1);
      steps_.push_back({"create", 0, 0, c.r5.u32});
    });
    Double(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 2);
      measure_w_ = c.r6.u32;
      measure_h_ = c.r7.u32;
      steps_.push_back({"measure", c.f1.f64, 0, c.r5.u32});
    });
    for (auto* slot : {&slots::TextSetPosition, &slots::TextSetColour, &slots::TextSetWrapWidth, &slots::TextSetScale,
                       &slots::TextSetMatrix}) {
      Double(*slot, [this, slot](PPCContext& c, uint8_t* b) {
        Store32(b, c.r3.u32, Load32(b, c.r4.u32));
        steps_.push_back({slot->name(), c.f1.f64, c.f2.f64, c.r5.u32});
      });
    }
    Double(slots::ObjectRelease, [this](PPCContext& c, uint8_t* b) {
      if (Load32(b, c.r3.u32) == 2 && measure_w_ != 0) {
        Store32(b, measure_w_, width_);
        Store32(b, measure_h_, height_);
        measure_w_ = 0;
      }
      ++releases_;
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& s : steps_) n.push_back(s.name);
    return n;
  }
  const Step& Find(const std::string& name, int nth = 0) const {
    for (const auto& s : steps_)
      if (s.name == name && nth-- == 0) return s;
    static Step none{"none", -1, -1, 0};
    return none;
  }
  std::vector<Step> steps_;
  uint32_t measure_w_ = 0, measure_h_ = 0;
  uint32_t width_ = 41, height_ = 12;
  int releases_ = 0;
  uint32_t x_seen_ = 0;
  static constexpr uint32_t kXY = 0x41600000;
};

TEST_F(MenuTextTest, MeasureWritesHeightThroughTheFirstAndWidthThroughTheSecond) {
  Call(slots::MeasureText, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0}, {1.5});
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
  SetStackArgument(base(), ctx(), 9, 5);
  SetStackArgument(base(), ctx(), 11, 0xFFFFFFFF);
  Call(slots::DrawMenuTextBlock, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xFF0000FF, 200, 300});
  EXPECT_EQ(Names(), (std::vector<std::string>{"measure", "TextSetWrapWidth", "TextSetScale", "create", "TextSetPosition",
                                               "TextSetColour", "TextSetWrapWidth", "TextSetScale"}));
  EXPECT_EQ(Find("TextSetWrapWidth").f1, 211.0);     // an absolute x: x + width + 1
  EXPECT_EQ(Find("TextSetWrapWidth", 1).f1, 211.0);
  EXPECT_EQ(Find("TextSetPosition").f2, 105.0);     // y + y offset
  EXPECT_EQ(Find("TextSetColour").word, 0xFF0000FFu);
  EXPECT_EQ(Find("TextSetScale").f1, -1.0);
  EXPECT_EQ(ReadU32(kXY + 4), 112u);  // the offset is not added
  EXPECT_EQ(releases_, 8);
}

TEST_F(MenuTextTest, RotatedBlockNegatesYAndSetsTheMatrix) {
  Double(slots::Matrix4RotationAxis);
  Double(slots::TextMatrixAddress, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x41610000; });
  auto& mul = Double(slots::Matrix4MultiplySimd);
  WriteU32(kXY, 10);
  WriteU32(kXY + 4, 100);
  Call(slots::SetTextDrawFlag, {7});
  EXPECT_EQ(ReadU8(kMenuTextRotated), 1);
  Call(slots::DrawMenuTextBlock, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0, 200, 300});
  EXPECT_EQ(mul.last().r[0], 0x41610000u);
  EXPECT_LT(Find("TextSetPosition").f2, 0.0);
  EXPECT_EQ(Find("TextSetPosition").f1, 10.0);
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
  const std::pair<int32_t, int> cases[] = {{0, 2}, {1, 10}, {-1, 1}};
  for (auto [radius, expected] : cases) {
    steps_.clear();
    WriteU8(kOutlineSwitch, 1);
    WriteU32(kOutlineRadius, static_cast<uint32_t>(radius));
    Call(slots::DrawMenuTextLines, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xAA, 0xBB, 200});
    EXPECT_EQ(creates(), expected) << radius;
  }
  steps_.clear();
  WriteU8(kOutlineSwitch, 0);
  WriteU32(kOutlineRadius, 3);
  Call(slots::DrawMenuTextLines, {kXY, kXY + 4, 0x1000, 0x2000, 0, 0xAA, 0xBB, 200});
  EXPECT_EQ(creates(), 1);
  EXPECT_EQ(Find("TextSetWrapWidth").f1, 210.0);  // no + 1 here
  EXPECT_EQ(Find("TextSetColour").word, 0xAAu);
}

TEST_F(MenuTextTest, SelectionBarHandsTheCornersOnUnchanged) {
  auto& box = Double(slots::DrawBox);
  Call(slots::DrawSelectionBar, {50, 40, 10, static_cast<uint64_t>(-5), 0x11223344});
  EXPECT_EQ(box.last().r[0], 0x11223344u);
  EXPECT_EQ(box.last().f[0], 50.0);
  EXPECT_EQ(box.last().f[2], 10.0);
  EXPECT_EQ(box.last().f[3], -5.0);
}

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
