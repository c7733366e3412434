#pragma once
// Small records the position queries answer into, kept in their callers'
// frames.
#include "tb_pch.h"

namespace tb {

// The answer of the collision data queries: the thing's outline, an array of
// x, z float pairs, its point count and the height range it fills.
struct CollisionAnswer {
  be<uint32_t> outline;  // +0 0 none
  be<int32_t> count;     // +4
  be<float> top;         // +8
  be<float> bottom;      // +12
};
static_assert(offsetof(CollisionAnswer, count) == 4 && offsetof(CollisionAnswer, top) == 8 &&
              offsetof(CollisionAnswer, bottom) == 12 && sizeof(CollisionAnswer) == 16);

// A point of an outline: an x, z pair.
struct OutlinePoint {
  be<float> x, z;
};
static_assert(sizeof(OutlinePoint) == 8);
struct OutlineEdge {
  OutlinePoint from, to;
};
static_assert(sizeof(OutlineEdge) == 16);

// The answer of the ground value query: a character's or player's radius and
// the height range above its base height.
struct GroundAnswer {
  be<float> radius;
  be<float> top;     // +4
  be<float> bottom;  // +8
};
static_assert(offsetof(GroundAnswer, bottom) == 8);

// A light colour: red, green, blue and the darkness the luminance leaves.
struct LightColour {
  uint8_t parts[4];
};
static_assert(sizeof(LightColour) == 4);

// The draw pass's depth record: past the start depth a thing is seen only
// up to the far limit, which grows with the depth.
struct DepthLimitRecord {
  be<uint32_t> word0;
  be<float> far_limit;    // +4
  be<float> start_depth;  // +8
};
static_assert(offsetof(DepthLimitRecord, far_limit) == 4 && offsetof(DepthLimitRecord, start_depth) == 8);

}  // namespace tb
