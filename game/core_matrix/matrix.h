#pragma once
// The game's matrix library basics and the scalar geometry beside it:
// products and vector transforms, rotation builders and Euler angles, the
// table-driven arc cosine and vector angles, float-to-integer conversions,
// point interpolation and splines, and the planar sweep tests of collision.
// Arguments are in guest order; a float takes a position of its own, so a
// pointer after it comes in the register of its position (MatrixScaleRow0:
// s f1, m r4). Floats use f1.. in order; results in r3 or f1. Other callers
// know some of these by other names: MatrixFromEulerAngles and
// MatrixSetTranslation keep theirs, and the node-orientation interpolation of
// the scene code (NodeOrientationFromRecord) is Vec3CardinalSpline.
#include "image_constants.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The circle of the sweep tests: radius, then centre.
struct CircleRecord {
  be<float> radius;
  be<float> x, y;
};
static_assert(sizeof(CircleRecord) == 12);

// The two scene range words and the bound of the first (s32 words, a float
// bound); their image places are not known.
inline constexpr uint32_t kSceneRangeWord = kUnplacedBase + 0xF63010;
inline constexpr uint32_t kSceneRangeWordB = kUnplacedBase + 0xF63014;
inline constexpr uint32_t kSceneRangeLimit = kUnplacedBase + 0xF63018;
inline constexpr int32_t kSceneRangeWordBValue = 10;

// Image constants of the angle chain and the sweep tests.
inline constexpr uint32_t kImageAcosUnit = 0x82006488;       // 16-bit angle unit -> radians
inline constexpr uint32_t kImageGimbalThreshold = 0x8200648C;

// Arc cosine tables: big-endian u16 angles, finer steps toward 1.0.
inline constexpr uint32_t kAcosCoarseTable = 0x8272D3E0;  // 61 entries, step 512
inline constexpr uint32_t kAcosMiddleTable = 0x8272D460;  // 64 entries from 0x7800, step 32
inline constexpr uint32_t kAcosFineTable = 0x8272D4E0;    // 5 entries from 0x7FE0, step 8

}  // namespace tb

