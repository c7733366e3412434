// The pad layer end to end: scripted pads through the pad interface, the
// poll and its conversion, the timers and the vibration sends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "consolelib/pads.h"
#include "game_hooks/game_hooks.h"
#include "players/player_hooks.h"
#include "image_constants.h"
#include "players/local_players.h"
#include "support/guest_bench.h"

namespace {

using tb::pads::PadState;
using tb::pads::ScriptedPadSource;

constexpr float kDelay = 0.5f;
constexpr float kInterval = 0.5f;
// A quarter second is exact in binary, so two steps add up to the half-second delay with no
// rounding error, and the repeat test can count polls.
constexpr float kStep = 0.25f;

// Runs the pad layer against a scripted source. Tests set a pad's state on the source, call Poll,
// and read the result from the guest-side record, or from the source's list of vibration sends.
// SetUp writes the constants the layer reads from the image, and its reset leaves the default
// filters installed, so a test that wants raw values has to call NoFilters afterwards.
class PadLayerTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The reset below takes the starting repeat delay from this constant, so it must be written
    // first.
    WriteF32(tb::kConstAD8, kDelay);
    WriteF64(tb::kConstAC0, 0.0);
    WriteF64(tb::kConstAA8, 1.0);
    WriteF64(tb::kRumbleSpeedFactor, 65535.0);
    for (uint32_t scale : {tb::kLeftStickFilterScale, tb::kRightStickFilterScale, tb::kAnalogFilterScale,
                           tb::kLeftStickFloatScale, tb::kRightStickFloatScale})
      WriteF32(scale, 1.0f);
    WriteF64(tb::kLeftStickFloatLow, -1000.0);
    WriteF32(tb::kImageMinusOne, -1.0f);
    InstallFunctionTable();
    tb::pads::ResetInterface();
    tb::pads::SetPadSource(source);
    // Stands in for the keyboard step that runs inside the poll. Its argument points to a word
    // that holds the address of the pad states, and the key bits are merged into the button word
    // at +4 of the first state.
    tick = &Double(tb::slots::tb_inject_keyboard, [this](tb::PPCContext& c, uint8_t*) {
      tick_word = ReadU32(c.r3.u32);
      if (keyboard) WriteU16(tb::kPadStates + 4, ReadU16(tb::kPadStates + 4) | keyboard);
    });
    ASSERT_FALSE(Call(tb::slots::ResetPads).stopped);
    // Written after the reset, so the tests run with this interval whatever the reset leaves
    // there.
    WriteF32(tb::kPadRepeatInterval, kInterval);
  }
  void TearDown() override {
    // The interface must let go of this test's source before the bench is taken down.
    tb::pads::SetPadSource(nullptr);
    GuestBench::TearDown();
  }
  // The layer without any filter: what the pad says is what the record holds.
  void NoFilters() {
    // A zero word means that no filter is called for that stage. The reset fills all five again,
    // so this has to be repeated after each ResetPads.
    for (uint32_t w : {tb::kPadConfigA, tb::kPadConfigB, tb::kPadConfigC, tb::kPadConfigD, tb::kPadAnalogFilter})
      WriteU32(w, 0);
  }
  // The assertion returns from this helper and not from the test, so a stopped poll is reported as
  // a failure while the test's next lines still run.
  void Poll(float dt = kStep) { ASSERT_FALSE(Call(tb::slots::PollPads, {}, {dt}).stopped); }
  void Buttons(uint16_t b, uint32_t user = 0) {
    // A fresh state replaces the old one whole, so triggers and sticks set earlier do not survive
    // a call to Buttons. Setting a state also plugs the pad in.
    PadState s;
    s.buttons = b;
    source->Set(user, s);
  }
  tb::PadInputRecord& Record(uint32_t pad) { return tb::PadRecord(base(), pad); }

  std::shared_ptr<ScriptedPadSource> source = std::make_shared<ScriptedPadSource>();
  tb::test::CallRecorder* tick = nullptr;
  uint32_t tick_word = 0;
  uint16_t keyboard = 0;
};

