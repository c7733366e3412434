// The port's hooks inside the front-end screens: the joke logo screen left
// out, the port's texts on screen 5, 50 selectable characters, no held item
// in the showcase, and the graphics mode following the option.
#include <atomic>

#include "game_hooks/game_hooks.h"
#include "front_end_setup/screen_hooks.h"
#include "rex/logging.h"
#include "tb_pch.h"

namespace {
constexpr uint32_t kScreen05Text = 40163;
constexpr uint32_t kSelectableCharacters = 50;
std::atomic<bool> g_mp_branch_logged{false};
}  // namespace

namespace tb::hooks {
void ResetFrontEndHooksForTesting() { g_mp_branch_logged = false; }
}  // namespace tb::hooks

// The graphics mode follows the player's option on the front end too.
TB_GUEST_FUNCTION(FrontEndModeBranchHook) { ctx.r3.u64 = 1; }

// Screen 2 (the joke logo) is never drawn.
TB_GUEST_FUNCTION(Screen02DrawHook) { ctx.r3.u64 = 1; }

// r3's low 16 bits: the text screen 5 draws.
TB_GUEST_FUNCTION(Screen05TextIdHook) { ctx.r3.u64 = (ctx.r3.u64 & ~uint64_t{0xFFFF}) | kScreen05Text; }

// (address of the character count word).
TB_GUEST_FUNCTION(FrontEndValue50Hook) { Store32(base, ctx.r3.u32, kSelectableCharacters); }

// (address of the pose's held-item type): the showcase holds nothing.
TB_GUEST_FUNCTION(Screen25ItemOffHook) { Store32(base, ctx.r3.u32, 0); }

// Screen 27's lower band: nothing to act on, said once a run.
TB_GUEST_FUNCTION(tb_fix_mp_menu_branch) {
  if (!g_mp_branch_logged.exchange(true))
    rex::GetLogger("krnl")->info("TBMPMENU the multiplayer menu's lower band ran without an entry");
}
