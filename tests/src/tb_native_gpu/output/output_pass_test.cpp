// The output pass: the gamma-ramp re-encoding and the backdrop file search as
// functions, and the pass itself on the installed Vulkan driver (mesa's
// software one in the test machine) with its picture read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "rex/cvar.h"
#include "rex/render/null.h"
#include "rex/render/vulkan.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/solid_png.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/output/output_pass.h"

namespace tb::native {
namespace {

using namespace rex::render;

TEST(OutputPassTest, GammaRampMovesFromTheSrgbCurveToTheBt709Curve) {
  // (entry, expected): ends, the linear segments of both curves, the power segments.
  // The first entry of each channel and the last one are not 0, so a loop that
  // skips one of them shows.
  const std::pair<uint16_t, uint16_t> cases[] = {{1000, 348}, {0, 0}, {2000, 697}, {32768, 29504}, {65535, 65535}};
  std::array<uint16_t, 768> ramp{};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ramp[i] = cases[i].first;          // red
    ramp[256 + i] = cases[i].first;    // green
    ramp[512 + 255 - i] = cases[i].first;  // blue, from the end
  }
  auto encoded = ReencodeGammaRamp(ramp);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(encoded[i], cases[i].second) << cases[i].first;
    EXPECT_EQ(encoded[256 + i], cases[i].second);
    EXPECT_EQ(encoded[512 + 255 - i], cases[i].second);
  }
  auto texels = GammaRampTexels(encoded);
  const auto texel = [&](size_t i) {
    return std::array<uint16_t, 4>{texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2], texels[i * 4 + 3]};
  };
  EXPECT_EQ(texel(0), (std::array<uint16_t, 4>{348, 348, 0, 65535}));
  EXPECT_EQ(texel(3), (std::array<uint16_t, 4>{29504, 29504, 0, 65535}));
  EXPECT_EQ(texel(255), (std::array<uint16_t, 4>{0, 0, 348, 65535}));
  EXPECT_EQ(texels[251 * 4 + 2], 65535);  // blue 255 - 4 held 65535
}

TextureDesc surface_of_32_by_18() {
  TextureDesc desc;
  desc.width = 32;
  desc.height = 18;
  return desc;
}

// The pass made over a program folder on a null device, with a queue and a
// list to record it in, and a frame and a target of 32 by 18 with their
// constants to record it over.
struct NullPass {
  explicit NullPass(const std::filesystem::path& root)
      : interface(CreateNullInterface(recorder)),
        device(interface->CreateDevice("")),
        queue(device ? device->CreateCommandQueue() : nullptr),
        list(device ? device->CreateCommandList(queue.get()) : nullptr),
        pass(device ? OutputPass::Create(*device, root) : nullptr),
        frame(device ? device->CreateTexture(surface_of_32_by_18()) : nullptr),
        target(device ? device->CreateTexture(surface_of_32_by_18()) : nullptr) {
    constants.width = 32;
    constants.height = 18;
  }
  NullRecorder recorder;
  std::unique_ptr<RenderInterface> interface;
  std::unique_ptr<Device> device;
  std::unique_ptr<CommandQueue> queue;
  std::unique_ptr<CommandList> list;
  std::unique_ptr<OutputPass> pass;
  std::unique_ptr<Texture> frame;
  std::unique_ptr<Texture> target;
  OutputConstants constants;
};

class BackdropFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("tb_backdrop_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "resources");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Write(const std::filesystem::path& relative, const std::string& bytes) {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  std::filesystem::path root_;
};

