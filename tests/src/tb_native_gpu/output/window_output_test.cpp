// The window's picture: where the frame sits in a window of any size, and
// the picture and UI layer drawn on the installed Vulkan driver and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "src/tb_native_gpu/refusing_device.h"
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
      {{{"present_aspect_x", "4"}}, 1280.0 / 720.0},  // one side alone does not count
      {{{"present_aspect_y", "3"}}, 1280.0 / 720.0},
      {{{"present_aspect_x", "4"}, {"present_aspect_y", ""}}, 1280.0 / 720.0},
      {{}, 1280.0 / 720.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(PictureAspect(settings(c.values), 1280, 720), c.aspect);
  EXPECT_TRUE(KeepsAspect(settings({})));
  EXPECT_TRUE(KeepsAspect(settings({{"present_letterbox", "true"}})));
  EXPECT_FALSE(KeepsAspect(settings({{"present_letterbox", "false"}})));
}

// One line per swap chain: what V-Sync off could not have is said instead of
// the plain line, not besides it.
TEST(WindowOutputTest, TheLogSaysWhenVsyncOffFallsBackToFifo) {
  struct Case {
    uint32_t offered;
    bool vsync;
    const char* line;
  } cases[] = {
      {present_modes::Bit(PresentMode::kFifo), false,
       "TBNATIVE swap chain 1280x720, V-Sync off, but the window offers no immediate or mailbox presents: FIFO, each "
       "frame waits for the display"},
      {present_modes::Bit(PresentMode::kFifo), true, "TBNATIVE swap chain 1280x720, V-Sync on: FIFO presents"},
      {present_modes::Bit(PresentMode::kFifo) | present_modes::Bit(PresentMode::kMailbox), false,
       "TBNATIVE swap chain 1280x720, V-Sync off: mailbox presents"},
  };
  for (const Case& c : cases) {
    NullRecorder recorder;
    NullOptions options;
    options.present_modes = c.offered;
    auto interface = CreateNullInterface(recorder, options);
    auto device = interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    auto queue = device->CreateCommandQueue();
    int window = 0;  // the null back end only asks that there is one
    auto chain = device->CreateSwapChain(queue.get(), {&window}, 2, Format::kB8G8R8A8Unorm, 1);
    ASSERT_NE(chain, nullptr);
    chain->SetVsync(c.vsync);
    chain->Resize();
    tb::test::LogCapture log;
    LogPresentMode(*chain, c.vsync);
    size_t swap_chain_lines = 0;
    for (const auto& line : log.lines()) swap_chain_lines += line.find("TBNATIVE swap chain ") != std::string::npos;
    EXPECT_EQ(swap_chain_lines, 1u) << c.line;
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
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

// Nor does one that cannot make one of its pipeline layouts or pipelines.
TEST(WindowOutputTest, ADeviceWithoutItsLayoutsOrPipelinesGivesNoOutput) {
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder);
  auto null = interface->CreateDevice("");
  ASSERT_NE(null, nullptr);
  struct Case {
    int layout, pipeline;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{0, 1}, Case{0, 2}}) {
    SCOPED_TRACE(::testing::Message() << "layout " << c.layout << ", pipeline " << c.pipeline);
    tb::test::RefusingDevice device(*null);
    device.refused_layout = c.layout;
    device.refused_graphics_pipeline = c.pipeline;
    tb::test::LogCapture log;
    EXPECT_EQ(WindowOutput::Create(device, Format::kB8G8R8A8Unorm), nullptr);
    EXPECT_TRUE(log.Contains("TBNATIVE the window picture's pipelines could not be made"));
    EXPECT_EQ(device.layouts, 2) << "both layouts are made before either is looked at";
  }
  // Or one of the six descriptor sets, two per frame slot.
  for (const int failing : {1, 2, 6}) {
    int made = 0;
    NullOptions options;
    options.fail_descriptor_set = [&](const DescriptorSetDesc&) { return ++made == failing; };
    auto failing_interface = CreateNullInterface(recorder, options);
    auto device = failing_interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(WindowOutput::Create(*device, Format::kB8G8R8A8Unorm), nullptr) << failing;
  }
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

// On the null back end, which records each call: what a draw asks for, in
// order, with the slot's own set and the buffers and font it made.
class WindowOutputNull : public ::testing::Test {
 protected:
  void SetUp() override {
    interface_ = CreateNullInterface(recorder_);
    device_ = interface_->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    queue_ = device_->CreateCommandQueue();
    list_ = device_->CreateCommandList(queue_.get());
    recorder_.Clear();
    output_ = WindowOutput::Create(*device_, Format::kB8G8R8A8Unorm);
    ASSERT_NE(output_, nullptr);
    // Made in order: the picture's set and the UI's set of each slot; the
    // picture's layout, then the UI's.
    for (const auto& call : recorder_.CallsStartingWith("CreateDescriptorSet ")) sets_.push_back(Word(call, 1));
    for (const auto& call : recorder_.CallsStartingWith("CreatePipelineLayout ")) layouts_.push_back(Word(call, 1));
    ASSERT_EQ(sets_.size(), 2 * kFrameSlots);
    ASSERT_EQ(layouts_.size(), 2u);
    ASSERT_EQ(recorder_.Count("CreateSampler "), 1u);
    sampler_ = Word(recorder_.CallsStartingWith("CreateSampler ")[0], 1);
    TextureDesc d;
    d.width = 64;
    d.height = 36;
    picture_ = device_->CreateTexture(d);
    d.height = 48;
    d.usage = texture_usage::kRenderTarget;
    target_ = device_->CreateTexture(d);
    framebuffer_ = device_->CreateFramebuffer({{target_.get()}, nullptr});
    l_ = " " + NullName(list_.get());
    p_ = NullName(picture_.get());
    t_ = NullName(target_.get());
    f_ = NullName(framebuffer_.get());
    recorder_.Clear();
  }
  static std::string Word(const std::string& line, size_t n) {
    std::istringstream words(line);
    std::string word;
    for (size_t i = 0; i <= n; ++i) words >> word;
    return word;
  }
  // The calls, with the bound pipeline's name taken out into `pipelines`.
  std::vector<std::string> Calls(std::vector<std::string>& pipelines) {
    std::vector<std::string> calls = recorder_.Calls();
    for (auto& call : calls) {
      if (call.rfind("SetPipeline ", 0) != 0) continue;
      pipelines.push_back(Word(call, 1));
      call = "SetPipeline";
    }
    recorder_.Clear();
    return calls;
  }

  NullRecorder recorder_;
  std::unique_ptr<RenderInterface> interface_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<CommandQueue> queue_;
  std::unique_ptr<CommandList> list_;
  std::unique_ptr<WindowOutput> output_;
  std::unique_ptr<Texture> picture_, target_;
  std::unique_ptr<Framebuffer> framebuffer_;
  std::vector<std::string> sets_, layouts_;
  std::string sampler_, l_, p_, t_, f_;
};

TEST_F(WindowOutputNull, ThePictureIsDrawnIntoItsRectWithTheSlotsSet) {
  std::vector<std::string> pipelines;
  output_->DrawPicture(*list_, 4, *picture_, *target_, *framebuffer_, {2, 6, 60, 36});  // slot 1
  const std::string set = sets_[2];
  EXPECT_EQ(Calls(pipelines), (std::vector<std::string>{
                                  "Barrier " + p_ + " shader-read" + l_, "Barrier " + t_ + " colour-write" + l_,
                                  "SetFramebuffer " + f_ + l_, "ClearColor 0 0 0 0 1" + l_,
                                  "SetTexture " + set + " 0 " + p_ + " shader-read", "SetSampler " + set + " 1 " + sampler_,
                                  "SetPipeline", "SetGraphicsPipelineLayout " + layouts_[0] + l_,
                                  "SetGraphicsDescriptorSet 0 " + set + l_, "SetViewports 1 2,6 60x36" + l_,
                                  "SetScissors 1 2,6 62,42" + l_, "Draw 3 1 0 0" + l_}));
  // A picture that fills the target needs no bars; nor one as wide.
  output_->DrawPicture(*list_, 0, *picture_, *target_, *framebuffer_, {0, 0, 64, 48});
  const auto calls = Calls(pipelines);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ClearColor 0 0 0 0 1" + l_), 0);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTexture " + sets_[0] + " 0 " + p_ + " shader-read"), calls.end());
  output_->DrawPicture(*list_, 0, *picture_, *target_, *framebuffer_, {0, 6, 64, 36});
  const auto barred = Calls(pipelines);
  EXPECT_EQ(std::count(barred.begin(), barred.end(), "ClearColor 0 0 0 0 1" + l_), 1);
  ASSERT_EQ(pipelines.size(), 3u);
  EXPECT_NE(pipelines[0], "none");
  EXPECT_EQ(pipelines[1], pipelines[0]);
}

