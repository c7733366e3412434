// Keys, mouse buttons and the wheel to pad 0 through the bindings, and the
// wheel as the sniper rifle's zoom.
#include "debug_menu/debug_menu.h"
#include "input_hook_bench.h"
#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/key_bindings.h"
#include "tb_hooks/key_mapping.h"

namespace tb::test {
namespace {

namespace vk = rex::ui::vk;
using hooks::kFullTilt;

TEST(KeyBindingText, NamesAreTrimmedReadInAnyCaseAndUnknownOnesDropOut) {
  struct Case {
    const char* text;
    std::vector<int> keys;
  } cases[] = {
      {" E , Q", {'E', 'Q'}},
      {",,", {}},
      {" , \t,", {}},
      {"", {}},
      {"WheelUp,WheelDown", {hooks::kWheelUpKey, hooks::kWheelDownKey}},
      {"wheelup, WHEELDOWN", {hooks::kWheelUpKey, hooks::kWheelDownKey}},  // as every other name
      {"WheelDown,wheelUp", {hooks::kWheelDownKey, hooks::kWheelUpKey}},
      {"Wheel", {}},
      {"Nokey,RMB", {vk::kRButton}},
      {"return,ESCAPE", {vk::kReturn, vk::kEscape}},
  };
  for (const auto& c : cases) EXPECT_EQ(hooks::ParseKeyBinding(c.text).keys, c.keys) << c.text;
}

// A key may serve several controls, which is named unless the defaults do
// the same; a binding that holds all of another's keys leaves that one none
// of its own.
TEST(KeyBindingText, AKeyOfTwoBindingsIsNamed) {
  std::array<std::string, hooks::kBindingCount> defaults;
  for (size_t b = 0; b < hooks::kBindingCount; ++b)
    defaults[b] = rex::cvar::GetFlagInfo(hooks::BindingSettingName(static_cast<hooks::Binding>(b)))->default_value;
  const auto at = [](hooks::Binding b) { return static_cast<size_t>(b); };
  struct Case {
    std::vector<std::pair<hooks::Binding, const char*>> given;
    std::vector<std::string> clashes;
  } cases[] = {
      {{}, {}},  // the defaults share the right button between the right trigger and the left shoulder
      {{{hooks::Binding::kRt, "RMB,MMB"}}, {}},
      {{{hooks::Binding::kB, "E"}},
       {"tb_key_a and tb_key_b have the same keys (E): each press gives both"}},
      {{{hooks::Binding::kB, "Q,E"}},
       {"tb_key_b \"Q,E\" holds every key of tb_key_a (\"E\"): each of them gives both, and none gives "
        "tb_key_a alone"}},
      {{{hooks::Binding::kB, "Q,Z"}, {hooks::Binding::kX, "R,Z"}},  // each keeps a key of its own
       {"tb_key_b \"Q,Z\" and tb_key_x \"R,Z\" share Z: a press of it gives both"}},
      {{{hooks::Binding::kB, "Q,E,Z"}, {hooks::Binding::kA, "Z,Space,E"}},
       {"tb_key_a \"Z,Space,E\" and tb_key_b \"Q,E,Z\" share Z,E: a press of any of them gives both"}},
      {{{hooks::Binding::kLt, "RMB"}},  // the left trigger joins a pair the defaults made
       {"tb_key_lt and tb_key_rt have the same keys (RMB): each press gives both",
        "tb_key_lt and tb_key_lb have the same keys (RMB): each press gives both"}},
      {{{hooks::Binding::kR3, "W"}},
       {"tb_key_mv_up and tb_key_r3 have the same keys (W): each press gives both"}},
  };
  for (const auto& c : cases) {
    auto texts = defaults;
    for (const auto& [binding, text] : c.given) texts[at(binding)] = text;
    EXPECT_EQ(hooks::KeyBindingClashes(texts, defaults), c.clashes) << ::testing::PrintToString(c.clashes);
  }
}

class KeyMapping : public InputHookBench {};

TEST_F(KeyMapping, ABindingOfTwoNamesHoldsOnEitherKey) {
  Set("tb_key_a", " E , Q");
  Set("tb_key_b", "F1");
  for (int held : {'E', 'Q'}) {
    input_.keys = {};
    input_.Hold(held);
    Tick();
    EXPECT_EQ(Pad0().buttons & hooks::kPadA, hooks::kPadA) << char(held);
  }
  input_.keys = {};
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), 0);
}

