#include <gtest/gtest.h>

#include <map>

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "game/front_end_lobby/net_setup_bench.h"
#include "game_hooks/screen_hooks.h"
#include "game_menus/option_setters.h"
#include "game_menus/player_options.h"
#include "game_pads/pads.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

constexpr uint32_t kA = 0x8000, kB = 0x4000, kLeft = 0x0200, kRight = 0x0100;
constexpr uint32_t kSlot3 = 0x43000000;

class PlayerCardTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    Double(slots::SyncMatchSetup);
    Double(slots::UpdateViewLayout);
    DoubleReturning(slots::LobbyPlayerScan, 0);
    card_update_ = &Double(slots::tb_card_update, [this](PPCContext& c, uint8_t*) { c.r3.u64 = card_takes_ ? 1 : 0; });
    Double(slots::FrontEndValue50Hook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 50); });
    Double(slots::PadStickLerpX, [this](PPCContext& c, uint8_t*) { c.r3.s64 = stick_; });
    Double(slots::PlayerSlotByPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? kSlot3 : 0; });
    Double(slots::SetPlayerSlotByte880, [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 880, static_cast<uint8_t>(c.r4.u32)); });
    Double(slots::SlotControlLayout, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 4); });
    Double(slots::SetSlotControlLayout, [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 4, static_cast<uint8_t>(c.r4.u32)); });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = bit3_; });
    Double(slots::SetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { bit3_ = c.r4.u32; });
    // The card's layout: rows from y 100, 20 apart, bands at 100 + 20 x F.
    const int32_t layout[7] = {60, 160, 20, 100, 40, 300, 60};
    for (uint32_t k = 0; k < 7; ++k) WriteU32(kCardLayout + 4 * k, static_cast<uint32_t>(layout[k]));
    WriteU32(kCardBandOffset, 0);
    WriteU32(kCardScrollSpeed, 21);
    const float factors[3] = {1.0f, 2.0f, 3.0f};
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kCardBandFactors + 4 * k, factors[k]);
    WriteF32(kCardBackCorner, 350.0f);
    WriteF32(kCardBackCorner + 4, 280.0f);
    WriteU32(kMenuPadWord, 0);
    WriteU32(kSelectableCharacterCount, 8);
    WriteU32(fe::kMatchPlayerCount, 2);
    WriteU32(kFrontEndMode, 2);
    other_ = Player({.number = 0});
    mine_ = Player({.number = 1, .local = true});
    WriteU32(kPlayerCardObject, mine_);
    WriteU32(kCardRow, static_cast<uint32_t>(-1));
  }
  int32_t Frame(float y, uint32_t pressed = 0, float x = 100.0f) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::PlayerCardUpdate);
    Pad(0).pressed = 0;
    return static_cast<int32_t>(ReadU32(kCardRow));
  }
  CallRecorder* card_update_ = nullptr;
  bool card_takes_ = false;
  int32_t stick_ = 0;
  uint32_t bit3_ = 0;
  uint32_t other_ = 0, mine_ = 0;
};

TEST_F(PlayerCardTest, ThePointerChoosesTheCardsRows) {
  struct Case {
    bool local;
    uint8_t flags;
    float x, y;
    int32_t row;
  };
  const Case cases[] = {
      {true, 0, 100, 120, 5},  {true, 0, 100, 121, 0},  {true, 0, 100, 140, 0},  {true, 0, 100, 141, 1},
      {true, 0, 100, 161, 2},  {true, 0x04, 100, 161, 1}, {true, 0x10, 321, 90, 3}, {true, 0x10, 320, 90, 5},
      {false, 0, 100, 120, 8}, {false, 0, 100, 121, -1}, {true, 0, 351, 281, -1},
  };
  for (const Case& k : cases) {
    WriteU32(kPlayerCardObject, k.local ? mine_ : other_);
    WriteU8(kSetupFlagsByte, k.flags);
    EXPECT_EQ(Frame(k.y, 0, k.x), k.row) << k.local << " " << int(k.flags) << " " << k.x << "," << k.y;
  }
  EXPECT_EQ(ReadU32(kBackHighlight), 1u);
}

TEST_F(PlayerCardTest, ConfirmOnARowActsOnIt) {
  WriteU8(kSlot3 + 4, 3);
  Frame(130);  // row 0: the control layout
  Pad(0).held = 0;
  Frame(130, kA);
  EXPECT_EQ(ReadU8(kSlot3 + 4), 0u) << "layout 3 wraps to 0";
  Frame(130, kA);
  EXPECT_EQ(ReadU8(kSlot3 + 4), 1u);
  Frame(150);
  Frame(150, kA);
  EXPECT_EQ(bit3_, 1u);
  WriteU32(kPlayerCharacter + 4, 3);
  Frame(110);
  EXPECT_EQ(Frame(110, kA), 6) << "row 5 opens the strip";
  EXPECT_EQ(ReadU32(kPlayerCardCharacter), 3u);
  EXPECT_EQ(ReadU32(kSelectableCharacterCount), 50u);
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed), 1u);
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed + 4), 0u) << "the card's player chooses";
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kCardRow), static_cast<uint32_t>(-1)) << "back closes the strip";
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
}

TEST_F(PlayerCardTest, AChosenCharacterWaitsForItsAssignment) {
  WriteU32(kCardRow, 6);
  WriteU32(kPlayerCardCharacter, 2);
  WriteU32(kPlayerCardWordA, 2);
  Frame(0, kRight);
  EXPECT_EQ(ReadU32(kPlayerCardCharacter), 3u);
  EXPECT_EQ(ReadU32(kPlayerCardWordB), 21u) << "the strip scrolls toward it";
  Frame(0, kA);
  EXPECT_EQ(ReadU32(kCardRow), 7u);
  EXPECT_EQ(ReadU32(kRequestedCharacter + 4), 3u);
  EXPECT_EQ(ReadU8(kSlot3 + 880), 255u) << "choosing";
  // Another player holds 3 as both assignment and request: choose again.
  WriteU32(kPlayerCharacter, 3);
  WriteU32(kRequestedCharacter, 3);
  EXPECT_EQ(Frame(0), 6);
  WriteU32(kCardRow, 7);
  WriteU32(kPlayerCharacter, 0);
  Frame(0);
  EXPECT_EQ(ReadU32(kCardRow), 7u) << "nobody holds it yet";
  WriteU32(kPlayerCharacter + 4, 3);
  EXPECT_EQ(Frame(0), -1);
  EXPECT_EQ(ReadU8(kSlot3 + 880), 3u);
}

TEST_F(PlayerCardTest, TheValueStepsWithinItsRange) {
  WriteU32(kCardRow, 4);
  WriteU32(kPlayerSetupValue + 4, 4);
  WriteU32(kSetupPlayerStickFree, 1);
  Frame(0, kRight);
  Frame(0, kRight);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 5u) << "at most 5";
  stick_ = -2;
  Frame(0);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 4u);
  Frame(0);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 4u) << "one step a push";
  stick_ = 0;
  Frame(0);
  WriteU32(kPlayerSetupValue + 4, 0);
  Frame(0, kLeft);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 0u) << "at least 0";
  EXPECT_EQ(Frame(0, kA), -1);
}

TEST_F(PlayerCardTest, ThePortsNameEditingCanTakeTheFrame) {
  card_takes_ = true;
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  EXPECT_EQ(card_update_->count(), 1u);
}

}  // namespace
}  // namespace tb::test
