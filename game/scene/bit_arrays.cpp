// Packed bit arrays: bit n is bit 7 - n % 8 of byte n / 8, the masks from the
// image's table.
#include "scene/scene.h"

using namespace tb;
using namespace tb::scene;

TB_GUEST_FUNCTION(BitArraySet) {
  const uint32_t at = ctx.r3.u32 + (ctx.r4.u32 >> 3);
  Store8(base, at, Load8(base, at) | Load8(base, kImageBitMaskTable + (ctx.r4.u32 & 7)));
}

TB_GUEST_FUNCTION(BitArrayClear) {
  const uint32_t at = ctx.r3.u32 + (ctx.r4.u32 >> 3);
  Store8(base, at, Load8(base, at) & ~(0x80u >> (ctx.r4.u32 & 7)));
}

TB_GUEST_FUNCTION(BitArrayTest) {
  const uint32_t at = ctx.r3.u32 + (ctx.r4.u32 >> 3);
  ctx.r3.u64 = Load8(base, at) & Load8(base, kImageBitMaskTable + (ctx.r4.u32 & 7));
}
