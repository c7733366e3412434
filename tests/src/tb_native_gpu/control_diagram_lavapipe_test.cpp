// The controller diagram of the controls screen drawn by the native renderer
// on the installed Vulkan driver: the pad's picture, its two sticks and two
// overlays as textured quads, and three labels (one with an icon) through the
// text chain with the test font. The scene is kept as a PNG (also in
// TB_UI_PICTURES when that names a folder) and checked where the parts lie.
#include "front_end_lavapipe.h"
#include "front_end_setup/later_screens.h"
#include "game_audio/game_audio.h"
#include "render_immediate/render_immediate.h"
#include "rex/thread.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace tb::test {
namespace {

// Textures in physical memory, seen at 0xA0000000 up, clear of the fixture's.
constexpr uint32_t kPadTexels = 0x00620000, kStickTexels = 0x00630000, kDiscTexels = 0x00640000;
constexpr uint32_t kIconTexels = 0x00650000;
constexpr uint32_t kRecords = 0x44100000;  // texture records, 128 bytes apart
constexpr uint32_t kPadWidth = 128, kPadHeight = 64, kSmall = 16;
constexpr float kX0 = 100.0f, kY0 = 100.0f, kScale = 2.0f;
constexpr uint32_t kPadColour = 0x3050A0FF, kStickColour = 0xE0E0E0FF, kOverlayColour = 0xC02020FF;
constexpr uint32_t kIconRecord = 13;

class ControlDiagramLavapipeTest : public FrontEndLavapipeBench {
 protected:
  // A texture record of the front end's table: its size, and its header's
  // fetch words over white texels where `texel` says so.
  template <typename Texel>
  void Picture(uint32_t index, uint32_t texels, uint32_t w, uint32_t h, Texel texel) {
    const uint32_t record = kRecords + 128 * index, header = record + 64;
    WriteU16(record + 36, uint16_t(w));
    WriteU16(record + 38, uint16_t(h));
    WriteU32(record + 52, header);
    const uint32_t fetch[6] = {0, 6u | texels, (w - 1) | (h - 1) << 13, 0x688u << 1, 0, 1u << 9};
    for (uint32_t k = 0; k < 6; ++k) WriteU32(header + 28 + 4 * k, fetch[k]);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) WriteU32(0xA0000000u + texels + 4 * (y * w + x), texel(x, y) ? 0xFFFFFFFFu : 0);
    WriteU32(kFrontEndTextureTable + 16 * index, record);
  }
  static bool Disc(uint32_t x, uint32_t y) {
    const int dx = 2 * int(x) + 1 - int(kSmall), dy = 2 * int(y) + 1 - int(kSmall);
    return dx * dx + dy * dy <= 64;  // inside the stick's ring
  }
  void Label(uint32_t e, uint32_t id, float x, float y, int32_t icon) {
    const uint32_t at = kControlLabelTable + 28 * e;
    WriteU32(at, id);
    WriteU32(at + 8, uint32_t(icon));
    WriteF32(at + 12, x);
    WriteF32(at + 16, y);
    WriteF32(at + 20, 300.0f);
    WriteU32(at + 24, 0);
  }
};

