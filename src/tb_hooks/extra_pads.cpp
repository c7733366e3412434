#include "tb_hooks/extra_pads.h"

#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/input_script.h"

namespace tb::hooks {
namespace {

constexpr uint32_t kNoPad = 0x48F;  // the console's "device not connected"

uint32_t g_extra_packet = 0;
uint32_t g_keyboard_packet = 0;
rex::PPCFunc* g_pass_through = nullptr;

bool extra_pad(uint32_t user, uint32_t state) {
  const auto& s = Settings();
  return user >= 1 && user <= 3 && static_cast<int32_t>(user) < s.debug_pads && !s.debug_input_file.empty() &&
         state != 0;
}

}  // namespace

void ScriptedXamInputGetState(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t user = ctx.r3.u32, state = ctx.r4.u32;
  if (!extra_pad(user, state)) {
    if (g_pass_through) {
      g_pass_through(ctx, base);
    } else {
      ctx.r3.u64 = kNoPad;
    }
    // No controller on user 0: the keyboard is that pad. It reads idle here
    // every frame, so what the key mapping writes into it after the poll
    // lasts one frame, and the game takes it as a plugged pad, whatever the
    // image asks of a missing one.
    if (user == 0 && state != 0 && ctx.r3.u32 == kNoPad && Settings().keyboard_enable) {
      PadState& idle = View<PadState>(base, state);
      idle = PadState{};
      idle.packet = ++g_keyboard_packet;
      ctx.r3.u64 = 0;
    }
    return;
  }
  PadState& pad = View<PadState>(base, state);
  pad.packet = ++g_extra_packet;
  const ScriptPad& script = Script().pads[user];
  const ScriptPress p = script.counter > 0 ? script.current : ScriptPress{};
  pad.buttons = p.buttons;
  pad.left_trigger = p.left_trigger;
  pad.right_trigger = p.right_trigger;
  pad.left_x = p.left_x;
  pad.left_y = p.left_y;
  pad.right_x = p.right_x;
  pad.right_y = p.right_y;
  ctx.r3.u64 = 0;
}

rex::PPCFunc* SetPadStatePassThrough(rex::PPCFunc* pass_through) {
  rex::PPCFunc* before = g_pass_through;
  g_pass_through = pass_through;
  return before;
}

void ResetExtraPadsForTesting() {
  g_extra_packet = 0;
  g_keyboard_packet = 0;
}

}  // namespace tb::hooks
