// The settings pages' hold on the update check, its page, render scale,
// upscaling and the player name.
#include "rex/rex_app.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/player_name.h"
#include "tb_native_menu/render_scale.h"
#include "tb_native_menu/update_check.h"
#include "tb_native_menu/update_page.h"

namespace tb::menu {
namespace {

// The row callbacks may hold a reference to rows because BuildUpdatePage calls them only before it
// returns. The leave callback is kept by the buttons, so it captures nothing.
void build_update_page(RowList& rows) {
  UpdatePageRows out;
  out.info = [&rows](const std::string& label) { AddInfo(rows, label); };
  out.wrapped_text = [&rows](const std::string& text) { AddWrappedText(rows, text); };
  out.action = [&rows](const std::string& label, std::function<void()> on_activate) {
    AddAction(rows, label, std::move(on_activate), {});
  };
  out.leave = [] { LeaveSettingsPages() = true; };
  BuildUpdatePage(out);
}

// Filled while globals are initialised. Nothing here has an outside name, so the object file must
// be linked in explicitly.
const bool g_filled = [] {
  auto& host = PageHost();
  host.requested_render_scale = RequestedRenderScale;
  host.applied_render_scale = AppliedRenderScale;
  // Reads the name when called, after ApplyMenuSetting has stored it.
  host.apply_player_name = [] { ApplyPlayerName(rex::SettingText("tb_username")); };
  host.start_update_check = StartUpdateCheck;
  host.build_update_page = build_update_page;
  host.leave_update_page = [] { SetUpdateState(kUpdateIdle); };
  return true;
}();

}  // namespace
}  // namespace tb::menu