TEST_F(BackdropFolder, CandidatesAreTriedInOrderAndTheFirstThatOpensWins) {
  // Only the generic picture: both indices load it.
  Write("resources/menu-backdrop.png", test::SolidPng(4, 2, {1, 2, 3, 255}));
  for (int index : {0, 1}) {
    auto p = FindBackdropPicture(root_, index);
    ASSERT_TRUE(p) << index;
    EXPECT_EQ(p->width, 4u);
    EXPECT_EQ(p->rgba[0], 1);
  }
  // The own name beats the generic one; "resources" beats the program folder.
  Write("menu-backdrop-219.png", test::SolidPng(7, 3, {9, 9, 9, 255}));
  EXPECT_EQ(FindBackdropPicture(root_, 1)->width, 4u);
  Write("resources/menu-backdrop-219.png", test::SolidPng(21, 9, {5, 5, 5, 255}));
  EXPECT_EQ(FindBackdropPicture(root_, 1)->width, 21u);
  EXPECT_EQ(FindBackdropPicture(root_, 0)->width, 4u);
  // Sides up to 8192 are taken, even past the file's own size in bytes.
  const std::string widest = test::SolidPng(8192, 1, {5, 5, 5, 255});
  ASSERT_LT(widest.size(), 8192u);
  Write("resources/menu-backdrop-169.png", widest);
  ASSERT_TRUE(FindBackdropPicture(root_, 0));
  EXPECT_EQ(FindBackdropPicture(root_, 0)->width, 8192u);
  // A side of 1 and a height of 8192 are taken too.
  Write("resources/menu-backdrop-169.png", test::SolidPng(1, 8192, {5, 5, 5, 255}));
  auto tallest = FindBackdropPicture(root_, 0);
  ASSERT_TRUE(tallest);
  EXPECT_EQ((std::vector<uint32_t>{tallest->width, tallest->height}), (std::vector<uint32_t>{1, 8192}));
  EXPECT_EQ(tallest->rgba.size(), 8192u * 4);
  // A file that opens but does not decode ends the search with nothing.
  Write("resources/menu-backdrop-169.png", test::SolidPng(8193, 1, {5, 5, 5, 255}));
  EXPECT_FALSE(FindBackdropPicture(root_, 0));
  Write("resources/menu-backdrop-169.png", test::SolidPng(1, 8193, {5, 5, 5, 255}));
  EXPECT_FALSE(FindBackdropPicture(root_, 0));
  Write("resources/menu-backdrop-169.png", "not a picture");
  EXPECT_FALSE(FindBackdropPicture(root_, 0));
  // A large file that does not decode, then no file at all: nothing either time.
  Write("resources/menu-backdrop-219.png", std::string(size_t(1) << 20, 'x'));
  EXPECT_FALSE(FindBackdropPicture(root_, 1));
  std::filesystem::remove_all(root_);
  EXPECT_FALSE(FindBackdropPicture(root_, 1));
}

// A loaded picture goes up with the first pass that follows, and only then:
// the null back end records each copy.
TEST_F(BackdropFolder, APictureIsUploadedByTheNextPassOnly) {
  Write("resources/menu-backdrop-169.png", test::SolidPng(16, 9, {200, 100, 40, 255}));
  NullPass null(root_);
  ASSERT_NE(null.pass, nullptr);
  auto& [recorder, interface, device, queue, list, pass, frame, target, c] = null;
  uint32_t width = 0, height = 0;
  test::LogCapture log;
  test::SettingOverride ready("tb_backdrop_ready", "false");
  EXPECT_FALSE(pass->Backdrop(1, width, height));
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_backdrop_ready"), "false") << "a miss leaves the flag";
  ASSERT_TRUE(pass->Backdrop(0, width, height));
  EXPECT_EQ((std::vector<uint32_t>{width, height}), (std::vector<uint32_t>{16, 9}));
  EXPECT_TRUE(log.Contains("TBNATIVE menu backdrop picture 16x9 loaded"));
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_backdrop_ready"), "true");
  for (uint32_t slot = 0; slot < 3; ++slot) {
    recorder.Clear();
    list->Begin();
    pass->Record(*list, slot, *frame, *target, c, 0, nullptr, 0);
    list->End();
    size_t picture_copies = 0, placeholder_copies = 0;
    for (const auto& call : recorder.CallsStartingWith("CopyBufferToTexture ")) {
      picture_copies += call.find(" 16x9 ") != std::string::npos;
      placeholder_copies += call.find(" 1x1 row 64 ") != std::string::npos;
    }
    EXPECT_EQ(picture_copies, slot == 0 ? 1u : 0u) << slot;
    EXPECT_EQ(placeholder_copies, slot == 0 ? 1u : 0u) << "the black placeholder, once";
    // Every pass binds its sampler (binding 3) on the slot's set.
    const auto samplers = recorder.CallsStartingWith("SetSampler ");
    ASSERT_EQ(samplers.size(), 1u) << slot;
    EXPECT_NE(samplers[0].find(" 3 "), std::string::npos) << samplers[0];
  }
  pass.reset();
}

