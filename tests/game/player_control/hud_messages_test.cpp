/*
 * Checks the on-screen messages and blink texts from the calls that queue them to the calls that
 * draw them. Messages live in a ring of slots, where the head word names the slot to draw and the
 * player's tick count hides the message when negative. Blink texts use two slots with their own
 * timer, phase count and index. The fixture replaces the viewport, text measuring and drawing
 * calls with doubles that return fixed numbers, so draw positions can be worked out by hand. For
 * either kind of text the order is queue, step, draw: before the step starts it, a queued text is
 * not shown.
 */
#include <string>
#include "ai_commands/ai_commands.h"
#include "player_control/menu_text_draws.h"

#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "player_control/kill_notices.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "player_control/player_control.h"
#include "player_control/hud_messages.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kText = 0x40300000;

class HudMessagesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    player().hud_message_ticks = 0;
    WriteF32(kUnsetValue, -1.0f);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index_; });
    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 17; });
    // Answers with the ammo type only for item 17, the one PlayerHandWord reports, so asking about
    // another item would leave the message at its lower position.
    Double(slots::ItemAmmoType, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 17 ? ammo_ : 0; });
    Double(slots::GameFlagsAllClear, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::ViewportOriginX, [](PPCContext& c, uint8_t*) { c.r3.u64 = 161; });
    Double(slots::ViewportOriginY, [](PPCContext& c, uint8_t*) { c.r3.u64 = 121; });
    Double(slots::ViewportExtentHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 119; });
    Double(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 640; });
    Double(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 480; });
    // The 12 is the text height that the expected positions subtract. The other measure, 99, is in
    // none of them, so mixing up the two would move the text by 87.
    measure_ = &Double(slots::MeasureText, [](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(Load32(b, c.r3.u32), 0u);  // both measures cleared first
      Store32(b, c.r3.u32, 12);
      Store32(b, c.r4.u32, 99);
    });
    // Position arrives as two pointers, so both words are read during the call, while the caller's
    // storage still holds them. The first eight arguments travel in registers; the ninth to
    // twelfth have to be fetched from the guest stack.
    draw_ = &Double(slots::DrawMenuTextLines, [this](PPCContext& c, uint8_t* b) {
      drawn_at_ = {static_cast<int32_t>(Load32(b, c.r3.u32)), static_cast<int32_t>(Load32(b, c.r4.u32))};
      stack_ = {StackArgument(b, c, 9), StackArgument(b, c, 10), StackArgument(b, c, 11), StackArgument(b, c, 12)};
    });
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  // Sets the first character and the font word of one slot; the rest of the text is left as it
  // was.
  void Slot(uint32_t slot, char16_t first, uint32_t style) {
    WriteU16(frame::kMessageTexts + frame::kMessageSlotBytes * slot, first);
    WriteU32(frame::kMessageFonts + 4 * slot, style);
  }

  uint32_t players_ = 1, index_ = 0, layout_ = 1, ammo_ = 0;
  CallRecorder *measure_, *draw_;
  std::array<int32_t, 2> drawn_at_{};
  std::array<uint32_t, 4> stack_{};
};

TEST_F(HudMessagesTest, OnePlayerDrawsTheOldestRingSlotAboveTheViewBottom) {
  Slot(2, u'A', 0x77);
  WriteU32(frame::kMessageHead, 2);
  Call(slots::PlayerMessageDraw);
  ASSERT_EQ(draw_->count(), 1u);
  const RecordedCall& c = draw_->last();
  EXPECT_EQ(c.r[2], frame::kMessageTexts + 2 * frame::kMessageSlotBytes);
  EXPECT_EQ(c.r[3], 0x77u);
  EXPECT_EQ(c.r[5], 0xFFFFFFFFu);
  EXPECT_EQ(c.r[6], 0x646464FFu);
  EXPECT_EQ(c.r[7], 640u);
  EXPECT_EQ(stack_, (std::array<uint32_t, 4>{480, 0, 0, 0xFFFFFFFFu}));
  EXPECT_EQ(measure_->last().r[3], 0x77u);
  EXPECT_DOUBLE_EQ(measure_->last().f[0], -1.0);
  // The position is x = 161 + 30 = 191 and y = 121 + 119 - 18 - 12 = 210. With ammo the margin of
  // 18 becomes 40, and y is 188.
  EXPECT_EQ(drawn_at_, (std::array<int32_t, 2>{161 + 30, 121 + 119 - 18 - 12}));
  ammo_ = 1;  // a held item with ammo raises it
  Call(slots::PlayerMessageDraw);
  EXPECT_EQ(drawn_at_[1], 121 + 119 - 40 - 12);
}

TEST_F(HudMessagesTest, NothingIsDrawnForAnEmptySlotAHiddenMessageOrAnOpenPause) {
  Call(slots::PlayerMessageDraw);  // slot 0 empty
  // From here on the slot holds a character, so each later call can be stopped only by the one
  // condition set for it. Each condition is undone before the next.
  Slot(0, u'A', 0);
  player().flag_word_c = 1;
  Call(slots::PlayerMessageDraw);
  player().flag_word_c = 0;
  player().pause_word = 1;
  Call(slots::PlayerMessageDraw);
  player().pause_word = 0;
  player().hud_message_ticks = -1;
  Call(slots::PlayerMessageDraw);
  EXPECT_EQ(draw_->count(), 0u);
}

