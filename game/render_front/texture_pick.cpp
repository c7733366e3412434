// Texture pairs: the texture of each graphics mode for items that have a
// second look.
#include "render_front/texture_pick.h"

TB_GUEST_FUNCTION(PickAlternateOrDefault) {
  // A pair of textures: the default and the alternate of the second graphics mode.
  struct TexturePair {
    tb::be<uint32_t> fallback, alternate;
  };
  const auto& pair = tb::View<TexturePair>(base, ctx.r3.u32);
  const uint32_t alternate = pair.alternate;
  ctx.r3.u64 = tb::Load8(base, tb::kGraphicsMode) != 0 || alternate == 0 ? pair.fallback.get() : alternate;
}
