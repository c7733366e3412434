/*
 * Tests the pad block, the guest structure that holds converted buttons and scaled sticks for four
 * pads. Doubles for the pad layer answer from the FakePad records; Update copies those into the
 * block, and Held, Pressed and Axis then query it. A change to buttons, sticks or triggers
 * therefore shows only after the next Update, whereas the connected byte and the debug menu state
 * are asked for at query time. Some tests write the block directly to reach values or switch
 * settings that the update would not produce.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "debug_menu/debug_menu.h"
#include "game_pads/pad_queries.h"
#include "game_pads/pads.h"
#include "players/local_players.h"
#include "players/pad_rumble.h"
#include "support/guest_bench.h"

namespace {

using tb::kPadBlock;
using tb::PadBlock;

// What the pad layer holds for one pad.
struct FakePad {
  // Raw button bits as the pad layer reports them, before conversion to the game's layout.
  uint32_t xinput = 0;
  int32_t left[2] = {0, 0};
  int32_t right[2] = {0, 0};
  uint8_t triggers[2] = {0, 0};
  uint8_t connected = 1;
};

constexpr float kScaleFirst = 1.0f / 327.0f;
constexpr float kScaleSecond = 0.8f;
constexpr float kIdle = -123.5f;  // the image's zero, made visible

class PadBlockTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kStickScaleFirst, kScaleFirst);
    WriteF32(tb::kStickScaleSecond, kScaleSecond);
    Double(tb::slots::PadRecordWord276, [this](tb::PPCContext& c, uint8_t*) {
      // Sticks go out through two result addresses as signed words; the conversion keeps the bits
      // of negative values.
      WriteU32(c.r4.u32, pads[c.r3.u32].left[0]);
      WriteU32(c.r5.u32, pads[c.r3.u32].left[1]);
    });
    Double(tb::slots::PadRecordWord284, [this](tb::PPCContext& c, uint8_t*) {
      WriteU32(c.r4.u32, pads[c.r3.u32].right[0]);
      WriteU32(c.r5.u32, pads[c.r3.u32].right[1]);
    });
    Double(tb::slots::PadHeldButtons,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = pads[c.r3.u32].xinput; });
    Double(tb::slots::PadRecordByte316, [this](tb::PPCContext& c, uint8_t*) {
      WriteU8(c.r4.u32, pads[c.r3.u32].triggers[0]);
      WriteU8(c.r5.u32, pads[c.r3.u32].triggers[1]);
    });
    // A pad outside the four answers connected, so a query of one shows.
    connected_calls = &Double(tb::slots::IsPadConnected, [this](tb::PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 < pads.size() ? pads[c.r3.u32].connected : 1;
    });
    Double(tb::slots::DebugMenuIsOpen,
           [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = debug_menu_open; });
  }

  // A view onto guest memory, so fields set through it are what the guest routines read next.
  PadBlock& Block() { return tb::View<PadBlock>(base(), kPadBlock); }
  // The assertion is fatal only inside this helper: a stopped call is reported as a failure, but
  // the calling test carries on.
  void Update() { ASSERT_FALSE(Call(tb::slots::UpdatePadBlock).stopped); }
  uint32_t Held(uint32_t pad, uint32_t mask = 0xFFFFFFFF) {
    return Call(tb::slots::PadButtonsHeld, {pad, mask}).u32();
  }
  uint32_t Pressed(uint32_t pad, uint32_t mask = 0xFFFFFFFF) {
    return Call(tb::slots::PadButtonPressed, {pad, mask}).u32();
  }
  float Axis(const rex::GuestFunctionSlot& slot, uint32_t pad) { return Call(slot, {pad}).f32(); }
  // Multiplies in the same order as the update, since each float product is rounded and the tests
  // compare for exact equality.
  static float Scaled(int32_t v) { return static_cast<float>(v) * kScaleFirst * kScaleSecond; }

  std::array<FakePad, 4> pads{};
  uint8_t debug_menu_open = 0;
  // Set in SetUp. The count runs on through a test, so a check on one call has to take the
  // difference.
  tb::test::CallRecorder* connected_calls = nullptr;
};

TEST_F(PadBlockTest, ButtonsConvertToTheGameLayout) {
  struct Case {
    uint32_t xinput;
    uint8_t left_trigger, right_trigger;
    uint32_t game;
  };
  // A trigger counts as a button from 16 upwards, with 15 still ignored. Raw 0x0100 and the right
  // trigger share game bit 0x0020, and raw 0x0200 gives no game bit at all, which is why
  // everything at once comes to 0x1FFF20.
  const Case cases[] = {
      {0x1000, 0, 0, 0x8000},   {0x2000, 0, 0, 0x4000},       {0x4000, 0, 0, 0x10000},
      {0x8000, 0, 0, 0x20000},  {0x0010, 0, 0, 0x1000},       {0x0020, 0, 0, 0x100000},
      {0x0001, 0, 0, 0x0800},   {0x0002, 0, 0, 0x0400},       {0x0004, 0, 0, 0x0200},
      {0x0008, 0, 0, 0x0100},   {0x0100, 0, 0, 0x0020},       {0x0200, 0, 0, 0},
      {0x0040, 0, 0, 0x40000},  {0x0080, 0, 0, 0x80000},      {0, 15, 15, 0},
      {0, 16, 0, 0x2000},       {0, 0, 16, 0x0020},           {0, 255, 255, 0x2020},
      {0x0100, 0, 200, 0x0020}, {0xFFFF, 255, 255, 0x1FFF20},
  };
  for (const Case& c : cases) {
    pads[2].xinput = c.xinput;
    pads[2].triggers[0] = c.left_trigger;
    pads[2].triggers[1] = c.right_trigger;
    Update();
    EXPECT_EQ(Held(2), c.game) << std::hex << "xinput " << c.xinput << " triggers "
                               << int(c.left_trigger) << "," << int(c.right_trigger);
    // The mask picks out bits of the game layout, not the raw one: raw 0x0001 becomes 0x0800 and
    // passes, while raw 0x0008 becomes 0x0100 and does not.
    EXPECT_EQ(Held(2, 0x0808), c.game & 0x0808);
    EXPECT_EQ(Held(1), 0u) << "other pads keep their own buttons";
  }
}

TEST_F(PadBlockTest, PressedIsTheFirstUpdateOfAHold) {
  // The steps build on one another through the block: a press is a game bit that is held now and
  // was not held at the update before, so reordering them changes the expected values.
  const struct {
    uint32_t xinput;
    uint8_t right_trigger;
    uint32_t pressed;
  } steps[] = {
      {0x1000, 0, 0x8000},       // A goes down
      {0x1000, 0, 0},            // held
      {0x1000, 20, 0x0020},      // held, and the trigger crosses its threshold
      {0x1000 | 0x0100, 20, 0},  // shoulder adds nothing new: same game bit
      {0, 0, 0},                 // released
      {0x1000, 0, 0x8000},       // pressed again
  };
  for (const auto& s : steps) {
    pads[0].xinput = s.xinput;
    pads[0].triggers[1] = s.right_trigger;
    Update();
    EXPECT_EQ(Pressed(0), s.pressed) << std::hex << s.xinput;
    // Asking again without an update must give the same press, so a query does not use it up.
    EXPECT_EQ(Pressed(0, 0x0020), s.pressed & 0x0020);
  }
}

TEST_F(PadBlockTest, SticksAreScaledAndThePreviousUpdateIsKept) {
  pads[1].left[0] = 32767;
  pads[1].left[1] = -32768;
  pads[1].right[0] = 1234;
  pads[1].right[1] = -7;
  Update();
  EXPECT_EQ(Axis(tb::slots::PadAxis0, 1), Scaled(32767));
  EXPECT_EQ(Axis(tb::slots::PadAxis1, 1), Scaled(-32768));
  EXPECT_EQ(Axis(tb::slots::PadAxis4, 1), Scaled(1234));
  EXPECT_EQ(Axis(tb::slots::PadAxis5, 1), Scaled(-7));
  // Rounded after each product, the first scale first.
  EXPECT_EQ(Block().left_x[1].get(), (32767.0f * kScaleFirst) * kScaleSecond);

  // Axes 0, 1, 4 and 5 answer the current update; 2, 3, 6 and 7 answer the same sticks from the
  // update before.
  const rex::GuestFunctionSlot* now[] = {&tb::slots::PadAxis0, &tb::slots::PadAxis1,
                                         &tb::slots::PadAxis4, &tb::slots::PadAxis5};
  const rex::GuestFunctionSlot* before[] = {&tb::slots::PadAxis2, &tb::slots::PadAxis3,
                                            &tb::slots::PadAxis6, &tb::slots::PadAxis7};
  float answered[4];
  // Read before the second update, which moves these values into the previous set.
  for (int i = 0; i < 4; ++i) answered[i] = Axis(*now[i], 1);
  pads[1].left[0] = pads[1].left[1] = pads[1].right[0] = pads[1].right[1] = 100;
  pads[1].xinput = 0x1000;
  Update();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Axis(*before[i], 1), answered[i]) << "axis " << i;
    EXPECT_EQ(Axis(*now[i], 1), Scaled(100)) << "axis " << i;
  }
  // No button was down at the first update, so the previous word is zero while raw 0x1000 now
  // reads as 0x8000.
  EXPECT_EQ(Block().previous_held[1].get(), 0u);
  EXPECT_EQ(Block().held[1].get(), 0x8000u);
}

TEST_F(PadBlockTest, DisconnectedPadsAreStillCopied) {
  pads[3].connected = 0;
  pads[3].xinput = 0x2000;
  pads[3].right[0] = 500;
  // The update stores a missing pad's values like any other; leaving them out is up to the
  // queries.
  Update();
  EXPECT_EQ(Block().held[3].get(), 0x4000u);
  EXPECT_EQ(Block().right_x[3].get(), Scaled(500));
  EXPECT_EQ(connected_calls->count(), 0u) << "the update asks no pad whether it is there";
}

TEST_F(PadBlockTest, DebugMenuHidesPressesButNotHeldButtons) {
  pads[0].xinput = 0x1000;
  Update();
  // No update happens while the menu is open, so the press that returns after closing was hidden,
  // not cleared.
  debug_menu_open = 1;
  EXPECT_EQ(Pressed(0), 0u);
  EXPECT_EQ(Held(0), 0x8000u);
  debug_menu_open = 0;
  EXPECT_EQ(Pressed(0), 0x8000u);
}

TEST_F(PadBlockTest, ConnectionCheckAnswersIdleForAMissingPad) {
  WriteF32(tb::kConstA80, kIdle);
  pads[2].xinput = 0x1000;
  pads[2].right[0] = 900;
  pads[2].left[1] = 900;
  Update();
  // Disconnected after the update, so the block still holds real values that an idle answer can be
  // told from.
  pads[2].connected = 0;

  // Switch clear: the stored values answer and no pad is asked.
  Block().connection_check = 0x7FFFFFFF;
  EXPECT_EQ(Axis(tb::slots::PadAxis4, 2), Scaled(900));
  EXPECT_EQ(Held(2), 0x8000u);
  EXPECT_EQ(connected_calls->count(), 0u);

  Block().connection_check = 0x80000000;
  EXPECT_EQ(Axis(tb::slots::PadAxis4, 2), kIdle);
  EXPECT_EQ(Axis(tb::slots::PadAxis1, 2), kIdle);
  EXPECT_EQ(Held(2), 0u);
  EXPECT_EQ(Pressed(2), 0u);
  // Idle answers leave a mark per pad and kind of query: axis 1 marks the left stick, axis 4 the
  // right, and pad 1, which was not asked, stays zero.
  EXPECT_EQ(Block().idle_left_axis[2].get(), 1u);
  EXPECT_EQ(Block().idle_right_axis[2].get(), 1u);
  EXPECT_EQ(Block().idle_held[2].get(), 1u);
  EXPECT_EQ(Block().idle_pressed[2].get(), 1u);
  EXPECT_EQ(Block().idle_held[1].get(), 0u);

  // A connected pad answers its values with the switch set.
  pads[2].connected = 1;
  // Without another update the old values come back, so the idle answers did not overwrite them.
  EXPECT_EQ(Axis(tb::slots::PadAxis4, 2), Scaled(900));
  EXPECT_EQ(Held(2), 0x8000u);
}

TEST_F(PadBlockTest, PadNumbersOutsideTheBlockAnswerIdle) {
  WriteF32(tb::kConstA80, kIdle);
  // The pattern leaves the connection switch's top bit clear, so the idle answers below come from
  // the pad number alone. A read elsewhere in the block would return the pattern instead of idle.
  for (uint32_t i = 0; i < sizeof(PadBlock) / 4; ++i) WriteU32(kPadBlock + 4 * i, 0x41414141);
  // The last pad of the block still answers its own values.
  EXPECT_EQ(Axis(tb::slots::PadAxis0, 3), Block().left_x[3].get());
  EXPECT_EQ(Held(3), 0x41414141u);
  EXPECT_EQ(Axis(tb::slots::PadAxis0, 4), kIdle);
  // As a signed number this is -1, which a plain "less than 4" test would let through.
  EXPECT_EQ(Axis(tb::slots::PadAxis7, 0xFFFFFFFF), kIdle);
  EXPECT_EQ(Held(0xFFFFFFFF), 0u);
  EXPECT_EQ(Pressed(4), 0u);
  // The idle answer for pad 0xFFFFFFFF must not leave its mark in pad 3's word.
  EXPECT_EQ(Block().idle_held[3].get(), 0x41414141u);
}

TEST_F(PadBlockTest, StickLerpStepsTheLowByteOfTheAxis) {
  // The expected values follow a + (b - a) * (v + 60) / 120, where v is the low byte of the
  // truncated axis, signed and limited to -60..60. From -2 to 1, an axis of 19 gives 79 * 3 / 120
  // = 1 after dropping the remainder, so -1; 20 gives exactly 2, so 0. An axis of -20.9 is cut to
  // -20 and already reaches the second step.
  const struct {
    float axis;
    int32_t a, b, expected;
  } cases[] = {
      {0.0f, -2, 1, -1},
      {-21.0f, -2, 1, -2},
      {-20.9f, -2, 1, -1},
      {-20.0f, -2, 1, -1},
      {19.0f, -2, 1, -1},
      {20.0f, -2, 1, 0},
      {59.9f, -2, 1, 0},
      {60.0f, -2, 1, 1},
      {127.0f, -2, 1, 1},
      {-128.0f, -2, 1, -2},
      // Only the low byte counts: 200 reads as -56, 256 as 0.
      {200.0f, -2, 1, -2},
      {256.0f, -2, 1, -1},
      {0.0f, 0, 120, 60},
      {30.0f, 0, 120, 90},
      {0.0f, 10, -10, 0},
      {-60.0f, 10, -10, 10},
      {60.0f, 10, -10, -10},
      {std::numeric_limits<float>::quiet_NaN(), 0, 120, 60},  // 0x80000000: low byte 0
      {3e9f, 0, 120, 59},                                     // 0x7FFFFFFF: low byte -1
      {-3e9f, 0, 120, 60},                                    // 0x80000000 again
      {2147483648.0f, 0, 120, 59},                            // 2^31 is already too large
  };
  for (const auto& c : cases) {
    // Written straight into the block, because the update would scale the values and could not
    // deliver NaN or numbers this large.
    Block().left_x[1] = c.axis;
    Block().left_y[1] = c.axis;
    EXPECT_EQ(Call(tb::slots::PadStickLerpX, {1, uint32_t(c.a), uint32_t(c.b)}).s32(), c.expected)
        << c.axis << " " << c.a << ".." << c.b;
    EXPECT_EQ(Call(tb::slots::PadStickLerpY, {1, uint32_t(c.a), uint32_t(c.b)}).s32(), c.expected)
        << c.axis;
  }
  // The loop gives both axes the same value, so only different ones show that X and Y each read
  // their own.
  Block().left_x[1] = 60.0f;
  Block().left_y[1] = -60.0f;
  EXPECT_EQ(Call(tb::slots::PadStickLerpX, {1, uint32_t(-2), 1}).s32(), 1);
  EXPECT_EQ(Call(tb::slots::PadStickLerpY, {1, uint32_t(-2), 1}).s32(), -2);
}

TEST_F(PadBlockTest, RumblePassesTheImageLevelsForAPad) {
  WriteF32(tb::kRumbleLevelA, 0.25f);
  WriteF32(tb::kRumbleLevelB, 0.75f);
  auto& rumble = Double(tb::slots::PadRumbleStep);
  // The caller's 2.5 is the first float argument here but the third one of the rumble step, behind
  // the two levels read from memory.
  Call(tb::slots::PadRumble, {0xFFFFFFFF}, {2.5});
  EXPECT_EQ(rumble.count(), 0u) << "pad -1 is no pad";
  Call(tb::slots::PadRumble, {3}, {2.5});
  ASSERT_EQ(rumble.count(), 1u);
  EXPECT_EQ(uint32_t(rumble.last().r[0]), 3u);
  EXPECT_EQ(rumble.last().f[0], 0.25);
  EXPECT_EQ(rumble.last().f[1], 0.75);
  EXPECT_EQ(rumble.last().f[2], 2.5);
}

TEST_F(PadBlockTest, CountsConnectedPads) {
  const struct {
    uint8_t connected[4];
    uint32_t count;
  } cases[] = {
      {{1, 0, 0, 1}, 2},
      {{0, 0, 0, 0}, 0},
      {{1, 1, 1, 1}, 4},
      {{0, 0x80, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    for (int p = 0; p < 4; ++p) pads[p].connected = c.connected[p];
    // The PadConnected queries below add to the same counter, so the number asked is taken as a
    // difference around the one call.
    const size_t asked = connected_calls->count();
    EXPECT_EQ(Call(tb::slots::CountConnectedPads).u32(), c.count);
    EXPECT_EQ(connected_calls->count() - asked, 4u) << "each of the four pads, once";
    for (uint32_t p = 0; p < 4; ++p)
      EXPECT_EQ(Call(tb::slots::PadConnected, {p}).u32(), c.connected[p] ? 1u : 0u);
  }
  // Only the connected byte counts.
  Double(tb::slots::IsPadConnected, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x100; });
  EXPECT_EQ(Call(tb::slots::CountConnectedPads).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::PadConnected, {0}).u32(), 0u);
}

}  // namespace
