// The host's game controllers through SDL: each plugged controller takes the
// lowest free user index and keeps it until it is unplugged.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "consolelib/pads.h"
#include "consolelib/sdl_pad_buttons.h"
#include "rex/logging.h"

namespace tb::pads {
namespace {

// SDL's longest rumble; a vibration that is meant to hold is asked again
// before it runs out.
constexpr uint32_t kRumbleMs = 0xFFFF;
constexpr auto kRumbleRefresh = std::chrono::seconds(30);

struct Controller {
  SDL_GameController* handle = nullptr;
  SDL_JoystickID id = -1;
  uint16_t left = 0, right = 0;
  std::chrono::steady_clock::time_point rumbled{};
};

int16_t flip_axis(int16_t v) {
  // Up is negative for SDL and positive for the guest.
  return static_cast<int16_t>(std::clamp(-static_cast<int32_t>(v), -32768, 32767));
}

uint8_t trigger_byte(int16_t v) {
  return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 32767) * 255 / 32767);
}

class HostPadSource : public PadSource {
 public:
  HostPadSource() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      rex::GetLogger("input")->warn("Game controllers are not available: {}", SDL_GetError());
      return;
    }
    started_ = true;
  }
  ~HostPadSource() override {
    if (!started_) return;
    for (auto& c : users_)
      if (c.handle) SDL_GameControllerClose(c.handle);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  std::optional<PadState> Read(uint32_t user) override {
    if (!started_ || user >= kUserCount) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The poll asks for user 0 first: the controllers are brought up to date
    // once a poll.
    if (user == 0) refresh();
    Controller& c = users_[user];
    if (!c.handle) return std::nullopt;
    if ((c.left || c.right) && std::chrono::steady_clock::now() - c.rumbled > kRumbleRefresh)
      send_rumble(c);
    return state_of(c.handle);
  }

  void Rumble(uint32_t user, uint16_t left, uint16_t right) override {
    if (!started_ || user >= kUserCount) return;
    std::lock_guard lock(mutex_);
    Controller& c = users_[user];
    c.left = left;
    c.right = right;
    if (c.handle) send_rumble(c);
  }

 private:
  void send_rumble(Controller& c) {
    SDL_GameControllerRumble(c.handle, c.left, c.right, kRumbleMs);
    c.rumbled = std::chrono::steady_clock::now();
  }

  void refresh() {
    SDL_GameControllerUpdate();
    for (auto& c : users_) {
      if (c.handle && !SDL_GameControllerGetAttached(c.handle)) {
        SDL_GameControllerClose(c.handle);
        c = Controller{};
      }
    }
    // Each device is looked at once while it is plugged: SDL's test of a
    // device for a controller allocates what it never gives back (for a
    // virtual one), so testing every device every frame made the memory grow
    // all run long.
    const int count = SDL_NumJoysticks();
    std::vector<SDL_JoystickID> present;
    bool opened = false;
    for (int i = 0; i < count; ++i) {
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      present.push_back(id);
      if (std::find(examined_.begin(), examined_.end(), id) != examined_.end()) continue;
      // No user left: the device is looked at once one is, not tested each frame meanwhile.
      auto free = std::find_if(users_.begin(), users_.end(), [](const Controller& c) { return !c.handle; });
      if (free == users_.end()) continue;
      examined_.push_back(id);
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* handle = SDL_GameControllerOpen(i);
      if (!handle) continue;
      free->handle = handle;
      free->id = id;
      opened = true;
      rex::GetLogger("input")->info("Controller \"{}\" is user {}", SDL_GameControllerName(handle),
                                    free - users_.begin());
    }
    std::erase_if(examined_, [&](SDL_JoystickID id) { return std::find(present.begin(), present.end(), id) == present.end(); });
    // Opening a controller puts its triggers at released until SDL's next
    // update: without this one a trigger held from the start reads 0 on the
    // first poll.
    if (opened) SDL_GameControllerUpdate();
  }

  static PadState state_of(SDL_GameController* g) {
    PadState s;
    for (const auto& b : kSdlPadButtons)
      if (SDL_GameControllerGetButton(g, b.button)) s.buttons |= b.bit;
    s.left_trigger = trigger_byte(SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.right_trigger = trigger_byte(SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    s.left_x = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_LEFTX);
    s.left_y = flip_axis(SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_LEFTY));
    s.right_x = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_RIGHTX);
    s.right_y = flip_axis(SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_RIGHTY));
    return s;
  }

  bool started_ = false;
  std::mutex mutex_;
  std::array<Controller, kUserCount> users_{};
  // The plugged devices already looked at.
  std::vector<SDL_JoystickID> examined_;
};

}  // namespace

std::shared_ptr<PadSource> MakeHostPadSource() { return std::make_shared<HostPadSource>(); }

}  // namespace tb::pads