// The game fires on the left trigger and aims on the right one and the
// left shoulder.
TEST_F(KeyMapping, TheLeftButtonFiresTheRightOneAimsInPlayAndIsBackInTheFrontEnd) {
  struct Case {
    int stage, button;
    uint8_t left_trigger, right_trigger;
    uint16_t buttons;
  } cases[] = {
      {20, vk::kLButton, 255, 0, 0},
      {20, vk::kRButton, 0, 255, hooks::kPadLb},
      {90, vk::kLButton, 255, 0, 0},  // the menus' select takes the left trigger too
      {90, vk::kRButton, 0, 0, hooks::kPadB},
  };
  for (const auto& c : cases) {
    Stage(c.stage);
    input_.keys = {};
    input_.Hold(c.button);
    Tick();
    EXPECT_EQ(Pad0().left_trigger, c.left_trigger) << c.stage << " " << c.button;
    EXPECT_EQ(Pad0().right_trigger, c.right_trigger) << c.stage << " " << c.button;
    EXPECT_EQ(Pad0().buttons.get(), c.buttons) << c.stage << " " << c.button;
  }
}

TEST_F(KeyMapping, OpposedKeysGiveTheSecondDirection) {
  Set("tb_key_look_left", "J");
  Set("tb_key_look_right", "L");
  Set("tb_key_look_up", "I");
  Set("tb_key_look_down", "K");
  for (int k : {'A', 'D', 'W', 'S', 'J', 'L', 'I', 'K'}) input_.Hold(k);
  Tick();
  EXPECT_EQ(Pad0().left_x.get(), kFullTilt);
  EXPECT_EQ(Pad0().left_y.get(), -kFullTilt);
  EXPECT_EQ(Pad0().right_x.get(), kFullTilt);
  EXPECT_EQ(Pad0().right_y.get(), -kFullTilt);
  input_.keys = {};
  input_.Hold('W');
  input_.Hold('J');
  Pad0() = {};
  Pad0().left_y = 1234;  // a real pad's stick stays where no key asks
  Pad0().right_y = 1234;
  ASSERT_FALSE(Call(slots::tb_inject_keyboard).stopped);
  EXPECT_EQ(Pad0().left_y.get(), kFullTilt);
  EXPECT_EQ(Pad0().left_x.get(), 0);
  EXPECT_EQ(Pad0().right_x.get(), -kFullTilt);
  EXPECT_EQ(Pad0().right_y.get(), 1234);
}

// With the debug menu open the arrows move it, Return picks, and Backspace
// is back in the front end and the pause button in play.
TEST_F(KeyMapping, TheDebugMenuTakesTheArrowsReturnAndBackspace) {
  struct Case {
    bool menu;
    int stage, key;
    uint16_t buttons;
    int16_t left_y;
  } cases[] = {
      {true, 20, 0, 0, 0},
      {true, 20, vk::kUp, hooks::kPadUpButton, kFullTilt},  // the d-pad's binding too
      {true, 20, vk::kDown, hooks::kPadDownButton, -kFullTilt},
      {true, 20, vk::kReturn, hooks::kPadA, 0},
      {true, 20, vk::kBack, hooks::kPadStart, 0},
      {true, 90, vk::kBack, hooks::kPadB, 0},
      {false, 20, vk::kUp, hooks::kPadUpButton, 0},
      {false, 20, vk::kBack, 0, 0},
  };
  for (const auto& c : cases) {
    WriteU8(tb::kDebugMenuOpenByte, c.menu ? 1 : 0);
    Stage(c.stage);
    input_.keys = {};
    if (c.key != 0) input_.Hold(c.key);
    Tick();
    EXPECT_EQ(Pad0().buttons.get(), c.buttons) << c.menu << " " << c.stage << " " << c.key;
    EXPECT_EQ(Pad0().left_y.get(), c.left_y) << c.menu << " " << c.stage << " " << c.key;
  }
  WriteU8(tb::kDebugMenuOpenByte, 0);
}

