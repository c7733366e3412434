#include <gtest/gtest.h>

#include "rex/ui/keybinds.h"

namespace {

namespace vk = rex::ui::vk;

TEST(KeyNames, ParseAndGiveBack) {
  struct Case {
    const char* name;
    int key;
  } cases[] = {
      {"W", 'W'},           {"w", 'W'},         {"7", '7'},          {"F3", vk::kF1 + 2},
      {"f24", vk::kF1 + 23}, {"F0", 0},          {"F25", 0},          {"F03", vk::kF1 + 2},
      {"F99999999999", 0},  {"Escape", vk::kEscape}, {"ESC", vk::kEscape}, {"Backtick", vk::kBacktick},
      {"`", vk::kBacktick}, {"Numpad5", vk::kNumpad0 + 5}, {"LMB", vk::kLButton}, {"", 0}, {"Nothing", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rex::ui::ParseVirtualKey(c.name), c.key) << c.name;
  for (int key : {int('A'), vk::kF1 + 11, vk::kNumpad0, vk::kEscape, vk::kLShift})
    EXPECT_EQ(rex::ui::ParseVirtualKey(rex::ui::VirtualKeyToString(key)), key) << key;
  EXPECT_EQ(rex::ui::VirtualKeyToString(0), "");
}

TEST(KeyBinds, FireOnPressNotRepeatAndSidelessModifiersAnswerEitherSide) {
  int fired = 0;
  ASSERT_TRUE(rex::ui::RegisterBind("test_bind_shift", "Shift", "test", [&] { ++fired; }));
  EXPECT_FALSE(rex::ui::RegisterBind("test_bind_shift", "F1", "test", [] {}));
  rex::ui::KeyEvent e;
  e.virtual_key = vk::kRShift;
  EXPECT_TRUE(rex::ui::ProcessKeyEvent(e));
  EXPECT_TRUE(e.handled);
  rex::ui::KeyEvent repeat;
  repeat.virtual_key = vk::kLShift;
  repeat.repeat = true;
  EXPECT_FALSE(rex::ui::ProcessKeyEvent(repeat));
  EXPECT_EQ(fired, 1);
  rex::ui::UnregisterBind("test_bind_shift");
  rex::ui::KeyEvent after;
  after.virtual_key = vk::kLShift;
  EXPECT_FALSE(rex::ui::ProcessKeyEvent(after));
  EXPECT_EQ(fired, 1);
}

}  // namespace
