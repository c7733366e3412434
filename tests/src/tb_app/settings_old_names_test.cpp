// The program's old and retired setting names as the command line hands
// them in: each old name lands on the setting that took its place, with its
// value carried over, and no retired name is a setting of this build.
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "tb_app/settings_old_names.h"

namespace {

using tb::test::SettingOverride;

class OldSettingNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { rex::cvar::testing::ClearPendingValues(); }
  void TearDown() override { rex::cvar::testing::ClearPendingValues(); }
  static void Give(const std::string& option) {
    const char* argv[] = {"prog", option.c_str()};
    rex::cvar::Init(2, argv);
  }
  static std::string Text(const char* name) { return rex::cvar::GetFlagByName(name).value_or("?"); }
};

TEST_F(OldSettingNamesTest, EachOldNameCarriesItsValueToTheSettingThatTookItsPlace) {
  struct Case {
    const char* option;
    const char* setting;
    const char* before;
    const char* after;
  } cases[] = {
      {"--window_width=800", "tb_window_width", "1280", "800"},
      {"--window_height=600", "tb_window_height", "720", "600"},
      {"--resolution_scale=2", "tb_render_scale", "1", "2"},
      {"--swap_post_effect=fxaa_extreme", "gpu_native_fxaa", "none", "fxaa_extreme"},
      {"--tb_disable_autoaim=true", "tb_autoaim", "true", "false"},
      {"--tb_disable_autoaim=false", "tb_autoaim", "true", "true"},  // asks nothing of it
  };
  for (const Case& c : cases) {
    SettingOverride start(c.setting, c.before);
    tb::test::LogCapture log;
    Give(c.option);
    EXPECT_EQ(Text(c.setting), c.after) << c.option;
    const bool carried = std::string(c.before) != c.after;
    EXPECT_EQ(log.Contains(std::string(" is the old name of ") + c.setting), carried) << c.option;
  }
}

TEST_F(OldSettingNamesTest, EveryNameIsKnownOnceAndNoneIsASettingOfThisBuild) {
  const auto names = tb::settings::OldSettingNames();
  EXPECT_EQ(rex::cvar::ListOldNames().size(), names.size()) << "all registered at start";
  for (const auto& old : names) {
    SCOPED_TRACE(old.old_name);
    EXPECT_FALSE(rex::cvar::GetFlagInfo(old.old_name)) << "an old name is no setting";
    if (old.name.empty()) {
      EXPECT_FALSE(old.why.empty()) << "a retired name says why it has no effect";
    } else {
      EXPECT_TRUE(rex::cvar::GetFlagInfo(old.name)) << "its new setting exists";
    }
  }
}

}  // namespace
