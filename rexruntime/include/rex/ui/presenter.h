#pragma once
// Shows frames in the window: the guest's output, then the UI drawn over it.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace rex::ui {

class Window;
class Presenter;

// Something drawn over the guest output on every paint (the ImGui layer).
class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw(Presenter& presenter) = 0;
};

class Presenter {
 public:
  virtual ~Presenter();

  // Called once, by whichever presenter first finds its device lost for
  // good; the flag tells a reset caused by a bad command from a removal.
  static void SetFatalGpuLossHook(std::function<void(bool reset_by_bad_command)> hook);
  static void ReportFatalGpuLoss(bool reset_by_bad_command);

  // The window the presenter paints; null detaches it.
  virtual void SetWindow(Window* window) = 0;
  Window* window() const { return window_; }

  void AddUIDrawer(UIDrawer* drawer, int order);
  void RemoveUIDrawer(UIDrawer* drawer);

  // Re-reads the settings that shape how the guest output is painted.
  virtual void ReloadGuestOutputPaintConfigFromCVarsFromUIThread() {}
  // A new guest frame, 32-bit RGBA rows without padding.
  virtual void SetGuestOutput(const uint32_t* rgba, int width, int height) = 0;
  // Paints one frame now.
  virtual void PaintFromUIThread() = 0;
  virtual SDL_Renderer* sdl_renderer() const { return nullptr; }

 protected:
  void DrawUI();
  Window* window_ = nullptr;

 private:
  std::vector<std::pair<int, UIDrawer*>> ui_drawers_;
};

// Presents through SDL's 2D renderer: hardware where a driver has it, else
// SDL's software renderer, so the overlays work without a GPU.
class SDLPresenter : public Presenter {
 public:
  SDLPresenter() = default;
  ~SDLPresenter() override;
  void SetWindow(Window* window) override;
  void SetGuestOutput(const uint32_t* rgba, int width, int height) override;
  void PaintFromUIThread() override;
  SDL_Renderer* sdl_renderer() const override { return renderer_; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* guest_texture_ = nullptr;
  int guest_width_ = 0, guest_height_ = 0;
};

// Draws primitives for the UI layer through a presenter.
class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }
  Presenter* presenter() const { return presenter_; }

 private:
  Presenter* presenter_ = nullptr;
};

}  // namespace rex::ui
