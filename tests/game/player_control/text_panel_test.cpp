// The scrolling text panel: which lines are drawn where as the counter
// advances, the column settings carried from line to line, and the ends of
// the roll.
#include <string>
#include <vector>

#include "core_view/view.h"
#include "player_control/menu_text_draws.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "ai_commands/view_mission_globals.h"
#include "player_control/player_control.h"
#include "player_control/text_panel.h"

namespace tb::test {
namespace {

constexpr uint32_t kPanelList = 0x40300000;
constexpr uint32_t kPanelViewport = 0x40310000;
constexpr uint32_t kPanelTexts = 0x40400000;  // the text of id n at kPanelTexts + n

struct PanelDraw {
  uint32_t id;
  int32_t left, y;
  bool operator==(const PanelDraw&) const = default;
};
void PrintTo(const PanelDraw& d, std::ostream* os) { *os << std::hex << d.id << std::dec << " at " << d.left << "," << d.y; }

class TextPanelTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(game_main::kCurrentStage, 54);
    WriteU32(kTextPanelState, 1);
    WriteU32(kTextPanelList, kPanelList);
    WriteU32(0x830884BC, 0x7001);
    WriteU32(0x83063B14, 0x7002);
    WriteF32(0x820019B4, -1.0f);
    WriteU32(kCurrentViewportWord, kPanelViewport);
    ViewportRecord& v = View<ViewportRecord>(base(), kPanelViewport);
    v.layout_width = 640;
    v.layout_height = 480;
    v.extent_height = 100;  // the pane: 100 high from y 20
    v.origin_y = 20;
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPanelTexts + c.r3.u32; });
    // Text n is 2 (n & 0xFF) + 1 wide and 8 high.
    Double(slots::MeasureText, [](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r6.u32, 0x7001u);
      EXPECT_EQ(c.r7.u32, 0x7002u);
      EXPECT_EQ(c.f1.f64, -1.0);
      Store32(b, c.r3.u32, 8);
      Store32(b, c.r4.u32, 2 * ((c.r5.u32 - kPanelTexts) & 0xFF) + 1);
    });
    bars_ = &Double(slots::DrawSelectionBar);
    Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t* b) {
      draws_.push_back({c.r5.u32 - kPanelTexts, static_cast<int32_t>(Load32(b, c.r3.u32)),
                        static_cast<int32_t>(Load32(b, c.r4.u32))});
      tail_ = {c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32, StackArgument(b, c, 9), StackArgument(b, c, 10),
               StackArgument(b, c, 11)};
    });
    held_ = &Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 & held_buttons_; });
  }
  void Line(uint32_t i, uint16_t a, uint16_t b, int16_t ax = -1, int16_t aa = -1, int16_t bx = -1, int16_t ba = -1) {
    TextPanelEntry& e = View<TextPanelEntry>(base(), kPanelList + 12 * i);
    e.text[0] = a;
    e.text[1] = b;
    e.column[0].x = ax;
    e.column[0].align = aa;
    e.column[1].x = bx;
    e.column[1].align = ba;
  }
  // Draws once with the counter at `before`.
  std::vector<PanelDraw> Roll(int32_t before) {
    draws_.clear();
    WriteU32(kTextPanelCounter, static_cast<uint32_t>(before));
    EXPECT_FALSE(Call(slots::ViewFrameTextPanel).stopped);
    return draws_;
  }
  int32_t State() { return static_cast<int32_t>(ReadU32(kTextPanelState)); }

  CallRecorder *bars_, *held_;
  uint32_t held_buttons_ = 0;
  std::vector<PanelDraw> draws_;
  std::vector<uint32_t> tail_;
};

