#include "tb_app/ui_layer.h"

#include <mutex>
#include <utility>

namespace tb {
namespace {

struct Feed {
  std::mutex mutex;
  rex::ui::ImGuiDrawer* drawer = nullptr;
  std::function<void(std::function<void()>)> post;
  rex::ui::UiFrame ready;
  bool fresh = false;
  bool building = false;  // a build is asked for and not done yet
  rex::ui::UiFont font;
};

Feed& feed() {
  static auto* f = new Feed();  // never destroyed: renderer threads may outlive the app
  return *f;
}

// UI thread.
void build() {
  auto& f = feed();
  rex::ui::ImGuiDrawer* drawer = nullptr;
  rex::ui::UiFrame frame;
  bool need_font = false;
  {
    std::lock_guard lock(f.mutex);
    drawer = f.drawer;
    if (!drawer) {
      f.building = false;
      return;
    }
    std::swap(frame, f.ready);  // its buffers are reused
    need_font = f.font.rgba.empty();
  }
  // The drawer is only changed on this thread, so it stays while it builds.
  drawer->BuildFrame();
  drawer->CopyFrame(frame);
  rex::ui::UiFont font;
  if (need_font) font = drawer->FontTexels();
  std::lock_guard lock(f.mutex);
  f.ready = std::move(frame);
  f.fresh = true;
  f.building = false;
  if (need_font && f.font.rgba.empty()) f.font = std::move(font);
}

}  // namespace

bool TakeUiFrame(rex::ui::UiFrame& frame) {
  auto& f = feed();
  std::lock_guard lock(f.mutex);
  bool taken = false;
  if (f.fresh) {
    std::swap(frame, f.ready);
    f.fresh = false;
    taken = true;
  }
  // Asked under the lock, so a source that is being taken away is never
  // called after it went: the call only queues the build.
  if (f.drawer && f.post && !f.building) {
    f.building = true;
    f.post(build);
  }
  return taken;
}

bool UiFontTexels(rex::ui::UiFont& font) {
  auto& f = feed();
  std::lock_guard lock(f.mutex);
  if (f.font.rgba.empty()) return false;
  font = f.font;
  return true;
}

void SetUiLayerSource(rex::ui::ImGuiDrawer* drawer, std::function<void(std::function<void()>)> post) {
  auto& f = feed();
  std::lock_guard lock(f.mutex);
  f.drawer = drawer;
  f.post = std::move(post);
  f.building = false;
  if (!drawer) {
    f.ready = {};
    f.fresh = false;
  }
}

}  // namespace tb
