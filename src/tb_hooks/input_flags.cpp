/*
 * Collects mouse input from the window for the game's thread and switches the mouse capture on and
 * off. MouseCaptureActive decides from the shared flags and the window's focus; it gates the
 * motion counts and is also the first half of the capture rule. UpdateMouseCapture adds the
 * window's own conditions and applies the result, from a 15 ms timer and straight after a menu
 * change.
 */
#include "tb_hooks/input_flags.h"

#include <mutex>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "tb_input/input_source.h"
#include "tb_input/periodic_thread.h"

namespace tb::hooks {
namespace {

constexpr auto kCapturePeriod = std::chrono::milliseconds(15);
constexpr int32_t kMaxWheelSteps = 4;

std::atomic<bool> g_timer_started{false};
std::mutex g_capture_mutex;  // the capture rule runs on two threads
// Guarded by g_capture_mutex. It holds the last state logged, so a rule that runs every 15 ms logs
// only the changes.
bool g_capture_logged_on = false;

input::PeriodicThread& capture_timer() {
  static input::PeriodicThread timer;
  return timer;
}

// Keeps an atomic copy of the setting, because the Settings() snapshot belongs to the game's
// thread and this value is needed on others.
void follow_mouse_look_setting() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto read = [](std::string_view t) { Shared().mouse_look = rex::cvar::ParseBoolText(t); };
    if (auto t = rex::cvar::GetFlagByName("tb_mouselook_enable")) read(*t);
    rex::cvar::RegisterChangeCallback("tb_mouselook_enable", read);
  });
}

void add_step(std::atomic<int32_t>& steps) {
  int32_t n = steps.load();
  // A failed exchange loads the current count into n, so the limit is tested again before each
  // try. With 4 steps pending, a fifth is dropped.
  while (n < kMaxWheelSteps && !steps.compare_exchange_weak(n, n + 1)) {
  }
}

}  // namespace

SharedInput& Shared() {
  static SharedInput shared;
  return shared;
}

void TakeMouseMotion(int dx, int dy) {
  follow_mouse_look_setting();
  auto& s = Shared();
  // Logged ahead of the capture test, so the line appears even when this motion is then dropped.
  if (!s.first_motion_logged.exchange(true))
    rex::GetLogger("krnl")->info("TBMOUSE first motion dx={} dy={} active={}", dx, dy, MouseCaptureActive());
  if (!MouseCaptureActive()) return;
  s.mouse_dx.fetch_add(dx);
  s.mouse_dy.fetch_add(dy);
}

void TakeMouseWheel(int notches) {
  auto& s = Shared();
  if (notches == 0 || s.pc_menu_open || !input::Input().Foreground()) return;
  // Only the direction counts: a call with 3 notches adds one step, as a call with 1 does.
  add_step(notches > 0 ? s.wheel_up : s.wheel_down);
}

void SetMenuOpen(bool open) {
  auto& s = Shared();
  // Set before the counts are cleared, so motion that arrives afterwards is already refused.
  s.pc_menu_open = open;
  if (open) {
    s.mouse_dx = 0;
    s.mouse_dy = 0;
  } else {
    // Closing the menu also ends a pause that SuspendKeyMapping began.
    s.mapping_suspended = false;
    s.wait_release = true;
  }
  UpdateMouseCapture();
}

void SuspendKeyMapping(bool suspend) {
  auto& s = Shared();
  s.mapping_suspended = suspend;
  if (!suspend) s.wait_release = true;
}

bool MouseCaptureActive() {
  follow_mouse_look_setting();
  const auto& s = Shared();
  return s.mouse_look && !s.pc_menu_open && !s.watch_open && input::Input().Foreground();
}

void UpdateMouseCapture() {
  std::lock_guard lock(g_capture_mutex);
  auto& in = input::Input();
  const bool want = MouseCaptureActive() && in.HasWindow() && !in.PointerBusy();
  if (want) {
    if (!g_capture_logged_on) rex::GetLogger("krnl")->info("TBMOUSE capture ON");
    g_capture_logged_on = true;
    in.SetCapture(true);
  } else if (in.Captured() || g_capture_logged_on) {
    // This branch is skipped once the pointer is free and OFF has been logged, so an idle timer
    // does not release the capture again and again.
    if (g_capture_logged_on) rex::GetLogger("krnl")->info("TBMOUSE capture OFF");
    g_capture_logged_on = false;
    in.SetCapture(false);
  }
}

namespace {
void start_timer(input::TimerClock& clock) {
  // The exchange lets one caller through. The flag stays set when the start fails, so the error is
  // logged once and not every frame.
  if (g_timer_started.exchange(true)) return;
  if (!capture_timer().Start(kCapturePeriod, [] { UpdateMouseCapture(); }, clock))
    rex::GetLogger("krnl")->error("TBMOUSE the capture timer could not start: the cursor stays free");
}
}  // namespace

void StartMouseThread() { start_timer(input::SteadyTimerClock()); }

void StartMouseThreadForTesting(input::TimerClock& clock) {
  // The reset leaves the started flag set, so it has to be cleared here or start_timer would
  // return at once.
  capture_timer().Stop();
  g_timer_started = false;
  start_timer(clock);
}

void InitMouseLook() {
  follow_mouse_look_setting();
  rex::GetLogger("krnl")->info("TBMOUSE InitMouseLook (enable={})", Shared().mouse_look.load());
  StartMouseThread();
}

void ResetInputFlagsForTesting() {
  capture_timer().Stop();
  g_timer_started = true;  // held back: a test starts it on a clock of its own
  g_capture_logged_on = false;
  auto& s = Shared();
  s.mouse_dx = s.mouse_dy = s.wheel_up = s.wheel_down = 0;
  s.pc_menu_open = s.mapping_suspended = s.wait_release = s.held_for_notice = s.watch_open = false;
  s.options_page_settled = false;
  s.first_motion_logged = false;
  if (auto t = rex::cvar::GetFlagByName("tb_mouselook_enable")) s.mouse_look = rex::cvar::ParseBoolText(*t);
}

}  // namespace tb::hooks
