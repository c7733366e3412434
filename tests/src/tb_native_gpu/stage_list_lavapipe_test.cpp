// One stage-list frame of the front end drawn by the native renderer on the
// installed Vulkan driver: the text chain's glyph fans, the selection bar and
// the cursor's sprite pass the Direct3D entry points to the draw path with
// test shaders placed where the glyph font's shader words and the built-in
// table point, the scene is read back, kept as a PNG (also in TB_UI_PICTURES
// when that names a folder) and checked where the rows and the cursor lie.
// The sprite's texture and sampler are first used after other draws of the
// frame, so validation also holds the tables' rebinding.
#include "front_end_lavapipe.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "consolelib/d3d/device_record.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_pads/pads.h"
#include "image_constants.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "players/option_bits.h"
#include "players/player_slots.h"
#include "players/present_players.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "stage_words/stage_words.h"
#include "support/app_harness.h"
#include "support/compiler_library.h"
#include "support/scratch_folder.h"
#include "support/shader_blob_writer.h"
#include "support/text_chain_fixture.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/native_host.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "game_menus/settings_page_hooks.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "players/net_players.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/settings_pages.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/pool.h"
#include "text_engine/font_kinds.h"

namespace tb::test {
namespace {

using StageListLavapipeTest = FrontEndLavapipeBench;

TEST_F(StageListLavapipeTest, TheRowsTextIsDrawnWhereTheListPutsIt) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 1;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  s.base = base();
  PlaceTextChainShaders();
  // The front end's stage: the glyphs' texture is prepared inline.
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));

  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  const uint64_t draws = s.counters.draws;
  Cursor(250, 200);
  DrawStageListFrame(3);
  EXPECT_EQ(s.counters.draws - draws, Quads().size() + 2);  // the glyphs, the bar and the cursor
  EXPECT_EQ(s.counters.skipped, 0u);
  s.frame.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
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


// A PC settings page (the controller page: a toggle, the response row, five
// sliders with their tracks and fills, Done) drawn the same way; kept as
// settings_page.png. Every glyph lies on its row's line, and the fill of a
// slider at its maximum darkens the whole track.
// With four samples, the drawn scene resolved in the frame that drew it (in
// a list of its own, submitted with the drawing one: the software driver
// faults resolving in the list that drew) shows the highlighted row's bar
// over the clear.
TEST_F(StageListLavapipeTest, AMultisampledSceneIsResolvedAfterItsDraws) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 4;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  if (s.targets->scene_samples == 1) GTEST_SKIP() << "the driver has no multisampled targets";
  s.base = base();
  PlaceTextChainShaders();
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));
  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  Cursor(250, 200);
  DrawStageListFrame(3);
  ASSERT_GT(s.counters.draws, 0u);
  rex::render::TextureDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.format = rex::render::Format::kB8G8R8A8Unorm;
  auto resolved = s.device->CreateTexture(desc);
  const uint64_t splits = s.frame.scene_splits;
  native::CopySceneColour(s, resolved.get());
  EXPECT_EQ(s.frame.scene_splits, splits + 1);
  s.frame.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *resolved);
  ASSERT_EQ(scene.size(), size_t(kWidth) * kHeight);
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);
  const int bar_left = bars[0].s(3), bar_top = bars[0].s(4);
  const auto red = [&](int x, int y) { return int((scene[size_t(y) * kWidth + size_t(x)] >> 16) & 0xFF); };
  const int clear = int(kClear[0] * 255.0f + 0.5f);
  const int under_bar = int(float(clear) * (1.0f - float(bars[0].u(7) & 0xFF) / 255.0f) + 0.5f);
  EXPECT_NEAR(red(bar_left + 1, bar_top + 1), under_bar, 2);
  EXPECT_NEAR(red(bar_left - 2, bar_top + 1), clear, 2);
  EXPECT_TRUE(vulkan_messages_.empty()) << vulkan_messages_.front();
}

TEST_F(StageListLavapipeTest, ASettingsPageIsDrawnOnItsRows) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 1;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  s.base = base();
  PlaceTextChainShaders();
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));
  menu::ResetCustomTextsForTesting();
  menu::ResetPageHooksForTesting();
  menu::CurrentSettingsPage() = menu::kControllerPage;
  menu::PageInput().selected_row = 3;
  SettingOverride look("tb_pad_look_sens", "3"), dead("tb_pad_deadzone", "0.25");

  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  const uint64_t draws = s.counters.draws;
  EXPECT_EQ(Call(slots::SettingsPageDrawHook).u32(), 1u);
  EXPECT_EQ(s.counters.draws - draws, Quads().size() + 11);  // the glyphs, 5 tracks and fills, the highlight
  EXPECT_EQ(s.counters.skipped, 0u);
  s.frame.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  ASSERT_EQ(scene.size(), size_t(kWidth) * kHeight);
  ASSERT_TRUE(WritePng(folder_ / "settings_page.png", scene));
  if (const char* keep = std::getenv("TB_UI_PICTURES"))
    WritePng(std::filesystem::path(keep) / "settings_page.png", scene);

  // Rows 24 units apart from 88; a glyph's cell lies on the line of one row.
  ASSERT_FALSE(Quads().empty());
  for (const GlyphQuad& q : Quads()) {
    const float line = (q.top - 88.0f) / 24.0f;
    EXPECT_GE(line, -0.1f);
    EXPECT_LT(line - std::floor(line), 0.5f) << "glyph at " << q.left << ", " << q.top;
  }
  const auto red = [&](int x, int y) { return int((scene[size_t(y) * kWidth + size_t(x)] >> 16) & 0xFF); };
  const int clear = int(kClear[0] * 255.0f + 0.5f);
  // Row 2 (look speed at its maximum): the fill over the track covers it
  // all; row 5 (dead zone at half): the track's far half shows the track alone.
  const int row2 = 88 + 2 * 24 + 8, row5 = 88 + 5 * 24 + 8;
  EXPECT_LT(red(300, row2), red(300, row5));
  EXPECT_LT(red(300, row5), clear);
  EXPECT_NEAR(red(250, row2), red(250, row5), 2);
  EXPECT_NEAR(red(240, row2), clear, 2);
  s.Reset();
  menu::ResetCustomTextsForTesting();
  menu::ResetSettingsPagesForTesting();
  menu::ResetPageHooksForTesting();
  for (auto& m : vulkan_messages_) ADD_FAILURE() << "Vulkan validation: " << m;
}

