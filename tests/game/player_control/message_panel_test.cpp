// The view frame's message panel: when the current message is drawn, where
// its bar and text go, and the position readout that takes its place.
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/player_record.h"
#include "players/player_options.h"
#include "player_control/player_view.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_control.h"

namespace tb::test {
namespace {

constexpr uint32_t kPanelRecord = 0x40100000;
constexpr uint32_t kPanelViewportRecord = 0x40200000;
constexpr uint32_t kPanelRoom = 0x40210000;
constexpr uint32_t kPanelAreaText = 0x40220000;
// Base of the message table. Entries are 302 bytes apart and hold 16-bit units, so entry 3 starts
// at kMessages + 906.
constexpr uint32_t kMessages = 0x82F1F1C0;

struct PanelText {
  std::string text;
  int32_t x, y;
  uint32_t font, word;
  bool operator==(const PanelText&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The
// coordinates are written before std::hex, which would otherwise change their base too.
void PrintTo(const PanelText& t, std::ostream* os) {
  *os << "'" << t.text << "' at " << t.x << "," << t.y << std::hex << " fonts " << t.font << "/" << t.word;
}

// Runs the panel routine with measuring, bar and text drawing doubled, so a test sees the
// placement as plain numbers. The defaults make message 3 due for drawing; a test then changes the
// words that matter to it.
class MessagePanelTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kPanelRecord).Slot(0).Current();
    // Four distinct markers show which words a text was drawn with: 0x7001 and 0x7002 belong to
    // the message, 0x7003 and 0x7004 to the readout.
    WriteU32(0x830884BC, 0x7001);
    WriteU32(0x83063B14, 0x7002);
    WriteU32(0x830884C8, 0x7003);
    WriteU32(0x83063B10, 0x7004);
    WriteF32(0x820019B4, -1.0f);
    WriteF32(0x82003258, 1.0f);
    WriteU32(kCurrentViewportWord, kPanelViewportRecord);
    ViewportRecord& v = View<ViewportRecord>(base(), kPanelViewportRecord);
    v.layout_width = 640;
    v.layout_height = 480;
    v.origin_x = 40;
    v.extent_width = 200;  // the bar runs from 40 to 200
    // Selects the current message, the entry filled in just below.
    WriteU32(0x82F1F960, 3);
    WriteU16(kMessages + 302 * 3, 'H');  // a message of 16-bit units
    WriteU16(kMessages + 302 * 3 + 2, 0);
    Double(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::MeasureText, [](PPCContext& c, uint8_t* b) {
      // The output word must be cleared before measuring. Only the height is written back, and
      // this 12 sets the bar's lower edge in the message test.
      EXPECT_EQ(Load32(b, c.r3.u32), 0u);
      EXPECT_EQ(c.r6.u32, 0x7001u);
      EXPECT_EQ(c.r7.u32, 0x7002u);
      EXPECT_EQ(c.f1.f64, -1.0);
      Store32(b, c.r3.u32, 12);
    });
    bars_ = &Double(slots::DrawSelectionBar);
    Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t* b) {
      // The position and the string arrive as addresses, so they are read during the call, before
      // the caller can reuse that memory.
      texts_.push_back({ReadWideString(c.r5.u32), static_cast<int32_t>(Load32(b, c.r3.u32)),
                        static_cast<int32_t>(Load32(b, c.r4.u32)), c.r6.u32, c.r7.u32});
      // Arguments 6 to 11 of the latest text only; each further text overwrites them.
      tail_ = {c.r8.u32, c.r9.u32, c.r10.u32, StackArgument(b, c, 9), StackArgument(b, c, 10), StackArgument(b, c, 11)};
    });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kPanelRecord); }
  void Top(int16_t top) { View<ViewportRecord>(base(), kPanelViewportRecord).origin_y = top; }
  std::vector<uint64_t> LastBar() {
    const RecordedCall& c = bars_->last();
    return {c.r[0], c.r[1], c.r[2], c.r[3], c.r[4]};
  }
  // Clears the texts but not the bar recorder, so bar counts have to be compared with an earlier
  // count.
  void Draw() {
    texts_.clear();
    ASSERT_FALSE(Call(slots::ViewFrameMessagePanel).stopped);
  }

  CallRecorder* bars_;
  std::vector<PanelText> texts_;
  std::vector<uint32_t> tail_;
};

TEST_F(MessagePanelTest, MessageSitsOnABarAtItsPlacement) {
  struct Case {
    uint32_t fixed;
    int16_t top;
    int32_t x, y;
  };
  // Without the fixed placement these two words are offsets from the viewport's origin: x is 40 +
  // 5 = 45 and y is 10 + 7 = 17.
  WriteU32(0x824241AC, 5);
  WriteU32(0x824241B0, 7);
  // The fixed placement snaps to the 11-pixel grid: top 0 gives 20, top 1 gives 31.
  for (const Case& k : {Case{1, 0, 110, 20}, Case{1, 1, 110, 31}, Case{0, 10, 45, 17}}) {
    WriteU32(0x82F1F8B8, k.fixed);
    Top(k.top);
    Draw();
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0], (PanelText{"H", k.x, k.y, 0x7001, 0x7002})) << k.fixed << " " << k.top;
    // The bar starts 2 above the text and ends the measured 12 below the text's y, so y 20 gives a
    // bar from 18 to 32.
    EXPECT_EQ(LastBar(), (std::vector<uint64_t>{40, static_cast<uint32_t>(k.y - 2), 200, static_cast<uint32_t>(k.y + 12), 100}));
  }
  EXPECT_EQ(tail_, (std::vector<uint32_t>{0xFFFFFFFFu, 640, 480, 0, 0, 0xFFFFFFFFu}));
}