TEST_F(PadLayerTest, ButtonEdgesFollowTheFetchedStates) {
  NoFilters();
  const struct {
    uint16_t buttons;
    uint32_t held, pressed, released;
  } frames[] = {
      {0x1000, 0x1000, 0x1000, 0},       // A goes down
      {0x1000, 0x1000, 0, 0},            // held: no second press
      {0x1010, 0x1010, 0x0010, 0},       // start joins
      {0x0010, 0x0010, 0, 0x1000},       // A goes up
      {0x0800, 0, 0, 0x0010},            // 0x0800 never reaches the held word
      {0, 0, 0, 0},
  };
  // The rows form one sequence, because edges are taken against the previous poll. In the third
  // row 0x1010 follows 0x1000, so 0x0010 alone is pressed. In the fifth, 0x0800 replaces 0x0010,
  // which shows as a release with nothing held.
  for (const auto& f : frames) {
    Buttons(f.buttons);
    Poll();
    EXPECT_EQ(Record(0).held, f.held) << std::hex << f.buttons;
    EXPECT_EQ(Record(0).pressed, f.pressed) << std::hex << f.buttons;
    EXPECT_EQ(Record(0).released, f.released) << std::hex << f.buttons;
  }
}

TEST_F(PadLayerTest, APressAndReleaseBetweenTwoPollsLeavesNoEdge) {
  NoFilters();
  Poll();
  // The poll samples the latest state and keeps no queue, so the second Buttons call overwrites
  // the press before it is seen.
  Buttons(0x2000);
  Buttons(0);
  Poll();
  EXPECT_EQ(Record(0).held, 0u);
  EXPECT_EQ(Record(0).pressed, 0u);
  EXPECT_EQ(Record(0).released, 0u);
}

TEST_F(PadLayerTest, AnUnpluggedPadKeepsItsLastButtonsAndReportsTheChangeOnce) {
  NoFilters();
  auto& connect = Double(tb::slots::SlotModuleNoOp);
  // The layer calls back through a guest address kept in a word, so a doubled no-op routine is
  // enough to record the calls. The first argument is the pad, the second its connected flag.
  WriteU32(tb::kPadConnectCallback, tb::slots::SlotModuleNoOp.guest_address());
  Buttons(0x4000, 1);
  Poll();
  EXPECT_EQ(Record(1).connected, 1);
  source->Unplug(1);
  Poll();
  Poll();
  EXPECT_EQ(Record(1).connected, 0);
  // Held bits outlive the connection, and no release is reported until a plugged pad shows the
  // button up.
  EXPECT_EQ(Record(1).held, 0x4000u);
  EXPECT_EQ(Record(1).pressed, 0u);
  // One call for plugging in and one for unplugging: the second poll without the pad adds none.
  ASSERT_EQ(connect.count(), 2u);
  EXPECT_EQ(connect.calls[0].r[0], 1u);
  EXPECT_EQ(connect.calls[0].r[1], 1u);
  EXPECT_EQ(connect.calls[1].r[1], 0u);
  // Plugged again with the buttons up, the bit is released.
  Buttons(0, 1);
  Poll();
  EXPECT_EQ(Record(1).held, 0u);
  EXPECT_EQ(Record(1).released, 0x4000u);
  const auto events = tb::pads::TakeConnectionEvents();
  // Plugged, unplugged and plugged again, so entry 1 is the unplugging.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_FALSE(events[1].connected);
}

