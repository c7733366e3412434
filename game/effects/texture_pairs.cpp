// Texture pairs: the texture of each graphics mode for items that have a
// second look.
#include "effects/effects.h"
#include "game_audio/game_audio.h"
#include "render_models/render_models.h"

TB_GUEST_FUNCTION(PickAlternateOrDefault) {
  const uint32_t pair = ctx.r3.u32;
  const uint32_t alternate = tb::Load32(base, pair + 4);
  ctx.r3.u64 = tb::Load8(base, tb::kGraphicsMode) != 0 || alternate == 0 ? tb::Load32(base, pair) : alternate;
}
