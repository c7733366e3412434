// What every presenter shares: the report of a device lost for good and the
// overlay drawers' order; SDL's presenter painting a headless window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

#include "rex/system/graphics_system.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"
#include "support/guest_bench.h"

namespace {

class PresenterStandIn : public rex::ui::Presenter {
 public:
  void SetWindow(rex::ui::Window*) override {}
  void SetGuestOutput(const uint32_t*, int, int) override {}
  void PaintFromUIThread() override { DrawUI(); }
};

struct NamedDrawer : rex::ui::UIDrawer {
  NamedDrawer(std::string n, std::string* out) : name(std::move(n)), drawn(out) {}
  void Draw(rex::ui::Presenter&) override { *drawn += name; }
  std::string name;
  std::string* drawn;
};

TEST(PresenterTest, ADeviceLostForGoodReachesTheHookWithItsCause) {
  std::vector<bool> told;
  rex::ui::Presenter::SetFatalGpuLossHook([&](bool bad_command) { told.push_back(bad_command); });
  rex::ui::Presenter::ReportFatalGpuLoss(true);
  rex::ui::Presenter::ReportFatalGpuLoss(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // With no hook the loss is logged with its cause.
  rex::ui::Presenter::SetFatalGpuLossHook({});
  tb::test::LogCapture log;
  rex::ui::Presenter::ReportFatalGpuLoss(true);
  rex::ui::Presenter::ReportFatalGpuLoss(false);
  EXPECT_TRUE(log.Contains("graphics device lost (reset by a bad command) and no one to tell"));
  EXPECT_TRUE(log.Contains("graphics device lost (removed) and no one to tell"));
  EXPECT_EQ(told.size(), 2u);
}

TEST(PresenterTest, DrawersDrawByOrderAndAnEqualOrderAfterThoseBeforeIt) {
  std::string drawn;
  NamedDrawer a("a", &drawn), b("b", &drawn), c("c", &drawn), d("d", &drawn), e("e", &drawn);
  PresenterStandIn presenter;
  presenter.AddUIDrawer(&a, 5);
  presenter.AddUIDrawer(&b, 1);
  presenter.AddUIDrawer(&c, 5);
  presenter.AddUIDrawer(&d, 9);
  presenter.AddUIDrawer(&e, 4);  // one below an order already there
  presenter.PaintFromUIThread();
  EXPECT_EQ(drawn, "beacd");

  // Added again, a drawer moves to its new order instead of drawing twice.
  drawn.clear();
  presenter.AddUIDrawer(&b, 7);
  presenter.RemoveUIDrawer(&a);
  presenter.PaintFromUIThread();
  EXPECT_EQ(drawn, "ecbd");
}

// Reads what the frame holds when the UI layer draws: the guest's output
// over the cleared target, before the UI.
struct TargetReader : rex::ui::UIDrawer {
  void Draw(rex::ui::Presenter& presenter) override {
    ++draws;
    SDL_Renderer* renderer = presenter.sdl_renderer();
    int w = 0, h = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0);
    pixels.assign(size_t(w) * size_t(h), 0);
    width = w;
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4), 0)
        << SDL_GetError();
  }
  // The pixel's colour without its alpha, as 0xBBGGRR.
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
  int draws = 0;
  int width = 0;
  std::vector<uint32_t> pixels;
};