TEST_F(TextPanelTest, LinesEnterAtThePaneBottomAndRiseOneUnitPerCall) {
  Line(0, 0x101, 0x5011);
  Line(1, 0x102, 0x5011);
  Line(2, 0, 0);
  EXPECT_EQ(Roll(0), (std::vector<PanelDraw>{{0x101, 220, 119}}));
  EXPECT_EQ(ReadU32(kTextPanelCounter), 1u);
  EXPECT_EQ(Roll(16), (std::vector<PanelDraw>{{0x101, 220, 103}, {0x102, 220, 119}}));
  // The bar spans the text with a pixel around it; the text keeps the clip.
  EXPECT_EQ(bars_->last().r[0], 220u);
  EXPECT_EQ(bars_->last().r[1], 118u);
  EXPECT_EQ(bars_->last().r[2], 220u + 5 + 1);
  EXPECT_EQ(bars_->last().r[3], 119u + 8 + 1);
  EXPECT_EQ(bars_->last().r[4], 0u);
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0x7001, 0x7002, 0xFFFFFFFFu, 640, 480, 0, 0, 0xFFFFFFFFu}));
  // Line 0 left the pane; the end entry is visible but the roll goes on.
  EXPECT_EQ(Roll(116), (std::vector<PanelDraw>{{0x102, 220, 20 + 100 + 16 - 117}}));
  EXPECT_TRUE(Roll(146).empty());
  EXPECT_EQ(State(), 1);
  // Once the end entry is above the first line, the roll has finished.
  EXPECT_TRUE(Roll(147).empty());
  EXPECT_EQ(State(), 2);
}

TEST_F(TextPanelTest, ColumnsCarryTheirSettingsFromLineToLine) {
  Line(0, 0x101, 0x5011, 100, 1, 999, 2);  // the empty column's fields stay unread
  Line(1, 0x102, 0x103, -1, -1, 300, 2);   // negative fields keep the line above's
  Line(2, 0x5011, 0x104, 7, 7, -5, 0);
  Line(3, 0, 0);
  // Widths 3, 5, 7, 9: right-aligned at 100, centred on 300, then left at 300.
  EXPECT_EQ(Roll(40), (std::vector<PanelDraw>{{0x101, 97, 79}, {0x102, 95, 95}, {0x103, 297, 95}, {0x104, 300, 111}}));
  // With line 0 above the pane its settings still reach line 1.
  EXPECT_EQ(Roll(115).at(0), (PanelDraw{0x102, 95, 20 + 100 + 16 - 116}));
}

TEST_F(TextPanelTest, HeldButtonsEndTheRollOnlyWhenTheFrontEndStartedIt) {
  Line(0, 0x101, 0x5011);
  Line(1, 0, 0);
  struct Case {
    uint32_t started, buttons;
    int32_t state;
  };
  for (const Case& k : {Case{0, 0x10, 1}, Case{1, 0, 1}, Case{1, 0x10, 2}}) {
    WriteU32(kTextPanelState, 1);
    WriteU32(0x82F6106C, k.started);
    held_buttons_ = k.buttons;
    EXPECT_EQ(Roll(0).size(), 1u) << k.started << " " << k.buttons;  // drawn on this call all the same
    EXPECT_EQ(State(), k.state) << k.started << " " << k.buttons;
  }
  EXPECT_EQ(held_->last().r[0], 0u);
  EXPECT_EQ(held_->last().r[1], 0xFFFFFFFFu);
}

TEST_F(TextPanelTest, NothingRunsOffStageWhenIdleOrWithoutAList) {
  Line(0, 0x101, 0x5011);
  Line(1, 0, 0);
  struct Case {
    int32_t stage, state;
    uint32_t list;
  };
  for (const Case& k : {Case{53, 1, kPanelList}, Case{54, 2, kPanelList}, Case{54, 0, kPanelList}, Case{54, 1, 0}}) {
    WriteU32(game_main::kCurrentStage, static_cast<uint32_t>(k.stage));
    WriteU32(kTextPanelState, static_cast<uint32_t>(k.state));
    WriteU32(kTextPanelList, k.list);
    EXPECT_TRUE(Roll(5).empty());
    EXPECT_EQ(ReadU32(kTextPanelCounter), 5u);  // the counter moves only while rolling
    EXPECT_EQ(State(), k.state);
  }
}

TEST_F(TextPanelTest, AnEmptyListFinishesOnceItsEndPassesTheFirstLine) {
  Line(0, 0, 0);
  EXPECT_TRUE(Roll(114).empty());
  EXPECT_EQ(State(), 1);
  EXPECT_TRUE(Roll(115).empty());
  EXPECT_EQ(State(), 2);
}

}  // namespace
}  // namespace tb::test
