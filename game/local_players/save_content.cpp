// The settings taken from a checked save, and the per-user notices.
#include "consolelib/crt.h"
#include "local_players/player_slots.h"
#include "local_players/save_content.h"
#include "render_text/render_text.h"

TB_GUEST_FUNCTION(SetPlayerSlotSettings) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t settings = ctx.r4.u32;
  if (settings != 0) crt::Memcpy(base, slot + kSlotSettingsOffset, settings, kSettingsSize);
  SlotAt(base, slot).in_use = settings != 0 ? 1 : 0;
}

// The game has one timed-message slot: a notice is over once it is idle.
TB_GUEST_FUNCTION(ShowUserNotice) {
  const uint32_t pair = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  const double duration = ctx.f1.f64;
  if (Load8(base, pair + 1) == 0) {
    ctx.r3.u64 = text;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = 0;
    ctx.f1.f64 = duration;
    TB_CALL(PostTimedMessage);
    Store8(base, pair + 1, 1);
  }
  if (CallGuest(ctx, base, slots::TimedMessageActive, {}) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Store8(base, pair, 0);
  Store8(base, pair + 1, 0);
  ctx.r3.u64 = 1;
}
