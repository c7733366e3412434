// The save notices say "Click to close": the frame tick closes one on a
// click on it or on Return, Escape or the choose key, before the menus and
// the game read the press, and keeps that press from them until every key
// is up. With mouse look on the desktop pointer stands still under the
// capture, so the drawer never sees such a click; the pointer the menus'
// cursor follows does.
#include "stage_words/stage_words.h"
#include "tb_native_menu/overlays.h"

#include <bitset>

#include "rex/memory.h"
#include "rex/ui/keybinds.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/input_source.h"

namespace tb::menu {
namespace {

namespace vk = rex::ui::vk;

std::bitset<256> g_down;  // the closing keys held at the last tick (game thread)

// The keys that close the top notice: Return, Escape and the choose key's.
std::bitset<256> closing_keys_down(const input::InputSource& in) {
  std::bitset<256> down;
  auto note = [&](int key) {
    if (key > 0 && key < 256 && in.KeyDown(key)) down.set(static_cast<size_t>(key));
  };
  note(vk::kReturn);
  note(vk::kEscape);
  for (const int key : hooks::Settings().binding(hooks::Binding::kA).keys) note(key);
  return down;
}

const bool g_hooked = [] {
  hooks::AppendStep(hooks::TickSteps().notices, [](rex::PPCContext&, uint8_t* base) { SaveNoticeKeysTick(base); });
  return true;
}();

}  // namespace

void SaveNoticeKeysTick(uint8_t* base) {
  auto& in = input::Input();
  auto& shared = hooks::Shared();
  std::bitset<256> down = closing_keys_down(in);
  const bool left = in.KeyDown(vk::kLButton);
  const bool click = left && !g_down.test(vk::kLButton);
  if (left) down.set(vk::kLButton);
  const bool key = (down & ~g_down).reset(vk::kLButton).any();
  g_down = down;
  if (!(click || key) || shared.mapping_suspended || shared.pc_menu_open || !in.Foreground()) return;
  // On a stage mouse look turns the captured pointer, which then points at
  // nothing: a click there is a shot.
  const bool pointer_aims = !in.Captured() || static_cast<int32_t>(rex::Load32(base, game_main::kCurrentStage)) == game_main::kFrontEndStage;
  const auto pointer = in.Pointer();
  bool closed = false;
  if (click && pointer_aims && pointer) closed = CloseSaveNotice(*pointer);
  if (!closed && key) closed = CloseSaveNotice(std::nullopt);
  if (closed) shared.held_for_notice = true;
}

void ResetSaveNoticeKeysForTesting() { g_down.reset(); }

}  // namespace tb::menu
