// The menu module's own settings as the registry keeps them.
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "support/app_harness.h"

namespace {

using tb::test::SettingOverride;

// An unregistered name reads as "(none)", which no check here expects, so a missing setting fails
// its test.
std::string text(const char* name) { return rex::cvar::GetFlagByName(name).value_or("(none)"); }

TEST(MenuPageSettings, OnlyTheBootCoverStartsOn) {
  const auto info = rex::cvar::ListFlags();
  // Looks at the registered default, not the current value, so a setting changed elsewhere in the
  // run doesn't alter the result.
  auto default_of = [&](const char* name) {
    for (const auto& f : info)
      if (f.name == name) return f.default_value;
    return std::string("(none)");
  };
  EXPECT_EQ(default_of("tb_boot_cover"), "true");
  for (const char* name : {"tb_backdrop_active", "tb_backdrop_ready", "tb_hide_button_icons", "tb_center_dot"})
    EXPECT_EQ(default_of(name), "false") << name;
}

TEST(MenuPageSettings, BooleansTakeTheirSpellingsAndKeepTheValueForOthers) {
  // Accepted spellings read back in one form: "yes", "1", "on" and "TRUE" all become "true".
  const std::pair<const char*, const char*> cases[] = {{"yes", "true"}, {"1", "true"},   {"true", "true"},
                                                       {"TRUE", "true"}, {"on", "true"}, {"0", "false"},
                                                       {"maybe", "false"}};
  for (const auto& [set, reads] : cases) {
    SettingOverride dot("tb_center_dot", set);
    EXPECT_EQ(text("tb_center_dot"), reads) << set;
  }
}

TEST(MenuPageSettings, RenderScaleKeepsItsTextAndRefusesOthers) {
  SettingOverride scale("tb_render_scale", "1.5");
  EXPECT_EQ(text("tb_render_scale"), "1.5");
  // The same number as "1.5" but different text, so it is refused; the read after it shows that a
  // refused set leaves the old value.
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_render_scale", "1.50"));
  EXPECT_EQ(text("tb_render_scale"), "1.5");
}

}  // namespace
