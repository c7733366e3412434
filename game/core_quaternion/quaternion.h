#pragma once
// The game's quaternion routines and the matrix builders that sit beside them:
// look-at and direction frames, in-place products, affine inverses.
// Arguments are in guest order; a float takes a position of its own, so a
// pointer after it comes in the register of its position (QuaternionSlerp:
// q0 r3, q1 r4, t f1, out r6). Floats use f1.. in order.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// --- look-at frames ---
// (out, eye x y z, direction x y z, up x y z): the view matrix (axes as
// columns, eye moved to the origin).
TB_DECLARE_GUEST(MatrixLookAtFloats, 0x8210BE10)
// (out, eye x y z, target x y z, up x y z): as above towards a target point.
TB_DECLARE_GUEST(MatrixLookAt, 0x8210BF20)
// As the two above, writing the object matrix (axes as rows, eye as the
// translation): the inverse of the view matrix.
TB_DECLARE_GUEST(MatrixLookAtFloatsAlt, 0x8210BF50)
TB_DECLARE_GUEST(MatrixLookAtAlt, 0x8210C040)

// --- direction-and-roll frames (y is the reference up) ---
// (out, angle, direction x y z): view form.
TB_DECLARE_GUEST_SIGNED(MatrixLookAlongWithRoll, 0x8210C070, void(uint32_t, float, double, double, double))  // also known as MatrixAlongDirection
// (out, angle, direction x y z): object form, the angle scaled by the game's
// angle unit first; the Scaled entry scales it once more before that.
TB_DECLARE_GUEST(MatrixOrientAlongWithRoll, 0x8210C1D0)
TB_DECLARE_GUEST(MatrixOrientAlongWithRollScaled, 0x8210C340)  // also known as MatrixAlongDirectionScaled

// --- builders and in-place products ---
// (src, dst): copies the sixteen words.
TB_DECLARE_GUEST_SIGNED(MatrixCopyTo, 0x8210BE08, void(uint32_t, uint32_t))
// (v, out): identity with v as the translation.
TB_DECLARE_GUEST_SIGNED(MatrixTranslation, 0x8210C818, void(uint32_t, uint32_t))
// (a, b): b = b x a; a may be b. The plain form is affine (fourth column
// forced to 0, 0, 0, 1), Alt the full 4x4 product, Matrix3 the 3x3 one.
TB_DECLARE_GUEST_SIGNED(MatrixMultiplyInPlace, 0x8210C778, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MatrixMultiplyInPlaceAlt, 0x8210C730, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(Matrix3MultiplyInPlace, 0x8210C6E8, void(uint32_t, uint32_t))  // also known as Matrix3MultiplyInto
// (t, angles, out): the Euler-angle rotation with t as the translation.
TB_DECLARE_GUEST_SIGNED(MatrixFromEulerAnglesTranslated, 0x8210C7C0, void(uint32_t, uint32_t, uint32_t))
// (x) -> f1 = sqrt(1 + sin x / cos x), unguarded.
TB_DECLARE_GUEST_SIGNED(SqrtOnePlusTangent, 0x8210D360, double(float))  // also known as QuaternionFromAxisAngle

// --- quaternions (w, x, y, z) ---
// (angles, out): Rx(x) Ry(y) Rz(z) as a quaternion; out may be angles.
TB_DECLARE_GUEST_SIGNED(MatrixFromEulerAnglesAlt, 0x8210C888, void(uint32_t, uint32_t))  // also known as QuaternionFromEulerAngles
// (a, b, out): out = a (x) b; out must differ from a and b.
TB_DECLARE_GUEST_SIGNED(QuaternionMultiply, 0x8210CE08, void(uint32_t, uint32_t, uint32_t))
// (a, b): negates b in place when a . b < 0.
TB_DECLARE_GUEST_SIGNED(QuaternionBlendLinear, 0x8210CDA0, void(uint32_t, uint32_t))  // also known as QuaternionAlignHemisphere, QuaternionAlignSign
// (q, out): rotation of q (any non-zero length), row 3 = (0, 0, 0, 1).
TB_DECLARE_GUEST_SIGNED(MatrixFromQuaternion, 0x8210C988, void(uint32_t, uint32_t))
// (t, q, out): as above with t as the translation.
TB_DECLARE_GUEST_SIGNED(MatrixFromQuaternionTranslated, 0x8210CA68, void(uint32_t, uint32_t, uint32_t))

// --- interpolation (results are not normalised) ---
namespace tb {
using QuaternionSlerpArgs = GuestSignature<uint32_t, uint32_t, float, uint32_t>;
using QuaternionSlerpAltArgs = GuestSignature<uint32_t, float, uint32_t>;
}  // namespace tb
// (q0, q1, t, out): out in r6.
TB_DECLARE_GUEST_SIGNED(QuaternionSlerp, 0x8210CAB0, QuaternionSlerpArgs)
// (q, t, out): from the identity to q along the shorter arc; out in r5.
TB_DECLARE_GUEST_SIGNED(QuaternionSlerpAlt, 0x8210CC78, QuaternionSlerpAltArgs)
// (q, out) and (v, out); out may be the input.
TB_DECLARE_GUEST_SIGNED(QuaternionLog, 0x8210CEE0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(QuaternionExp, 0x8210CF80, void(uint32_t, uint32_t))
// (prev, cur, next, out): out must differ from cur.
TB_DECLARE_GUEST_SIGNED(QuaternionSquadControlPoint, 0x8210D048, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (q1, s1, s2, q2, t, out): out in r8; may negate q2 and s2 in place.
TB_DECLARE_GUEST_SIGNED(QuaternionSquad, 0x8210D158, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (q0, q1, q2, q3, t, out): out in r8; squad between q1 and q2; may negate
// q2 in place.
TB_DECLARE_GUEST_SIGNED(QuaternionSquadFromKeys, 0x8210D2F8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))  // also known as QuaternionSpline

// --- inverses (out must differ from m) ---
// (m, out): inverse of an affine matrix by cofactors.
TB_DECLARE_GUEST_SIGNED(MatrixInverse, 0x8210C4E8, void(uint32_t, uint32_t))
// (m, out): inverse of rotation x uniform scale + translation.
TB_DECLARE_GUEST_SIGNED(MatrixInverseUniformScale, 0x8210C3C8, void(uint32_t, uint32_t))
// (m, out): transpose of the 3x3 block, no translation.
TB_DECLARE_GUEST_SIGNED(MatrixTransposeRotation, 0x8210C350, void(uint32_t, uint32_t))


namespace tb {

inline constexpr uint32_t kLookAlongAngleUnit = 0x8272D4F4;

}  // namespace tb
