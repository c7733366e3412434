#pragma once
// Register and memory access shared by the matrix library's files.
#include "core_matrix4/matrix4.h"

namespace tb::matrix4_detail {

// Floats live in the guest's double registers; a single-precision routine
// rounds what it reads.
inline float FloatArg(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }
inline void SetFloatArg(PPCContext& ctx, unsigned n, float v) { ctx.fpr(n).f64 = v; }

// The guest address of row i as a 4-lane vector load or store sees it.
inline uint32_t VectorRow(uint32_t m, unsigned i) { return (m + 16 * i) & ~15u; }

// Element (i, j) of the matrix at m, 4-byte access.
inline float Element(const uint8_t* base, uint32_t m, unsigned i, unsigned j) {
  return LoadF32(base, m + 16 * i + 4 * j);
}
inline void SetElement(uint8_t* base, uint32_t m, unsigned i, unsigned j, float v) {
  StoreF32(base, m + 16 * i + 4 * j, v);
}

// A whole matrix held in registers, rows as 4-lane vectors.
struct Rows {
  float m[4][4];
};
inline Rows LoadRows(const uint8_t* base, uint32_t m) {
  Rows r;
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) r.m[i][j] = LoadF32(base, VectorRow(m, i) + 4 * j);
  return r;
}
inline void StoreRows(uint8_t* base, uint32_t m, const Rows& r) {
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) StoreF32(base, VectorRow(m, i) + 4 * j, r.m[i][j]);
}

// Vector register lanes: element k of the guest's vector is lane k here.
inline void SetVectorArg(PPCContext& ctx, unsigned n, const float (&lanes)[4]) {
  for (unsigned k = 0; k < 4; ++k) ctx.v[n].f32[k] = lanes[k];
}
inline float VectorLane(const PPCContext& ctx, unsigned n, unsigned k) { return ctx.v[n].f32[k]; }

}  // namespace tb::matrix4_detail
