// Packed bit arrays: bit n is bit 7 - n % 8 of byte n / 8, the masks from the
// image's table.
#include "scene/scene.h"

using namespace tb;
using namespace tb::scene;

TB_GUEST_SIGNED_FUNCTION(BitArraySet, uint32_t arg1, uint32_t arg2) {
  const uint32_t at = arg1 + (arg2 >> 3);
  Store8(base, at, Load8(base, at) | Load8(base, kImageBitMaskTable + (arg2 & 7)));
}

TB_GUEST_SIGNED_FUNCTION(BitArrayClear, uint32_t arg1, uint32_t arg2) {
  const uint32_t at = arg1 + (arg2 >> 3);
  Store8(base, at, Load8(base, at) & ~(0x80u >> (arg2 & 7)));
}

TB_GUEST_SIGNED_FUNCTION(BitArrayTest, uint32_t arg1, uint32_t arg2) {
  const uint32_t at = arg1 + (arg2 >> 3);
  return Load8(base, at) & Load8(base, kImageBitMaskTable + (arg2 & 7));
}
