// The settings pages' share of the frame tick and of the watch's controls
// tab: the rebinding list, its key capture and the controls texts.
#include "tb_hooks/host_tick.h"
#include "tb_hooks/watch_pointer.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/key_rebind.h"

namespace tb::menu {
namespace {

const bool g_filled = [] {
  auto& steps = hooks::TickSteps();
  hooks::AppendStep(steps.lobby, [](rex::PPCContext&, uint8_t*) { KeyRebindTick(); });
  hooks::AppendStep(steps.controls_texts, [](rex::PPCContext&, uint8_t* base) { AddControlsTexts(base); });
  auto& rows = hooks::WatchRebindRows();
  rows.count = KeyBindingRowCount;
  rows.selected = SelectedRebindRow;
  rows.select = SetSelectedRebindRow;
  rows.active = KeyRebindActive;
  rows.begin = BeginKeyRebind;
  return true;
}();

}  // namespace
}  // namespace tb::menu
