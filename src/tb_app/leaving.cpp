// The ways out of the program that end it from outside the game (the
// window's close, the PC menu's quit, a stop signal): the game's thread
// first saves the profiles the game would leave unsaved.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "rex/logging.h"
#include "rex/ui/windowed_app_context.h"
#include "tb_app/app_services.h"
#include "tb_app/app_tb_app.h"

namespace tb {
namespace {

// A frame of the slowest machine is well under a second; a game's thread
// that does not answer in this time is loading or stuck, and is not waited
// for.
constexpr auto kSaveWait = std::chrono::seconds(5);

struct Leave {
  std::mutex mutex;
  std::condition_variable went;
  bool gone = false;
};

}  // namespace

void TbApp::LeaveAfterSaves(std::function<void()> leave) {
  auto& save = Services().save_profiles_before_exit;
  if (leaving_ || !save || !runtime()) {
    leave();
    return;
  }
  leaving_ = true;
  auto state = std::make_shared<Leave>();
  // The context outlives the app: the late one of the two callers holds
  // only the context.
  rex::ui::WindowedAppContext& context = app_context();
  auto go = [state, &context, leave = std::move(leave)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->gone) return;
      state->gone = true;
    }
    state->went.notify_all();
    context.CallInUIThread(leave);
  };
  save(go);
  std::thread([state, go] {
    std::unique_lock lock(state->mutex);
    if (state->went.wait_for(lock, kSaveWait, [&] { return state->gone; })) return;
    lock.unlock();
    rex::GetLogger("core")->warn("The game did not save its profiles within {} s: it ends without", kSaveWait.count());
    go();
  }).detach();
}

void TbApp::OnClosing(rex::ui::UIEvent&) {
  rex::GetLogger("core")->info("Window closing, shutting down...");
  LeaveAfterSaves([this] { CloseNow(0); });
}

}  // namespace tb
