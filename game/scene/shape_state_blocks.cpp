// State blocks of an object's shape record: one set in the instance area's
// header, one in every item, laid out and cleared while the area is set up.
#include "consolelib/system_heap.h"
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "scene/scene.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

bool plain_record(const uint8_t* base, uint32_t record) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record + 11 + i);
    if (c != Load8(base, kImagePlainAreaName + i)) return false;
    if (c == 0) return true;
  }
}

void zero_vectors(rex::PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) CallGuest(ctx, base, slots::Vec4Zero, {at + 16 * k});
}

}  // namespace

TB_GUEST_FUNCTION(InitItemStateBlocks) {
  const uint32_t r = ctx.r3.u32, h = ctx.r4.u32;
  const bool plain = plain_record(base, r);
  for (uint32_t i = 0; i < Load16(base, r + 64); ++i) {
    const uint32_t e = Load32(base, r + 60) + 20 * i;
    const uint32_t bk = h + Load32(base, e + 12);
    Store32(base, bk, Load32(base, e));
    if (plain) Store32(base, bk + 4, bk + 44);
    Store16(base, bk + 8, Load16(base, e + 10));
    CallGuest(ctx, base, slots::Vec3Zero, {bk + 12});
    StoreF32(base, bk + 24, 0.0f);
    CallGuest(ctx, base, slots::Vec3Zero, {bk + 28});
    Store32(base, bk + 40, Load32(base, e + 16));
    for (uint32_t k = 0; k < Load16(base, e + 8); ++k)
      Store8(base, h + Load32(base, Load32(base, e + 4) + 52 * k + 48), 0);
  }
}

TB_GUEST_FUNCTION(ResetItemStateBlocks) {
  const uint32_t r = ctx.r3.u32, a = ctx.r5.u32;
  const bool plain = (ctx.r4.u32 & 0xFF) != 0;
  const uint32_t item = Load32(base, a + 8);
  const uint32_t head = item + Load32(base, r + 84);
  CallGuest(ctx, base, slots::Vec3Zero, {head});
  CallGuest(ctx, base, slots::Vec4Zero, {head + 12});
  for (uint32_t i = 0; i < Load16(base, r + 56); ++i) {
    const uint32_t e = Load32(base, r + 52) + 44 * i;
    const uint32_t bk = item + Load32(base, e + 40);
    StoreF32(base, bk, 0.0f);
    Store32(base, bk + 4, bk + 12);
    const uint32_t n = Load16(base, e + 8) + 2u;
    zero_vectors(ctx, base, Load32(base, bk + 4), n);
    Store16(base, bk + 8, static_cast<uint16_t>(n));
  }
  for (uint32_t j = 0; j < Load16(base, r + 64); ++j) {
    const uint32_t e = Load32(base, r + 60) + 20 * j;
    const uint32_t bk = item + Load32(base, e + 16);
    StoreF32(base, bk, 0.0f);
    if (plain) Store32(base, bk + 4, bk + 12);
    // A sectioned record clears through the pointer its template placed;
    // a template that placed none leaves nothing to clear.
    if (Load32(base, bk + 4) != 0) zero_vectors(ctx, base, Load32(base, bk + 4), Load16(base, e + 10) + 2u);
    Store16(base, bk + 8, 0);
  }
}

TB_GUEST_FUNCTION(ResetItemStateBlocksForRecord) {
  const uint32_t r = ctx.r3.u32, a = ctx.r5.u32;
  CallGuest(ctx, base, slots::ResetItemStateBlocks, {r, plain_record(base, r) ? 1u : 0u, a});
}

TB_GUEST_FUNCTION(GetStaticDescriptor) {
  const uint32_t guard = Load32(base, kStaticDescriptor + 12);
  if ((guard & 1) == 0) {
    Store32(base, kStaticDescriptor + 12, guard | 1);
    Store32(base, kStaticDescriptor, kStaticDescriptorData);
    Store32(base, kStaticDescriptor + 4, 4);
    Store32(base, kStaticDescriptor + 8, 1);
  }
  ctx.r3.u64 = kStaticDescriptor;
}

TB_GUEST_FUNCTION(StaticInitFloatPair) {
  Store32(base, ctx.r3.u32 + 24, Load32(base, kConstA88));
  Store32(base, ctx.r3.u32 + 28, Load32(base, kConstA80));
}

// The run-time library's allocation: the system's default heap, no
// attributes.
TB_GUEST_FUNCTION(CallbackAlloc) {
  CallGuest(ctx, base, slots::SystemDefaultAllocate, {ctx.r4.u32, 0});
}

TB_GUEST_FUNCTION(CallbackFree) {
  CallGuest(ctx, base, slots::SystemDefaultFree, {ctx.r4.u32, 0});
}
