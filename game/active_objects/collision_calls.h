#pragma once
// Calls of the collision queries with their float arguments, shared by the
// characters' line checks and move test and the objects' aim assist. The
// caller's frame must keep the stack slot of argument position 10.
#include "world_geometry/world_geometry.h"
#include "active_objects/upper_calls.h"

namespace tb::characters_detail {

struct HeightBand {
  float low;
  float high;
};

inline constexpr unsigned kLineTestLastPosition = 10;

// -> non-zero when the line from (sx, sz) to (ex, ez) is clear.
inline uint32_t LineTest(PPCContext& ctx, uint8_t* base, uint32_t word, float sx, float sz, float ex, float ez,
                         HeightBand band, uint32_t mask) {
  return slots::CollisionLineTest.Call(ctx, base, word, sx, sz, ex, ez, band.low, band.high, ImageFloat(base, kConstA80),
                                       ImageFloat(base, kConstAD8), mask);
}

inline void SetCollidable(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t on) {
  ActiveObjectsCallsUp().character_set_collidable.Call(ctx, base, chr, on);
}

// The low value and fixed height of a character's position.
inline HeightBand ExtentBand(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t scratch) {
  ActiveObjectsCallsUp().character_extent_for_position.Call(ctx, base, position, scratch, scratch + 4, scratch + 8);
  const auto& extent = View<Vec3>(base, scratch);
  return {extent.y, extent.z};
}

}  // namespace tb::characters_detail
