// The in-game menus' text styles over the shared draws.
#include <algorithm>
#include <string>
#include <vector>

#include "core_view/view.h"
#include "game_menus/game_menus.h"
#include "game/player_control/menu_text_bench.h"
#include "player_control/menu_text_draws.h"
#include "player_control/player_hud.h"
#include "render_text/text_bank.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"
#include "players/present_players.h"

namespace {

using namespace tb;
using MenuTextTest = tb::test::MenuTextBench;

// Styles run from 1 to 6. A style outside that range draws nothing, yet the two ends answer
// differently: 0 returns 0 and 7 returns 1.
TEST_F(MenuTextTest, StylesDrawWithTheirRoutineAndCentringHalvesTheWidth) {
  // The block routine receives the address of x in r3, not x itself, so the value is read while
  // the call is running.
  auto& block = Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t*) { x_seen_ = ReadU32(c.r3.u32); });
  auto& lines = Double(slots::DrawMenuTextLines);
  Double(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 640; });
  Double(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 480; });
  EXPECT_EQ(Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 0, 0, 0xFFFFFFFF}).u32(), 0u);
  EXPECT_EQ(Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 7, 0, 0xFFFFFFFF}).u32(), 1u);
  EXPECT_EQ(block.count() + lines.count(), 0u);
  // One measurement for each of the two calls above: the text is measured even when the style then
  // draws nothing.
  EXPECT_EQ(std::count_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.name == "measure"; }), 2);
  // An odd width shows that the half is rounded down: 41 >> 1 is 20.
  width_ = 41;
  Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 3, 1, 0xFFFFFFFF});
  EXPECT_EQ(x_seen_, 80u);  // 100 - (41 >> 1)
  EXPECT_EQ(block.last().r[5], 0xFF4040B0u);
  EXPECT_EQ(block.last().r[6], 640u);
  Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, 4, 0, 0xFFFFFFFF});
  EXPECT_EQ(lines.last().r[5], 0xFFA0A0F0u);
  EXPECT_EQ(lines.last().r[6], 0x700000A0u);
}

// Each style's colours: the odd ones a plain block, the even ones lines
// with an outline.
TEST_F(MenuTextTest, EachStyleDrawsInItsOwnColours) {
  auto& block = Double(slots::DrawMenuTextBlock);
  auto& lines = Double(slots::DrawMenuTextLines);
  Double(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 640; });
  Double(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 480; });
  const struct {
    uint32_t style, fill, outline;
  } cases[] = {{1, 0x00FF00B0, 0},          {2, 0xA0FFA0F0, 0x007000A0}, {3, 0xFF4040B0, 0},
               {4, 0xFFA0A0F0, 0x700000A0}, {5, 0x4040FFB0, 0},          {6, 0xA0A0FFF0, 0x000070A0}};
  for (const auto& c : cases) {
    // Clearing both recorders makes the counts below belong to this style alone.
    block.calls.clear();
    lines.calls.clear();
    Call(slots::DrawMenuTextStyled, {100, 50, 0x1000, c.style, 0, 0xFFFFFFFF});
    if (c.style % 2 == 1) {
      // An ASSERT, because last() on the next lines needs a recorded call.
      ASSERT_EQ(block.count(), 1u) << c.style;
      EXPECT_EQ(lines.count(), 0u) << c.style;
      EXPECT_EQ(block.last().r[5], c.fill) << c.style;
    } else {
      ASSERT_EQ(lines.count(), 1u) << c.style;
      EXPECT_EQ(block.count(), 0u) << c.style;
      EXPECT_EQ(lines.last().r[5], c.fill) << c.style;
      EXPECT_EQ(lines.last().r[6], c.outline) << c.style;
    }
  }
}

// The cells the pause menu's score table draws: their styled text call with
// the formatted value.
class MenuCellTest : public MenuTextTest {
 protected:
  void SetUp() override {
    MenuTextTest::SetUp();
    WriteWide(kClockFormat, "%d:%02d");
    WriteWide(kImageFormatInt, "%d");
    // Together the two factors set 60 ticks to a second and 3600 to a minute.
    WriteF32(kConst3784, 1.0f / 3600);  // ticks to minutes
    WriteF32(kConst19B0, 1.0f / 60);    // ticks to seconds
    Stub(slots::DrawMenuTextStyled, [this](PPCContext& c, uint8_t*) {
      // The text is copied out of guest memory during the call, so later writes to the cell's
      // buffer cannot change what was recorded.
      drawn_.push_back({c.r3.s32, c.r4.s32, Wide(c.r5.u32), c.r6.u32, c.r7.u32, c.r8.u32});
      // An arbitrary mark, there to show whether a caller passes this answer on as its own.
      c.r3.u64 = 0x77;
    });
  }
  // The fields follow the registers r3 to r8 of the styled call, and the brace initialisers rely
  // on that order. The defaulted comparison covers all six.
  struct Styled {
    int32_t x, y;
    std::string text;
    uint32_t style, centred, scale;
    bool operator==(const Styled&) const = default;
  };
  std::vector<Styled> drawn_;
};

