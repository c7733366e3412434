// The gpu_native settings through the registry, as the settings file, the
// command line and the menus set them.
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "tb_native_gpu/core/native_settings.h"

namespace {

using namespace tb::native;

// Restores the named settings' text after each test.
class NativeSettingsTest : public ::testing::Test {
 protected:
  // Call this before the test first writes the setting, since it saves the text held at that
  // moment. The name must be a registered one, because the lookup's result is dereferenced without
  // a check.
  void Remember(const char* name) { saved_.emplace_back(name, *rex::cvar::GetFlagByName(name)); }
  void TearDown() override {
    // Runs after a failed ASSERT too, so a test that stops halfway does not leak its values into
    // the next. The saved text is parsed again on the way in, which also resets the cfg variable
    // behind the setting.
    for (auto& [name, text] : saved_) rex::cvar::SetFlagByName(name, text);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
  // Storage for the setting that the pacing test registers. As a member of the fixture it outlives
  // the registrar, a local of the test body.
  std::string text_;
};

TEST_F(NativeSettingsTest, TheGroupIsRegisteredInOrderWithItsDefaults) {
  const auto registered = NativeSettingNames();
  // The 30 gpu_native settings counted below and vsync, which lacks their prefix.
  ASSERT_EQ(registered.size(), 31u);
  for (const auto& name : registered) EXPECT_FALSE(name.empty());
  EXPECT_EQ(registered.front(), "gpu_native_skip_ps");
  EXPECT_EQ(registered.back(), "vsync");
  auto flags = rex::cvar::ListFlags();
  std::vector<std::string> names;
  // Two settings of the same prefix and category are left out by name. Any further gpu_native
  // setting in category GPU changes the count of 30 and may shift the index checked below.
  for (auto& f : flags)
    if (f.name.starts_with("gpu_native") && f.category == "GPU" && f.name != "gpu_native_translate" &&
        f.name != "gpu_native_keep_hlsl")
      names.push_back(f.name);
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "gpu_native_skip_ps");
  EXPECT_EQ(names[9], "gpu_native_msaa");
  EXPECT_EQ(names.back(), "gpu_native_debug_clear");
  auto info = [](const char* name) { return *rex::cvar::GetFlagInfo(name); };
  EXPECT_EQ(info("gpu_native_api").default_value, "auto");
  // A double's default is held as text with six decimals, so 25 has to be compared as "25.000000".
  EXPECT_EQ(info("gpu_native_long_frame_ms").default_value, "25.000000");
  EXPECT_EQ(info("gpu_native_lod_bias").default_value, "0.500000");
  EXPECT_EQ(info("gpu_native_pace_margin_us").default_value, "2000");
  EXPECT_EQ(info("gpu_native_fxaa").type, rex::cvar::FlagType::String);
  // The description is compared word for word, so a change to its wording has to be made here as
  // well.
  EXPECT_EQ(info("gpu_native_msaa").description,
            "Native renderer: scene MSAA samples, 1 (off, the lightest), 2, 4 (as the console) or 0 (the default: 4, "
            "or 1 with FXAA on a device that draws on the CPU); the Video page's Anti-Aliasing row, applied at once");
  EXPECT_EQ(info("gpu_native_msaa").default_value, "0");
}

// Every setting of the group, in the order it is registered, in the group's
// category and described, with the value a player has who never set it.
TEST_F(NativeSettingsTest, EachSettingStartsAtItsDefault) {
  // The order of the rows matters: row i is compared with the i-th registered name, so a new
  // setting goes in at the place where it is registered.
  const std::pair<const char*, const char*> defaults[] = {
      {"gpu_native_skip_ps", ""},
      {"gpu_native_hide", ""},
      {"gpu_native_api", "auto"},
      {"gpu_native_adapter", ""},
      {"gpu_native_debug_layer", "false"},
      {"gpu_native_trace_frame", "0"},
      {"gpu_native_dump_textures", "false"},
      {"gpu_native_half_pixel", "true"},
      {"gpu_native_all_mips", "false"},
      {"gpu_native_msaa", "0"},
      {"gpu_native_log_creation", "false"},
      {"gpu_native_bc_textures", "true"},
      {"gpu_native_depth_copy", "true"},
      {"gpu_native_depth_copy_intel", "false"},
      {"gpu_native_skip_resolves", "false"},
      {"gpu_native_profile_frame", "0"},
      {"gpu_native_long_frame_ms", "25.000000"},
      {"gpu_native_rdc_capture", "false"},
      {"gpu_native_lod_bias", "0.500000"},
      {"gpu_native_fxaa", "none"},
      {"gpu_native_warm_modes", "true"},
      {"gpu_native_warm_shaders", "true"},
      {"gpu_native_stage_textures", "true"},
      {"gpu_native_async_textures", "true"},
      {"gpu_native_pace", "true"},
      {"gpu_native_pace_margin_us", "2000"},
      {"gpu_native_frame_stats", "0"},
      {"gpu_native_capture_frame", "0"},
      {"gpu_native_capture_file", "frame.png"},
      {"gpu_native_debug_clear", "0"},
      {"vsync", "true"},
  };
  const auto registered = NativeSettingNames();
  // Has to stop the test on a mismatch, because the loop indexes the table by the registered count
  // and would run past its end.
  ASSERT_EQ(registered.size(), std::size(defaults));
  for (size_t i = 0; i < registered.size(); ++i) {
    SCOPED_TRACE(defaults[i].first);
    EXPECT_EQ(registered[i], defaults[i].first);
    const auto info = rex::cvar::GetFlagInfo(defaults[i].first);
    // An ASSERT, as the lines after it dereference the result.
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->default_value, defaults[i].second);
    EXPECT_EQ(info->category, "GPU");
    EXPECT_FALSE(info->description.empty());
  }
}