// Runs whose indices or first vertex lie past the frame's arrays are left
// out; one that ends on the last index or starts on the last vertex is drawn,
// each under its clip scaled to the target and cut to it.
TEST_F(WindowOutputNull, TheUiRunsAreDrawnUnderTheirClipsAndThoseOutsideTheArraysLeftOut) {
  rex::ui::UiFont font;
  font.width = 2;
  font.height = 1;
  font.rgba.assign(8, 255);
  output_->SetFont(font);
  ASSERT_EQ(recorder_.Count("CreateTexture "), 1u);
  ASSERT_EQ(recorder_.Count("CreateBuffer "), 1u);
  const std::string atlas = Word(recorder_.CallsStartingWith("CreateTexture ")[0], 1);
  const std::string staging = Word(recorder_.CallsStartingWith("CreateBuffer ")[0], 1);
  recorder_.Clear();
  rex::ui::UiFrame ui;
  ui.width = 32;  // half the target's size
  ui.height = 24;
  ui.vertices.resize(4);
  ui.indices = {0, 1, 2, 0, 1, 2, 0};
  ui.draws = {
      {0, 0, 32, 24, 0, 3, 0},     // the whole window
      {2, 3, 10, 12, 4, 3, 3},     // ends on the last index, starts on the last vertex
      {0, 0, 32, 24, 5, 3, 0},     // one index past the end
      {0, 0, 32, 24, 0, 3, 4},     // its first vertex past the end
      {-5, -5, 100, 100, 1, 2, 1}, // a clip past the window is cut to the target
  };
  std::vector<std::string> pipelines;
  output_->DrawUi(*list_, 5, *target_, *framebuffer_, ui);  // slot 2
  auto calls = Calls(pipelines);
  // The slot's buffers are made first, at least 64 KiB of vertices and 16 KiB of indices.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("CreateBuffer ", 0), 0u);
  const std::string vertices = Word(calls[0], 1), indices = Word(calls[1], 1);
  EXPECT_NE(calls[0].find(" size 65536 "), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find(" size 16384 "), std::string::npos) << calls[1];
  const std::string set = sets_[5];
  const std::vector<std::string> draws = {
      "SetScissors 1 0,0 64,48" + l_, "DrawIndexed 3 1 0 0 0" + l_,
      "SetScissors 1 4,6 20,24" + l_, "DrawIndexed 3 1 4 3 0" + l_,
      "SetScissors 1 0,0 64,48" + l_, "DrawIndexed 2 1 1 1 0" + l_,
  };
  std::vector<std::string> expected = {
      calls[0], calls[1],
      "Barrier " + atlas + " copy-dest" + l_, "CopyBufferToTexture " + atlas + " " + staging + "+0 2x1 row 0" + l_,
      "Barrier " + atlas + " shader-read" + l_, "Barrier " + t_ + " colour-write" + l_,
      "SetFramebuffer " + f_ + l_, "SetTexture " + set + " 0 " + atlas + " shader-read",
      "SetSampler " + set + " 1 " + sampler_, "SetPipeline", "SetGraphicsPipelineLayout " + layouts_[1] + l_,
      "SetGraphicsDescriptorSet 0 " + set + l_, "SetViewports 1 0,0 64x48" + l_,
      "SetGraphicsPushConstants 0 16" + l_, "SetVertexBuffer 0 " + vertices + "+0" + l_,
      "SetIndexBuffer " + indices + "+0 16" + l_};
  expected.insert(expected.end(), draws.begin(), draws.end());
  EXPECT_EQ(calls, expected);
  // The next frame on the slot reuses its buffers and the uploaded font.
  output_->DrawUi(*list_, 2, *target_, *framebuffer_, ui);
  calls = Calls(pipelines);
  expected.erase(expected.begin(), expected.begin() + 4);
  EXPECT_EQ(calls, expected);
  // The picture's pipeline is not the UI's.
  output_->DrawPicture(*list_, 0, *picture_, *target_, *framebuffer_, {0, 0, 64, 48});
  Calls(pipelines);
  ASSERT_EQ(pipelines.size(), 3u);
  EXPECT_EQ(pipelines[1], pipelines[0]);
  EXPECT_NE(pipelines[2], pipelines[0]);
}

