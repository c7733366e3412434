// One-field setters shared by many unrelated callers, the scene tree's
// next-sibling accessor and the origin offset of model transforms.
#include <cmath>

#include "scene/scene.h"

using namespace tb;

// Stores single values at fixed offsets in records whose types vary by caller, reads one link of
// the scene tree and shifts a matrix origin. The functions share no state and test no address, so
// the caller must pass a record large enough for the offset.
TB_GUEST_SIGNED_FUNCTION(NodeNextSibling, uint32_t arg1,
                         uint32_t arg2) { Store32(base, arg2, View<tb::scene::SceneNode>(base, arg1).next_sibling); }

// Only the low byte of each argument is kept, so 0x1FF is stored as 0xFF.
TB_GUEST_SIGNED_FUNCTION(StoreColourBytes, uint32_t r, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5) {
  Store8(base, r + 8, static_cast<uint8_t>(arg2));
  Store8(base, r + 9, static_cast<uint8_t>(arg3));
  Store8(base, r + 10, static_cast<uint8_t>(arg4));
  Store8(base, r + 11, static_cast<uint8_t>(arg5));
}

TB_GUEST_FUNCTION(StoreFloatPairAt12) {
  StoreF32(base, ctx.r3.u32 + 12, static_cast<float>(ctx.f1.f64));
  StoreF32(base, ctx.r3.u32 + 16, static_cast<float>(ctx.f2.f64));
}

TB_GUEST_SIGNED_FUNCTION(StoreFloatAt20, uint32_t arg1,
                         double float1) { StoreF32(base, arg1 + 20, static_cast<float>(float1)); }
TB_GUEST_SIGNED_FUNCTION(StoreFloatAt24, uint32_t arg1,
                         double float1) { StoreF32(base, arg1 + 24, static_cast<float>(float1)); }
TB_GUEST_SIGNED_FUNCTION(StoreFloatAt28, uint32_t arg1,
                         double float1) { StoreF32(base, arg1 + 28, static_cast<float>(float1)); }

TB_GUEST_SIGNED_FUNCTION(SetWordBit30, uint32_t arg1, uint32_t arg2) {
  const uint32_t word = Load32(base, arg1);
  // Only the lowest bit of arg2 counts: 1 and 3 set bit 30, 2 clears it. The other 31 bits stay as
  // they were.
  Store32(base, arg1, (word & ~0x40000000u) | ((arg2 & 1) << 30));
}

// Adds the record's offset, turned by the matrix's upper three rows, to its origin row. With an
// identity rotation, an origin of (10, 0, 0) and an offset of (1, 2, 3), the new origin is (11, 2,
// 3).
TB_GUEST_SIGNED_FUNCTION(Matrix4OffsetOrigin, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  // Addresses are rounded down to 16 bytes, as the guest's vector loads do: 0x1008 becomes 0x1000.
  const uint32_t record = arg1, m = arg2 & ~15u, out = arg3 & ~15u;
  float a[16], v[3];
  // The matrix is read in full before anything is written, so source and target may be the same.
  for (int i = 0; i < 16; ++i) a[i] = LoadF32(base, m + 4 * i);
  for (int i = 0; i < 3; ++i) v[i] = LoadF32(base, record + 12 + 4 * i);
  for (int j = 0; j < 3; ++j) {
    float d = v[0] * a[j];
    // The fused form rounds once; a separate multiply and add could differ in the last bit.
    d = std::fmaf(v[1], a[4 + j], d);
    d = std::fmaf(v[2], a[8 + j], d);
    a[12 + j] = a[12 + j] + d;
  }
  for (int i = 0; i < 16; ++i) StoreF32(base, out + 4 * i, a[i]);
}
