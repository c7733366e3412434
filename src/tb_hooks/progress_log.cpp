// One log line each time the game moves to another stage or front-end
// screen, so a run without a display (the synthetic game's check) can tell
// how far the game got.
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/host_tick.h"

namespace tb::hooks {
namespace {

struct Place {
  int32_t stage = 0, screen = 0;
  bool operator==(const Place&) const = default;
};

Place g_logged{-1, -2};

const bool g_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext&, uint8_t* base) {
    const Place now{LoadS32(base, kCurrentStage), LoadS32(base, kCurrentScreen)};
    if (now == g_logged) return;
    g_logged = now;
    rex::GetLogger("krnl")->info("TBPROGRESS stage {} screen {}", now.stage, now.screen);
  });
  return true;
}();

}  // namespace
}  // namespace tb::hooks
