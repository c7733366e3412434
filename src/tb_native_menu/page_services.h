#pragma once
// What the settings pages use of the menu module's other parts and of the
// system: render scale, the update check and its page, the player name, the
// online reconnect, the LAN addresses, the monitor and the launcher. Each
// slot has a stand-in that the owning part (or a test) replaces.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tb_lan_diagnostics/local_addresses.h"
#include "tb_native_menu/settings_pages.h"

namespace tb::menu {

struct MonitorSize {
  int32_t width = 0, height = 0;
};

struct PageServices {
  // The scale tb_render_scale asks for (1, 1.5, 2 or 3) and the one put in
  // force at start (0 none).
  std::function<float()> requested_render_scale;
  std::function<float()> applied_render_scale;
  std::function<void()> apply_player_name;
  std::function<void()> start_update_check;
  // Appends the rows of the update page.
  std::function<void(RowList&)> build_update_page;
  // Back from the update page: the check returns to idle.
  std::function<void()> leave_update_page;
  // The user-name row's arrows: the previous (-1) or next (+1) name.
  std::function<void(int32_t)> cycle_name;
  std::function<void()> online_reconnect;
  // The address the network stand-in bound at start (host order).
  std::function<uint32_t()> lan_address_in_use;
  std::function<std::vector<LocalIPv4Address>()> local_addresses;
  std::function<uint64_t()> steady_now_ns;
  // The monitor that holds the game window; none when it cannot be read.
  std::function<std::optional<MonitorSize>()> monitor_size;
  std::function<std::filesystem::path()> launcher_path;
  std::function<void()> run_setup_again;
};

// The slots as the pages call them; empty slots fall back to the stand-ins.
PageServices& PageHost();

float PageRequestedRenderScale();
float PageAppliedRenderScale();

void ResetPageServicesForTesting();

}  // namespace tb::menu
