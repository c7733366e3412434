#include "tb_native_menu/backdrop_switch.h"

#include <atomic>

#include "stage_words/stage_words.h"
#include "game_menus/menu_hooks.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "render_immediate/render_immediate.h"
#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_menu/menu_settings.h"

namespace tb::menu {
namespace {

using draw::kCurrentScreen;
using game_main::kCurrentStage;
constexpr int32_t kNoBackdropScreen = 12;
constexpr uint32_t kBackdropScreenBits = 0xFFEF80;  // screens 7..11 and 13..23
// Box colours as the box routine takes them: dark, or nearly clear once the
// renderer's picture shows through.
constexpr uint32_t kBoxDark = 0x2B2117FF, kBoxOverPicture = 0x100010FF;
constexpr uint32_t kScratchBytes = 1536;

// The tick and the hook run on game threads.
std::atomic<int32_t> g_backdrop_active_shown{-1};
std::atomic<uint32_t> g_last_logged_key{0};

void write_active(bool active) { rex::cvar::SetFlagByName("tb_backdrop_active", active ? "true" : "false"); }

}  // namespace

bool FrontEndScreenCheck(const uint8_t* base) {
  if (!base || static_cast<int32_t>(rex::Load32(base, kCurrentStage)) != kFrontEndStage) return false;
  const uint32_t screen = rex::Load32(base, kCurrentScreen);
  return screen > 25 || ((kBackdropScreenBits >> (screen & 31)) & 1) != 0;
}

bool FrontEndScreenCheck() { return FrontEndScreenCheck(rex::CurrentGuestBase()); }

void SetBackdropActive(bool active) {
  const int32_t value = active ? 1 : 0;
  if (g_backdrop_active_shown.exchange(value) == value) return;
  write_active(active);
}

void ResetBackdropSwitchForTesting() {
  g_backdrop_active_shown = -1;
  g_last_logged_key = 0;
}

}  // namespace tb::menu

// At the entry of the menu backdrop draw; the game's own backdrop follows.
TB_GUEST_SIGNED_FUNCTION(tb_frontend_backdrop) {
  using namespace tb::menu;
  const int32_t screen = static_cast<int32_t>(Load32(base, kCurrentScreen));
  const int32_t stage = static_cast<int32_t>(Load32(base, kCurrentStage));
  if (stage == kFrontEndStage && screen != kNoBackdropScreen) {
    // The box call must leave the game's registers as they were.
    const rex::PPCContext saved = ctx;
    ctx.r1.u64 = (ctx.r1.u32 - kScratchBytes) & ~15u;
    const uint32_t colour = BackdropReadyFlag() ? kBoxOverPicture : kBoxDark;
    tb::slots::DrawBox.Call(ctx, base, colour, -400.0f, -200.0f, 840.0f, 530.0f, 0u, 0u);
    ctx = saved;
    return;
  }
  const uint32_t key = static_cast<uint32_t>(stage) | (static_cast<uint32_t>(screen) << 8);
  if (g_last_logged_key.exchange(key) != key)
    rex::GetLogger("krnl")->info("TBBACKDROP off: menu {} stage {}", screen, stage);
  if (g_backdrop_active_shown.exchange(0) != 0) write_active(false);
}
