#pragma once
// The runtime's input: which window feeds it and whether the game may take
// input right now.
#include <functional>
#include <memory>

namespace rex::ui {
class Window;
}

namespace rex::system {

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;
  virtual void AttachWindow(ui::Window* window) = 0;
  virtual void SetActiveCallback(std::function<bool()> callback) = 0;
  // Input reaches the game only while this holds.
  virtual bool IsActive() const = 0;
};

}  // namespace rex::system

namespace rex::input {

class InputSystem : public system::IInputSystem {
 public:
  void AttachWindow(ui::Window* window) override { window_ = window; }
  void SetActiveCallback(std::function<bool()> callback) override { active_ = std::move(callback); }
  bool IsActive() const override { return !active_ || active_(); }
  ui::Window* window() const { return window_; }

 private:
  ui::Window* window_ = nullptr;
  std::function<bool()> active_;
};

std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool tool_mode);

}  // namespace rex::input
