// Host or join (screen 28) pressed while the last network game still ends:
// the game takes the choice only once no network mode runs, and a player
// who leaves a match and chooses again at once is inside the leave's grace,
// so the press is kept here and handed back once the game has ended.
#include "tb_native_menu/held_net_choice.h"

#include "front_end_setup/screen_hooks.h"
#include "render_draw/render_draw.h"
#include "rex/logging.h"
#include "tb_hooks/host_tick.h"
#include "tb_pch/signed_words.h"

namespace tb {
namespace {

constexpr uint32_t kLeavingMode = 5;
constexpr int32_t kHostJoinScreen = 28;

uint32_t g_held_row = 0;  // 0: no press kept

auto log() { return rex::GetLogger("krnl"); }

const bool g_hooked = [] {
  hooks::AppendStep(hooks::TickSteps().lobby, [](rex::PPCContext&, uint8_t* base) {
    if (LoadS32(base, draw::kCurrentScreen) != kHostJoinScreen) g_held_row = 0;
  });
  return true;
}();

}  // namespace

void menu::ResetHeldNetChoiceForTesting() { g_held_row = 0; }

}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(NetChoiceHeldHook, uint32_t row, uint32_t pressed, uint32_t mode) {
  if (pressed != 0) {
    g_held_row = mode == kLeavingMode ? row : 0;
    if (g_held_row != 0) log()->info("TBLINK the last network game is still ending: the choice waits for its end");
    return 0;
  }
  if (g_held_row != row) {
    g_held_row = 0;
    return 0;
  }
  if (mode != 0) return 0;
  g_held_row = 0;
  log()->info("TBLINK the last network game ended: the choice made meanwhile is taken");
  return 1;
}