// The set's picture is the backdrop the constants chose, 0 or 1, once loaded;
// any other answer, or one whose picture is missing, gets the placeholder.
TEST_F(BackdropFolder, ThePassSamplesTheChosenPictureElseThePlaceholder) {
  Write("resources/menu-backdrop-169.png", test::SolidPng(16, 9, {200, 100, 40, 255}));
  Write("resources/menu-backdrop-219.png", test::SolidPng(21, 9, {200, 100, 40, 255}));
  NullPass null(root_);
  ASSERT_NE(null.pass, nullptr);
  auto& [recorder, interface, device, queue, list, pass, frame, target, c] = null;
  const auto recorded_picture = [&](int backdrop) {
    recorder.Clear();
    list->Begin();
    pass->Record(*list, 0, *frame, *target, c, backdrop, nullptr, 0);
    list->End();
    std::string picture;
    for (const auto& call : recorder.CallsStartingWith("SetTexture ")) {
      std::istringstream words(call);
      std::string verb, set, slot, texture;
      words >> verb >> set >> slot >> texture;
      if (slot == "1") picture = texture;
    }
    return picture;
  };
  // Before its picture is loaded a backdrop index gets the placeholder.
  const std::string placeholder = recorded_picture(0);
  ASSERT_FALSE(placeholder.empty());
  EXPECT_NE(placeholder, NullName(frame.get()));
  uint32_t width = 0, height = 0;
  recorder.Clear();
  ASSERT_TRUE(pass->Backdrop(0, width, height));
  ASSERT_TRUE(pass->Backdrop(1, width, height));
  std::map<std::string, std::string> made;  // size -> texture
  for (const auto& call : recorder.CallsStartingWith("CreateTexture ")) {
    std::istringstream words(call);
    std::string verb, texture, size;
    words >> verb >> texture >> size;
    made[size] = texture;
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(recorded_picture(0), made["16x9"]);
  EXPECT_EQ(recorded_picture(1), made["21x9"]);
  for (int other : {-1, 2, 3}) EXPECT_EQ(recorded_picture(other), placeholder) << other;
}

// A backdrop is offered for index 0 and 1 alone, once its picture exists
// and its texture and staging could be made; a miss is not tried again.
TEST_F(BackdropFolder, ABackdropIsOfferedOnlyWhenItsPictureLoadsAndUploads) {
  NullPass null(root_);
  ASSERT_NE(null.pass, nullptr);
  auto& [recorder, interface, device, queue, list, pass, frame, target, c] = null;
  uint32_t width = 0, height = 0;
  EXPECT_FALSE(pass->Backdrop(0, width, height)) << "no picture yet";
  Write("resources/menu-backdrop.png", test::SolidPng(16, 9, {200, 100, 40, 255}));
  EXPECT_FALSE(pass->Backdrop(0, width, height)) << "a miss is remembered";
  EXPECT_FALSE(pass->Backdrop(-1, width, height));
  EXPECT_FALSE(pass->Backdrop(2, width, height));
  ASSERT_TRUE(pass->Backdrop(1, width, height));
  EXPECT_EQ((std::vector<uint32_t>{width, height}), (std::vector<uint32_t>{16, 9}));

  struct Case {
    const char* what;
    bool texture_fails, buffer_fails;
  };
  for (const Case& c : {Case{"texture", true, false}, Case{"staging", false, true}}) {
    SCOPED_TRACE(c.what);
    NullOptions options;
    options.fail_texture = [&c](const TextureDesc& d) { return c.texture_fails && d.width == 16 && d.height == 9; };
    options.fail_buffer = [&c](const BufferDesc& d) { return c.buffer_fails && d.size == 16 * 9 * 4; };
    auto failing_interface = CreateNullInterface(recorder, options);
    auto failing_device = failing_interface->CreateDevice("");
    ASSERT_NE(failing_device, nullptr);
    auto failing = OutputPass::Create(*failing_device, root_);
    ASSERT_NE(failing, nullptr);
    test::LogCapture log;
    EXPECT_FALSE(failing->Backdrop(0, width, height));
    EXPECT_FALSE(failing->Backdrop(0, width, height));
    EXPECT_FALSE(log.Contains("backdrop picture"));
  }
}

// A device that cannot make one of the pass's descriptor sets has no pass.
TEST_F(BackdropFolder, APassWithoutItsDescriptorSetsIsNotMade) {
  NullRecorder recorder;
  for (const int failing : {1, 3}) {
    int made = 0;
    NullOptions options;
    options.fail_descriptor_set = [&](const DescriptorSetDesc&) { return ++made == failing; };
    auto interface = CreateNullInterface(recorder, options);
    auto device = interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    test::LogCapture log;
    EXPECT_EQ(OutputPass::Create(*device, root_), nullptr) << failing;
    EXPECT_TRUE(log.Contains("TBNATIVE the output pass could not be set up")) << failing;
  }
}

// Nor has one that cannot make its shader or its sampler.
TEST_F(BackdropFolder, APassWithoutItsShaderOrItsSamplerIsNotMade) {
  NullRecorder recorder;
  for (const bool shaders_fail : {true, false}) {
    NullOptions options;
    options.fail_shaders = shaders_fail;
    options.fail_sampler = [&](const SamplerDesc&) { return !shaders_fail; };
    auto interface = CreateNullInterface(recorder, options);
    auto device = interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    test::LogCapture log;
    EXPECT_EQ(OutputPass::Create(*device, root_), nullptr) << shaders_fail;
    EXPECT_TRUE(log.Contains("TBNATIVE the output pass could not be set up")) << shaders_fail;
  }
}

// Nor has one that cannot make the one-pixel placeholder or its staging.
TEST_F(BackdropFolder, APassWithoutItsPlaceholderOrItsStagingIsNotMade) {
  NullRecorder recorder;
  for (const bool texture_fails : {true, false}) {
    NullOptions options;
    options.fail_texture = [&](const TextureDesc& d) {
      return texture_fails && d.width == 1 && d.height == 1 && d.format == Format::kR8G8B8A8Unorm;
    };
    options.fail_buffer = [&](const BufferDesc& d) { return !texture_fails && d.size == 256; };
    auto interface = CreateNullInterface(recorder, options);
    auto device = interface->CreateDevice("");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(OutputPass::Create(*device, root_), nullptr) << texture_fails;
  }
}

// The pass on the driver. Frames are 128 x 72 (a tenth of the front end's
// units per pixel), uploaded as 8-bit BGRA; the picture is read back as
// 10:10:10:2.
class OutputPassLavapipe : public BackdropFolder {
 protected:
  static constexpr uint32_t kWidth = 128, kHeight = 72;
  using Rgb10 = std::array<uint32_t, 3>;

  void SetUp() override {
    BackdropFolder::SetUp();
    if (!validation_.vulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    device_ = validation_.vulkan()->CreateDevice("");
    ASSERT_NE(device_, nullptr);
    queue_ = device_->CreateCommandQueue();
    list_ = device_->CreateCommandList(queue_.get());
    fence_ = device_->CreateFence();
    TextureDesc frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = Format::kB8G8R8A8Unorm;
    frame_ = device_->CreateTexture(frame);
    TextureDesc target = frame;
    target.format = Format::kR10G10B10A2Unorm;
    target.usage = texture_usage::kStorage | texture_usage::kSampled;
    target_ = device_->CreateTexture(target);
    staging_ = device_->CreateBuffer({uint64_t(kWidth) * kHeight * 4, 0, HeapType::kUpload});
    ASSERT_TRUE(frame_ && target_ && staging_);
    pass_ = OutputPass::Create(*device_, root_);
    ASSERT_NE(pass_, nullptr);
  }
  void TearDown() override {
    if (device_) {
      device_->WaitIdle();
      validation_.ExpectNoMessages();
    }
    pass_.reset();
    staging_.reset();
    target_.reset();
    frame_.reset();
    fence_.reset();
    list_.reset();
    queue_.reset();
    device_.reset();
    validation_.Reset();
    BackdropFolder::TearDown();
  }

  // Runs the pass over a frame whose 8-bit RGB colour at (x, y) is `colour`.
  std::vector<uint32_t> Run(const std::function<std::array<uint8_t, 3>(uint32_t, uint32_t)>& colour,
                            OutputConstants c, int backdrop = -1, const std::array<uint16_t, 768>* ramp = nullptr,
                            uint32_t ramp_version = 0) {
    auto* texels = static_cast<uint8_t*>(staging_->Map());
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        auto rgb = colour(x, y);
        uint8_t* t = texels + (size_t(y) * kWidth + x) * 4;
        t[0] = rgb[2];
        t[1] = rgb[1];
        t[2] = rgb[0];
        t[3] = 255;
      }
    }
    list_->Begin();
    list_->CopyBufferToTexture(frame_.get(), {}, staging_.get(), {0, kWidth, kHeight, 1, 0});
    pass_->Record(*list_, slot_++, *frame_, *target_, c, backdrop, ramp, ramp_version);
    list_->End();
    CommandList* lists[] = {list_.get()};
    queue_->Execute(lists, {}, {}, fence_.get());
    queue_->WaitForFence(fence_.get());
    return test::ReadBackTexture(*device_, *queue_, *target_);
  }
  static Rgb10 At(const std::vector<uint32_t>& picture, uint32_t x, uint32_t y) {
    uint32_t t = picture[size_t(y) * kWidth + x];
    EXPECT_EQ(t >> 30, 3u) << "alpha at " << x << "," << y;
    return {t & 1023, (t >> 10) & 1023, (t >> 20) & 1023};
  }
  static uint32_t Ten(uint8_t eight) { return uint32_t(eight / 255.0 * 1023.0 + 0.5); }
  OutputConstants Plain() {
    OutputConstants c;
    c.width = kWidth;
    c.height = kHeight;
    return c;
  }

  test::VulkanValidation validation_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<CommandQueue> queue_;
  std::unique_ptr<CommandList> list_;
  std::unique_ptr<Fence> fence_;
  std::unique_ptr<Texture> frame_, target_;
  std::unique_ptr<Buffer> staging_;
  std::unique_ptr<OutputPass> pass_;
  uint32_t slot_ = 0;
};