TEST_F(KeyMapping, EachWheelStepHoldsYFourFramesThenReleasesFour) {
  hooks::TakeMouseWheel(1);
  hooks::TakeMouseWheel(1);
  hooks::TakeMouseWheel(-1);
  std::string seen;
  for (int frame = 0; frame < 26; ++frame) {
    Tick();
    seen += (Pad0().buttons & hooks::kPadYButton) ? 'Y' : '.';
  }
  // Up and down run their own press machines side by side.
  EXPECT_EQ(seen, "YYYY....YYYY..............");
  hooks::ResetInputHooksForTesting();
  input::SetInputSource(&input_);
  for (int i = 0; i < 6; ++i) hooks::TakeMouseWheel(1);  // at most 4 wait
  seen.clear();
  for (int frame = 0; frame < 34; ++frame) {
    Tick();
    seen += (Pad0().buttons & hooks::kPadYButton) ? 'Y' : '.';
  }
  EXPECT_EQ(seen, "YYYY....YYYY....YYYY....YYYY......");
  // Down steps alone run down's machine.
  hooks::TakeMouseWheel(-1);
  hooks::TakeMouseWheel(-1);
  seen.clear();
  for (int frame = 0; frame < 18; ++frame) {
    Tick();
    seen += (Pad0().buttons & hooks::kPadYButton) ? 'Y' : '.';
  }
  EXPECT_EQ(seen, "YYYY....YYYY......");
}

TEST_F(KeyMapping, TheWheelZoomsTheAimedSniperRifleSixFramesAStepAtMostFortyEight) {
  MakePlayer();
  WriteU32(kPlayer + hooks::kPlayerWeapon, 17);
  input_.Hold(vk::kRButton);
  hooks::TakeMouseWheel(1);
  int pushed = 0;
  for (int frame = 0; frame < 20; ++frame) {
    Tick();
    if (Pad0().left_y.get() == kFullTilt) ++pushed;
    EXPECT_EQ(Pad0().buttons & hooks::kPadYButton, 0);
  }
  EXPECT_EQ(pushed, 6);
  for (int step = 0; step < 10; ++step) {
    hooks::Shared().wheel_up = 1;  // steps as fast as they come
    Tick();
  }
  EXPECT_EQ(hooks::KeyMapping().sniper_zoom_drive, 48 - 1);
  input_.Hold(vk::kRButton, false);  // aiming stops: the push is dropped
  Tick();
  EXPECT_EQ(hooks::KeyMapping().sniper_zoom_drive, 0);
  WriteU32(kPlayer + hooks::kPlayerWeapon, 16);
  input_.Hold(vk::kRButton);
  hooks::TakeMouseWheel(-1);
  Tick();
  EXPECT_EQ(hooks::KeyMapping().sniper_zoom_drive, 0);  // another weapon: the wheel is Y
}

TEST_F(KeyMapping, ASuspendedMappingLeavesPadZeroIdleButForItsPacket) {
  hooks::SuspendKeyMapping(true);
  input_.Hold('E');
  Pad0() = {};
  Pad0().packet = 77;
  Pad0().buttons = 0x1234;
  Pad0().left_trigger = 200;
  Pad0().right_y = -5;
  ASSERT_FALSE(Call(slots::tb_inject_keyboard).stopped);
  EXPECT_EQ(Pad0().packet.get(), 77u);
  EXPECT_EQ(Pad0().buttons.get(), 0);
  EXPECT_EQ(Pad0().left_trigger, 0);
  EXPECT_EQ(Pad0().right_y.get(), 0);
}

TEST_F(KeyMapping, KeysHeldAsTheMenuClosesWaitForRelease) {
  hooks::SetMenuOpen(true);
  input_.Hold('E');
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), 0);  // the PC menu has the keys
  hooks::SetMenuOpen(false);
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), 0);
  input_.Hold('E', false);
  Tick();
  input_.Hold('E');
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), hooks::kPadA);
}

TEST_F(KeyMapping, OffOrOutOfFocusTheKeysDoNothingButTheZoomRunsOut) {
  MakePlayer();
  WriteU32(kPlayer + hooks::kPlayerWeapon, 17);
  Set("tb_keyboard_enable", "false");
  input_.Hold('E');
  hooks::KeyMapping().sniper_zoom_drive = -2;
  std::vector<int> pushes;
  for (int frame = 0; frame < 3; ++frame) {
    Pad0() = {};
    Pad0().right_trigger = 100;  // a real pad aims
    ASSERT_FALSE(Call(slots::tb_inject_keyboard).stopped);
    EXPECT_EQ(Pad0().buttons.get(), 0);
    pushes.push_back(Pad0().left_y.get());
  }
  EXPECT_EQ(pushes, (std::vector<int>{-kFullTilt, -kFullTilt, 0}));
  Set("tb_keyboard_enable", "true");
  input_.foreground = false;
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), 0);
  input_.foreground = true;
  Tick();
  EXPECT_EQ(Pad0().buttons.get(), hooks::kPadA);
}

}  // namespace
}  // namespace tb::test
