// Camera and object frames from an eye point, a direction and an up vector.
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;
using tb::quat::Dot3;
using tb::quat::MulSub;

// Turns an eye point, a direction and an up vector into three perpendicular unit axes, and writes
// them as a view matrix or as the object matrix that undoes it. The entry points read f1 to f9,
// build_frame makes the axes, and a writer stores sixteen floats at r3. The target forms first
// replace the target with a direction.
struct Frame {
  float s[3], v[3], f[3];
  float eye[3];
};

// Nine floats in f1..f9: eye, direction (or target), up.
void read_floats(PPCContext& ctx, float out[9]) {
  for (unsigned i = 0; i < 9; ++i) out[i] = static_cast<float>(ctx.fpr(1 + i).f64);
}

// out is stored component by component while a and b are still read, so it must be a separate
// array.
void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = MulSub(a[1], b[2], a[2], b[1]);
  out[1] = MulSub(a[2], b[0], a[0], b[2]);
  out[2] = MulSub(a[0], b[1], a[1], b[0]);
}

void scale(float k, const float in[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = in[i] * k;
}

float length(const float v[3]) { return std::sqrt(Dot3(v[0], v[1], v[2], v[0], v[1], v[2])); }

// No guard: a zero direction or an up vector along it gives non-finite axes,
// which callers avoid.
Frame build_frame(const uint8_t* base, const float args[9]) {
  Frame fr{};
  const float* d = args + 3;
  const float* u = args + 6;
  for (int i = 0; i < 3; ++i) fr.eye[i] = args[i];
  // The negative factor makes f point against the direction: (0, 0, -2) has length 2 and gives f =
  // (0, 0, 1). With up (0, 1, 0), s becomes (1, 0, 0) and v (0, 1, 0).
  scale(ImageFloat(base, kImageMinusOne) / length(d), d, fr.f);
  float side[3];
  cross(u, fr.f, side);
  scale(ImageFloat(base, kConstAD8) / length(side), side, fr.s);
  float up[3];
  // Up is rebuilt from f and s because the given one need not be perpendicular to the direction.
  cross(fr.f, fr.s, up);
  scale(ImageFloat(base, kConstAD8) / length(up), up, fr.v);
  return fr;
}

float dot_eye(const float axis[3], const float eye[3]) {
  return Dot3(axis[0], axis[1], axis[2], eye[0], eye[1], eye[2]);
}

void write_view(uint8_t* base, uint32_t out, const Frame& fr) {
  auto& m = View<Matrix4x4>(base, out);
  float zero = ImageFloat(base, kConstA80);
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = fr.s[i];
    m.m[i][1] = fr.v[i];
    m.m[i][2] = fr.f[i];
    m.m[i][3] = zero;
  }
  // These dot products move the eye to the origin: with f = (0, 0, 1) and eye (0, 0, 5), m[3][2]
  // is -5, and 5 * 1 - 5 = 0.
  m.m[3][0] = -dot_eye(fr.s, fr.eye);
  m.m[3][1] = -dot_eye(fr.v, fr.eye);
  m.m[3][2] = -dot_eye(fr.f, fr.eye);
  m.m[3][3] = ImageFloat(base, kConstAD8);
}

void write_object(uint8_t* base, uint32_t out, const Frame& fr) {
  auto& m = View<Matrix4x4>(base, out);
  float zero = ImageFloat(base, kConstA80);
  const float* rows[3] = {fr.s, fr.v, fr.f};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m.m[i][j] = rows[i][j];
    m.m[i][3] = zero;
  }
  for (int j = 0; j < 3; ++j) m.m[3][j] = fr.eye[j];
  m.m[3][3] = ImageFloat(base, kConstAD8);
}

// The target forms pass target - eye on as the direction.
void target_to_direction(PPCContext& ctx) {
  // Only f4 to f6 change; eye and up stay in their registers for the call that follows.
  ctx.f4.f64 = static_cast<float>(static_cast<float>(ctx.f4.f64) - static_cast<float>(ctx.f1.f64));
  ctx.f5.f64 = static_cast<float>(static_cast<float>(ctx.f5.f64) - static_cast<float>(ctx.f2.f64));
  ctx.f6.f64 = static_cast<float>(static_cast<float>(ctx.f6.f64) - static_cast<float>(ctx.f3.f64));
}

}  // namespace

TB_GUEST_FUNCTION(MatrixLookAtFloats) {
  float args[9];
  read_floats(ctx, args);
  write_view(base, ctx.r3.u32, build_frame(base, args));
}

TB_GUEST_FUNCTION(MatrixLookAt) {
  target_to_direction(ctx);
  TB_CALL(MatrixLookAtFloats);
}

TB_GUEST_FUNCTION(MatrixLookAtFloatsAlt) {
  float args[9];
  read_floats(ctx, args);
  write_object(base, ctx.r3.u32, build_frame(base, args));
}

TB_GUEST_FUNCTION(MatrixLookAtAlt) {
  target_to_direction(ctx);
  TB_CALL(MatrixLookAtFloatsAlt);
}
