#pragma once
// The constants of the output pass that turns a finished frame into the
// presenter's picture: boot cover, front-end backdrop fit and keying, FXAA
// and the colour grade, all steered by settings read as text each frame.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tb::native {

struct OutputConstants {  // 88 bytes, the pass's push constants
  uint32_t width = 0, height = 0;
  float uv_scale_x = 0, uv_scale_y = 0, uv_offset_x = 0, uv_offset_y = 0;
  float key_r = 0, key_g = 0, key_b = 0, key_tolerance = 0;
  uint32_t layout_4x3 = 0;
  uint32_t mode = 0;
  float brightness = 0, contrast = 0, saturation = 0, vibrance = 0, temperature = 0, gamma = 0;
  float tint_r = 0, tint_g = 0, tint_b = 0, tint_strength = 0;
};
static_assert(sizeof(OutputConstants) == 88);

namespace output_mode {
inline constexpr uint32_t kBackdrop = 1, kBootCover = 2, kGrade = 4, kGammaRamp = 8, kFxaa = 16, kFxaaExtreme = 32;
}

// Makes backdrop picture `index` (0 16:9, 1 21:9) available and gives its size.
using PictureSource = std::function<bool(int index, uint32_t& width, uint32_t& height)>;
// A setting's text by name; none when it does not exist.
using SettingText = std::function<std::optional<std::string>(const std::string& name)>;

// Fills `c` for an output of width x height; returns the backdrop picture the
// pass uses, or -1 for none. `front_end` is true on a screen that shows the
// backdrop.
int FillOutputConstants(OutputConstants& c, uint32_t width, uint32_t height, bool front_end,
                        const PictureSource& source, const SettingText& setting);

}  // namespace tb::native
