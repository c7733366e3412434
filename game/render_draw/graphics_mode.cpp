// The graphics-mode byte: which of a model's two sets of tables and textures
// is drawn, following option bit 19 of the primary player.
#include "stage_words/stage_words.h"
#include "render_draw/port_hooks.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_draw/upper_calls.h"
#include "tb_pch/guest_calls.h"
#include "render_draw/draw_mode_words.h"
#include "render_draw/graphics_mode.h"

namespace {

using namespace tb;

constexpr int32_t kGraphicsOption = 19;
constexpr uint32_t kFrontEndStage = 90;
constexpr int32_t kModeScreen = 25;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TogglePlayerOption19) {
  const uint32_t slot = DrawCallsUp().primary_player_slot.Call(ctx, base);
  if (slot == 0) return;
  const uint32_t v = DrawCallsUp().test_player_option_bit.Call(ctx, base, slot, kGraphicsOption);
  DrawCallsUp().set_player_option_bit.Call(ctx, base, slot, kGraphicsOption, v == 0 ? 1u : 0u);
}

TB_GUEST_SIGNED_FUNCTION(OptionBit19ForStage) {
  if (slots::CurrentStage.Call(ctx, base) == kFrontEndStage) {
    // The hook sees the compare of the screen number as the guest left it.
    const int32_t screen = static_cast<int32_t>(Load32(base, draw::kCurrentScreen));
    ctx.cr0 = {static_cast<uint8_t>(screen < kModeScreen), static_cast<uint8_t>(screen > kModeScreen),
               static_cast<uint8_t>(screen == kModeScreen), 0};
    TB_CALL(FrontEndModeBranchHook);
    if (ctx.r3.u32 == 0) {
      Store8(base, tb::kGraphicsMode, Load8(base, draw::kFrontEndGraphicsMode));
      return;
    }
  }
  // Without a primary player the mode stays as it is.
  const uint32_t slot = DrawCallsUp().primary_player_slot.Call(ctx, base);
  if (slot == 0) return;
  const uint32_t v = DrawCallsUp().test_player_option_bit.Call(ctx, base, slot, kGraphicsOption);
  Store8(base, tb::kGraphicsMode, static_cast<uint8_t>(v));
}
