// The port's hooks on the game's start-up and stage path: the screen size for
// the shaders, the stage's sky switch, and the pick-up's hit display.
#include "game_hooks/game_hooks.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "tb_pch.h"

namespace {
// The stage whose sky stays off.
constexpr uint32_t kSkylessStage = 43;
// What the guest instruction the stage hook stands in for loads into r11.
constexpr uint32_t kStageSetupR11 = rex::kImageBase;
}  // namespace

// r3 the screen width, r4 the height, for InitShaders.
TB_GUEST_FUNCTION(ScreenSizeArgsHook) {
  ctx.r3.u64 = Load32(base, tb::kScreenWidthWord);
  ctx.r4.u64 = Load32(base, tb::kScreenHeightWord);
}

// (stage): the sky switch of the stage; StageSetup goes on with the body.
TB_GUEST_FUNCTION(StageSetupHook) {
  Store8(base, tb::kSkyToggle, static_cast<uint8_t>(ctx.r3.u32 ^ kSkylessStage));
  ctx.r11.u64 = kStageSetupR11;
}

// (player, f1 amount): the pick-up shows in the hit display, in a game
// of one player only.
TB_GUEST_FUNCTION(tb_pick_up) {
  const uint32_t player = ctx.r3.u32;
  const float amount = static_cast<float>(ctx.f1.f64);
  ctx.r3.u64 = 0;
  if (player == 0) return;
  for (uint32_t i = 1; i < 4; ++i)
    if (tb::PlayerRecordAddress(base, i) != 0) return;
  tb::PlayerRecord& p = tb::View<tb::PlayerRecord>(base, player);
  p.armour_before = amount;
  p.health_before = p.health.get();
  p.hit_display_timer = 0.0f;
}
