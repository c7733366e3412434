// The in-game controls page shows the keyboard bindings in place of the
// controller picture: fifteen actions with their keys, the selected row's
// bar, and "Press a key" while that row is captured.
#include <string>

#include "game_menus/settings_page_hooks.h"
#include "active_objects/active_objects.h"
#include "tb_hooks/keymap_autoaim.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_hooks.h"

namespace {

using namespace tb;
using namespace tb::menu;

constexpr uint32_t kTitleText = 61540, kFirstRowText = 61542;
constexpr uint32_t kTitleColour = 0xFFFFFFFF, kLabelColour = 0xA0FFA0F0, kKeyColour = 0xFFFFFFFF;
constexpr uint32_t kBarColour = 0x50C05050;
constexpr float kRowPitch = 10.5f, kFirstRowY = 54.0f;

float row_y(int row) { return kRowPitch * static_cast<float>(row) + kFirstRowY; }

std::string key_text(int row) {
  if (row == 0) return "Mouse";
  if (KeyRebindActive() && row == SelectedRebindRow()) return "Press a key";
  return KeyDisplayName(kKeyBindingTable[row].setting);
}

}  // namespace

TB_GUEST_FUNCTION(KeyboardControlsHook) {
  if (!hooks::OptionsPageSettled() || !EnsureCustomTextBlock(base)) {
    ctx.r3.u64 = 0;
    return;
  }
  // The page's draw goes on with the caller's registers as they were.
  const PPCContext saved = ctx;
  const uint32_t font = Load32(base, kMessageWord);
  SetCustomText(base, kTitleText, "Keyboard Controls");
  const int32_t w = MeasureMenuText(ctx, base, font, CustomTextAddress(kTitleText)).first;
  DrawMenuText(ctx, base, font, CustomTextAddress(kTitleText), 160.0f - static_cast<float>(w) / 2.0f, 34.0f, kTitleColour);
  const float bar = row_y(SelectedRebindRow());
  DrawMenuBox(ctx, base, kBarColour, 58.0f, bar - 1.5f, 268.0f, bar + 8.0f);
  for (int i = 0; i < KeyBindingRowCount(); ++i) {
    const uint32_t label = kFirstRowText + 2 * static_cast<uint32_t>(i), key = label + 1;
    SetCustomText(base, label, kKeyBindingTable[i].label);
    SetCustomText(base, key, key_text(i));
    DrawMenuText(ctx, base, font, CustomTextAddress(label), 62.0f, row_y(i), kLabelColour);
    DrawMenuText(ctx, base, font, CustomTextAddress(key), 152.0f, row_y(i), kKeyColour);
  }
  ctx = saved;
  ctx.r3.u64 = 1;
}
