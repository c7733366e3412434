// The window's picture: where the frame sits in a window of any size, and
// the picture and UI layer drawn on the installed Vulkan driver and read back.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "support/guest_bench.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/output/window_output.h"

namespace {

using namespace tb::native;
using namespace rex::render;

SettingText settings(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(WindowOutputTest, ThePictureFitsBetweenBarsOrFillsTheWindow) {
  struct Case {
    const char* name;
    uint32_t width, height;
    double aspect;
    bool keep;
    PictureRect rect;
  } cases[] = {
      {"the scene's own size", 1280, 720, 16.0 / 9.0, true, {0, 0, 1280, 720}},
      {"4:3 window, 16:9 picture: bars above and below", 800, 600, 16.0 / 9.0, true, {0, 75, 800, 450}},
      {"a 1280x800 display", 1280, 800, 16.0 / 9.0, true, {0, 40, 1280, 720}},
      {"wider than the picture: bars at the sides", 1920, 720, 16.0 / 9.0, true, {320, 0, 1280, 720}},
      {"4:3 picture in a 4:3 window", 960, 720, 4.0 / 3.0, true, {0, 0, 960, 720}},
      {"4:3 picture in a 16:9 window", 1024, 576, 4.0 / 3.0, true, {128, 0, 768, 576}},
      {"an odd pixel left over goes to the right", 801, 450, 16.0 / 9.0, true, {0, 0, 800, 450}},
      {"bars turned off: stretched", 800, 600, 16.0 / 9.0, false, {0, 0, 800, 600}},
      {"no aspect: the whole window", 800, 600, 0.0, true, {0, 0, 800, 600}},
      {"a sliver keeps a pixel", 1, 1000, 16.0 / 9.0, true, {0, 499, 1, 1}},
      {"a window a pixel high", 800, 1, 16.0 / 9.0, true, {399, 0, 2, 1}},
      {"a picture higher than wide", 800, 600, 0.75, true, {175, 0, 450, 600}},
      {"no window", 0, 0, 16.0 / 9.0, true, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const PictureRect r = FitPicture(c.width, c.height, c.aspect, c.keep);
    EXPECT_EQ(r, c.rect) << c.name << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
}

TEST(WindowOutputTest, TheAspectIsTheGamesScreenRatioElseTheScenes) {
  struct Case {
    std::map<std::string, std::string> values;
    double aspect;
  } cases[] = {
      {{{"present_aspect_x", "4"}, {"present_aspect_y", "3"}}, 4.0 / 3.0},
      {{{"present_aspect_x", "21"}, {"present_aspect_y", "9"}}, 21.0 / 9.0},
      {{{"present_aspect_x", "0.5"}, {"present_aspect_y", "1"}}, 0.5},  // any positive number counts
      {{{"present_aspect_x", "0"}, {"present_aspect_y", "0"}}, 1280.0 / 720.0},
      {{{"present_aspect_x", "4"}, {"present_aspect_y", "0"}}, 1280.0 / 720.0},
      {{{"present_aspect_x", "-4"}, {"present_aspect_y", "-3"}}, 1280.0 / 720.0},
      {{{"present_aspect_x", "wide"}, {"present_aspect_y", "3"}}, 1280.0 / 720.0},
      {{}, 1280.0 / 720.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(PictureAspect(settings(c.values), 1280, 720), c.aspect);
  EXPECT_TRUE(KeepsAspect(settings({})));
  EXPECT_TRUE(KeepsAspect(settings({{"present_letterbox", "true"}})));
  EXPECT_FALSE(KeepsAspect(settings({{"present_letterbox", "false"}})));
}

// A 64x36 picture, red on its left half and blue on its right, drawn into a
// 64x48 target between bars; then a UI triangle over the target's top left.
// A font whose texture or staging cannot be made leaves the one before in
// place; a first one that fails leaves none.
// A device that cannot make the window picture's shaders gives no output,
// and the log says what the player will see.
TEST(WindowOutputTest, ADeviceWithoutItsShadersGivesNoOutput) {
  NullRecorder recorder;
  NullOptions options;
  options.fail_shaders = true;
  auto interface = CreateNullInterface(recorder, options);
  auto device = interface->CreateDevice("");
  ASSERT_NE(device, nullptr);
  tb::test::LogCapture log;
  EXPECT_EQ(WindowOutput::Create(*device, Format::kB8G8R8A8Unorm), nullptr);
  EXPECT_TRUE(log.Contains("TBNATIVE the window picture's pipelines could not be made: a window of another size "
                           "than the scene shows black"));
}

TEST(WindowOutputTest, AFontThatCannotBeUploadedKeepsTheOneBefore) {
  struct Case {
    const char* what;
    bool texture_fails, buffer_fails;
  };
  for (const Case& c : {Case{"texture", true, false}, Case{"staging", false, true}}) {
    SCOPED_TRACE(c.what);
    NullRecorder recorder;
    NullOptions options;
    // Only the three-texel font fails.
    options.fail_texture = [&c](const TextureDesc& d) { return c.texture_fails && d.width == 3; };
    options.fail_buffer = [&c](const BufferDesc& d) { return c.buffer_fails && d.size == 12; };
    auto interface = CreateNullInterface(recorder, options);
    auto device = interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    auto output = WindowOutput::Create(*device, Format::kB8G8R8A8Unorm);
    ASSERT_NE(output, nullptr);
    rex::ui::UiFont wide;
    wide.width = 3;
    wide.height = 1;
    wide.rgba.assign(12, 255);
    output->SetFont(wide);
    EXPECT_FALSE(output->has_font());
    // Nor is one made of a font without texels or whose texels do not fill it.
    for (auto [w, h, bytes] : {std::tuple{0u, 1u, 0u}, {1u, 0u, 0u}, {1u, 1u, 3u}, {1u, 1u, 5u}}) {
      rex::ui::UiFont bad;
      bad.width = w;
      bad.height = h;
      bad.rgba.assign(bytes, 255);
      output->SetFont(bad);
      EXPECT_FALSE(output->has_font()) << w << "x" << h << ", " << bytes << " bytes";
    }
    rex::ui::UiFont one;
    one.width = one.height = 1;
    one.rgba = {255, 255, 255, 255};
    output->SetFont(one);
    ASSERT_TRUE(output->has_font());
    output->SetFont(wide);
    EXPECT_TRUE(output->has_font());
  }
}

class WindowOutputLavapipe : public ::testing::Test {
 protected:
  static constexpr uint32_t kPictureWidth = 64, kPictureHeight = 36, kWidth = 64, kHeight = 48;

  void SetUp() override {
    if (!validation_.vulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    device_ = validation_.vulkan()->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    queue_ = device_->CreateCommandQueue();
    list_ = device_->CreateCommandList(queue_.get());
    fence_ = device_->CreateFence();
    TextureDesc picture;
    picture.width = kPictureWidth;
    picture.height = kPictureHeight;
    picture.format = Format::kB8G8R8A8Unorm;
    picture_ = device_->CreateTexture(picture);
    TextureDesc target = picture;
    target.width = kWidth;
    target.height = kHeight;
    target.usage = texture_usage::kRenderTarget;
    target_ = device_->CreateTexture(target);
    framebuffer_ = device_->CreateFramebuffer({{target_.get()}, nullptr});
    staging_ = device_->CreateBuffer({uint64_t(kPictureWidth) * kPictureHeight * 4, 0, HeapType::kUpload});
    ASSERT_TRUE(picture_ && target_ && framebuffer_ && staging_);
    auto* texels = static_cast<uint32_t*>(staging_->Map());
    for (uint32_t y = 0; y < kPictureHeight; ++y)
      for (uint32_t x = 0; x < kPictureWidth; ++x) texels[y * kPictureWidth + x] = x < kPictureWidth / 2 ? kRed : kBlue;
    output_ = WindowOutput::Create(*device_, Format::kB8G8R8A8Unorm);
    ASSERT_NE(output_, nullptr);
  }
  void TearDown() override {
    if (device_) {
      device_->WaitIdle();
      validation_.ExpectNoMessages();
    }
    output_.reset();
    staging_.reset();
    framebuffer_.reset();
    target_.reset();
    picture_.reset();
    fence_.reset();
    list_.reset();
    queue_.reset();
    device_.reset();
    validation_.Reset();
  }

  std::vector<uint32_t> Run(const std::function<void(CommandList&)>& record) {
    list_->Begin();
    list_->Barrier(picture_.get(), TextureLayout::kCopyDest);
    list_->CopyBufferToTexture(picture_.get(), {}, staging_.get(), {0, kPictureWidth, kPictureHeight, 1, 0});
    record(*list_);
    list_->End();
    CommandList* lists[] = {list_.get()};
    queue_->Execute(lists, {}, {}, fence_.get());
    queue_->WaitForFence(fence_.get());
    return tb::test::ReadBackTexture(*device_, *queue_, *target_);
  }
  static uint32_t At(const std::vector<uint32_t>& texels, uint32_t x, uint32_t y) {
    return texels[y * kWidth + x] & 0xFFFFFF;
  }

  static constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;  // BGRA bytes as one word
  tb::test::VulkanValidation validation_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<CommandQueue> queue_;
  std::unique_ptr<CommandList> list_;
  std::unique_ptr<Fence> fence_;
  std::unique_ptr<Texture> picture_, target_;
  std::unique_ptr<Framebuffer> framebuffer_;
  std::unique_ptr<Buffer> staging_;
  std::unique_ptr<WindowOutput> output_;
};

TEST_F(WindowOutputLavapipe, ThePictureIsScaledIntoItsPlaceBetweenBlackBars) {
  const PictureRect rect = FitPicture(kWidth, kHeight, double(kPictureWidth) / kPictureHeight, true);
  ASSERT_EQ(rect, (PictureRect{0, 6, 64, 36}));
  auto texels = Run([&](CommandList& list) {
    // Whatever the target held is cleared where the bars are.
    list.Barrier(target_.get(), TextureLayout::kColorWrite);
    list.SetFramebuffer(framebuffer_.get());
    list.ClearColor(0, {0, 1, 0, 1});
    output_->DrawPicture(list, 0, *picture_, *target_, *framebuffer_, rect);
  });
  for (uint32_t x : {0u, 31u, 32u, 63u}) {
    EXPECT_EQ(At(texels, x, 0), 0u) << "bar above at " << x;
    EXPECT_EQ(At(texels, x, 5), 0u) << "bar above at " << x;
    EXPECT_EQ(At(texels, x, 42), 0u) << "bar below at " << x;
    EXPECT_EQ(At(texels, x, 47), 0u) << "bar below at " << x;
  }
  for (uint32_t y : {6u, 24u, 41u}) {
    EXPECT_EQ(At(texels, 0, y), kRed & 0xFFFFFF) << y;
    EXPECT_EQ(At(texels, 30, y), kRed & 0xFFFFFF) << y;
    EXPECT_EQ(At(texels, 33, y), kBlue & 0xFFFFFF) << y;
    EXPECT_EQ(At(texels, 63, y), kBlue & 0xFFFFFF) << y;
  }
  // Stretched over the whole target when the bars are turned off.
  texels = Run([&](CommandList& list) {
    output_->DrawPicture(list, 1, *picture_, *target_, *framebuffer_, FitPicture(kWidth, kHeight, 16.0 / 9.0, false));
  });
  EXPECT_EQ(At(texels, 0, 0), kRed & 0xFFFFFF);
  EXPECT_EQ(At(texels, 63, 47), kBlue & 0xFFFFFF);
}

// One opaque white triangle over the top-left corner, laid out for a window
// of half the target's size, and a second one clipped away entirely.
TEST_F(WindowOutputLavapipe, TheUiLayerIsDrawnOverThePictureScaledToTheTarget) {
  rex::ui::UiFont font;
  font.width = font.height = 1;
  font.rgba = {255, 255, 255, 255};
  output_->SetFont(font);
  ASSERT_TRUE(output_->has_font());
  rex::ui::UiFrame ui;
  ui.width = kWidth / 2;
  ui.height = kHeight / 2;
  const uint32_t white = 0xFFFFFFFF, half_green = 0x8000FF00;  // red in the low byte
  ui.vertices = {{0, 0, 0, 0, white}, {16, 0, 0, 0, white}, {0, 12, 0, 0, white},
                 {16, 12, 0, 0, half_green}, {32, 12, 0, 0, half_green}, {32, 24, 0, 0, half_green}};
  ui.indices = {0, 1, 2, 0, 1, 2};
  ui.draws = {{0, 0, 32, 24, 0, 3, 0}, {0, 0, 8, 8, 3, 3, 3}};
  auto texels = Run([&](CommandList& list) {
    output_->DrawPicture(list, 0, *picture_, *target_, *framebuffer_, {0, 0, kWidth, kHeight});
    output_->DrawUi(list, 0, *target_, *framebuffer_, ui);
  });
  EXPECT_EQ(At(texels, 1, 1), 0xFFFFFFu) << "the white triangle, scaled twice";
  EXPECT_EQ(At(texels, 20, 1), 0xFFFFFFu);
  EXPECT_EQ(At(texels, 1, 20), 0xFFFFFFu);
  EXPECT_EQ(At(texels, 30, 22), kRed & 0xFFFFFF) << "past the triangle's edge";
  // The second run lies outside its clip rectangle: the blue half shows as it was.
  EXPECT_EQ(At(texels, 50, 30), kBlue & 0xFFFFFF);
  // Another font replaces the first one's texels, uploaded before its first use.
  font.rgba = {0, 0, 255, 255};
  output_->SetFont(font);
  texels = Run([&](CommandList& list) {
    output_->DrawPicture(list, 0, *picture_, *target_, *framebuffer_, {0, 0, kWidth, kHeight});
    output_->DrawUi(list, 0, *target_, *framebuffer_, ui);
  });
  EXPECT_EQ(At(texels, 1, 1), kBlue & 0xFFFFFF) << "the white triangle in the blue font";
  // A font two texels across keeps its width: the right one, white, sampled at its centre.
  font.width = 2;
  font.rgba = {0, 0, 255, 255, 255, 255, 255, 255};
  output_->SetFont(font);
  for (auto& vertex : ui.vertices) vertex.u = 0.75f, vertex.v = 0.5f;
  texels = Run([&](CommandList& list) {
    output_->DrawPicture(list, 0, *picture_, *target_, *framebuffer_, {0, 0, kWidth, kHeight});
    output_->DrawUi(list, 0, *target_, *framebuffer_, ui);
  });
  EXPECT_EQ(At(texels, 1, 1), 0xFFFFFFu) << "the right texel of a two-texel font";
}

}  // namespace