// With two players the head is set to the player's index, whatever it held before. The text is
// placed from the top of the view: y = 121 + 16 - 12 = 125, with x at 191 for player 0 and 171 for
// player 1.
TEST_F(HudMessagesTest, MultiplayerMessagesUseThePlayerSlotAndSplitLayoutMargins) {
  players_ = 2;
  layout_ = 0;
  for (uint32_t index : {0u, 1u}) {
    index_ = index;
    Slot(index, 0, 0);  // the slot is drawn even when its first character is 0
    Call(slots::PlayerMessageDraw);
    EXPECT_EQ(ReadU32(frame::kMessageHead), index);
    EXPECT_EQ(draw_->last().r[2], frame::kMessageTexts + index * frame::kMessageSlotBytes);
    EXPECT_EQ(drawn_at_[0], 161 + (index == 0 ? 30 : 10));
    EXPECT_EQ(drawn_at_[1], 121 + 16 - 12);
  }
  // The inset word moves the text down by 8, from 125 to 133.
  WriteU32(kMessageInsetWord, 1);
  Call(slots::PlayerMessageDraw);
  EXPECT_EQ(drawn_at_[1], 121 + 16 + 8 - 12);
}

TEST_F(HudMessagesTest, ResetClearsTheMessageState) {
  player().flag_word_c = 4;
  WriteU32(frame::kMessageCount, 3);
  WriteU32(frame::kMessageHead, 2);
  Call(slots::ResetPlayerMessages);
  EXPECT_EQ(player().flag_word_c, 0u);
  // Zero would still count as showing; -1 is the value that keeps the drawer from drawing.
  EXPECT_EQ(player().hud_message_ticks, -1);
  EXPECT_EQ(ReadU32(frame::kMessageCount), 0u);
  EXPECT_EQ(ReadU32(frame::kMessageHead), 0u);
}

// The first step leaves 60, not 40, so the cut to 60 is not followed by a subtraction in the same
// step. The timer then runs 40, 20, 0, and passing below 0 starts the next phase. The last phase
// takes 240 ticks: twelve steps bring it to 0 at i = 16, and the thirteenth ends it.
TEST_F(HudMessagesTest, BlinkPhasesRunSixtyTicksThenTheLastTwoHundredForty) {
  WriteU32(kFrameStep, 20);
  WriteU32(kBlinkTextTicks, 200);  // cut back to 60 while two phases remain
  WriteU32(kBlinkTextPhases, 2);
  WriteU32(kBlinkTextIndex, 1);
  std::vector<int32_t> ticks;
  std::vector<uint32_t> index;
  for (int i = 0; i < 18; ++i) {
    Call(slots::BlinkTextTimerStep);
    ticks.push_back(static_cast<int32_t>(ReadU32(kBlinkTextTicks)));
    index.push_back(ReadU32(kBlinkTextIndex));
  }
  EXPECT_EQ(ticks[0], 60);
  EXPECT_EQ(ticks[1], 40);
  EXPECT_EQ(ticks[4], 240);  // 0 then -20: the last phase starts
  EXPECT_EQ(index[3], 1u);
  EXPECT_EQ(index[4], 0u);
  EXPECT_LT(ticks[17], 0);  // ended, timer left negative
  EXPECT_EQ(index[17], 1u);
  EXPECT_EQ(ReadU32(kBlinkTextPhases), 0u);
}

// Either the global bit 2 or the pause word is enough to stop the timer. Each is tried alone, then
// with both clear 30 becomes 25.
TEST_F(HudMessagesTest, BlinkTimerStopsWhileHeldOrPaused) {
  WriteU32(kFrameStep, 5);
  WriteU32(kBlinkTextTicks, 30);
  WriteU32(kBlinkTextPhases, 1);
  WriteU32(kGlobalPlayerFlags, 2);
  Call(slots::BlinkTextTimerStep);
  WriteU32(kGlobalPlayerFlags, 0);
  player().pause_word = 1;
  Call(slots::BlinkTextTimerStep);
  EXPECT_EQ(ReadU32(kBlinkTextTicks), 30u);
  player().pause_word = 0;
  Call(slots::BlinkTextTimerStep);
  EXPECT_EQ(ReadU32(kBlinkTextTicks), 25u);
}