// SDL's presenter paints the window black, then the guest's frame stretched
// over it, then the UI; a frame of no size keeps the last one, and a
// presenter without a window paints nothing.
TEST(SDLPresenterTest, PaintsBlackThenTheGuestFrameThenTheUI) {
  rex::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto window = rex::ui::Window::Create(context, "presenter", 8, 4);
  ASSERT_NE(window, nullptr);
  rex::ui::SDLPresenter presenter;
  TargetReader reader;
  presenter.AddUIDrawer(&reader, 0);
  constexpr uint32_t kRed = 0xFF0000FF, kClearGreen = 0x0000FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;

  // No window yet: nothing to paint on, and nothing painted.
  presenter.SetGuestOutput(std::array<uint32_t, 2>{kRed, kRed}.data(), 2, 1);
  presenter.PaintFromUIThread();
  EXPECT_EQ(reader.draws, 0);

  window->SetPresenter(&presenter);
  ASSERT_NE(presenter.sdl_renderer(), nullptr);
  EXPECT_EQ(presenter.window(), window.get());
  const auto paint_over_white = [&] {
    SDL_SetRenderDrawColor(presenter.sdl_renderer(), 255, 255, 255, 255);
    SDL_RenderClear(presenter.sdl_renderer());
    presenter.PaintFromUIThread();
  };
  // Before the guest's first frame the window is black.
  paint_over_white();
  ASSERT_EQ(reader.draws, 1);
  ASSERT_EQ(reader.pixels.size(), 32u);
  for (int at : {0, 7, 24, 31}) EXPECT_EQ(reader.At(at % 8, at / 8), 0u) << at;

  // The frame's pixels take the place of what was there, alpha and all.
  const std::array<uint32_t, 2> first{kRed, kClearGreen};
  presenter.SetGuestOutput(first.data(), 2, 1);
  paint_over_white();
  ASSERT_EQ(reader.draws, 2);
  for (int y : {0, 3}) {
    EXPECT_EQ(reader.At(0, y), 0x0000FFu) << "the left half is the frame's red, row " << y;
    EXPECT_EQ(reader.At(3, y), 0x0000FFu) << y;
    EXPECT_EQ(reader.At(4, y), 0x00FF00u) << "the right half its clear green, row " << y;
    EXPECT_EQ(reader.At(7, y), 0x00FF00u) << y;
  }

  // A frame of the same size, then one of another size.
  presenter.SetGuestOutput(std::array<uint32_t, 2>{kBlue, kRed}.data(), 2, 1);
  paint_over_white();
  EXPECT_EQ(reader.At(0, 0), 0xFF0000u);
  EXPECT_EQ(reader.At(7, 0), 0x0000FFu);
  presenter.SetGuestOutput(std::array<uint32_t, 2>{kWhite, kBlue}.data(), 1, 2);
  paint_over_white();
  EXPECT_EQ(reader.At(7, 0), 0xFFFFFFu) << "the top half";
  EXPECT_EQ(reader.At(0, 3), 0xFF0000u) << "the bottom half";

  // A frame of no size changes nothing.
  for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 2}}) {
    presenter.SetGuestOutput(first.data(), w, h);
    paint_over_white();
    EXPECT_EQ(reader.At(7, 0), 0xFFFFFFu) << w << "x" << h;
    EXPECT_EQ(reader.At(0, 3), 0xFF0000u) << w << "x" << h;
  }

  // Detached, it paints nothing; attached again it has a renderer again.
  const int draws = reader.draws;
  window->SetPresenter(nullptr);
  EXPECT_EQ(presenter.sdl_renderer(), nullptr);
  EXPECT_EQ(presenter.window(), nullptr);
  presenter.PaintFromUIThread();
  EXPECT_EQ(reader.draws, draws);
  tb::test::LogCapture log;
  window->SetPresenter(&presenter);
  ASSERT_NE(presenter.sdl_renderer(), nullptr) << "the window's first renderer went with the detach";
  EXPECT_FALSE(log.Contains("no renderer"));
  presenter.SetGuestOutput(first.data(), 2, 1);
  paint_over_white();
  EXPECT_EQ(reader.draws, draws + 1);
  EXPECT_EQ(reader.At(0, 0), 0x0000FFu);
  EXPECT_EQ(reader.At(7, 0), 0x00FF00u);
  window->SetPresenter(nullptr);
}

// Only the Vulkan stand-in presents; either way the immediate drawer needs a
// presenter set up first.
TEST(SDLPresenterTest, OnlyTheVulkanPresenterSetsUp) {
  using Api = rex::ui::PresenterGraphicsSystem::Api;
  rex::ui::PresenterGraphicsSystem d3d12(Api::kD3D12);
  EXPECT_EQ(d3d12.Setup(nullptr), rex::X_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(d3d12.presenter(), nullptr);
  EXPECT_EQ(d3d12.CreateImmediateDrawer(), nullptr);
  rex::ui::PresenterGraphicsSystem vulkan(Api::kVulkan);
  EXPECT_EQ(vulkan.CreateImmediateDrawer(), nullptr);
  EXPECT_EQ(vulkan.Setup(nullptr), rex::X_STATUS_SUCCESS);
  EXPECT_NE(vulkan.presenter(), nullptr);
  EXPECT_NE(vulkan.CreateImmediateDrawer(), nullptr);
}

}  // namespace