TEST_F(PadLayerTest, TriggersCountAsPulledFromThirty) {
  const struct {
    bool filtered;
    uint8_t raw, stored;
    bool pulled;
  } cases[] = {
      {false, 29, 29, false}, {false, 30, 30, true},
      // The default filter takes 40 off: 69 is 29 and 70 is 30.
      {true, 69, 29, false},  {true, 70, 30, true},  {true, 255, 150, true},
  };
  for (const auto& c : cases) {
    // The default filters are in place at the start of each case, since the loop ends with a
    // reset, and the unfiltered cases take them out again.
    if (!c.filtered) NoFilters();
    PadState s;
    s.left_trigger = c.raw;
    s.right_trigger = c.raw;
    source->Set(0, s);
    Poll();
    // With the filter, 255 - 40 = 215 is cut to the ceiling of 150.
    EXPECT_EQ(Record(0).left_trigger, c.stored) << int(c.raw);
    EXPECT_EQ(Record(0).right_trigger, c.stored) << int(c.raw);
    EXPECT_EQ((Record(0).held & 0x30000000u) != 0, c.pulled) << int(c.raw);
    source->Set(0, PadState{});
    Poll();
    // Clears the edges and held bits of this case and reinstalls the default filters for the next
    // one.
    Call(tb::slots::ResetPads);
    WriteF32(tb::kPadRepeatInterval, kInterval);
  }
  // A trigger's edges: let go it is released, pulled again the release is
  // gone and the pull is new.
  NoFilters();
  PadState pulled;
  pulled.left_trigger = pulled.right_trigger = 200;
  source->Set(0, pulled);
  Poll();
  source->Set(0, PadState{});
  Poll();
  EXPECT_EQ(Record(0).released & 0x30000000u, 0x30000000u);
  EXPECT_EQ(Record(0).pressed & 0x30000000u, 0u);
  // Follows a poll that saw the triggers at rest, so the same pull counts as a new press.
  source->Set(0, pulled);
  Poll();
  EXPECT_EQ(Record(0).released & 0x30000000u, 0u);
  EXPECT_EQ(Record(0).pressed & 0x30000000u, 0x30000000u);
}