auto solid(std::array<uint8_t, 3> rgb) {
  return [rgb](uint32_t, uint32_t) { return rgb; };
}

TEST_F(OutputPassLavapipe, PlainFrameIsQuantisedAndTheBootCoverIsBlack) {
  auto picture = Run(solid({255, 128, 3}), Plain());
  for (auto [x, y] : {std::pair{0u, 0u}, {127u, 71u}, {64u, 30u}})
    EXPECT_EQ(At(picture, x, y), (Rgb10{1023, Ten(128), Ten(3)}));
  OutputConstants cover = Plain();
  cover.mode = output_mode::kBootCover | output_mode::kFxaa | output_mode::kGrade;
  cover.brightness = 0.5f;
  picture = Run(solid({255, 128, 3}), cover);
  EXPECT_EQ(At(picture, 0, 0), (Rgb10{0, 0, 0}));
  EXPECT_EQ(At(picture, 100, 50), (Rgb10{0, 0, 0}));
}

TEST_F(OutputPassLavapipe, TheGameRampIsUploadedOnceAPerChangeAndLooksUpEachChannel) {
  std::array<uint16_t, 768> ramp{};
  for (size_t i = 0; i < 256; ++i) {
    ramp[i] = 32768;          // red: one value for every input
    ramp[256 + i] = 65535;    // green: full
    ramp[512 + i] = uint16_t(i * 257);  // blue: straight
  }
  auto expected_blue = [&](uint8_t in) { return uint32_t(ReencodeGammaRamp(ramp)[512 + in] / 65535.0 * 1023.0 + 0.5); };
  // A change counter of 0 means the game never set a ramp.
  auto picture = Run(solid({10, 20, 200}), Plain(), -1, &ramp, 0);
  EXPECT_EQ(At(picture, 5, 5), (Rgb10{Ten(10), Ten(20), Ten(200)}));
  EXPECT_EQ(pass_->ramp_uploads(), 0u);
  picture = Run(solid({10, 20, 200}), Plain(), -1, &ramp, 1);
  uint32_t red = uint32_t(29504 / 65535.0 * 1023.0 + 0.5);
  Rgb10 got = At(picture, 5, 5);
  EXPECT_NEAR(got[0], red, 1);
  EXPECT_EQ(got[1], 1023u);
  EXPECT_NEAR(got[2], expected_blue(200), 1);
  Run(solid({10, 20, 200}), Plain(), -1, &ramp, 1);
  EXPECT_EQ(pass_->ramp_uploads(), 1u);
  ramp[10] = 0;  // red input 10 now maps to 0
  picture = Run(solid({10, 20, 200}), Plain(), -1, &ramp, 2);
  EXPECT_EQ(pass_->ramp_uploads(), 2u);
  EXPECT_EQ(At(picture, 5, 5)[0], 0u);
}