TEST_F(MenuCellTest, TimeCellsShowMinutesAndTwoDigitSecondsFromTicksLeftAligned) {
  // The offset is signed and is added to the cell's x: 100 + (-6) gives the 94 expected below.
  WriteU32(kTimeTextOffset, static_cast<uint32_t>(-6));
  // Partial seconds are dropped, not rounded. 3599 ticks are 59.98 seconds and show 0:59; 7500 are
  // two minutes and 300 ticks, so 2:05; the 59 ticks past ten minutes in 36059 leave 10:00.
  const struct {
    int32_t ticks;
    std::string text;
  } cases[] = {{0, "0:00"}, {3599, "0:59"}, {3600, "1:00"}, {7500, "2:05"}, {36059, "10:00"}};
  for (const auto& c : cases) {
    drawn_.clear();
    // The last two arguments are the style and the scale. Centring is not passed in; the cell
    // itself must supply 0.
    Call(slots::DrawTimeText, {100, 40, static_cast<uint32_t>(c.ticks), 3, 2});
    ASSERT_EQ(drawn_.size(), 1u) << c.ticks;
    EXPECT_EQ(drawn_[0], (Styled{94, 40, c.text, 3, 0, 2})) << c.ticks << " -> " << drawn_[0].text << " at "
                                                            << drawn_[0].x;
  }
}

TEST_F(MenuCellTest, NumberCellsAreCentredAndAnswerWhatTheStyledDrawAnswers) {
  // Eight units hold seven digits: a longer value shows its first seven.
  const struct {
    // The eighth unit holds the terminator. -3 travels as 0xFFFFFFFD and must be formatted as
    // signed.
    int32_t value;
    std::string text;
  } cases[] = {{0, "0"}, {7, "7"}, {-3, "-3"}, {1234, "1234"}, {1234567, "1234567"}, {12345678, "1234567"}};
  for (const auto& [v, text] : cases) {
    drawn_.clear();
    EXPECT_EQ(Call(slots::NumberCellDraw, {120, 60, static_cast<uint32_t>(v), 4, 1}).u32(), 0x77u);
    ASSERT_EQ(drawn_.size(), 1u);
    EXPECT_EQ(drawn_[0], (Styled{120, 60, text, 4, 1, 1})) << v << " -> " << drawn_[0].text;
  }
}

// A player's placement by score, ties sharing the better place; the later
// places read as the one before them in the team kinds (5 and 6).
TEST_F(MenuCellTest, PlacementTextByScoreWithTiesAndTheTeamKinds) {
  constexpr uint32_t kLabels = 0x40720000, kBuffer = 0x40730000;
  std::vector<int32_t> scores;
  uint32_t type = 0;
  // The doubles capture by reference, so each case changes only scores and type without installing
  // them again.
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  Double(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = scores.size(); });
  auto& score = Double(slots::PlayerScore, [&](PPCContext& c, uint8_t*) {
    // An index past the present players answers 999, which beats every score in the table, so
    // counting an absent player would worsen the place and change the label.
    c.r3.u64 = static_cast<uint32_t>(c.r3.u32 < scores.size() ? scores[c.r3.u32] : 999);
  });
  Double(slots::TextById, [&](PPCContext& c, uint8_t*) {
    // Each label id gets its own 64 bytes, so one text never overwrites another.
    const uint32_t at = kLabels + 64 * (c.r3.u32 - 40970);
    WriteWide(at, "L" + std::to_string(c.r3.u32));
    c.r3.u64 = at;
  });
  // The label is 40977 plus the number of strictly higher scores. With {5, 9, 9, 1}, player 0 has
  // two above and gets 40979, and player 3 has three and gets 40980. Type 5 turns 40979 into 40978
  // but keeps 40980; type 6 gives 40978 for both.
  const struct {
    std::vector<int32_t> scores;
    uint32_t type;
    int32_t player;
    std::string label;  // empty: the buffer is left alone
  } cases[] = {
      {{5, 9, 9, 1}, 0, 1, "L40977"},  {{5, 9, 9, 1}, 0, 2, "L40977"},  // a tie for first
      {{5, 9, 9, 1}, 0, 0, "L40979"},  {{5, 9, 9, 1}, 0, 3, "L40980"},
      {{1, 2, 3, 4}, 0, 0, "L40980"},  {{1, 2, 3, 4}, 0, 3, "L40977"},  {{1, 2, 3, 4}, 0, 2, "L40978"},
      {{5, 9, 9, 1}, 5, 0, "L40978"},  {{5, 9, 9, 1}, 5, 3, "L40980"},
      {{5, 9, 9, 1}, 6, 0, "L40978"},  {{5, 9, 9, 1}, 6, 3, "L40978"},
      {{5, 9, 9, 1}, 1, 0, "L40979"},  {{-2, -1}, 0, 0, "L40978"},
      {{5, 9}, 0, 2, ""},              // not present
      {{5, 9, 9, 1}, 0, -1, ""},
      {{4, 3, 2, 1, 9}, 0, 0, "L40977"},  // a fifth player is not counted
  };
  for (const auto& c : cases) {
    scores = c.scores;
    type = c.type;
    score.calls.clear();
    // Rewritten for each case, so an untouched buffer cannot be mistaken for the previous case's
    // label.
    WriteWide(kBuffer, "none");
    Call(slots::PlayerLabelText, {kBuffer, 30, static_cast<uint32_t>(c.player)});
    EXPECT_EQ(Wide(kBuffer), c.label.empty() ? "none" : c.label)
        << "type " << c.type << " player " << c.player << " of " << c.scores.size();
    // Each of the first four players present is asked for a score once, even when the requested
    // player is -1 or not present.
    EXPECT_EQ(score.count(), std::min<size_t>(c.scores.size(), 4));
  }
  // The buffer's size bounds the copy.
  scores = {5};
  // The size counts 16-bit units, terminator included: 3 leaves room for two characters of
  // "L40977".
  Call(slots::PlayerLabelText, {kBuffer, 3, 0});
  EXPECT_EQ(Wide(kBuffer), "L4");
}


}  // namespace
