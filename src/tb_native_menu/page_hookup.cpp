// The settings pages' share of the frame tick and of the watch's controls
// tab: the rebinding list, its key capture and the controls texts; the
// page shown and its row for the state lines.
#include "tb_hooks/host_tick.h"
#include "tb_hooks/state_log.h"
#include "tb_hooks/watch_pointer.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/settings_pages.h"

namespace tb::menu {
namespace {

// The watch keeps its list in a plain global of another file, so it is
// filled from the tick (after every static start-up), not at start-up.
void fill_watch_rows() {
  auto& rows = hooks::WatchRebindRows();
  if (rows.count) return;
  rows.count = KeyBindingRowCount;
  rows.selected = SelectedRebindRow;
  rows.select = SetSelectedRebindRow;
  rows.active = KeyRebindActive;
  rows.begin = BeginKeyRebind;
}

const bool g_filled = [] {
  auto& steps = hooks::TickSteps();
  hooks::AppendStep(steps.lobby, [](rex::PPCContext&, uint8_t*) {
    fill_watch_rows();
    LatchEditKeys();
    KeyRebindTick();
  });
  hooks::AppendStep(steps.controls_texts, [](rex::PPCContext&, uint8_t* base) { AddControlsTexts(base); });
  hooks::SettingsPageShown() = [] { return std::pair<int32_t, int32_t>{CurrentSettingsPage(), PageInput().selected_row}; };
  return true;
}();

}  // namespace
}  // namespace tb::menu
