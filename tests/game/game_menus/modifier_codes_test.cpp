// Modifier button codes and the all-player walks, over coded modifier records.
#include <vector>

#include "game_menus/game_menus.h"
#include "game_menus/modifier_codes.h"
#include "game_menus/modifiers.h"
#include "game_pads/pad_queries.h"
#include "game_pads/pads.h"
#include "menus_bench.h"
#include "render_front/render_front.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Runs the button-code matcher and the all-player apply and revert walks on modifier records
// written straight into guest memory, with the apply and revert routines doubled so that their
// calls are the result. A test creates its players and writes coded records; the tests that press
// buttons also install the pad doubles before the first press. A press sets the two button masks
// those doubles answer from and then runs one input step.
class ModifierCodesTest : public MenusBench {
 protected:
  static constexpr uint32_t kCodes = 0x42400000;
  void SetUp() override {
    MenusBench::SetUp();
    // The player index is read from guest memory during the call, because a walk changes it from
    // player to player and puts it back at the end.
    apply_ = &Double(slots::ApplyModifier, [this](PPCContext& c, uint8_t*) { applied_.push_back({c.r3.u32, Load32(base(), kControlPlayerIndex)}); });
    revert_ = &Double(slots::RevertModifier);
    Double(slots::GameWordE704, [](PPCContext& c, uint8_t*) { c.r3.u64 = 5; });
  }
  // Modifier `id` with a code of 16-bit presses and its flags.
  void Coded(uint32_t id, std::vector<uint16_t> code, uint32_t flags) {
    // Records are 16 bytes apart: id at 0, code length at 1, code address at 4, flags at 12. Codes
    // get 64 bytes each, so more than 32 presses would run into the next id's code.
    const uint32_t e = kModifierRecords + 16 * id, at = kCodes + 64 * id;
    WriteU8(e, static_cast<uint8_t>(id));
    WriteU8(e + 1, static_cast<uint8_t>(code.size()));
    WriteU32(e + 4, at);
    WriteU32(e + 12, flags);
    for (size_t k = 0; k < code.size(); ++k) WriteU16(at + 2 * static_cast<uint32_t>(k), code[k]);
  }
  // Presses as the pad reports them: each alone, with the chord keys held.
  void Press(uint32_t button, uint32_t chord = 0, uint32_t also_held = 0) {
    // A button in also_held is down but not newly pressed, so it goes into the held mask alone.
    held_ = button | chord | also_held;
    pressed_ = button | chord;
    Call(slots::ModifierCodeInputStep);
  }
  void PadDoubles() {
    Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held_ & c.r4.u32; });
    Double(slots::PadButtonPressed, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pressed_ & c.r4.u32; });
  }
  struct Applied {
    uint32_t id, player;
    bool operator==(const Applied&) const = default;
  };
  std::vector<Applied> applied_;
  tb::test::CallRecorder *apply_ = nullptr, *revert_ = nullptr;
  uint32_t held_ = 0, pressed_ = 0;
};

TEST_F(ModifierCodesTest, AFivePressCodeMatchesAcrossTheRingsWrap) {
  Player(0).Current();
  PadDoubles();
  Coded(1, {0x100, 0x200, 0x100, 0x400, 0x800}, 0x02);
  // Nineteen filler presses use slots 0 to 18, so the code's five land in 19, 0, 1, 2 and 3.
  for (int i = 0; i < 19; ++i) Press(0x1000);
  for (uint16_t b : {0x100, 0x200, 0x100, 0x400}) Press(b);
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(ReadU8(RecordAddress(0) + kPlayerPressSlot), 3);  // wrapped past slot 19
  Press(0x800);
  EXPECT_EQ(applied_, (std::vector<Applied>{{1, 0}}));
  EXPECT_EQ(ReadU8(RecordAddress(0) + kPlayerPressCount), 0);
}

TEST_F(ModifierCodesTest, AChordKeyAddsItsBitsAndASecondButtonEmptiesTheCount) {
  Player(0).Current();
  PadDoubles();
  Coded(1, {0x110, 0x100}, 0x02);
  Press(0x100, 0x10);
  EXPECT_EQ(ReadU32(RecordAddress(0) + kPlayerPressRing), 0x110u);
  Press(0x100);
  EXPECT_EQ(applied_.size(), 1u);
  Press(0x100, 0, 0x200);  // another button held: not recorded, count emptied
  EXPECT_EQ(ReadU8(RecordAddress(0) + kPlayerPressCount), 0);
  // Emptying the count leaves the write slot where the two recorded presses put it.
  EXPECT_EQ(ReadU8(RecordAddress(0) + kPlayerPressSlot), 2);
}

