#include "tb_native_menu/page_services.h"

#include <arpa/inet.h>

#include <chrono>

#include "rex/cvar.h"
#include "tb_app/crash_handlers.h"

namespace tb::menu {
namespace {

// The render-scale setting's own texts; "auto" and anything else count as 1.
float scale_of_setting() {
  const std::string text = SettingText("tb_render_scale");
  if (text == "1.5") return 1.5f;
  if (text == "2") return 2.0f;
  if (text == "3") return 3.0f;
  return 1.0f;
}

// The network stand-in binds net_address as it reads at start, loopback
// when it names no address.
uint32_t address_at_start() {
  static const uint32_t address = [] {
    in_addr a{};
    if (inet_pton(AF_INET, SettingText("net_address").c_str(), &a) == 1) return ntohl(a.s_addr);
    return 0x7F000001u;
  }();
  return address;
}

// Until the update page is in the tree: a note and the way back.
void update_page_stand_in(RowList& rows) {
  AddInfo(rows, "Update check is not available.");
  AddAction(rows, "Done", [] { LeaveSettingsPages() = true; }, {});
}

PageServices defaults() {
  PageServices s;
  s.requested_render_scale = scale_of_setting;
  s.applied_render_scale = [] { return 0.0f; };
  s.build_update_page = update_page_stand_in;
  s.lan_address_in_use = address_at_start;
  s.local_addresses = [] { return ListLocalIPv4Addresses(); };
  s.steady_now_ns = [] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  };
  s.launcher_path = [] { return LauncherPath(); };
  s.run_setup_again = [] { RunSetupAgain(); };
  return s;
}

}  // namespace

PageServices& PageHost() {
  static PageServices s = defaults();
  return s;
}

float PageRequestedRenderScale() {
  auto& f = PageHost().requested_render_scale;
  return f ? f() : scale_of_setting();
}

float PageAppliedRenderScale() {
  auto& f = PageHost().applied_render_scale;
  return f ? f() : 0.0f;
}

void ResetPageServicesForTesting() { PageHost() = defaults(); }

}  // namespace tb::menu