TEST_F(OutputPassLavapipe, FxaaSoftensADiagonalEdgeOnly) {
  auto stairs = [](uint32_t x, uint32_t y) -> std::array<uint8_t, 3> {
    return x > y ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{0, 0, 0};
  };
  auto plain = Run(stairs, Plain());
  EXPECT_EQ(At(plain, 30, 30), (Rgb10{0, 0, 0}));
  for (uint32_t mode : {output_mode::kFxaa, output_mode::kFxaaExtreme}) {
    OutputConstants c = Plain();
    c.mode = mode;
    auto picture = Run(stairs, c);
    Rgb10 edge = At(picture, 30, 30);
    EXPECT_GT(edge[0], 0u) << mode;
    EXPECT_LT(edge[0], 1023u) << mode;
    EXPECT_EQ(At(picture, 10, 40), (Rgb10{0, 0, 0})) << "far from the edge";
    EXPECT_EQ(At(picture, 60, 10), (Rgb10{1023, 1023, 1023}));
  }
}

TEST_F(OutputPassLavapipe, KeyedPixelsOfTheFrontEndShowTheShadowedDeskPicture) {
  Write("resources/menu-backdrop-169.png", test::SolidPng(16, 9, {200, 100, 40, 255}));
  std::map<std::string, std::string> settings;
  auto setting = [&](const std::string& name) -> std::optional<std::string> {
    auto it = settings.find(name);
    return it == settings.end() ? std::nullopt : std::optional(it->second);
  };
  auto source = [this](int i, uint32_t& w, uint32_t& h) { return pass_->Backdrop(i, w, h); };
  OutputConstants c;
  int index = FillOutputConstants(c, kWidth, kHeight, true, source, setting);
  ASSERT_EQ(index, 0);
  // Well inside the folder: columns 40, 60 and 80 of rows 30..50.
  auto frame = [](uint32_t x, uint32_t y) -> std::array<uint8_t, 3> {
    if (y < 30 || y > 50) return {90, 90, 90};
    if (x == 40) return {1, 0, 1};  // 10-bit (4, 0, 4): a dark magenta
    if (x == 60) return {0, 0, 0};
    if (x == 80) return {1, 0, 2};  // red and blue apart by more than the tolerance
    return {90, 90, 90};
  };
  auto picture = Run(frame, c, index);
  // Inside the board the shadow is at its full strength: 0.45 of the desk.
  Rgb10 desk{uint32_t(200 / 255.0 * 0.45 * 1023 + 0.5), uint32_t(100 / 255.0 * 0.45 * 1023 + 0.5),
             uint32_t(40 / 255.0 * 0.45 * 1023 + 0.5)};
  Rgb10 keyed = At(picture, 40, 40);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(keyed[k], desk[k], 2) << k;
  EXPECT_EQ(At(picture, 60, 40), (Rgb10{0, 0, 0}));
  EXPECT_EQ(At(picture, 80, 40), (Rgb10{Ten(1), 0, Ten(2)}));
  EXPECT_EQ(At(picture, 64, 20), (Rgb10{Ten(90), Ten(90), Ten(90)}));
  // Without a picture the keyed pixels show the black placeholder.
  picture = Run(frame, c, -1);
  EXPECT_EQ(At(picture, 40, 40), (Rgb10{0, 0, 0}));
  EXPECT_EQ(At(picture, 80, 40), (Rgb10{Ten(1), 0, Ten(2)}));
  // The picture was loaded once; the other index is not tried for it.
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(pass_->Backdrop(0, w, h));
  EXPECT_EQ(w, 16u);
}