// A clip one pixel wide or high is drawn; one of no width or height is not.
TEST_F(WindowOutputNull, AClipOfOnePixelIsDrawn) {
  rex::ui::UiFont font;
  font.width = font.height = 1;
  font.rgba.assign(4, 255);
  output_->SetFont(font);
  rex::ui::UiFrame ui;
  ui.width = 64;  // the target's size
  ui.height = 48;
  ui.vertices.resize(3);
  ui.indices = {0, 1, 2};
  // The first lies below its own right edge: its width is what counts, not its top.
  ui.draws = {{10, 30, 11, 40, 0, 3, 0}, {10, 10, 20, 11, 0, 3, 0}, {10, 10, 10, 20, 0, 3, 0}, {10, 10, 20, 10, 0, 3, 0}};
  recorder_.Clear();
  output_->DrawUi(*list_, 0, *target_, *framebuffer_, ui);
  EXPECT_EQ(recorder_.CallsStartingWith("SetScissors "),
            (std::vector<std::string>{"SetScissors 1 10,30 11,40" + l_, "SetScissors 1 10,10 20,11" + l_}));
  EXPECT_EQ(recorder_.Count("DrawIndexed "), 2u);
}

// A frame without runs or a size, or an output without a font, draws nothing.
TEST_F(WindowOutputNull, NothingIsRecordedWithoutRunsASizeOrAFont) {
  rex::ui::UiFrame ui;
  ui.width = 32;
  ui.height = 24;
  ui.vertices.resize(3);
  ui.indices = {0, 1, 2};
  ui.draws = {{0, 0, 32, 24, 0, 3, 0}};
  output_->DrawUi(*list_, 0, *target_, *framebuffer_, ui);
  EXPECT_TRUE(recorder_.Calls().empty()) << "no font yet";
  rex::ui::UiFont font;
  font.width = font.height = 1;
  font.rgba.assign(4, 255);
  output_->SetFont(font);
  recorder_.Clear();
  for (const auto& [width, height, runs] : {std::tuple{0u, 24u, true}, {32u, 0u, true}, {32u, 24u, false}}) {
    rex::ui::UiFrame other = ui;
    other.width = width;
    other.height = height;
    if (!runs) other.draws.clear();
    output_->DrawUi(*list_, 0, *target_, *framebuffer_, other);
    EXPECT_TRUE(recorder_.Calls().empty()) << width << "x" << height << (runs ? "" : ", no runs");
  }
  output_->DrawUi(*list_, 0, *target_, *framebuffer_, ui);
  EXPECT_EQ(recorder_.Count("DrawIndexed "), 1u);
}

