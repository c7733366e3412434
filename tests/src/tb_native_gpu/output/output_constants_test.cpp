// Output pass constants from settings and backdrop pictures.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "tb_native_gpu/output/output_constants.h"

namespace {

using namespace tb::native;

// The returned functions capture this fixture, so it must outlive the call they are passed to.
// They look the maps up at each call, which lets a test change settings or pictures between two
// fills.
struct Fixture {
  std::map<std::string, std::string> settings;
  std::map<int, std::pair<uint32_t, uint32_t>> pictures;  // the ones that load
  std::vector<int> asked;
  SettingText setting() {
    return [this](const std::string& name) -> std::optional<std::string> {
      auto it = settings.find(name);
      if (it == settings.end()) return std::nullopt;
      return it->second;
    };
  }
  PictureSource source() {
    return [this](int index, uint32_t& w, uint32_t& h) {
      // Recorded before the lookup, so pictures that fail to load show up too; on a miss the width
      // and height are left untouched.
      asked.push_back(index);
      auto it = pictures.find(index);
      if (it == pictures.end()) return false;
      w = it->second.first;
      h = it->second.second;
      return true;
    };
  }
};

TEST(OutputConstantsTest, BackdropFitsAWideWindowAndCropsThePicture) {
  Fixture f;
  f.settings = {{"tb_backdrop_window_aspect", "2.37"}, {"gpu_native_fxaa", "fxaa"}};
  f.pictures = {{1, {2560, 1440}}};  // 16:9 in a 21:9 window: cropped top and bottom
  OutputConstants c;
  EXPECT_EQ(FillOutputConstants(c, 1280, 720, true, f.source(), f.setting()), 1);
  EXPECT_EQ(c.width, 1280u);
  EXPECT_EQ(c.mode, output_mode::kBackdrop);  // no FXAA over the backdrop
  // The frame (1.78) fills 1.78 / 2.37 = 0.75 of the window's width. The picture, also 1.78, spans
  // that width and shows 0.75 of its height, so both offsets come to about 0.125.
  float t = 1280.0f / 720.0f, u = 2.37f, p = 2560.0f / 1440.0f;
  float v = t / u, sy = p / u;
  EXPECT_FLOAT_EQ(c.uv_scale_x, v);
  EXPECT_FLOAT_EQ(c.uv_scale_y, sy);
  EXPECT_FLOAT_EQ(c.uv_offset_x, (1 - v) * 0.5f);
  EXPECT_FLOAT_EQ(c.uv_offset_y, (1 - sy) * 0.5f);
  // Compared as bit patterns because the keys must match exactly, while EXPECT_FLOAT_EQ would let
  // neighbouring floats pass.
  EXPECT_EQ(std::bit_cast<uint32_t>(c.key_r), 0x3A002008u);
  EXPECT_EQ(std::bit_cast<uint32_t>(c.key_tolerance), 0x3A002008u);
  EXPECT_EQ(std::bit_cast<uint32_t>(c.key_b), 0x3DC0300Cu);
  EXPECT_EQ(c.layout_4x3, 0u);
}

TEST(OutputConstantsTest, WindowsFromAnAspectOf2_05TakeTheWidePicture) {
  struct Case {
    const char* aspect;
    int picture;
  };
  // Both pictures load here, so the aspect alone decides: 2.04 still takes picture 0 and 2.05
  // itself already takes picture 1.
  for (const Case& c : {Case{"2.04", 0}, Case{"2.05", 1}, Case{"2.37", 1}}) {
    Fixture f;
    f.settings = {{"tb_backdrop_window_aspect", c.aspect}};
    f.pictures = {{0, {1920, 1080}}, {1, {2560, 1080}}};
    OutputConstants k;
    EXPECT_EQ(FillOutputConstants(k, 1280, 720, true, f.source(), f.setting()), c.picture) << c.aspect;
    EXPECT_EQ(f.asked.front(), c.picture) << c.aspect;
  }
}

// A window aspect is taken only strictly between 0.1 and 10; at either end
// the backdrop fits the frame's own aspect, as with no aspect given.
TEST(OutputConstantsTest, AWindowAspectCountsOnlyInsideItsRange) {
  const auto fill = [](const char* aspect) {
    Fixture f;
    if (aspect) f.settings = {{"tb_backdrop_window_aspect", aspect}};
    // Both pictures have the same size, so switching to picture 1 for a wide window cannot alter
    // the result; a difference comes from the aspect alone.
    f.pictures = {{0, {1920, 1080}}, {1, {1920, 1080}}};
    OutputConstants k;
    FillOutputConstants(k, 1280, 720, true, f.source(), f.setting());
    return std::vector<float>{k.uv_scale_x, k.uv_scale_y, k.uv_offset_x, k.uv_offset_y};
  };
  const auto plain = fill(nullptr);
  for (const char* aspect : {"0.1", "10"}) EXPECT_EQ(fill(aspect), plain) << aspect;
  for (const char* aspect : {"0.11", "9.9"}) EXPECT_NE(fill(aspect), plain) << aspect;
}

TEST(OutputConstantsTest, AMissingPictureFallsBackToTheOtherOrToNone) {
  Fixture f;
  f.settings = {{"present_aspect_x", "4"}, {"present_aspect_y", "3"}};
  f.pictures = {{1, {1920, 1080}}};
  OutputConstants c;
  // Window aspect unset: the frame's 4:3 is used for both; picture 0 fails.
  EXPECT_EQ(FillOutputConstants(c, 1280, 720, true, f.source(), f.setting()), 1);
  // The preferred picture is asked for first and the other one only after it fails.
  EXPECT_EQ(f.asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(c.layout_4x3, 1u);
  EXPECT_FLOAT_EQ(c.uv_scale_x, (4.0f / 3.0f) / (16.0f / 9.0f));
  EXPECT_FLOAT_EQ(c.uv_scale_y, 1.0f);
  // The same constants are filled again, so the backdrop mode of the first call has to be
  // replaced: with no picture left, the FXAA setting counts again.
  f.pictures.clear();
  f.settings["gpu_native_fxaa"] = "fxaa_extreme";
  EXPECT_EQ(FillOutputConstants(c, 1280, 720, true, f.source(), f.setting()), -1);
  EXPECT_EQ(c.mode, output_mode::kFxaaExtreme);
}

// The frame's aspect is present_aspect_x / present_aspect_y when both are
// above 0, else the frame's own; a 16:9 picture then covers the window.
TEST(OutputConstantsTest, TheScreenRatioCountsOnlyWhenBothSidesArePositive) {
  // With a 16:9 picture, 4:3 gives 1.333 / 1.778 = 0.75 of its width and an offset of (1 - 0.75) /
  // 2 = 0.125. The -4:-3 row has a positive quotient, so it shows that each side is checked and
  // not just the ratio.
  struct Case {
    const char* x;
    const char* y;
    const char* window;
    float scale_x, scale_y, offset_x, offset_y;
  } cases[] = {
      {"4", "3", nullptr, 0.75f, 1, 0.125f, 0},
      {"1", "1", nullptr, 0.5625f, 1, 0.21875f, 0},
      {"0.5", "1", nullptr, 0.28125f, 1, 0.359375f, 0},
      {"21", "9", nullptr, 1, 16.0f / 21.0f, 0, (1 - 16.0f / 21.0f) * 0.5f},
      {"0", "3", nullptr, 1, 1, 0, 0},
      {"4", "0", nullptr, 1, 1, 0, 0},
      {"-4", "-3", nullptr, 1, 1, 0, 0},
      // A window narrower than the 16:9 frame: the middle of the picture's width.
      {nullptr, nullptr, "1.5", 0.84375f, 0.84375f, 0.078125f, 0.078125f},
  };
  for (const Case& k : cases) {
    Fixture f;
    // A row gives both sides or neither, so testing x is enough to know that y is not null.
    if (k.x) f.settings = {{"present_aspect_x", k.x}, {"present_aspect_y", k.y}};
    if (k.window) f.settings["tb_backdrop_window_aspect"] = k.window;
    f.pictures = {{0, {1920, 1080}}};
    OutputConstants c;
    const std::string name = std::string(k.x ? k.x : "-") + ":" + (k.y ? k.y : "-");
    ASSERT_EQ(FillOutputConstants(c, 1280, 720, true, f.source(), f.setting()), 0) << name;
    EXPECT_FLOAT_EQ(c.uv_scale_x, k.scale_x) << name;
    EXPECT_FLOAT_EQ(c.uv_scale_y, k.scale_y) << name;
    // An absolute tolerance, since the offsets come from a subtraction and several are expected to
    // be 0, where a relative comparison is too strict.
    EXPECT_NEAR(c.uv_offset_x, k.offset_x, 1e-6) << name;
    EXPECT_NEAR(c.uv_offset_y, k.offset_y, 1e-6) << name;
  }
}

// Frames narrower than 1.55 take the 4:3 layout of the backdrop.
TEST(OutputConstantsTest, FramesBelowAnAspectOf1_55TakeThe4x3Layout) {
  // With a y of 1 the x text is the aspect itself, which puts the cases right at the limit: 1.549
  // is below it, 1.55 is not.
  for (const auto& [x, layout] : {std::pair{"1.549", 1u}, std::pair{"1.55", 0u}, std::pair{"1.333", 1u}}) {
    Fixture f;
    f.settings = {{"present_aspect_x", x}, {"present_aspect_y", "1"}};
    f.pictures = {{0, {1920, 1080}}};
    OutputConstants c;
    ASSERT_EQ(FillOutputConstants(c, 1280, 720, true, f.source(), f.setting()), 0) << x;
    EXPECT_EQ(c.layout_4x3, layout) << x;
  }
}

TEST(OutputConstantsTest, BootCoverAndColourGrade) {
  Fixture f;
  // Backdrop and FXAA are both asked for and picture 0 would load, yet the boot cover wins over
  // both: no picture is even requested, and only the grade is kept beside it in the mode.
  f.settings = {{"tb_boot_cover", "true"}, {"gpu_native_fxaa", "fxaa"}, {"postfx_enabled", "true"},
                {"postfx_contrast", ""}, {"postfx_brightness", "0.25"}, {"postfx_tint", "1e-1"}};
  f.pictures = {{0, {1920, 1080}}};
  OutputConstants c;
  EXPECT_EQ(FillOutputConstants(c, 2560, 1440, true, f.source(), f.setting()), -1);
  EXPECT_TRUE(f.asked.empty());
  EXPECT_EQ(c.mode, output_mode::kBootCover | output_mode::kGrade);
  EXPECT_FLOAT_EQ(c.brightness, 0.25f);
  EXPECT_FLOAT_EQ(c.contrast, 1.0f);   // empty text: the default
  EXPECT_FLOAT_EQ(c.saturation, 1.0f); // missing: the default
  // The text 1e-1 shows that exponent notation is parsed.
  EXPECT_FLOAT_EQ(c.tint_strength, 0.1f);
  EXPECT_FLOAT_EQ(c.tint_r, 1.0f);
  // Without a backdrop the picture's scale stays at 0.
  EXPECT_FLOAT_EQ(c.uv_scale_x, 0.0f);
  // "True" is not "true".
  f.settings = {{"postfx_enabled", "True"}, {"gpu_native_fxaa", "fxaa"}};
  // The settings map was replaced as a whole, so the boot cover is gone too, and FXAA is the only
  // mode left.
  FillOutputConstants(c, 1280, 720, false, f.source(), f.setting());
  EXPECT_EQ(c.mode, output_mode::kFxaa);
}

}  // namespace
