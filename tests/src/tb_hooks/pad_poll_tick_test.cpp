// The game's pad poll with the port's real host tick between its two loops:
// a key held on the keyboard reaches the game's pad record as a button.
#include <memory>

#include "consolelib/pads.h"
#include "image_constants.h"
#include "input_hook_bench.h"
#include "players/local_players.h"
#include "rex/ui/keybinds.h"

namespace tb::test {
namespace {

class PadPollWithTheTick : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    WriteF32(kConstAD8, 0.5f);
    WriteF64(kConstAC0, 0.0);
    WriteF64(kConstAA8, 1.0);
    WriteF64(kRumbleSpeedFactor, 65535.0);
    for (uint32_t scale : {kLeftStickFilterScale, kRightStickFilterScale, kAnalogFilterScale, kLeftStickFloatScale,
                           kRightStickFloatScale})
      WriteF32(scale, 1.0f);
    WriteF64(kLeftStickFloatLow, -1000.0);
    WriteF32(kImageMinusOne, -1.0f);
    InstallFunctionTable();
    pads::ResetInterface();
    pads::SetPadSource(source_);
    source_->Set(0, pads::PadState{});  // a real pad on user 0, nothing pressed
    ASSERT_FALSE(Call(slots::ResetPads).stopped);
  }
  void TearDown() override {
    pads::SetPadSource(nullptr);
    InputHookBench::TearDown();
  }
  void Poll() { ASSERT_FALSE(Call(slots::PollPads, {}, {0.25f}).stopped); }

  std::shared_ptr<pads::ScriptedPadSource> source_ = std::make_shared<pads::ScriptedPadSource>();
};

TEST_F(PadPollWithTheTick, AHeldKeyIsAPressOfPadZeroAndItsReleaseARelease) {
  Set("tb_key_a", "E");
  for (uint32_t w : {kPadConfigA, kPadConfigB, kPadConfigC, kPadConfigD, kPadAnalogFilter}) WriteU32(w, 0);
  Poll();
  EXPECT_EQ(PadRecord(base(), 0).held & 0x1000u, 0u);
  input_.Hold('E');
  Poll();
  EXPECT_EQ(PadRecord(base(), 0).held & 0x1000u, 0x1000u) << "A, from the keyboard";
  EXPECT_EQ(PadRecord(base(), 0).pressed & 0x1000u, 0x1000u);
  input_.keys = {};
  Poll();
  EXPECT_EQ(PadRecord(base(), 0).released & 0x1000u, 0x1000u);
}

// Without a controller on user 0 the keyboard is that pad: plugged to the
// game, idle but for what the keys hold this frame. With the keyboard off
// user 0 stays unplugged.
TEST_F(PadPollWithTheTick, WithoutAControllerTheKeyboardIsUserZerosPad) {
  Set("tb_key_a", "E");
  for (uint32_t w : {kPadConfigA, kPadConfigB, kPadConfigC, kPadConfigD, kPadAnalogFilter}) WriteU32(w, 0);
  source_->Unplug(0);
  struct Frame {
    bool e_held;
    uint32_t held, pressed, released;
  } frames[] = {
      {true, 0x1000, 0x1000, 0}, {true, 0x1000, 0, 0}, {false, 0, 0, 0x1000}, {true, 0x1000, 0x1000, 0},
  };
  for (const auto& f : frames) {
    input_.keys = {};
    if (f.e_held) input_.Hold('E');
    Poll();
    const auto& record = PadRecord(base(), 0);
    EXPECT_EQ(record.connected, 1);
    EXPECT_EQ(record.held & 0x1000u, f.held);
    EXPECT_EQ(record.pressed & 0x1000u, f.pressed);
    EXPECT_EQ(record.released & 0x1000u, f.released);
  }
  Set("tb_keyboard_enable", "false");
  Poll();
  EXPECT_EQ(PadRecord(base(), 0).connected, 0);
}

}  // namespace
}  // namespace tb::test