// --- matrix basics (4x4 unless named Matrix3) ---
// (m): identity.
TB_DECLARE_GUEST_SIGNED(MatrixIdentity, 0x8210B2B0, void(uint32_t))
// (src, dst): sixteen words, bit for bit.
TB_DECLARE_GUEST_SIGNED(MatrixCopy, 0x8210B308, void(uint32_t, uint32_t))
// (v, m): row 3 = v; +60 untouched.
TB_DECLARE_GUEST_SIGNED(MatrixSetTranslation, 0x8210BBF8, void(uint32_t, uint32_t))
// (a, b, out): out = b x a, out distinct from a and b. The plain form is
// affine (fourth columns ignored, out's set to 0, 0, 0, 1); Alt the full 4x4.
TB_DECLARE_GUEST_SIGNED(MatrixMultiply, 0x8210B450, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MatrixMultiplyAlt, 0x8210B350, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(Matrix3Multiply, 0x8210B168, void(uint32_t, uint32_t, uint32_t))
// (src, dst): widen a 3x3 into an affine 4x4 / narrow a 4x4 to its 3x3.
TB_DECLARE_GUEST_SIGNED(Matrix3To4x4, 0x8210B208, void(uint32_t, uint32_t))  // also known as Matrix3To4
TB_DECLARE_GUEST_SIGNED(Matrix4x4To3, 0x8210B270, void(uint32_t, uint32_t))  // also known as Matrix3x3FromMatrix, Matrix4To3Copy
// (m, v) in place, (m, v, out) with out distinct from v: v x R, R the 3x3
// block; the Point forms add row 3.
TB_DECLARE_GUEST_SIGNED(MatrixRotateVector, 0x8210B5C8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MatrixRotateVectorTo, 0x8210B548, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MatrixTransformPoint, 0x8210B6E0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MatrixTransformPointTo, 0x8210B630, void(uint32_t, uint32_t, uint32_t))
// (s, m): elements multiplied by s in place; m in r4.
namespace tb {
using MatrixScaleArgs = GuestSignature<float, uint32_t>;
}  // namespace tb
TB_DECLARE_GUEST_SIGNED(MatrixScaleRow0, 0x8210BC18, MatrixScaleArgs)      // +0 +4 +8
TB_DECLARE_GUEST_SIGNED(MatrixScaleRow1, 0x8210BC40, MatrixScaleArgs)      // +16 +20 +24
TB_DECLARE_GUEST_SIGNED(MatrixScaleRow2, 0x8210BCA0, MatrixScaleArgs)      // +32 +36 +40
TB_DECLARE_GUEST_SIGNED(MatrixScaleRow2Full, 0x8210BC68, MatrixScaleArgs)  // +32..+44; also known as MatrixScaleRow2W
TB_DECLARE_GUEST_SIGNED(MatrixScaleColumn2, 0x8210BDD0, MatrixScaleArgs)   // +8 +24 +40 +56
TB_DECLARE_GUEST_SIGNED(MatrixScaleRotation, 0x8210BD60, MatrixScaleArgs)  // the 3x3 block
TB_DECLARE_GUEST_SIGNED(MatrixScale3x3, 0x8210BCC8, MatrixScaleArgs)       // +0..+44

// --- angles and conversions ---
// (x) -> f1 = arc cosine of x through the fixed-point tables.
TB_DECLARE_GUEST_SIGNED(AngleFromCosine, 0x8210ACB8, double(float))
// (n: low 16 bits a signed fixed-point cosine) -> r3 = angle, 0xFFFF = pi.
TB_DECLARE_GUEST_SIGNED(AcosFixed, 0x8210ADC0, uint32_t(uint32_t))
// (x: 0..0x8000) -> r3 = angle of the non-negative fixed-point cosine.
TB_DECLARE_GUEST_SIGNED(AcosTableLookup, 0x8210AD40, int32_t(int32_t))
// (s, c) -> f1 = angle in [0, 2 pi) with sine side s and cosine side c.
TB_DECLARE_GUEST_SIGNED(AngleOfVector2, 0x8210AE20, double(float, float))
// (x) -> r3 = floor / ceiling of x, saturated to int32 (NaN -> INT32_MIN).
TB_DECLARE_GUEST_SIGNED(FloatToIntClamped, 0x8210B130, int32_t(double))
TB_DECLARE_GUEST_SIGNED(FloatToIntClampedCeil, 0x8210B0F8, int32_t(double))

// --- rotations (every element written) ---
// (angle, out): out in r4.
namespace tb {
using MatrixRotationArgs = GuestSignature<float, uint32_t>;
using MatrixRotationYTranslationArgs = GuestSignature<uint32_t, float, uint32_t>;
}  // namespace tb
TB_DECLARE_GUEST_SIGNED(MatrixRotationX, 0x8210B828, MatrixRotationArgs)
TB_DECLARE_GUEST_SIGNED(MatrixRotationY, 0x8210B8C8, MatrixRotationArgs)
TB_DECLARE_GUEST_SIGNED(MatrixRotationZ, 0x8210B968, MatrixRotationArgs)
// (t, angle, out): Y rotation with t as the translation; t r3, out r5.
TB_DECLARE_GUEST_SIGNED(MatrixRotationYTranslation, 0x8210B770, MatrixRotationYTranslationArgs)
// (angles, out): Rx(x) x Ry(y) x Rz(z).
TB_DECLARE_GUEST_SIGNED(MatrixFromEulerAngles, 0x8210BA08, void(uint32_t, uint32_t))
// (m, angles): the inverse of the above, each angle in [0, 2 pi).
TB_DECLARE_GUEST_SIGNED(MatrixFacingDirection, 0x8210BB30, void(uint32_t, uint32_t))  // also known as EulerAnglesFromMatrix

// --- interpolation (out may be any input) ---
namespace tb {
using Vec3LerpArgs = GuestSignature<uint32_t, uint32_t, float, uint32_t>;
using Vec3CatmullRomArgs = GuestSignature<uint32_t, uint32_t, uint32_t, uint32_t, float, uint32_t>;
using Vec3CardinalSplineArgs = GuestSignature<uint32_t, uint32_t, uint32_t, uint32_t, float, float, uint32_t>;
}  // namespace tb
// (a, b, t, out): out in r6.
TB_DECLARE_GUEST_SIGNED(Vec3Lerp, 0x8210AF18, Vec3LerpArgs)
// (p0, p1, p2, p3, t, out): out in r8.
TB_DECLARE_GUEST_SIGNED(Vec3CatmullRom, 0x8210AF58, Vec3CatmullRomArgs)  // also known as CatmullRomPoint
// (p0, p1, p2, p3, t, tension, out): out in r9.
TB_DECLARE_GUEST_SIGNED(Vec3CardinalSpline, 0x8210B020, Vec3CardinalSplineArgs)  // also known as CardinalSplinePoint

// --- planar sweeps (x, y of the caller's chosen plane) ---
// (a, b, c, d) -> f1 = fraction along a->b where it meets line c-d, 1.0 if none.
TB_DECLARE_GUEST_SIGNED(InterpolateFloatPair, 0x8210A990, double(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as SegmentLineCrossFraction
// (circle, unit dir, p) -> f1 = travel until the rim touches p, or the
// no-contact distance.
TB_DECLARE_GUEST_SIGNED(CirclePointHitDistance, 0x8210AA10, double(uint32_t, uint32_t, uint32_t))
// (circle, p, q, move) -> f1 = fraction of the move before touching p-q.
TB_DECLARE_GUEST_SIGNED(SweptCircleWallTest, 0x8210AA98, float(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as CircleSegmentSweep

// (f1 value): the value's whole-number part, at most the bound, and 10 into
// the scene range words.
TB_DECLARE_GUEST_SIGNED(SetSceneRangeWord, 0, void(double))