TEST_F(ControlDiagramLavapipeTest, ThePadItsSticksOverlaysAndLabelsLieWhereTheLayoutPutsThem) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  native::cfg::msaa = 1;
  auto& s = native::State();
  ASSERT_TRUE(native::EnsureDevice(s));
  s.base = base();
  PlaceTextChainShaders();
  WriteU32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));

  // The pictures: the pad a plate with a hole, the sticks rings, the
  // overlays discs, the icon a square.
  Picture(8, kPadTexels, kPadWidth, kPadHeight, [](uint32_t x, uint32_t y) {
    return !(x >= 56 && x < 72 && y >= 24 && y < 40);
  });
  Picture(9, kStickTexels, kSmall, kSmall, [](uint32_t x, uint32_t y) { return CursorTexel(x, y); });
  Picture(10, kDiscTexels, kSmall, kSmall, Disc);
  Picture(12, kDiscTexels, kSmall, kSmall, Disc);
  Picture(kIconRecord, kIconTexels, kSmall, kSmall, [](uint32_t, uint32_t) { return true; });
  // The default picture of a record's pair.
  Record(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32); });
  rex::ClearDouble(slots::DrawImageQuad);
  WriteF32(kStickPositionA, 20.0f);  // picture units from the pad's corner
  WriteF32(kStickPositionA + 4, 16.0f);
  WriteF32(kStickPositionB, 84.0f);
  WriteF32(kStickPositionB + 4, 16.0f);
  WriteF32(kConst3F0C, -1000.0f);
  WriteF32(kDiagramIconWidth, 16.0f);
  WriteF32(kDiagramIconHeight, 16.0f);
  Label(0, 501, 140.0f, 4.0f, -1);
  Label(1, 502, -1000.0f, 0.0f, int32_t(kIconRecord));  // below the first, after its icon
  Label(2, 503, -1000.0f, 0.0f, -1);
  WriteU32(kControlLabelCount, 3);

  RecordGlyphQuads();
  native::BeginFrame(s);
  native::BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {kClear[0], kClear[1], kClear[2], kClear[3]});
  const uint64_t draws = s.counters.draws;
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  SetStackArgument(base(), ctx(), 9, kFontWordA);
  SetStackArgument(base(), ctx(), 11, 0x000000FF);
  // Layout 1: the first overlay on stick A, the second on stick B; the
  // labels at the test font's own size.
  ASSERT_FALSE(Call(slots::DrawControlLayoutDiagram, {1, 0, 0, 0, 0, kPadColour, kStickColour, kOverlayColour},
                    {kX0, kY0, kScale, 14.0})
                   .stopped);
  EXPECT_EQ(s.counters.draws - draws, 6 + Quads().size());  // five pictures, the icon, the glyphs
  EXPECT_EQ(s.counters.skipped, 0u);
  s.frame.command_list->End();
  native::ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  s.frame_open = false;
  const auto scene = ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  ASSERT_EQ(scene.size(), size_t(kWidth) * kHeight);
  const auto png = folder_ / "control_diagram.png";
  ASSERT_TRUE(WritePng(png, scene));
  if (const char* keep = std::getenv("TB_UI_PICTURES"))
    WritePng(std::filesystem::path(keep) / "control_diagram.png", scene);

  // Channels of a scene pixel (BGRA in memory).
  const auto channel = [&](int x, int y, int shift) { return int((scene[size_t(y) * kWidth + size_t(x)] >> shift) & 0xFF); };
  const auto red = [&](int x, int y) { return channel(x, y, 16); };
  const auto green = [&](int x, int y) { return channel(x, y, 8); };
  const auto blue = [&](int x, int y) { return channel(x, y, 0); };
  const int clear = int(kClear[0] * 255.0f + 0.5f);
  // The pad: its colour on the plate, the clear through its hole and outside.
  EXPECT_NEAR(red(110, 110), 0x30, 3);
  EXPECT_NEAR(green(110, 110), 0x50, 3);
  EXPECT_NEAR(blue(110, 110), 0xA0, 3);
  EXPECT_NEAR(red(100 + 2 * 64, 100 + 2 * 32), clear, 3) << "the plate's hole";
  EXPECT_NEAR(red(90, 110), clear, 3);
  // Stick A at (140, 132) carries the first overlay's disc (red over the
  // ring); stick B at (268, 132) the second, from record 12.
  for (int sx : {140, 268}) {
    const int cx = sx + 16, cy = 132 + 16;
    EXPECT_GT(red(cx, cy), 0xA0) << sx;
    EXPECT_LT(green(cx, cy), 0x40) << sx;
    EXPECT_GT(green(cx + 12, cy), 0xC0) << "the stick's ring around it, " << sx;
  }
  // The labels: every glyph fan inked somewhere, to the right of the pad.
  ASSERT_EQ(Quads().size(), 12u);  // "T501", "T502", "T503"
  for (const GlyphQuad& q : Quads()) {
    EXPECT_GE(q.left, 380.0f);
    bool inked = false;
    for (int y = int(q.top); y <= int(q.bottom); ++y)
      for (int x = int(q.left); x <= int(q.right); ++x) inked = inked || red(x, y) + 0x20 < clear;
    EXPECT_TRUE(inked) << q.left << ", " << q.top << " to " << q.right << ", " << q.bottom << " alpha " << int(q.alpha);
  }
  // The second label starts right of its icon, which is drawn white-on-clear
  // at the label's place.
  EXPECT_GE(Quads()[4].left, 380.0f + 16.0f);
  s.Reset();
  for (auto& m : vulkan_messages_) ADD_FAILURE() << "Vulkan validation: " << m;
}

}  // namespace
}  // namespace tb::test
