#pragma once
// One built frame of the UI layer in plain form, for a renderer that draws
// it over the picture itself: indexed triangles in window pixels, each run
// with its clip rectangle, and the font atlas the runs sample.
#include <cstdint>
#include <vector>

namespace rex::ui {

struct UiVertex {
  float x = 0, y = 0;  // window pixels
  float u = 0, v = 0;  // font atlas coordinates
  uint32_t colour = 0;  // bytes red, green, blue, alpha in memory order
};
static_assert(sizeof(UiVertex) == 20);

struct UiDraw {
  int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  uint32_t first_index = 0, index_count = 0;
  uint32_t vertex_offset = 0;  // added to every index of the run
};

struct UiFrame {
  uint32_t width = 0, height = 0;  // the window the frame was laid out for
  std::vector<UiVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<UiDraw> draws;
  bool empty() const { return draws.empty(); }
};

// The font atlas's texels, four bytes each (red, green, blue, alpha).
struct UiFont {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

}  // namespace rex::ui
