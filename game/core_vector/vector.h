#pragma once
// The engine layer's vector routines on Vec2, Vec3 and Vec4 records. A
// float argument takes a position of its own, so a pointer after it comes in
// the register of its position (Vec3AddScaled: a r3, b r4, s f1, out r6).
#include "core_vector/scalar.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {


}  // namespace tb

// (dst, x, y, z, w)
TB_DECLARE_GUEST_SIGNED(Vec4Set, 0x8238C380, void(uint32_t, float, float, float, float))
// (src, dst, s): dst = src x s
TB_DECLARE_GUEST_SIGNED(Vec4Scale, 0x8238C398, void(uint32_t, uint32_t, float))
// (src, dst): no zero guard, a zero vector gives NaN
TB_DECLARE_GUEST_SIGNED(Vec4Normalise, 0x8238C3D0, void(uint32_t, uint32_t))
// (dst, x, y)
TB_DECLARE_GUEST_SIGNED(Vec2Set, 0x8238C458, void(uint32_t, float, float))
// (dst)
TB_DECLARE_GUEST_SIGNED(Vec2Zero, 0x8238C468, void(uint32_t))
// (src, dst): no zero guard
TB_DECLARE_GUEST_SIGNED(Vec2Normalise, 0x8238C480, void(uint32_t, uint32_t))
// (a, b, out): out = a + b
TB_DECLARE_GUEST_SIGNED(Vec3Add, 0x8238C4E0, void(uint32_t, uint32_t, uint32_t))
// (a, b, out): out = a x b; out may be a or b
TB_DECLARE_GUEST_SIGNED(Vec3Cross, 0x8238C518, void(uint32_t, uint32_t, uint32_t))
// (a, b) -> f1 a . b
TB_DECLARE_GUEST_SIGNED(Vec3Dot, 0x8238C558, float(uint32_t, uint32_t))
// (src, dst, s): dst = src x s
TB_DECLARE_GUEST_SIGNED(Vec3Scale, 0x8238C580, void(uint32_t, uint32_t, float))
// (a, b) -> f1 |a - b|^2
TB_DECLARE_GUEST_SIGNED(Vec3DistanceSquared, 0x8238C5A8, float(uint32_t, uint32_t))
// (v) -> f1 |v|^2
TB_DECLARE_GUEST_SIGNED(Vec3LengthSquared, 0x8238C5E0, float(uint32_t))
// (src, dst): the three words bit for bit
TB_DECLARE_GUEST_SIGNED(Vec3Copy, 0x8238C600, void(uint32_t, uint32_t))
// (v) -> r3 1 when |v|^2 is below the image's threshold
TB_DECLARE_GUEST_SIGNED(Vec3IsNearlyZero, 0x8238C620, uint32_t(uint32_t))
// (src, dst): signs flipped
TB_DECLARE_GUEST_SIGNED(Vec3Negate, 0x8238C658, void(uint32_t, uint32_t))
// (a, b, s, out): out = a x s + b, fused
TB_DECLARE_GUEST_SIGNED(Vec3AddScaled, 0x8238C680, void(uint32_t, uint32_t, uint32_t, uint32_t, float))
// (a, b, s, out): out = a x s - b, fused
TB_DECLARE_GUEST_SIGNED(Vec3ScaleSubtract, 0x8238C6B8, void(uint32_t, uint32_t, uint32_t, uint32_t, float))
// (dst, x, y, z)
TB_DECLARE_GUEST_SIGNED(Vec3Set, 0x8238C6F0, void(uint32_t))
// (dst)
TB_DECLARE_GUEST_SIGNED(Vec3Zero, 0x8238C700, void(uint32_t))
// (a, b) -> f1 |a - b|
TB_DECLARE_GUEST_SIGNED(Vec3Distance, 0x8238C718, float(uint32_t, uint32_t))
// (a, b, dst): dst = a - b
TB_DECLARE_GUEST_SIGNED(Vec3SubtractShared, 0x8238AAF8, void(uint32_t, uint32_t, uint32_t))
// (src, dst): unit length, (0, 0, 0) for a zero vector; dst +12 untouched
TB_DECLARE_GUEST_SIGNED(Vec3Normalise, 0x8238C750, void(uint32_t, uint32_t))
// (v) -> f1 |v|
TB_DECLARE_GUEST_SIGNED(Vec3Length, 0x8238C7C0, float(uint32_t))

