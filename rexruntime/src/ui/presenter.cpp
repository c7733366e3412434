/*
 * Draws a window's frame through SDL and stacks the UI on top. SetGuestOutput uploads a picture
 * into a texture; PaintFromUIThread clears, draws that picture, lets the UI drawers paint over it
 * in rising order, then presents. SetWindow makes the renderer and must come first, since without
 * one both calls do nothing. A process-wide hook, guarded by its own mutex, takes reports of a
 * lost graphics device.
 */
#include "rex/ui/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "rex/logging.h"
#include "rex/ui/window.h"

namespace rex::ui {
namespace {
std::mutex g_hook_mutex;
std::function<void(bool)> g_fatal_gpu_loss_hook;
}  // namespace

Presenter::~Presenter() = default;

void Presenter::SetFatalGpuLossHook(std::function<void(bool)> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_fatal_gpu_loss_hook = std::move(hook);
}

void Presenter::ReportFatalGpuLoss(bool reset_by_bad_command) {
  // Copied out so that the hook runs without the lock and may set another hook.
  std::function<void(bool)> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_fatal_gpu_loss_hook;
  }
  if (hook) {
    hook(reset_by_bad_command);
  } else {
    GetLogger("gpu")->error("Presenter: graphics device lost ({}) and no one to tell",
                            reset_by_bad_command ? "reset by a bad command" : "removed");
  }
}

void Presenter::AddUIDrawer(UIDrawer* drawer, int order) {
  // Adding a drawer again moves it instead of listing it twice.
  RemoveUIDrawer(drawer);
  // upper_bound places it after those of equal order: a new 0 added to 0 and 10 lands between
  // them.
  auto at = std::upper_bound(ui_drawers_.begin(), ui_drawers_.end(), order,
                             [](int o, const auto& e) { return o < e.first; });
  ui_drawers_.insert(at, {order, drawer});
}

void Presenter::RemoveUIDrawer(UIDrawer* drawer) {
  std::erase_if(ui_drawers_, [&](const auto& e) { return e.second == drawer; });
}

void Presenter::DrawUI() {
  // A copy is walked, since a drawer may change the list while it draws.
  auto drawers = ui_drawers_;
  for (auto& [order, d] : drawers) d->Draw(*this);
}

SDLPresenter::~SDLPresenter() { SetWindow(nullptr); }

void SDLPresenter::SetWindow(Window* window) {
  if (window == window_) return;
  // A texture belongs to its renderer, so it is destroyed before the renderer is.
  if (guest_texture_) SDL_DestroyTexture(guest_texture_);
  guest_texture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  window_ = window;
  if (!window_) return;
  renderer_ = SDL_CreateRenderer(window_->sdl_window(), -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_->sdl_window(), -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) GetLogger("gpu")->error("Presenter: SDL has no renderer for the window: {}", SDL_GetError());
}

void SDLPresenter::SetGuestOutput(const uint32_t* rgba, int width, int height) {
  if (!renderer_ || width <= 0 || height <= 0) return;
  // The texture is remade only when it is missing or of another size.
  if (!guest_texture_ || width != guest_width_ || height != guest_height_) {
    if (guest_texture_) SDL_DestroyTexture(guest_texture_);
    guest_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
    guest_width_ = width;
    guest_height_ = height;
  }
  if (guest_texture_) SDL_UpdateTexture(guest_texture_, nullptr, rgba, width * 4);
}

void SDLPresenter::PaintFromUIThread() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (guest_texture_) SDL_RenderCopy(renderer_, guest_texture_, nullptr, nullptr);
  DrawUI();
  SDL_RenderPresent(renderer_);
}

}  // namespace rex::ui

#include "rex/system/graphics_system.h"

namespace rex::ui {

X_STATUS PresenterGraphicsSystem::Setup(WindowedAppContext*) {
  if (!IsAvailable(api_)) return X_STATUS_NOT_SUPPORTED;
  presenter_ = std::make_unique<SDLPresenter>();
  return X_STATUS_SUCCESS;
}

// Gives null until Setup has succeeded, as that is what makes the presenter.
std::unique_ptr<ImmediateDrawer> PresenterGraphicsSystem::CreateImmediateDrawer() {
  return presenter_ ? std::make_unique<ImmediateDrawer>() : nullptr;
}

}  // namespace rex::ui
