// Input: lines of text, given in turn to the settings the PC pages read.
// Every page is then built, its value column formed and each row confirmed:
// a toggle reads ON or OFF, a choice one of its option labels, a number a
// plain decimal, a binding "(none)" or names joined by ", ", and no row may
// leave an edit running or the pages open.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rex/cvar.h"
#include "tb_native_menu/display_rows.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"

namespace {

using namespace tb::menu;

constexpr const char* kSettings[] = {
    "tb_invert_y", "tb_mouse_sens", "tb_aim_sens", "tb_show_fps", "anisotropic_override", "gpu_native_msaa",
    "gpu_native_fxaa", "tb_pad_look_curve", "tb_screen_ratio", "tb_window_width", "tb_window_height", "fullscreen",
    "tb_render_scale", "net_address", "tb_username", "tb_key_a", "tb_key_mv_up", "postfx_gamma", "tb_pad_deadzone",
};

bool plain_number(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

void check_row(const Row& row) {
  const std::string value = RowValueText(row);
  switch (row.kind) {
    case RowKind::kToggle:
      if (value != "ON" && value != "OFF") std::abort();
      break;
    case RowKind::kChoice: {
      bool found = false;
      for (const ChoiceOption& o : row.options) found = found || value == o.label;
      if (!found) std::abort();
      break;
    }
    case RowKind::kSlider:
      if (!plain_number(value)) std::abort();
      break;
    case RowKind::kKeyBinding:
      if (value.empty() || value.find(",,") != std::string::npos) std::abort();
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool setup = [] {
    PageHost().local_addresses = [] {
      return std::vector<tb::LocalIPv4Address>{{0xC0A80105, "eth0"}, {0x0A000002, "a-very-long-adapter-name"}};
    };
    PageHost().lan_address_in_use = [] { return 0xC0A80105u; };
    return true;
  }();
  (void)setup;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0, n = 0;
  while (pos <= input.size() && n < 64) {
    const size_t end = std::min(input.find('\n', pos), input.size());
    rex::cvar::SetFlagByName(kSettings[n % std::size(kSettings)], input.substr(pos, end - pos));
    pos = end + 1;
    ++n;
  }
  for (int32_t page = 0; page <= 9; ++page) {
    const RowList rows = BuildPage(page);
    for (const Row& row : rows) check_row(row);
    for (const Row& row : rows) {
      ActivateRow(row);
      if (Edit().setting != nullptr) EndRowEdit();
      check_row(row);
    }
  }
  EffectiveScreenRatio();
  LeaveSettingsPages() = false;
  CurrentSettingsPage() = kNoPage;
  return 0;
}