TEST_F(NativeSettingsTest, BooleansTakeTheirSpellingsAndRefuseOtherTexts) {
  Remember("gpu_native_half_pixel");
  struct Case {
    const char* text;
    bool value;
  };
  for (auto c : {Case{"TRUE", true}, Case{"on", true}, Case{"Yes", true}, Case{"1", true}, Case{"false", false},
                 Case{"Off", false}, Case{"no", false}, Case{"0", false}}) {
    // Starts from the opposite value, so that a text which is accepted but changes nothing fails:
    // "on" has to turn false into true.
    cfg::half_pixel = !c.value;
    EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_half_pixel", c.text)) << c.text;
    EXPECT_EQ(cfg::half_pixel, c.value) << c.text;
  }
  // The last accepted text was "0", so false is the value each refused text has to leave. "yes "
  // shows that a trailing space is not trimmed, and "tru" that a beginning of a word is not
  // enough.
  for (const char* refused : {"", "maybe", "2", "yes ", "tru"}) {
    EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_half_pixel", refused)) << refused;
    EXPECT_FALSE(cfg::half_pixel) << refused;
  }
}

// V-Sync takes the texts of every true|false setting, in any letter case,
// and refuses any other, keeping its value.
TEST_F(NativeSettingsTest, VsyncTakesTheTextsOfEveryTrueFalseSetting) {
  Remember("vsync");
  EXPECT_EQ(rex::cvar::GetFlagInfo("vsync")->default_value, "true");
  struct Case {
    const char* text;
    bool before, taken, after;
  };
  // Texts that are taken start from the opposite value, and refused ones have the same value
  // before and after. "offf" starts from false and "2" from true, so both values are seen to
  // survive a refusal.
  for (auto c : {Case{"false", true, true, false}, Case{"0", true, true, false}, Case{"off", true, true, false},
                 Case{"No", true, true, false}, Case{"1", false, true, true}, Case{"true", false, true, true},
                 Case{"yes", false, true, true}, Case{"ON", false, true, true}, Case{"TRUE", false, true, true},
                 Case{"2", true, false, true}, Case{"", true, false, true}, Case{"offf", false, false, false}}) {
    cfg::vsync = c.before;
    EXPECT_EQ(rex::cvar::SetFlagByName("vsync", c.text), c.taken) << c.text;
    EXPECT_EQ(cfg::vsync.load(), c.after) << c.text;
    // The setting reads back in one spelling whatever was typed: after "ON" its text is "true",
    // after "No" it is "false".
    EXPECT_EQ(*rex::cvar::GetFlagByName("vsync"), c.after ? "true" : "false") << c.text;
  }
  EXPECT_EQ(rex::cvar::AllowedText(*rex::cvar::GetFlagInfo("vsync")), "true or false");
}

TEST_F(NativeSettingsTest, IntegersTakeTheLeadingNumberOrAreRefused) {
  Remember("gpu_native_msaa");
  Remember("gpu_native_pace_margin_us");
  Remember("gpu_native_debug_clear");
  // Parsing stops at the first character that is not part of the number, so "2x" gives 2.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_msaa", "2x"));
  EXPECT_EQ(cfg::msaa, 2);
  // The number has to begin at the first character, with no space or plus sign before it. The 2
  // set above has to remain after each refusal.
  for (const char* refused : {"x2", "", "-", "+2", " 2"}) {
    EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_msaa", refused)) << refused;
    EXPECT_EQ(cfg::msaa, 2) << refused;
  }
  // More than the largest 32-bit value, 2147483647: the text is refused rather than wrapped or
  // clamped, and the default 2000 stays.
  EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_pace_margin_us", "3000000000"));
  EXPECT_EQ(cfg::pace_margin_us, 2000);
  // The lowest 32-bit value is still in range, and its text survives the round trip.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_pace_margin_us", "-2147483648"));
  EXPECT_EQ(cfg::pace_margin_us, INT32_MIN);
  EXPECT_EQ(*rex::cvar::GetFlagByName("gpu_native_pace_margin_us"), "-2147483648");
  // Hexadecimal is not read: the leading number of "0xFF0000" is the 0 before the x, so the text
  // is accepted and gives 0. The same colour has to be given in decimal, 255 * 65536 = 16711680.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_debug_clear", "0xFF0000"));
  EXPECT_EQ(cfg::debug_clear, 0);
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_debug_clear", "16711680"));
  EXPECT_EQ(cfg::debug_clear, 0xFF0000);
}

