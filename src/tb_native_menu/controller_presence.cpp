#include "tb_native_menu/controller_presence.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"

namespace tb::menu {
namespace {

constexpr int32_t kCheckEvery = 60;

// The frame tick's own state: one thread only.
int32_t g_countdown = 0;
bool g_looked_up = false;
bool g_pads_available = false;
int32_t g_present = -1;  // -1 so that the first check always applies

std::function<std::optional<int>()>& pad_source() {
  static std::function<std::optional<int>()> f;
  return f;
}

bool fake_pad_file() {
  std::error_code ec;
  return std::filesystem::exists(rex::filesystem::GetExecutableFolder() / "fakepad.txt", ec);
}

}  // namespace

std::optional<int> ConnectedPadCount() {
  if (auto& f = pad_source()) return f();
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return std::nullopt;
  // The UI thread's event pump keeps SDL's device list current.
  int count = 0;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) count += SDL_IsGameController(i) ? 1 : 0;
  return count;
}

void ControllerTick() {
  if (--g_countdown > 0) return;
  g_countdown = kCheckEvery;
  if (!g_looked_up) {
    g_looked_up = true;
    g_pads_available = ConnectedPadCount().has_value();
  }
  if (!g_pads_available) return;
  const auto count = ConnectedPadCount();
  const bool present = (count && *count > 0) || fake_pad_file();
  if (g_present == (present ? 1 : 0)) return;
  g_present = present ? 1 : 0;
  rex::cvar::SetFlagByName("tb_hide_button_icons", present ? "false" : "true");
  rex::GetLogger("krnl")->info("TBCONTROLLER {}",
                               present ? "connected: button icons shown" : "none: button icons hidden");
}

void SetPadCountSourceForTesting(std::function<std::optional<int>()> source) { pad_source() = std::move(source); }
void ResetControllerPresenceForTesting() {
  g_countdown = 0;
  g_looked_up = false;
  g_pads_available = false;
  g_present = -1;
  pad_source() = {};
}

}  // namespace tb::menu