// The writers' words are the ones the drawers read: a message queued by the
// notices and a blink text queued by the AI each reach the screen.
TEST_F(HudMessagesTest, AQueuedMessageIsDrawnFromTheRing) {
  WriteU16(kText, u'H');
  WriteU16(kText + 2, 0);
  // A head other than 0 shows that the writer and the drawer both count slots from the head word.
  WriteU32(frame::kMessageHead, 3);
  player().hud_message_ticks = -1;
  Call(slots::QueueOnScreenMessage, {kText, 0x55});
  // This step has to come before the draw: it lifts the ticks from -1 to 120, and a message with
  // negative ticks is not drawn.
  Call(slots::MessageQueueStep);
  EXPECT_EQ(player().hud_message_ticks, 120);
  Call(slots::PlayerMessageDraw);
  ASSERT_EQ(draw_->count(), 1u);
  const uint32_t slot3 = frame::kMessageTexts + 3 * frame::kMessageSlotBytes;
  EXPECT_EQ(draw_->last().r[2], slot3);
  EXPECT_EQ(draw_->last().r[3], 0x55u);
  EXPECT_EQ(ReadU16(slot3), u'H');
}

TEST_F(HudMessagesTest, AnAiBlinkTextLandsInThePanel) {
  Double(slots::ViewportAspectLeft);
  Double(slots::ViewportAspectWidth);
  Double(slots::DrawSelectionBar);
  CallRecorder& block = Double(slots::DrawMenuTextBlock);
  // All ones is -1, the timer of a blink text that has ended. With one text queued, the next step
  // starts its last phase, hence 240 and not 60.
  WriteU32(kBlinkTextTicks, 0xFFFFFFFFu);
  WriteU16(kText, u'Z');
  WriteU16(kText + 2, 0);
  Call(slots::AiPlayerHelper, {kText});
  Call(slots::ViewFrameMessagePanel);  // queued, but no phase has started
  EXPECT_EQ(block.count(), 0u);
  Call(slots::BlinkTextTimerStep);
  EXPECT_EQ(ReadU32(kBlinkTextTicks), 240u);
  Call(slots::ViewFrameMessagePanel);
  ASSERT_EQ(block.count(), 1u);
  EXPECT_EQ(block.last().r[2], kBlinkTexts);
  EXPECT_EQ(ReadU16(kBlinkTexts), u'Z');
}

// The setters return the whole new word: 1 with 6 added gives 7. Clearing 3 removes bits 1 and 2
// and leaves 4.
TEST_F(HudMessagesTest, FlagWordsAndTheStageClock) {
  player().flag_word_c = 1;
  EXPECT_EQ(Call(slots::SetCurrentPlayerFlagsC, {6}).u32(), 7u);
  Call(slots::ClearCurrentPlayerFlagsC, {3});
  EXPECT_EQ(player().flag_word_c, 4u);
  EXPECT_EQ(Call(slots::SetGlobalPlayerFlags, {0x12}).u32(), 0x12u);
  Call(slots::ClearGlobalPlayerFlags, {2});
  EXPECT_EQ(ReadU32(kGlobalPlayerFlags), 0x10u);
  WriteU32(kFrameStamp, 777);
  EXPECT_EQ(Call(slots::GetFrameStamp).u32(), 777u);
  WriteU32(kGameTime, 1000);
  WriteU32(kExplosionStepCount, 9);
  Call(slots::StartTimedPlayerEffect, {120});
  EXPECT_EQ(ReadU32(kTimedExplosionsOn), 1u);
  // The first time is the game time plus the argument, 1000 + 120, and the old step count of 9 is
  // dropped.
  EXPECT_EQ(ReadU32(kNextExplosionTime), 1120u);
  EXPECT_EQ(ReadU32(kExplosionStepCount), 0u);
}

TEST_F(HudMessagesTest, BlinkTextsQueueTwoCutToOneHundredFiftyCharacters) {
  std::u16string long_text(170, u'x');
  for (size_t i = 0; i < long_text.size(); ++i) WriteU16(kText + 2 * static_cast<uint32_t>(i), long_text[i]);
  // The terminator of the 170 characters sits at byte 340, so the short texts can be built at byte
  // 400 without touching the long one.
  WriteU16(kText + 340, 0);
  WriteU32(kBlinkTextIndex, 1);
  for (int i = 0; i < 3; ++i) {
    // Clears 151 characters, enough for the 150 that are kept and a terminator, so each short text
    // is a single letter.
    for (uint32_t k = 0; k < 151; ++k) WriteU16(kText + 400 + 2 * k, 0);
    WriteU16(kText + 400, static_cast<uint16_t>(u'a' + i));
    Call(slots::AiPlayerHelper, {i == 0 ? kText : kText + 400});
  }
  EXPECT_EQ(ReadU32(kBlinkTextPhases), 2u);
  // The first goes to slot (1 + 0) mod 2 = 1, the second to slot 0; the third is dropped.
  const uint32_t slot1 = kBlinkTexts + kBlinkTextBytes;
  // Character 149 is the last one kept, and byte 300 = 2 x 150 holds the terminator. The b in slot
  // 0 is the second text; a c there would mean the third had overwritten it.
  EXPECT_EQ(ReadU16(slot1 + 2 * 149), u'x');
  EXPECT_EQ(ReadU16(slot1 + 300), 0u);
  EXPECT_EQ(ReadU16(kBlinkTexts), u'b');
}

}  // namespace
}  // namespace tb::test
