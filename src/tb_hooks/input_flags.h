#pragma once
// The input state shared between the UI thread, the capture timer and the
// game's thread: mouse counts, wheel steps and the menu flags, all atomics.
// Also the entry points the app and the PC menus call.
#include <atomic>
#include <cstdint>

namespace tb::input {
class TimerClock;
}

namespace tb::hooks {

struct SharedInput {
  std::atomic<int32_t> mouse_dx{0}, mouse_dy{0};
  std::atomic<int32_t> wheel_up{0}, wheel_down{0};  // pending steps, at most 4 each
  std::atomic<bool> pc_menu_open{false};
  std::atomic<bool> mapping_suspended{false};
  std::atomic<bool> wait_release{false};  // the mapping waits until no key is held
  std::atomic<bool> held_for_notice{false};  // a save notice's press: nothing mapped until every key is up
  std::atomic<bool> watch_open{false};    // the watch shows the pointer
  std::atomic<bool> mouse_look{true};     // tb_mouselook_enable, for the other threads
  std::atomic<bool> options_page_settled{false};
  std::atomic<bool> first_motion_logged{false};
};
SharedInput& Shared();

// Motion and wheel from the window (UI thread): counted only while they may
// act. Wheel steps count with mouse look off too (bindings use them).
void TakeMouseMotion(int dx, int dy);
void TakeMouseWheel(int notches);

// The PC menu opened or closed (UI thread): opening drops the counts,
// closing resumes the key mapping once every key is let go.
void SetMenuOpen(bool open);
// Text entry and the key capture pause the key mapping.
void SuspendKeyMapping(bool suspend);

// Mouse look may act: on, no menu or watch pointer, the window in front.
bool MouseCaptureActive();
// The capture rule: run by the capture timer and on every menu change.
void UpdateMouseCapture();
// Starts the capture timer once (every frame calls it); a timer that cannot
// start is logged and the game goes on without capture.
void StartMouseThread();
// At dialog creation: logs and starts the timer.
void InitMouseLook();

// Tests: everything back to the start of a run; the timer is stopped and
// not started again until a test starts it on its own clock.
void ResetInputFlagsForTesting();
void StartMouseThreadForTesting(input::TimerClock& clock);

}  // namespace tb::hooks
