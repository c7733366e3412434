// Leaving for another title: the PC port ends the game the way its own menu
// quits, through the launcher the app sets, and the game's thread ends.
#include <mutex>
#include <utility>

#include "consolelib/user_services.h"
#include "rex/guest_exit.h"

namespace tb::user_services {

namespace {

struct Launcher {
  std::mutex mutex;
  std::function<void(rex::PPCContext&, uint8_t*)> leave;
};

Launcher& launcher() {
  static Launcher l;
  return l;
}

}  // namespace

void SetTitleLauncher(std::function<void(rex::PPCContext&, uint8_t*)> leave) {
  auto& l = launcher();
  std::lock_guard lock(l.mutex);
  l.leave = std::move(leave);
}

}  // namespace tb::user_services

// The path names a title of the console; nothing here starts a program from
// it.
TB_GUEST_FUNCTION(__imp__XamLoaderLaunchTitle) {
  using namespace tb::user_services;
  std::function<void(rex::PPCContext&, uint8_t*)> leave;
  {
    auto& l = launcher();
    std::lock_guard lock(l.mutex);
    leave = l.leave;
  }
  if (leave) {
    leave(ctx, base);
    // The title is left for good: the game's thread unwinds and ends, and
    // the program then ends as after any end of that thread.
    throw rex::GuestThreadExit{};
  }
  ctx.r3.u64 = kSuccess;
}