TEST_F(ModifierCodesTest, ACodeSwitchesOffWhatIsOnUnlessItIsOneShot) {
  Player(0).Current();
  const uint32_t r = RecordAddress(0);
  // All three share one single-press code, so the flags and the active bytes decide what a
  // recorded press does.
  Coded(1, {0x100}, 0x02);
  Coded(2, {0x100}, 0x02 | 0x10);
  Coded(3, {0x100}, 0x04);  // not in a one-player game
  WriteU8(kModifierActiveBits + 1, 1);
  WriteU8(kModifierActiveBits + 2, 1);
  Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU32(r + kPlayerPressRing, 0x100);
  WriteU8(r + kPlayerPressSlot, 1);
  WriteU8(r + kPlayerPressCount, 1);
  Call(slots::MatchModifierButtonCodes);
  ASSERT_EQ(revert_->count(), 1u);
  EXPECT_EQ(revert_->last().r[0], 1u);
  // The first match empties the count, so the later codes wait for presses.
  EXPECT_TRUE(applied_.empty());
  // The press itself is still in slot 0; only the count has to be put back for it to match again.
  WriteU8(r + kPlayerPressCount, 1);
  WriteU8(kModifierRecords + 16 * 1 + 1, 0);  // modifier 1 without a code now
  Call(slots::MatchModifierButtonCodes);
  // Modifier 2 is on as well, but flag 0x10 makes it one-shot, so it is applied again instead of
  // reverted.
  EXPECT_EQ(applied_, (std::vector<Applied>{{2, 0}}));
}

TEST_F(ModifierCodesTest, ASharedModifierAppliesOnceWithFourPlayers) {
  for (uint32_t i = 0; i < 4; ++i) Player(i);
  // Player 2 is neither the first nor the last of the walk, so an index left behind by it would
  // show.
  Call(slots::SelectCurrentPlayer, {2});
  Coded(5, {}, 0x04 | 0x20);
  Coded(6, {}, 0x04);
  Coded(7, {}, 0x02);
  Call(slots::ApplyModifiersForAllPlayers, {5});
  EXPECT_EQ(applied_, (std::vector<Applied>{{5, 2}}));
  applied_.clear();
  Call(slots::ApplyModifiersForAllPlayers, {6});
  EXPECT_EQ(applied_, (std::vector<Applied>{{6, 0}, {6, 1}, {6, 2}, {6, 3}}));
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  applied_.clear();
  Call(slots::ApplyModifiersForAllPlayers, {7});  // not for several players
  EXPECT_TRUE(applied_.empty());
}

// A lone player takes any modifier, whatever its several-players flags.
TEST_F(ModifierCodesTest, ALonePlayerTakesAModifierNotMeantForSeveral) {
  Player(0);
  Call(slots::SelectCurrentPlayer, {0});
  Coded(7, {}, 0x02);
  Call(slots::ApplyModifiersForAllPlayers, {7});
  EXPECT_EQ(applied_, (std::vector<Applied>{{7, 0}}));
}

TEST_F(ModifierCodesTest, UnloadRevertsFlaggedModifiersOfEveryPlayerUpToId80) {
  for (uint32_t i = 0; i < 2; ++i) Player(i);
  Call(slots::SelectCurrentPlayer, {1});
  Coded(4, {}, 0x40);
  Coded(9, {}, 0x00);
  WriteU8(kModifierActiveBits + 4, 0x3);
  WriteU8(kModifierActiveBits + 9, 0x3);
  WriteU32(kModifierRecords + 16 * 81 + 12, 0x40);  // past the walk
  WriteU8(kModifierActiveBits + 81, 0x3);
  Call(slots::RevertModifiersForAllPlayers);
  // The two calls are id 4 once for each player; id 9 lacks flag 0x40 and is not reverted.
  EXPECT_EQ(revert_->count(), 2u);
  EXPECT_EQ(revert_->last().r[0], 4u);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 1u);
}

}  // namespace