TEST_F(PadLayerTest, RepeatFiresAtTheDelayAndThenOncePerInterval) {
  NoFilters();
  const struct {
    float delay;
    std::vector<int> fires;
  } cases[] = {
      // The hold timer lands on the delay exactly: that frame and the next fire.
      {0.5f, {0, 1, 1, 0, 1, 0, 1}},
      {0.6f, {0, 0, 1, 0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    // Replaces the delay set by the reset. With 0.6 the hold times run 0.25, 0.5, 0.75, so the
    // third poll is the first to fire; after that every second poll fires, as 2 x 0.25 makes one
    // interval.
    WriteF32(tb::kPadRepeatDelay, c.delay);
    Buttons(0x0001);
    std::vector<int> fires;
    for (size_t i = 0; i < c.fires.size(); ++i) {
      Poll();
      fires.push_back((Record(0).repeat & 1u) != 0);
    }
    EXPECT_EQ(fires, c.fires) << c.delay;
    // Letting go clears both the repeat bit and the hold timer, so the next case counts from zero
    // again.
    Buttons(0);
    Poll();
    EXPECT_EQ(Record(0).repeat, 0u);
    EXPECT_EQ(Record(0).hold_timer[0], 0.0f);
  }
}

TEST_F(PadLayerTest, SticksPassTheirFiltersInOrder) {
  NoFilters();
  PadState s;
  s.left_x = -32768;
  s.left_y = 1200;
  s.right_x = 7;
  s.right_y = -9;
  source->Set(2, s);
  // A float filter that halves both values in place.
  Double(tb::slots::SlotModuleNoOp, [this](tb::PPCContext& c, uint8_t*) {
    WriteF32(c.r4.u32, ReadF32(c.r4.u32) / 2);
    WriteF32(c.r5.u32, ReadF32(c.r5.u32) / 2);
  });
  // This word belongs to the left stick's float stage. The integer fields therefore keep the raw
  // -32768 and 1200 while the floats are halved to -16384 and 600, and the right stick passes
  // through untouched.
  WriteU32(tb::kPadConfigC, tb::slots::SlotModuleNoOp.guest_address());
  Poll();
  const auto& r = Record(2);
  EXPECT_EQ(r.left_x, -32768);
  EXPECT_EQ(r.left_y, 1200);
  EXPECT_EQ(r.left_fx, -16384.0f);
  EXPECT_EQ(r.left_fy, 600.0f);
  EXPECT_EQ(r.right_x, 7);
  EXPECT_EQ(r.right_fy, -9.0f);
}

TEST_F(PadLayerTest, DefaultStickFilterKeepsItsOctagon) {
  PadState s;
  s.left_x = -100;
  s.right_x = 60;
  s.right_y = 60;
  source->Set(0, s);
  Poll();
  // The dead zone of 15 leaves 85, the limit cuts that to 72, and the sign is put back.
  EXPECT_EQ(Record(0).left_x, -72);
  EXPECT_EQ(Record(0).left_y, 0);
  // Limit 59, weight 31: 31 x 45 + 28 x 45 = 2655 lies past 59 x 31 = 1829.
  EXPECT_EQ(Record(0).right_x, 45 * 1829 / 2655);
}

TEST_F(PadLayerTest, KeyboardMergedByTheTickMakesEdges) {
  NoFilters();
  source->Set(0, PadState{});
  // The double merges the key into each poll from here on, as a key that is held down would.
  keyboard = 0x0010;
  Poll();
  EXPECT_EQ(tick_word, tb::kPadStates);
  EXPECT_EQ(Record(0).pressed, 0x0010u);
  // The merged word is the next frame's old word: no second press.
  Poll();
  EXPECT_EQ(Record(0).pressed, 0u);
  EXPECT_EQ(Record(0).held, 0x0010u);
}

// Checks what the reset in SetUp left, before any poll has touched the records: default filters
// installed, each pad mapped to the user of the same number, nothing connected, vibration enabled.
TEST_F(PadLayerTest, ResetPadsMakesTheStartingState) {
  EXPECT_EQ(ReadU32(tb::kPadConfigA), tb::slots::DefaultLeftStickFilter.guest_address());
  EXPECT_EQ(ReadU32(tb::kPadConfigB), tb::slots::DefaultRightStickFilter.guest_address());
  EXPECT_EQ(ReadU32(tb::kPadConfigC), tb::slots::DefaultLeftStickScale.guest_address());
  EXPECT_EQ(ReadU32(tb::kPadConfigD), tb::slots::DefaultRightStickScale.guest_address());
  EXPECT_EQ(ReadU32(tb::kPadAnalogFilter), tb::slots::DefaultAnalogButtonFilter.guest_address());
  EXPECT_EQ(ReadU32(tb::kPadInputRecords), tb::kPadRecordStorage);
  EXPECT_EQ(ReadU32(tb::kPadCountWord), 4u);
  EXPECT_EQ(ReadF32(tb::kPadRepeatDelay), kDelay);
  for (uint32_t d = 0; d < 4; ++d) {
    EXPECT_EQ(ReadU8(tb::kPadUserMap + d), d);
    EXPECT_EQ(Record(d).connected, 0);
    EXPECT_EQ(tb::RumbleRecord(base(), d).enabled, 1);
  }
  EXPECT_EQ(ReadU8(tb::kPadsInitialised), 1);
}

// Asks for vibration through PadRumbleStep and reads what reaches the source. The sends are made
// by the poll, so a request shows nothing until Poll has run.
class RumbleTest : public PadLayerTest {
 protected:
  void Rumble(uint32_t pad, double left, double right, double duration) {
    ASSERT_FALSE(Call(tb::slots::PadRumbleStep, {pad}, {left, right, duration}).stopped);
  }
  std::vector<ScriptedPadSource::RumbleCall> Sent() { return source->Rumbles(); }
};

TEST_F(RumbleTest, LevelsAreClampedAndAnUntimedOneIsSentOnce) {
  Buttons(0);
  // Levels are held to the range 0 to 1, so 2.5 becomes full strength, 65535, and -0.5 becomes 0.
  // A duration of 0 makes the request untimed.
  Rumble(0, 2.5, -0.5, 0.0);
  Poll();
  Poll();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].user, 0u);
  EXPECT_EQ(sent[0].left, 65535);
  EXPECT_EQ(sent[0].right, 0);
  EXPECT_EQ(tb::RumbleRecord(base(), 0).untimed, 1);
}

TEST_F(RumbleTest, ATimedOneIsResentUntilItExpiresThenZerosOnce) {
  // Two steps are 0.5 seconds. The level 0.5 x 65535 = 32767.5 is cut to 32767.
  Rumble(1, 0.5, 0.5, 2 * kStep);
  Poll();  // 0.25 left: sent
  Poll();  // expired: the zero levels are sent once
  Poll();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].user, 1u);
  EXPECT_EQ(sent[0].left, 32767);
  EXPECT_EQ(sent[1].left, 0);
  EXPECT_EQ(sent[1].right, 0);
  EXPECT_EQ(tb::RumbleRecord(base(), 1).active, 0);
}