// A slot's buffers are twice what a frame needs, at least 64 KiB of vertices
// and 16 KiB of indices; each is made again when its own array outgrows it.
TEST_F(WindowOutputNull, EachUiBufferFollowsItsOwnArray) {
  rex::ui::UiFont font;
  font.width = font.height = 1;
  font.rgba.assign(4, 255);
  output_->SetFont(font);
  struct Case {
    size_t vertices, indices;
    std::vector<uint64_t> made;  // the sizes of the buffers made for the frame
  } cases[] = {
      {5000, 3, {200000, 16384}},
      {3, 10000, {40000}},  // only the index buffer is too small now
      {5000, 10000, {}},
  };
  for (const Case& c : cases) {
    recorder_.Clear();
    rex::ui::UiFrame ui;
    ui.width = 64;
    ui.height = 48;
    ui.vertices.resize(c.vertices);
    ui.indices.assign(c.indices, 0);
    ui.draws = {{0, 0, 64, 48, 0, 3, 0}};
    output_->DrawUi(*list_, 1, *target_, *framebuffer_, ui);
    std::vector<uint64_t> made;
    for (const auto& call : recorder_.CallsStartingWith("CreateBuffer ")) made.push_back(std::stoull(Word(call, 3)));
    EXPECT_EQ(made, c.made) << c.vertices << " vertices, " << c.indices << " indices";
    EXPECT_EQ(recorder_.Count("DrawIndexed "), 1u);
  }
}