TEST_F(MessagePanelTest, AMessageNotDueLeavesThePanelToTheReadoutOrToNothing) {
  Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
  Double(slots::RoomDebugText, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPanelAreaText; });
  player().floor_triangle = kPanelRoom;
  struct Case {
    const char* what;
    uint32_t flags, hold, pause;
    char16_t first;
  };
  for (const Case& k : {Case{"global flag", 4, 0, 0, u'H'}, Case{"held back", 0, 0xFFFFFFFFu, 0, u'H'},
                        Case{"pause", 0, 0, 1, u'H'}, Case{"no message", 0, 0, 0, 0}}) {
    // Each case rewrites all four conditions, so just one of them holds the message back and
    // nothing carries over from the case before.
    WriteU32(kGlobalPlayerFlags, k.flags);
    WriteU32(0x824241A8, k.hold);
    player().pause_word = k.pause;
    WriteU16(kMessages + 302 * 3, k.first);
    WriteU8(0x82F0CBA3, 0);
    const size_t bars = bars_->count();
    Draw();
    EXPECT_TRUE(texts_.empty()) << k.what;
    EXPECT_EQ(bars_->count(), bars) << k.what;
    // The same case again with the readout switched on: what stops the message must not stop the
    // readout.
    WriteU8(0x82F0CBA3, 1);
    Draw();
    EXPECT_EQ(texts_.size(), 5u) << k.what;  // the readout's five texts
  }
}

TEST_F(MessagePanelTest, ReadoutShowsAreaPositionAndCompassHeading) {
  // Clears both bytes of the first 16-bit unit, which makes the message empty and leaves the panel
  // to the readout.
  WriteU8(0x82F1F1C0 + 302 * 3, 0);
  WriteU8(0x82F1F1C0 + 302 * 3 + 1, 0);
  WriteU8(0x82F0CBA3, 1);
  Top(30);
  WriteF32(0x820037E4, 1.0f);  // the heading already in degrees
  // Scales the shown position, so 10, 20 and -3 print as 5.0, 10.0 and -1.5.
  WriteF32(0x82857F40, 0.5f);
  WriteString(0x82003B94, "A%s");
  WriteString(0x82003B84, "X%.1f");
  WriteString(0x82003B74, "Y%.1f");
  WriteString(0x82003B64, "Z%.1f");
  WriteString(0x82003B54, "%s %d");
  // Nine labels of three bytes each, padded with zeros, make the 27 bytes copied below. The ninth
  // repeats N for headings that round up to a full turn.
  const char labels[28] = "N\0\0NE\0E\0\0SE\0S\0\0SW\0W\0\0NW\0N\0";
  for (unsigned n = 0; n < 27; ++n) WriteU8(0x82003BA0 + n, static_cast<uint8_t>(labels[n]));
  player().floor_triangle = kPanelRoom;
  WriteU8(kPanelRoom + 3, 17);
  WriteString(kPanelAreaText, "17");
  CallRecorder& area = Double(slots::RoomDebugText, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPanelAreaText; });
  player().position[0] = 10.0f;
  player().position[1] = 20.0f;
  player().position[2] = -3.0f;
  player().facing_x = 0.25f;
  player().facing_z = 0.75f;
  // The double reads this variable by reference, so setting it before a draw changes the heading.
  double angle = 0;
  CallRecorder& angles = Double(slots::AngleOfVector2, [&](PPCContext& c, uint8_t*) { c.f1.f64 = angle; });

  angle = 90.5;
  Draw();
  EXPECT_EQ(area.last().r[0], 17u);
  // The x part of the facing is handed over negated, the z part as it is.
  EXPECT_EQ(angles.last().f[0], -0.25);
  EXPECT_EQ(angles.last().f[1], 0.75);
  EXPECT_EQ(texts_, (std::vector<PanelText>{{"A17", 57, 48, 0x7003, 0x7004},
                                            {"X5.0", 127, 48, 0x7003, 0x7004},
                                            {"Y10.0", 181, 48, 0x7003, 0x7004},
                                            {"Z-1.5", 235, 48, 0x7003, 0x7004},
                                            {"E 90", 289, 48, 0x7003, 0x7004}}));
  // The bar starts one above the text row at 48 and is 11 high.
  EXPECT_EQ(LastBar(), (std::vector<uint64_t>{40, 47, 200, 58, 100}));
  // 338 and above round up to the second north; -23 still divides to 0.
  for (const auto& [a, text] : std::vector<std::pair<double, std::string>>{
           {338.2, "N 338"}, {337.9, "NW 337"}, {22.9, "N 22"}, {23.0, "NE 23"}, {-23.0, "N -23"}}) {
    angle = a;
    Draw();
    // The label index works out as the whole degrees plus 22, divided by 45 with the fraction
    // dropped. 337 gives 359 / 45 = 7, NW; 338 gives 360 / 45 = 8, the second N; -23 gives -1 / 45
    // = 0.
    EXPECT_EQ(texts_.at(4).text, text) << a;
  }
}

}  // namespace
}  // namespace tb::test
