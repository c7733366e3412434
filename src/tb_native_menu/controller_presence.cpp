#include "tb_native_menu/controller_presence.h"

#include <filesystem>
#include <system_error>

#include "consolelib/pads.h"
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
  // The pads the game reads (SDL's controllers behind the console pad
  // stand-in), users 0 to 3; the first connected one is enough.
  auto source = pads::CurrentPadSource();
  if (!source) return std::nullopt;
  for (uint32_t user = 0; user < 4; ++user)
    if (source->Read(user)) return 1;
  return 0;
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
