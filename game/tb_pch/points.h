#pragma once
// A point or vector of three floats as the game's code computes with it, read
// from and written to the guest's three-float records.
#include "tb_pch.h"

namespace tb {

struct Point3 {
  float x, y, z;
};
inline Point3 LoadPoint3(const uint8_t* base, uint32_t at) {
  const auto& v = View<Vec3>(base, at);
  return {v.x, v.y, v.z};
}
inline void StorePoint3(uint8_t* base, uint32_t at, Point3 p) {
  auto& v = View<Vec3>(base, at);
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

}  // namespace tb