TEST_F(RumbleTest, AStopAtRestLevelsAndADisabledRecord) {
  // Two zero levels mean stop: the duration of one second is not used, and the record ends up
  // inactive and untimed.
  Rumble(2, 0.0, 0.0, 1.0);
  EXPECT_EQ(tb::RumbleRecord(base(), 2).active, 0);
  EXPECT_EQ(tb::RumbleRecord(base(), 2).untimed, 1);
  // A disabled record swallows the request, so the one send found below comes from pad 2.
  tb::RumbleRecord(base(), 3).enabled = 0;
  Rumble(3, 1.0, 1.0, 0.0);
  Poll();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);  // the stop's zeros, for a pad that is not plugged
  EXPECT_EQ(sent[0].user, 2u);
  EXPECT_EQ(sent[0].left, 0);
}

// Calls the filter routines directly, with values in guest memory that are rewritten in place, and
// needs neither a pad source nor a poll.
class PadFilterTest : public tb::test::GuestBench {};

TEST_F(PadFilterTest, StickDeadZoneClamp) {
  const struct {
    int32_t x, y, ex, ey;
  } cases[] = {
      {15, 0, 0, 0}, {20, 0, 5, 0}, {-100, 0, -72, 0}, {60, 60, 40, 40}, {30, -20, 15, -5}, {0, -16, 0, -1},
  };
  constexpr uint32_t kX = 0x82F00000, kY = 0x82F00004;
  for (const auto& c : cases) {
    WriteU32(kX, static_cast<uint32_t>(c.x));
    WriteU32(kY, static_cast<uint32_t>(c.y));
    // The arguments are dead zone 15, axis limit 72 and diagonal limit 40. For (60, 60) both axes
    // drop to 45, and 40 x 45 + 32 x 45 = 3240 lies past 72 x 40 = 2880, so each becomes 45 x 2880
    // / 3240 = 40.
    Call(tb::slots::StickDeadZoneClamp, {15, 72, 40, kX, kY});
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kX)), c.ex) << c.x << "," << c.y;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kY)), c.ey) << c.x << "," << c.y;
  }
}

TEST_F(PadFilterTest, DefaultAnalogButtonFilter) {
  WriteF32(tb::kAnalogFilterScale, 1.0f);
  constexpr uint32_t kA = 0x82F00000, kB = 0x82F00001;
  const struct {
    uint8_t in, out;
  } cases[] = {{39, 0}, {40, 0}, {41, 1}, {190, 150}, {255, 150}};
  // An input of 39 must stop at 0 and not wrap round to 255, and 190 is the first to reach the
  // ceiling, 190 - 40 = 150.
  for (const auto& c : cases) {
    WriteU8(kA, c.in);
    WriteU8(kB, c.in);
    Call(tb::slots::DefaultAnalogButtonFilter, {0, 0x3000, kA, kB});
    EXPECT_EQ(ReadU8(kA), c.out) << int(c.in);
    EXPECT_EQ(ReadU8(kB), c.out) << int(c.in);
  }
}

TEST_F(PadFilterTest, StickScalesClampDifferently) {
  constexpr uint32_t kX = 0x82F00000, kY = 0x82F00004;
  WriteF32(tb::kLeftStickFloatScale, 0.5f);
  WriteF64(tb::kLeftStickFloatLow, -1.0);
  WriteF64(tb::kConstAA8, 1.0);
  // 4 x 0.5 = 2 is cut to the upper bound of 1.
  WriteF32(kX, 4.0f);
  WriteF32(kY, std::nanf(""));
  Call(tb::slots::DefaultLeftStickScale, {0, kX, kY});
  EXPECT_EQ(ReadF32(kX), 1.0f);
  EXPECT_EQ(ReadF32(kY), -1.0f);  // not a number becomes the lower bound
  // The right one takes its bounds from two image floats as they stand.
  WriteF32(tb::kRightStickFloatScale, 2.0f);
  WriteF32(tb::kImageMinusOne, 3.0f);
  WriteF32(tb::kConstAD8, -3.0f);
  // 2 x 2 = 4 is cut to 3, while -1 x 2 = -2 lies between the bounds and stays.
  WriteF32(kX, 2.0f);
  WriteF32(kY, -1.0f);
  Call(tb::slots::DefaultRightStickScale, {0, kX, kY});
  EXPECT_EQ(ReadF32(kX), 3.0f);
  EXPECT_EQ(ReadF32(kY), -2.0f);
}

}  // namespace
