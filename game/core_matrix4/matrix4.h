#pragma once
// The engine layer's 4x4 matrix library: create, copy, transpose and compare,
// products and vector transforms, the general inverse, rotations, composed
// transforms, look-at and projections. Pointers come first in r3.., float
// arguments in f1.. (a float past the thirteenth goes to the caller's stack
// argument area). Routines that move whole rows as 4-lane vectors ignore the
// low four bits of each row address, as the guest's vector loads do.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// --- basics ---
// (src, dst): sixteen words bit for bit, column by column; nothing when dst is src.
TB_DECLARE_GUEST_SIGNED(Matrix4Copy, 0x8238ADD8, void(uint32_t, uint32_t))
// (m): identity.
TB_DECLARE_GUEST_SIGNED(Matrix4Identity, 0x8238AE68, void(uint32_t))
// (src, dst): dst = transpose of src; dst may be src. 16-byte aligned.
TB_DECLARE_GUEST_SIGNED(Matrix4Transpose, 0x8238BDC8, void(uint32_t, uint32_t))  // also known as Matrix4CopySimd
// (m; x, y, z): scaling, all sixteen elements.
TB_DECLARE_GUEST_SIGNED(Matrix4Scaling, 0x8238B078, void(uint32_t, float, float, float))
// (m; x, y, z): translation, all sixteen elements.
TB_DECLARE_GUEST_SIGNED(Matrix4Translation, 0x8238B0D0, void(uint32_t, float, float, float))
// (m, v): the translation row from a Vec3; nothing else written.
TB_DECLARE_GUEST_SIGNED(MatrixSetTranslationFromVector, 0x8238BEE0, void(uint32_t, uint32_t))
// (m; sixteen floats, column by column; the last three on the stack).
TB_DECLARE_GUEST_SIGNED(Matrix4SetElements, 0x8238B768, void(uint32_t))  // also known as Matrix4SetColumns
// (a, b; tolerance) -> r3 1 when every squared difference is at most the
// squared tolerance, else 0.
TB_DECLARE_GUEST_SIGNED(Matrix4NearlyEqual, 0x8238B2E8, uint32_t(uint32_t, uint32_t, float))

// --- products and transforms ---
// (a, b, out): out = b x a; out may be a or b. 16-byte aligned.
TB_DECLARE_GUEST_SIGNED(Matrix4MultiplySimd, 0x8238BC28, void(uint32_t, uint32_t, uint32_t))
// (a, b, out): out = transpose of (b x a); out may be a or b.
TB_DECLARE_GUEST_SIGNED(Matrix4MultiplySimdAlt, 0x8238BCF8, void(uint32_t, uint32_t, uint32_t))
// (m, p, out): out = (p, 1) x m, three components; out may be p.
TB_DECLARE_GUEST_SIGNED(Matrix4TransformPoint, 0x8238AEC0, void(uint32_t, uint32_t, uint32_t))
// (m, v, out): out = v x the upper-left 3x3 of m; out may be v.
TB_DECLARE_GUEST_SIGNED(Matrix4TransformNormal, 0x8238B010, void(uint32_t, uint32_t, uint32_t))
// (m, v, out): out = v x m, four components; out may be v.
TB_DECLARE_GUEST_SIGNED(Matrix4TransformVec4, 0x8238AF48, void(uint32_t, uint32_t, uint32_t))  // also known as Vec4Transform
// (a, out; x, y, z): out = T(x, y, z) x a; out may be a.
TB_DECLARE_GUEST_SIGNED(Matrix4PreTranslate, 0x8238B128, void(uint32_t, uint32_t, float, float, float))  // also known as Matrix4MultiplyAffine, Matrix4TranslateLocal
// (a, out; x, y, z): out = S(x, y, z) x a; out may be a.
TB_DECLARE_GUEST_SIGNED(Matrix4PreScale, 0x8238B228, void(uint32_t, uint32_t, float, float, float))  // also known as Matrix4InverseAffine, Matrix4ScaleRows
// (a, out; x, y, z): out = a x S(x, y, z); out may be a.
TB_DECLARE_GUEST_SIGNED(Matrix4PostScale, 0x8238B6A8, void(uint32_t, uint32_t, float, float, float))  // also known as Matrix4InverseAffineAlt, Matrix4ScaleColumns
// (m, out): the lengths of rows 0..2 (three columns); out must not overlap m.
TB_DECLARE_GUEST_SIGNED(Matrix4GetScale, 0x8238B7B8, void(uint32_t, uint32_t))

// --- inverse ---
// (src, dst) -> r3 0 when the determinant is exactly 0.0, else 1; dst is
// written either way and may be src. 16-byte aligned.
TB_DECLARE_GUEST_SIGNED(Matrix4Inverse, 0x8238BE18, uint32_t(uint32_t, uint32_t))  // also known as Matrix4InvertCopy
// (src, dst) -> Matrix4Inverse's answer; dst then transposed in place.
TB_DECLARE_GUEST_SIGNED(Matrix4InverseTranspose, 0x8238C270, uint32_t(uint32_t, uint32_t))
// (out, det, the source matrix by value: rows 0..2 in r5..r10 as pairs of
// floats, the first in the high half; row 3 in stack argument slots 8 and 9).
TB_DECLARE_GUEST(Matrix4InverseCore, 0x8238BA20)

// --- rotations, composed transforms, look-at ---
// (m; angle): rotations about one axis, all sixteen elements. 16-byte aligned.
TB_DECLARE_GUEST_SIGNED(Matrix4RotationX, 0x8238BF00, void(uint32_t, float))
TB_DECLARE_GUEST_SIGNED(Matrix4RotationY, 0x8238BFB0, void(uint32_t, float))
TB_DECLARE_GUEST_SIGNED(Matrix4RotationZ, 0x8238C060, void(uint32_t, float))
// (m, letter 'x' 'y' 'z' or capital; angle): that rotation. 16-byte aligned.
TB_DECLARE_GUEST_SIGNED(Matrix4RotationAxis, 0x8238C110, void(uint32_t, uint8_t, float))  // also known as BuildViewMatrices, Matrix4RotationAboutAxis
// (m; kx, ky, kz, ax, ay, az, tx, ty, tz): scale, rotate about X, Y, Z, translate.
TB_DECLARE_GUEST_SIGNED(Matrix4Compose, 0x8238B890, void(uint32_t, float, float, float, float, float, float, float, float, float))
// (m, eye, up, target): right-handed view matrix.
TB_DECLARE_GUEST_SIGNED(Matrix4LookAt, 0x8238C2E8, void(uint32_t, uint32_t, uint32_t, uint32_t))

// --- projections ---
// (m; fov, aspect, near, far): right-handed perspective, depth 0..1.
TB_DECLARE_GUEST_SIGNED(Matrix4Perspective, 0x8238B530, void(uint32_t, float, float, float, float))
// (m; top, bottom, left, right, near, far): off-centre orthographic.
TB_DECLARE_GUEST_SIGNED(Matrix4Orthographic, 0x8238B608, void(uint32_t, float, float, float, float, float, float))

// --- sine and cosine ---
// (sine out, cosine out; f1 angle) -> two floats stored.
TB_DECLARE_GUEST(SinCos, 0x8238D110)  // also known as SinCosPair
