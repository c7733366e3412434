#pragma once
// The UI thread's context: the message loop, and the queue through which
// other threads hand work to the UI thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

union SDL_Event;

namespace rex::ui {

class Window;

class WindowedAppContext {
 public:
  WindowedAppContext();
  virtual ~WindowedAppContext();
  WindowedAppContext(const WindowedAppContext&) = delete;
  WindowedAppContext& operator=(const WindowedAppContext&) = delete;

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Queues `fn` for the UI thread and returns at once; false once the final
  // pending functions have run (the context is going away).
  bool CallInUIThreadDeferred(std::function<void()> fn);
  // On the UI thread `fn` runs now; elsewhere it is queued as above.
  bool CallInUIThread(std::function<void()> fn);
  // Runs what is queued. With `is_final` later calls are refused.
  void ExecutePendingFunctionsFromUIThread(bool is_final = false);
  bool HasPendingFunctions();

  // Asks the message loop to end; safe from any thread.
  virtual void QuitFromUIThread() = 0;
  bool quit_requested() const { return quit_requested_.load(); }
  // The code the message loop answers when it ends (0 until set); safe from
  // any thread.
  void SetExitCode(int code) { exit_code_.store(code); }
  int exit_code() const { return exit_code_.load(); }

 protected:
  // Wakes the message loop so it runs the queue.
  virtual void NotifyUILoopOfPendingFunctions() = 0;

  std::atomic<bool> quit_requested_{false};
  std::atomic<int> exit_code_{0};

 private:
  std::thread::id ui_thread_;
  std::mutex pending_mutex_;
  std::deque<std::function<void()>> pending_;
  bool pending_closed_ = false;
};

// The context on SDL2. The thread that constructs it is the UI thread. With
// no display (no X11 or Wayland session) it uses SDL's offscreen video
// driver, so the program runs the same under tests and CI.
class SDLWindowedAppContext : public WindowedAppContext {
 public:
  SDLWindowedAppContext();
  ~SDLWindowedAppContext() override;

  bool Initialize();
  // Runs until QuitFromUIThread; the result is the exit code (0 unless
  // SetExitCode gave another).
  int RunMainMessageLoop();
  // One pass of the loop without waiting: events, then the queue. False once
  // a quit was asked for. For callers that drive the loop themselves.
  bool PumpOnce(int wait_ms = 0);
  void QuitFromUIThread() override;

  bool headless() const { return headless_; }

  // Windows register themselves so events reach them.
  void AttachWindow(uint32_t sdl_window_id, Window* window);
  void DetachWindow(uint32_t sdl_window_id);

 protected:
  void NotifyUILoopOfPendingFunctions() override;

 private:
  void Dispatch(const SDL_Event& event);

  bool initialized_ = false;
  bool headless_ = false;
  uint32_t wake_event_type_ = 0;
  std::unordered_map<uint32_t, Window*> windows_;
};

}  // namespace rex::ui