TEST_F(OutputPassLavapipe, ColourGradeBrightensAndTints) {
  OutputConstants c = Plain();
  c.mode = output_mode::kGrade;
  c.brightness = 0.2f;
  c.contrast = c.saturation = c.gamma = 1.0f;
  c.tint_r = c.tint_g = c.tint_b = 1.0f;
  auto picture = Run(solid({128, 128, 128}), c);
  uint32_t lifted = uint32_t((Ten(128) / 1023.0 + 0.2) * 1023.0 + 0.5);
  Rgb10 got = At(picture, 3, 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], lifted, 1) << k;
  // Half strength of a tint that removes blue; saturation 0 leaves the luma.
  c.brightness = 0;
  c.tint_b = 0;
  c.tint_strength = 0.5f;
  picture = Run(solid({255, 255, 255}), c);
  got = At(picture, 3, 3);
  EXPECT_EQ(got[0], 1023u);
  EXPECT_NEAR(got[2], 512u, 1);
  c.saturation = 0;
  picture = Run(solid({255, 255, 255}), c);
  got = At(picture, 3, 3);
  uint32_t luma = uint32_t((0.2126 + 0.7152 + 0.0722 * 0.5) * 1023.0 + 0.5);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], luma, 1) << k;
}

}  // namespace
}  // namespace tb::native
