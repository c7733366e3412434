// Texture pairs: the texture of each graphics mode for items that have a
// second look.
#include "render_front/texture_pick.h"

TB_GUEST_SIGNED_FUNCTION(PickAlternateOrDefault, uint32_t record) {
  // A pair of textures: the default and the alternate of the second graphics mode.
  struct TexturePair {
    tb::be<uint32_t> fallback, alternate;
  };
  const auto& pair = tb::View<TexturePair>(base, record);
  const uint32_t alternate = pair.alternate;
  return tb::Load8(base, tb::kGraphicsMode) != 0 || alternate == 0 ? pair.fallback.get() : alternate;
}
