// One stage-list frame of the front end drawn by the native renderer on the
// installed Vulkan driver: the text chain's glyph fans, the selection bar and
// the cursor's sprite pass the Direct3D entry points to the draw path with
// test shaders placed where the glyph font's shader words and the built-in
// table point, the scene is read back, kept as a PNG (also in TB_UI_PICTURES
// when that names a folder) and checked where the rows and the cursor lie.
// The sprite's texture and sampler are first used after other draws of the
// frame, so validation also holds the tables' rebinding.
#include "front_end_lavapipe.h"

namespace tb::test {
namespace {

using StageListLavapipeTest = FrontEndLavapipeBench;

TEST_F(StageListLavapipeTest, TheRowsTextIsDrawnWhereTheListPutsIt) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 1;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  s.base = base();
  PlaceShader(kVertexShader, glyph_vertex_shader());
  PlaceShader(kPixelShader, glyph_pixel_shader());
  PlaceDeclaration();
  WriteU32(kGlyphTableVertexShader, kVertexShader);
  WriteU32(kGlyphTablePixelShaderA, kPixelShader);
  WriteU32(kGlyphTableDeclaration, kDeclaration);
  PlaceBoxShaders();
  WriteU32(device() + d3d::kColourWriteMask, 0xF);
  // The immediate batch's colour bytes are the channels times this.
  WriteF32(kConst19C4, 255.0f);
  // The front end's stage: the glyphs' texture is prepared inline.
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));

  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  const uint64_t draws = s.counters.draws;
  Cursor(250, 200);
  DrawStageListFrame(3);
  EXPECT_EQ(s.counters.draws - draws, Quads().size() + 2);  // the glyphs, the bar and the cursor
  EXPECT_EQ(s.counters.skipped, 0u);
  s.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *s.scene_colour);
  ASSERT_EQ(scene.size(), size_t(kWidth) * kHeight);

  const auto png = folder_ / "stage_list.png";
  ASSERT_TRUE(WritePng(png, scene));
  png_image written{};
  written.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&written, png.c_str()));
  EXPECT_EQ(written.width, kWidth);
  EXPECT_EQ(written.height, kHeight);
  png_image_free(&written);
  if (const char* keep = std::getenv("TB_UI_PICTURES"))
    WritePng(std::filesystem::path(keep) / "stage_list.png", scene);

  // The highlighted row's bar: its colour word's alpha over the clear. Its
  // one-pixel border (where the rasteriser may round either way) is left
  // out of the checks below.
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);
  const int bar_left = bars[0].s(3), bar_top = bars[0].s(4), bar_right = bars[0].s(5), bar_bottom = bars[0].s(6);
  const auto red = [&](int x, int y) { return int((scene[size_t(y) * kWidth + size_t(x)] >> 16) & 0xFF); };
  const int clear = int(kClear[0] * 255.0f + 0.5f);
  const int under_bar = int(float(clear) * (1.0f - float(bars[0].u(7) & 0xFF) / 255.0f) + 0.5f);
  EXPECT_NEAR(red(bar_left + 1, bar_top + 1), under_bar, 2);
  EXPECT_NEAR(red(bar_right - 2, bar_bottom - 2), under_bar, 2);
  EXPECT_NEAR(red(bar_left - 2, bar_top + 1), clear, 2);
  // The background a pixel should show, or -1 on the bar's border.
  const auto background = [&](int x, int y) {
    const bool inside = x > bar_left && x < bar_right - 1 && y > bar_top && y < bar_bottom - 1;
    const bool outside = x < bar_left - 1 || x > bar_right || y < bar_top - 1 || y > bar_bottom;
    return inside ? under_bar : outside ? clear : -1;
  };
  const auto inked = [&](int x, int y) { return background(x, y) >= 0 && red(x, y) + 0x10 < background(x, y); };
  const auto bare = [&](int x, int y) { return background(x, y) >= 0 && red(x, y) + 0x10 >= background(x, y); };

  // Each glyph's picture where its fan lies: a picture texel is inked, a
  // pixel with no picture texel next to it shows the background (filtering
  // moves ink by up to a pixel). Nothing is inked outside the glyphs' cells.
  const std::u16string text = StageListFrameText();
  ASSERT_EQ(Quads().size(), text.size());
  std::vector<bool> in_cell(scene.size(), false);
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphQuad& q = Quads()[i];
    const int left = int(q.left), top = int(q.top);
    uint32_t wrong = 0;
    for (int row = -1; row <= kGlyphHeight; ++row)
      for (int column = -1; column <= kGlyphWidth; ++column) {
        const int x = left + column, y = top + row;
        in_cell[size_t(y) * kWidth + size_t(x)] = true;
        if (background(x, y) < 0) continue;
        const int c = column - 1, r = row - 1;  // the picture lies 1 in
        bool near = false;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) near = near || GlyphTexel(text[i], c + dc, r + dr);
        if (GlyphTexel(text[i], c, r) ? !inked(x, y) : !near && !bare(x, y)) ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << "glyph " << i << " ('" << char(text[i]) << "') at " << left << ", " << top;
  }

  // The cursor's ring, the frame's last draw (two triangles of 24-byte
  // vertices, one sprite texel a pixel). Filtering half a texel off mixes
  // in the picture's black, transparent texels: each ring texel has a pixel
  // within one that differs from the clear, the middle of each side is white
  // over it, the hollow centre shows the clear. The sprite's square is left
  // out of the stray ink below.
  const d3d::DeviceDraw& sprite = d3d::Draws().back();
  ASSERT_EQ(sprite.count, 6u);
  ASSERT_EQ(sprite.stride, 24u);
  const int sprite_left = int(ReadF32(sprite.data)), sprite_top = int(ReadF32(sprite.data + 4));
  const int sprite_right = int(ReadF32(sprite.data + 48)), sprite_bottom = int(ReadF32(sprite.data + 52));
  ASSERT_EQ(sprite_right - sprite_left, 16);
  ASSERT_EQ(sprite_bottom - sprite_top, 16);
  const auto lit = [&](int x, int y) { return red(x, y) > clear + 0x10; };
  const auto near_sprite_texel = [&](uint32_t tx, uint32_t ty, auto&& test) {
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) found = found || test(sprite_left + int(tx) + dx, sprite_top + int(ty) + dy);
    return found;
  };
  const auto touched = [&](int x, int y) { return std::abs(red(x, y) - clear) > 0x10; };
  uint32_t untouched = 0;
  for (uint32_t ty = 0; ty < 16; ++ty)
    for (uint32_t tx = 0; tx < 16; ++tx) untouched += CursorTexel(tx, ty) && !near_sprite_texel(tx, ty, touched);
  EXPECT_EQ(untouched, 0u);
  for (auto [tx, ty] : {std::pair{8u, 1u}, {8u, 14u}, {1u, 8u}, {14u, 8u}})
    EXPECT_TRUE(near_sprite_texel(tx, ty, lit)) << "ring side at texel " << tx << ", " << ty;
  EXPECT_NEAR(red(sprite_left + 8, sprite_top + 8), clear, 2);
  const auto in_sprite = [&](int x, int y) {
    return x >= sprite_left - 1 && x <= sprite_right && y >= sprite_top - 1 && y <= sprite_bottom;
  };
  uint32_t stray = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const int px = int(x), py = int(y);
      if (in_sprite(px, py)) continue;
      stray += (!in_cell[size_t(y) * kWidth + x] && inked(px, py)) || lit(px, py);
    }
  EXPECT_EQ(stray, 0u);
  s.Reset();
  for (auto& m : vulkan_messages_) ADD_FAILURE() << "Vulkan validation: " << m;
}

}  // namespace
}  // namespace tb::test