// Whole means that the entire text has to be the number, not that it has no fraction. Unlike an
// integer, a double with anything left over, even one space, is refused.
TEST_F(NativeSettingsTest, DoublesMustBeWholeNumbers) {
  Remember("gpu_native_lod_bias");
  EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_lod_bias", "0.25 "));
  EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_lod_bias", "1,5"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_lod_bias", ""));
  EXPECT_EQ(cfg::lod_bias, 0.5);
  // Exponents are accepted. The value reads back in the fixed form with six decimals, not as it
  // was typed.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_lod_bias", "1e-1"));
  EXPECT_EQ(cfg::lod_bias, 0.1);
  EXPECT_EQ(*rex::cvar::GetFlagByName("gpu_native_lod_bias"), "0.100000");
}

TEST_F(NativeSettingsTest, TextsAreStoredAsGivenAndReadAsCopies) {
  Remember("gpu_native_hide");
  // Spaces, quotes and punctuation come back unchanged, as setting the text does not interpret it.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_hide", "3:1-2 \"x\""));
  EXPECT_EQ(cfg::hide.Get(), "3:1-2 \"x\"");
  // The empty text is a valid value here, while booleans, integers and doubles refuse it.
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_hide", ""));
  EXPECT_EQ(cfg::hide.Get(), "");
}

// The two settings of a few texts take only those.
TEST_F(NativeSettingsTest, TheApiAndTheFxaaTakeOnlyTheirTexts) {
  Remember("gpu_native_fxaa");
  Remember("gpu_native_api");
  for (const char* text : {"none", "fxaa", "fxaa_extreme"}) {
    EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_fxaa", text)) << text;
    EXPECT_EQ(cfg::fxaa.Get(), text);
  }
  // The match is exact in letter case and spacing, unlike that of the booleans. The last text
  // taken in the loop above, "fxaa_extreme", has to remain.
  for (const char* refused : {"FXAA", "", "fxaa "}) EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_fxaa", refused));
  EXPECT_EQ(cfg::fxaa.Get(), "fxaa_extreme");
  EXPECT_TRUE(rex::cvar::SetFlagByName("gpu_native_api", "vulkan"));
  for (const char* refused : {"d3d12", "Vulkan", ""}) EXPECT_FALSE(rex::cvar::SetFlagByName("gpu_native_api", refused));
  EXPECT_EQ(cfg::api.Get(), "vulkan");
}

// Start-up picks the shaders' output kind and device creation the back end
// from the same answer: the default "auto" is Vulkan.
TEST_F(NativeSettingsTest, TheApiTextsThatMeanVulkan) {
  struct Case {
    const char* text;
    bool vulkan;
  };
  // The function is asked directly, not through the registry, so it can be given texts that the
  // setting itself refuses, such as "d3d12" and "Vulkan".
  for (const Case& c : {Case{"auto", true}, Case{"vulkan", true}, Case{"Vulkan", false}, Case{"AUTO", false},
                        Case{"d3d12", false}, Case{"", false}, Case{"vulkan ", false}})
    EXPECT_EQ(NativeApiIsVulkan(c.text), c.vulkan) << '"' << c.text << '"';
}

TEST_F(NativeSettingsTest, PacingOffsetFromTheRuntimeSetting) {
  // The runtime does not register it in this test program: missing reads 5000.
  if (rex::cvar::GetFlagByName("present_pacing_offset_us")) GTEST_SKIP();
  EXPECT_EQ(PacingOffsetUs(), 5000);
  // From here on the setting exists with text_ as its storage, so assigning text_ changes what
  // PacingOffsetUs reads without any check of the text.
  rex::cvar::FlagRegistrar registrar(rex::cvar::StringFlag("present_pacing_offset_us", "Test", "", text_));
  text_ = "";
  EXPECT_EQ(PacingOffsetUs(), 5000);
  // Only a missing or empty text gives 5000. One with no leading number gives 0, and "1500us"
  // gives its leading 1500.
  text_ = "abc";
  EXPECT_EQ(PacingOffsetUs(), 0);
  text_ = "1500us";
  EXPECT_EQ(PacingOffsetUs(), 1500);
}

TEST_F(NativeSettingsTest, TracedFrameIsTheSettingLessOne) {
  Remember("gpu_native_trace_frame");
  cfg::trace_frame = 0;
  EXPECT_FALSE(IsTracedFrame(0));
  // Frames count from 0 and the setting from 1, which leaves 0 free to mean off: setting 1 traces
  // frame 0.
  cfg::trace_frame = 1;
  EXPECT_TRUE(IsTracedFrame(0));
  EXPECT_FALSE(IsTracedFrame(1));
  // A negative setting traces nothing. Converted to 64 unsigned bits, -1 would equal the very
  // frame number asked about here.
  cfg::trace_frame = -1;
  EXPECT_FALSE(IsTracedFrame(UINT64_MAX));
  // 0 is off, even for the one frame number whose next one wraps to 0.
  cfg::trace_frame = 0;
  EXPECT_FALSE(IsTracedFrame(UINT64_MAX));
}

}  // namespace
