/*
 * Turns settings text into the push constants of one output frame. The boot cover shuts out the
 * backdrop, and either of them shuts out FXAA, while the colour grade is added on top of whichever
 * was chosen. Nothing is kept between calls, so a changed setting acts on the next fill.
 */
#include "tb_native_gpu/output/output_constants.h"

#include <cstdlib>

namespace tb::native {
namespace {

float read_float(const SettingText& setting, const char* name, float fallback) {
  auto text = setting(name);
  if (!text || text->empty()) return fallback;
  // strtod gives 0 for text that is no number, so the fallback covers just a missing or empty
  // setting.
  return float(std::strtod(text->c_str(), nullptr));
}

bool is_true(const SettingText& setting, const char* name) {
  auto text = setting(name);
  return text && *text == "true";
}

}  // namespace

int FillOutputConstants(OutputConstants& c, uint32_t width, uint32_t height, bool front_end,
                        const PictureSource& source, const SettingText& setting) {
  c = {};
  c.width = width;
  c.height = height;
  int result = -1;
  if (is_true(setting, "tb_boot_cover")) {
    c.mode |= output_mode::kBootCover;
  } else {
    if (front_end) {
      float a = read_float(setting, "tb_backdrop_window_aspect", 0.0f);
      int i = a >= 2.05f ? 1 : 0;
      uint32_t pw = 0, ph = 0;
      // The first call tests the preferred picture; when it fails the other index is tried, and
      // with neither the frame goes on without a backdrop.
      if (!source(i, pw, ph)) i = 1 - i;
      if (source(i, pw, ph)) {
        c.mode |= output_mode::kBackdrop;
        float ax = read_float(setting, "present_aspect_x", 0.0f), ay = read_float(setting, "present_aspect_y", 0.0f);
        float t = ax > 0 && ay > 0 ? ax / ay : float(width) / float(height);
        float u = a > 0.1f && a < 10.0f ? a : t;
        float p = float(pw) / float(ph == 0 ? 1 : ph);
        float v = 1, w = 1;
        if (u > t) {
          v = t / u;
        } else {
          w = u / t;
        }
        // The picture covers the window, centred; the excess is cropped.
        float sx = 1, sy = 1;
        if (u > p) {
          sy = p / u;
        } else {
          sx = u / p;
        }
        c.uv_scale_x = v * sx;
        c.uv_scale_y = w * sy;
        // Each offset works out to (1 - scale) / 2, which centres the cut. With t = 16/9, u = 21/9
        // and p = 16/9, v and sy are both 0.762, so both scales are 0.762 and both offsets 0.119.
        c.uv_offset_x = (1 - sx) * 0.5f + (1 - v) * 0.5f * sx;
        c.uv_offset_y = (1 - sy) * 0.5f + (1 - w) * 0.5f * sy;
        c.key_r = c.key_tolerance = 0.5f / 1023.0f;
        c.key_b = 96.0f / 1023.0f;
        // 4:3 (1.333) sets this, 16:10 (1.6) does not.
        c.layout_4x3 = t < 1.55f ? 1 : 0;
        result = i;
      }
    }
    if (!(c.mode & (output_mode::kBackdrop | output_mode::kBootCover))) {
      auto fxaa = setting("gpu_native_fxaa");
      if (fxaa && *fxaa == "fxaa") c.mode |= output_mode::kFxaa;
      if (fxaa && *fxaa == "fxaa_extreme") c.mode |= output_mode::kFxaaExtreme;
    }
  }
  if (is_true(setting, "postfx_enabled")) {
    c.mode |= output_mode::kGrade;
    // Without kGrade these fields keep the 0 of the reset, contrast and gamma included.
    c.brightness = read_float(setting, "postfx_brightness", 0);
    c.contrast = read_float(setting, "postfx_contrast", 1);
    c.saturation = read_float(setting, "postfx_saturation", 1);
    c.vibrance = read_float(setting, "postfx_vibrance", 0);
    c.temperature = read_float(setting, "postfx_temperature", 0);
    c.gamma = read_float(setting, "postfx_gamma", 1);
    c.tint_r = read_float(setting, "postfx_tint_r", 1);
    c.tint_g = read_float(setting, "postfx_tint_g", 1);
    c.tint_b = read_float(setting, "postfx_tint_b", 1);
    c.tint_strength = read_float(setting, "postfx_tint", 0);
  }
  return result;
}

}  // namespace tb::native