// The in-game menu's options page (without its 3D frame) through the same
// text chain, boxes and batches: two volume labels and bars, the option rows'
// labels and choices, one row selected.
TEST_F(StageListLavapipeTest, TheInGameOptionsPageIsDrawnThroughTheTextChain) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 1;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  s.base = base();
  PlaceTextChainShaders();
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));

  // The page's data: ten option rows (row 4 with two choices), the bars,
  // colours (dark text, green highlight, red selection, grey others).
  for (uint32_t r = 0; r < 10; ++r) {
    WriteU16(kOptionRowTable + 8 * r, static_cast<uint16_t>(44000 + r));
    WriteU16(kOptionRowTable + 8 * r + 2, 100);
    WriteU16(kOptionRowTable + 8 * r + 4, 101);
    WriteU16(kOptionRowTable + 8 * r + 6, r == 4 ? 0 : 102);
  }
  const float music_bar[4] = {300, 200, 8, 42}, effects_bar[4] = {300, 200, 8, 64};
  for (uint32_t i = 0; i < 4; ++i) {
    WriteF32(kMusicBarRect + 4 * i, music_bar[i]);
    WriteF32(0x824246E8 + 4 * i, effects_bar[i]);
  }
  WriteF32(kInGameOptionsLabelX, 64.0f);
  WriteF32(kStickFloatFactor, 1.0f / 32767);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kImageMinusOne, -1.0f);
  WriteU32(kMenuTextColour, 0x202020FF);
  WriteU32(kMenuTextColourHigh, 0x00A000FF);
  WriteU32(kMenuTextColourSelected, 0xC00000FF);
  WriteU32(kMenuTextColourDim, 0x808080FF);
  WriteU32(kOptionsPageRow, 5);  // option row 3
  constexpr uint32_t kSlot = 0x45000000;
  WriteU8(kSlot + 652 + 8, 200);  // effects
  WriteU8(kSlot + 652 + 9, 128);  // music
  Double(slots::PrimaryPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
  Double(slots::DrawInGameMenuFrame);
  Double(slots::ViewAngleBlendRunning, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::NetPlayerNumberForUser, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::GetMenuPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  for (auto* g : SlotList{&slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit5, &slots::GetPlayerOptionBit6,
                  &slots::GetPlayerOptionBit7, &slots::GetPlayerOptionBit8, &slots::GetPlayerOptionBit9,
                  &slots::GetPlayerOptionBit18, &slots::GetPrimaryOption11, &slots::GetPrimaryOption13})
    Double(*g, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  for (auto* d : SlotList{&slots::ChangeOptionByIndex, &slots::SetPlayerVolumeA, &slots::SetPlayerVolumeB,
                          &slots::SetMusicVolume, &slots::SetSoundEffectsVolume})
    Double(*d);

  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  const uint64_t draws = s.counters.draws;
  ASSERT_FALSE(Call(slots::DrawOptionsPage, {0}).stopped);
  // Every glyph of the texts: two labels of six, eight rows of a label and
  // two or three choices of four. Row 3 is the port's crosshair row with the
  // two choices of row 7, the game's rows 3 to 7 follow it (row 4's two
  // choices on row 5).
  EXPECT_EQ(Quads().size(), 2 * 6 + 8 * 6 + 6 * 3 * 4 + 2 * 2 * 4);
  EXPECT_EQ(s.counters.skipped, 0u);
  EXPECT_GT(s.counters.draws - draws, Quads().size());  // and the bars' boxes
  s.frame.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  ASSERT_EQ(scene.size(), size_t(kWidth) * kHeight);
  ASSERT_TRUE(WritePng(folder_ / "options_page.png", scene));
  if (const char* keep = std::getenv("TB_UI_PICTURES"))
    WritePng(std::filesystem::path(keep) / "options_page.png", scene);

  // The selected row's label is red, another row's dark, its chosen value
  // green; the music bar's filled part is left of its empty part.
  const auto pixel = [&](int x, int y) { return scene[size_t(y) * kWidth + size_t(x)]; };
  const auto reddest = [&](const GlyphQuad& q) {
    int best = 0;
    for (int y = int(q.top); y < int(q.bottom); ++y)
      for (int x = int(q.left); x < int(q.right); ++x) {
        const uint32_t p = pixel(x, y);
        best = std::max(best, int((p >> 16) & 0xFF) - int((p >> 8) & 0xFF));
      }
    return best;
  };
  // Rows 1 and 2 take a label and three choices each (18 glyphs).
  ASSERT_GT(Quads().size(), 48u);
  EXPECT_GT(reddest(Quads()[48]), 0x40) << "row 3's label";
  EXPECT_LE(reddest(Quads()[12]), 0x10) << "row 1's label";
  s.Reset();
  for (auto& m : vulkan_messages_) ADD_FAILURE() << "Vulkan validation: " << m;
}

}  // namespace
}  // namespace tb::test
