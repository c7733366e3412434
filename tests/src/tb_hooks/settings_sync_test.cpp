// The key map migration, the auto-aim setting against the game's option,
// the wheel as a key name and the options screen's settled state.
#include "game_hooks/game_hooks.h"
#include "input_hook_bench.h"
#include "tb_hooks/keymap_autoaim.h"

namespace tb::test {
namespace {

class SettingsSync : public InputHookBench {
 protected:
  std::string Text(const char* name) { return rex::cvar::GetFlagByName(name).value_or("?"); }
};

// Each binding the migration rewrites is warned about with what it held, so
// a player whose own keys they were can bind them again.
TEST_F(SettingsSync, LayoutZeroResetsTheActionKeysAndAnOldBackButtonAndNamesThem) {
  LogCapture log;
  Set("tb_keymap_version", "0");
  Set("tb_key_a", "Space");
  Set("tb_key_r3", "G");
  Set("tb_key_back", "MMB");
  EXPECT_TRUE(hooks::MigrateKeymap());
  EXPECT_EQ(Text("tb_key_a"), "E");
  EXPECT_EQ(Text("tb_key_r3"), "");
  EXPECT_EQ(Text("tb_key_y"), "WheelUp,WheelDown");
  EXPECT_EQ(Text("tb_key_back"), "Tab");
  EXPECT_EQ(Text("tb_keymap_version"), "3");
  EXPECT_TRUE(log.Contains("TBKEYS key map brought from layout 0 to layout 3 (the action keys set to their defaults)"));
  EXPECT_TRUE(log.Contains("warning|krnl|TBKEYS the settings file's key layout 0 (no tb_keymap_version) is brought to "
                           "layout 3: tb_key_a \"Space\" is now \"E\", tb_key_r3 \"G\" is now \"\", tb_key_back "
                           "\"MMB\" is now \"Tab\"; bind them again"))
      << ::testing::PrintToString(log.lines());
  EXPECT_FALSE(hooks::MigrateKeymap());  // current: left alone
}

// A layout whose bindings already are the current ones changes none: the
// start writes no file for it, the number goes with the next save.
TEST_F(SettingsSync, ALayoutThatChangesNoBindingAsksForNoSave) {
  for (const char* version : {"0", "1"}) {
    LogCapture log;
    Set("tb_keymap_version", version);
    EXPECT_FALSE(hooks::MigrateKeymap()) << version;
    EXPECT_EQ(Text("tb_keymap_version"), "3");
    EXPECT_FALSE(log.Contains("warning|")) << version;
  }
}

TEST_F(SettingsSync, LayoutOneKeepsItsActionKeys) {
  LogCapture log;
  Set("tb_keymap_version", "1");
  Set("tb_key_a", "Space");
  Set("tb_key_back", "MMB,Tab");
  EXPECT_FALSE(hooks::MigrateKeymap());
  EXPECT_EQ(Text("tb_key_a"), "Space");
  EXPECT_EQ(Text("tb_key_back"), "MMB,Tab");
  EXPECT_EQ(Text("tb_keymap_version"), "3");
  EXPECT_TRUE(log.Contains("TBKEYS key map brought from layout 1 to layout 3"));
  EXPECT_FALSE(log.Contains("action keys"));
}

// Layout 2 had the right button fire; a file still holding that pair gets
// the left button firing, triggers bound otherwise stay.
TEST_F(SettingsSync, LayoutTwoSwapsTheTriggersOnlyWhereTheyAreTheOldPair) {
  struct Case {
    const char *version, *lt, *rt, *want_lt, *want_rt;
    bool migrated;
  } cases[] = {
      {"2", "RMB", "LMB", "LMB", "RMB", true},
      {"1", "RMB", "LMB", "LMB", "RMB", true},
      {"2", "RMB", "Space", "RMB", "Space", false},
      {"2", "LMB", "LMB", "LMB", "LMB", false},
      {"3", "RMB", "LMB", "RMB", "LMB", false},
  };
  for (const auto& c : cases) {
    Set("tb_keymap_version", c.version);
    Set("tb_key_lt", c.lt);
    Set("tb_key_rt", c.rt);
    EXPECT_EQ(hooks::MigrateKeymap(), c.migrated) << c.version << " " << c.lt << " " << c.rt;
    EXPECT_EQ(Text("tb_key_lt"), c.want_lt) << c.version << " " << c.lt << " " << c.rt;
    EXPECT_EQ(Text("tb_key_rt"), c.want_rt) << c.version << " " << c.lt << " " << c.rt;
  }
}

TEST_F(SettingsSync, AutoAimIsAppliedAfterSixtyStableFramesThenFollowsTheGame) {
  Set("tb_autoaim", "true");
  int saves = 0;
  hooks::SetSaveSettingsCallback([&] { ++saves; });
  MakeSlot(0x100);
  hooks::AutoAimTick(base());  // the slot is new
  for (int i = 0; i < 30; ++i) hooks::AutoAimTick(base());
  WriteU32(kSlot + hooks::kSlotOptions, 0x101);  // the profile still loads
  hooks::AutoAimTick(base());
  for (int i = 0; i < 59; ++i) hooks::AutoAimTick(base());
  EXPECT_EQ(ReadU32(kSlot + hooks::kSlotOptions), 0x101u);
  hooks::AutoAimTick(base());
  EXPECT_EQ(ReadU32(kSlot + hooks::kSlotOptions), 0x111u);
  WriteU32(kSlot + hooks::kSlotOptions, 0x101);  // turned off in the game's menus
  hooks::AutoAimTick(base());
  EXPECT_EQ(Text("tb_autoaim"), "false");
  EXPECT_EQ(saves, 1);
  Set("tb_autoaim", "true");  // the setting alone changes nothing now
  hooks::AutoAimTick(base());
  EXPECT_EQ(ReadU32(kSlot + hooks::kSlotOptions), 0x101u);
  hooks::SetSaveSettingsCallback({});
}

// The frame's tick is what runs the sync in the program.
TEST_F(SettingsSync, TheFramesTickAppliesAutoAim) {
  Set("tb_autoaim", "true");
  MakeSlot(0x100);
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_EQ(ReadU32(kSlot + hooks::kSlotOptions) & hooks::kAutoAimBit, 0u);
  Tick();
  EXPECT_EQ(ReadU32(kSlot + hooks::kSlotOptions) & hooks::kAutoAimBit, hooks::kAutoAimBit);
}

TEST_F(SettingsSync, AWheelKeyTakesEveryStepOfItsDirection) {
  hooks::Shared().wheel_up = 3;
  hooks::Shared().wheel_down = 2;
  EXPECT_EQ(hooks::TakeWheelKey(), "WheelUp");
  EXPECT_EQ(hooks::TakeWheelKey(), "");
  hooks::Shared().wheel_down = 1;
  EXPECT_EQ(hooks::TakeWheelKey(), "WheelDown");
}

TEST_F(SettingsSync, TheOptionsScreenSettlesOneLookAfterStateEight) {
  constexpr uint32_t kState = 0x40600000;
  WriteU32(kState, 6);
  std::vector<std::pair<uint32_t, bool>> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(Call(slots::OptionsScreenStateHook, {kState}).stopped);
    seen.emplace_back(ReadU32(kState), Call(slots::OptionsPageSettledHook).u32() != 0);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{{7, false}, {8, false}, {8, true}, {8, true}}));
}

}  // namespace
}  // namespace tb::test
