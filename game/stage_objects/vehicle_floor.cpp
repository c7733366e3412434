// A ground vehicle set onto the collision floor under four contact nodes of
// its model, and the level of the distance from the current player.
#include <cmath>
#include <limits>

#include "world_records/world_records.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "tb_pch/points.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"

using namespace tb;

namespace tb {
namespace {


// Sets a ground vehicle on the collision floor and turns the player's distance into a level.
// ActiveObjectMotionStep places four model nodes in the world with a yaw-and-scale matrix, then
// walks the collision tiles from the object to each node for the floor height there. If all four
// walks succeed, the object's matrix tilts to the floor; if one fails, it stays upright. Either
// way the new height goes to both the object and its position record. PlayerDistanceLevel shares
// no state with this step.
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Point3 unit(Point3 v, float one) {
  const float inv = one / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x * inv, v.y * inv, v.z * inv};
}

// The y part of cross(a, b) alone, enough to compare corner normals before one is built in full.
float cross_y(Point3 a, Point3 b) { return a.z * b.x - a.x * b.z; }
Point3 cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The data block of node `index` of the model's node table.
uint32_t node_data(const uint8_t* base, uint32_t model, uint32_t index) {
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  const uint32_t node = Load32(base, View<ModelHeader>(base, header).special_nodes + 4 * index);
  return View<ModelNode>(base, node).data.get();
}

void rotation_y_scaled(PPCContext& ctx, uint8_t* base, float yaw, float scale, uint32_t matrix) {
  slots::MatrixRotationY.Call(ctx, base, yaw, matrix);
  slots::MatrixScale3x3.Call(ctx, base, scale, matrix);
}

// The slot leaves its result in f1, so it must be read before another guest call overwrites that
// register.
float floor_height(PPCContext& ctx, uint8_t* base, uint32_t triangle, float x, float z) {
  slots::TileFloorHeight.Call(ctx, base, triangle, x, z);
  return static_cast<float>(ctx.f1.f64);
}

float crt_trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float angle) {
  ctx.f1.f64 = angle;
  slot.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// Casting NaN or an out-of-range float to int32_t is undefined in C++, so those cases are settled
// first: 3e9 gives 2147483647, NaN gives 0, and 254.9 is cut to 254.
int32_t truncate_saturating(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace
}  // namespace tb

// Returns 1 when the floor was found under all four nodes, else 0. Only the height, the matrix and
// nothing of x or z change.
TB_GUEST_SIGNED_FUNCTION(ActiveObjectMotionStep, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t position = obj.position, model = obj.model;
  auto& pr = View<PositionRecord>(base, position);
  const float scale = View<ModelRecord>(base, model).scale.get(), yaw = View<VehicleRecord>(base, object).heading.get();
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);
  const float x = obj.place[0], z = obj.place[2];
  const uint32_t matrix_at = object + 24;

  // Locals: the placement matrix, the four world points and the walk's word.
  GuestFrame frame(ctx, 64 + 48 + 16);
  const uint32_t placement = frame.locals(), points = placement + 64, scratch = points + 48;
  rotation_y_scaled(ctx, base, yaw, scale, placement);
  slots::MatrixSetTranslation.Call(ctx, base, object + 88, placement);
  Point3 p[4];
  for (uint32_t i = 0; i < 4; ++i) {
    slots::Matrix4TransformPoint.Call(ctx, base, placement, node_data(base, model, i + 1), points + 12 * i);
  }
  uint32_t grounded = 1;
  for (uint32_t i = 0; i < 4; ++i) {
    p[i] = LoadPoint3(base, points + 12 * i);
    // The walk leaves the triangle it reached in scratch, so the word is reset to the object's own
    // triangle for each node; every walk starts from the object's x and z.
    Store32(base, scratch, pr.triangle);
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, scratch, x, z, p[i].x, p[i].z) == 0) {
      grounded = 0;
    } else {
      p[i].y = floor_height(ctx, base, Load32(base, scratch), p[i].x, p[i].z);
    }
  }
  const float offset = LoadF32(base, node_data(base, model, 6) + 12);
  float y;
  if (grounded != 0) {
    // The loop P1 -> P2 -> P4 -> P3 -> P1.
    const Point3 a = unit(sub(p[1], p[0]), one), b = unit(sub(p[3], p[1]), one);
    const Point3 c = unit(sub(p[2], p[3]), one), d = unit(sub(p[0], p[2]), one);
    // The y parts of the normals at corners P2, P4, P3 and P1, each from the two edges that meet
    // there.
    const float ay = cross_y(a, b), by = cross_y(b, c), cy = cross_y(c, d), dy = cross_y(d, a);
    Point3 n;
    // The corner normal with the largest y wins: 0.90, 0.95, 0.97, 0.96 picks cross(c, d). On a
    // tie the earlier of the four is kept.
    if (!(by > ay || cy > ay || dy > ay)) {
      n = cross(a, b);
    } else if (cy > by) {
      n = cy < dy ? cross(d, a) : cross(c, d);
    } else {
      n = by >= dy ? cross(b, c) : cross(d, a);
    }
    const float s = crt_trig(ctx, base, slots::CrtSin, yaw), co = crt_trig(ctx, base, slots::CrtCos, yaw);
    // The row stores below write three floats each, so the identity supplies the fourth column and
    // a last row without translation.
    slots::MatrixIdentity.Call(ctx, base, matrix_at);
    // This is n crossed with the heading (s, zero, co). For level ground, n = (0, 1, 0), it gives
    // (co, 0, -s), and the third row becomes (s, 0, co), a plain yaw.
    const Point3 row0{n.y * co - n.z * zero, n.z * s - n.x * co, n.x * zero - n.y * s};
    StorePoint3(base, matrix_at + 16, n);
    StorePoint3(base, matrix_at, row0);
    StorePoint3(base, matrix_at + 32, cross(row0, n));
    slots::MatrixScale3x3.Call(ctx, base, scale, matrix_at);
    // The matrix holds no translation, so the result is node 1's offset from the object's origin.
    // The points buffer can be reused because p already holds copies.
    slots::Matrix4TransformPoint.Call(ctx, base, matrix_at, node_data(base, model, 1), points);
    const float ry = View<Vec3>(base, points).y;
    // Floor 100, offset 2, scale 0.5 and ry -10 give y = 109, which puts node 1 at 99.
    y = -(offset * scale - p[0].y) - ry;
  } else {
    rotation_y_scaled(ctx, base, yaw, scale, matrix_at);
    // The floor under the object itself stands in for the nodes' floors. A yaw leaves heights
    // alone, so node 1's own y needs only the scale.
    const float g = floor_height(ctx, base, pr.triangle, x, z);
    y = g - (LoadF32(base, node_data(base, model, 1) + 4) + offset) * scale;
  }
  obj.place[1] = y;
  pr.y = y;
  return grounded;
}

// Far is tested first and gives 255. On the ramp, near 100, far 300, near_level 0.2 and d 200 give
// k * 0.6, taking the end constant as 1.
TB_GUEST_SIGNED_FUNCTION(PlayerDistanceLevel, uint32_t point, float near, float far, float near_level) {
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const auto& at = View<Vec3>(base, point);
  const float dx = at.x - bp.x;
  const float dy = at.y - bp.y;
  const float dz = at.z - bp.z;
  const float d = std::sqrt(dy * dy + dz * dz + dx * dx);
  const float k = ImageFloat(base, kImageDistanceLevelScale);
  int32_t level;
  if (d > far) {
    level = 255;
  } else if (d < near) {
    level = truncate_saturating(k * near_level);
  } else {
    // Near and far equal: the ramp has no length, its start stands (no 0 / 0).
    const float span = far - near;
    const float t = span == 0.0f ? 0.0f : (ImageFloat(base, kConstAD8) - near_level) * (d - near) / span;
    level = truncate_saturating(k * (near_level + t));
  }
  return static_cast<uint32_t>(level);
}