// A slot whose vertex or index buffer cannot be made or mapped draws nothing.
TEST(WindowOutputTest, AUiFrameWithoutItsBuffersDrawsNothing) {
  NullRecorder recorder;
  auto interface = CreateNullInterface(recorder);
  auto null = interface->CreateDevice("");
  ASSERT_NE(null, nullptr);
  auto queue = null->CreateCommandQueue();
  auto list = null->CreateCommandList(queue.get());
  TextureDesc d;
  d.width = 64;
  d.height = 48;
  d.usage = texture_usage::kRenderTarget;
  auto target = null->CreateTexture(d);
  auto framebuffer = null->CreateFramebuffer({{target.get()}, nullptr});
  rex::ui::UiFrame ui;
  ui.width = 64;
  ui.height = 48;
  ui.vertices.resize(3);
  ui.indices = {0, 1, 2};
  ui.draws = {{0, 0, 64, 48, 0, 3, 0}};
  struct Case {
    const char* what;
    int refused, unmapped;  // buffer 1 is the font's staging, 2 the vertices', 3 the indices'
  };
  for (const Case& c : {Case{"vertices refused", 2, 0}, Case{"indices refused", 3, 0}, Case{"vertices unmapped", 0, 2},
                        Case{"indices unmapped", 0, 3}}) {
    SCOPED_TRACE(c.what);
    tb::test::RefusingDevice device(*null);
    device.refused_buffer = c.refused;
    device.unmapped_buffer = c.unmapped;
    auto output = WindowOutput::Create(device, Format::kB8G8R8A8Unorm);
    ASSERT_NE(output, nullptr);
    rex::ui::UiFont font;
    font.width = font.height = 1;
    font.rgba.assign(4, 255);
    output->SetFont(font);
    ASSERT_TRUE(output->has_font());
    recorder.Clear();
    output->DrawUi(*list, 0, *target, *framebuffer, ui);
    EXPECT_EQ(device.buffers, 3);
    EXPECT_EQ(recorder.Count("DrawIndexed "), 0u);
    EXPECT_EQ(recorder.Count("Barrier "), 0u);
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
