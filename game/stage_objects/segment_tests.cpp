// Segment tests of one thing for the nearest-hit search of a move: an object
// and what hangs on it, its model or the prism of its outline, a character's
// model, a ray against a sphere and a box node by id.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "tb_pch/points.h"
#include "stage_objects/object_records.h"
#include "stage_objects/query_records.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Both matrix fills, for objects and for characters, pass this count along with their buffer, so
// neither buffer may hold fewer matrices than it says.
constexpr uint32_t kSegmentMatrixCount = 33;
constexpr uint8_t kBoxNodeKind = 10;

float dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A ground-plane normal facing back along the segment.
Point3 back_normal(const uint8_t* base, Point3 u) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // A vertical direction has no ground-plane part and would divide by zero below, so it gets +z.
  // Otherwise y is dropped and the rest scaled to length one: u = (0.6, -0.8, 0) gives (-1, 0, 0).
  if (u.x == zero && u.z == zero) return {zero, zero, one};
  Point3 n{-u.x, zero, -u.z};
  const float s = one / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return {n.x * s, n.y * s, n.z * s};
}

// The hit model and part-id table of a model instance by the set selector.
struct HitModel {
  uint32_t model, table;
};
// With the graphics mode nonzero, the model at header +36 is used if it has data, else the one at
// +44. The table follows the mode alone: +52 when it is nonzero, +56 when it is zero.
HitModel hit_model(PPCContext& ctx, uint8_t* base, uint32_t instance) {
  const uint32_t header = View<ModelRecord>(base, instance).header.get();
  const bool first = Load8(base, kGraphicsMode) != 0;
  const uint32_t first_model = Load32(base, header + 36);
  const bool use_first = first && slots::ModelHasData.Call(ctx, base, first_model) != 0;
  return {use_first ? first_model : Load32(base, header + 44), Load32(base, header + (first ? 52 : 56))};
}

// Linear search for a part id. A missing table, a count of zero or less and an unknown id give 0,
// which is also the index of the first entry, so a caller can't tell a miss from a match there.
uint32_t part_index(const uint8_t* base, uint32_t instance, uint32_t table, uint32_t id) {
  const int32_t count = static_cast<int32_t>(Load32(base, View<ModelRecord>(base, instance).header.get() + 48));
  if (table == 0 || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (Load32(base, table + 4u * static_cast<uint32_t>(i)) == id) return static_cast<uint32_t>(i);
  return 0;
}

// The bounding-radius pre-test along the segment.
bool near_segment(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t instance, Point3 a, Point3 u, float length,
                  float* radius) {
  // The scale comes back in f1, so it must be read before another call overwrites it. It serves as
  // the bounding radius.
  slots::ModelEffectiveScale.Call(ctx, base, instance);
  const float r = static_cast<float>(ctx.f1.f64);
  *radius = r;
  const auto& p = View<PositionRecord>(base, position);
  // h is how far along the segment the position lies. A position with a parent uses zero instead
  // of its own coordinates, so it passes for any radius and length that aren't negative. With r =
  // 50 and length = 200, h = -60 is refused and h = 240 passes. Sideways distance isn't tested
  // here.
  const float h = p.parent.get() != 0 ? ImageFloat(base, kConstA80) : dot(sub({p.x, p.y, p.z}, a), u);
  return !(h < -r || h > r + length);
}

}  // namespace
}  // namespace tb

// Tests the object, then recurses into what hangs on it. x, n and d are the caller's running best:
// d goes in as the distance to beat and is lowered by each nearer hit, so the order of the
// children doesn't decide the nearest. The result is 1 if anything in the tree improved it.
TB_GUEST_FUNCTION(SegmentVersusObjectTree) {
  const uint32_t object = ctx.r3.u32, a = ctx.r4.u32, end = ctx.r5.u32, u = ctx.r6.u32;
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t va = ctx.r8.u32, vu = ctx.r9.u32, x = ctx.r10.u32;
  const double length = ctx.f1.f64;
  // Both are read before the frame opens, because argument slots 9 and 10 are refilled below for
  // the outgoing calls.
  const uint32_t n = StackArgument(base, ctx, 9), d = StackArgument(base, ctx, 10);
  GuestFrame frame(ctx, 48, 12);
  // The object's own answer goes to locals first, so a hit farther than d leaves the caller's x, n
  // and d as they were.
  const uint32_t slot = frame.locals(), point = slot + 4, normal = slot + 16, model = slot + 28, node = slot + 32;
  SetStackArgument(base, ctx, 9, normal);
  SetStackArgument(base, ctx, 10, slot);
  SetStackArgument(base, ctx, 11, model);
  SetStackArgument(base, ctx, 12, node);
  ctx.f1.f64 = length;
  uint32_t result = 0;
  const uint32_t position = obj.position;
  // The local distance is only written on a hit, so the return value has to be checked before it
  // is compared.
  if (CallGuest(ctx, base, slots::SegmentVersusObject, {object, a, end, u, 0, va, vu, point}) != 0 &&
      LoadF32(base, slot) < LoadF32(base, d)) {
    StoreF32(base, d, LoadF32(base, slot));
    StorePoint3(base, x, LoadPoint3(base, point));
    StorePoint3(base, n, LoadPoint3(base, normal));
    // On the prism path these words were already set, with zeroes for part, model and node; here
    // they get the model and node the object test reported. All ones as the part marks a hit that
    // carries no character part.
    Store32(base, kModelHitFound, position);
    Store32(base, kSegmentHitPart, 0xFFFFFFFFu);
    Store32(base, kSegmentHitModel, Load32(base, model));
    Store32(base, kSegmentHitNode, Load32(base, node));
    result = 1;
  }
  const auto& p = View<PositionRecord>(base, position);
  if ((p.flags & kPositionFlagDrawn) != 0) {
    for (uint32_t child = p.last_child.get(); child != 0; child = View<PositionRecord>(base, child).previous.get()) {
      const auto& c = View<PositionRecord>(base, child);
      // Undrawn children are skipped with everything below them, so within this walk only the root
      // object can reach the prism test.
      if ((c.flags & kPositionFlagDrawn) == 0) continue;
      // The object's own call had these slots pointing at the locals, and f1 no longer holds the
      // length after a call, since the radius is returned there. All three are set again for each
      // child.
      SetStackArgument(base, ctx, 9, n);
      SetStackArgument(base, ctx, 10, d);
      ctx.f1.f64 = length;
      if (CallGuest(ctx, base, slots::SegmentVersusObjectTree, {c.owner.get(), a, end, u, 0, va, vu, x}) != 0)
        result = 1;
    }
  }
  ctx.r3.u64 = result;
}

// A drawn object is tested against its model, an undrawn one against the prism of its outline. a
// and u give the segment in world space, va and vu the same start and direction in view space. The
// distance is stored through stack argument 10 on success.
TB_GUEST_FUNCTION(SegmentVersusObject) {
  const uint32_t object = ctx.r3.u32, a_at = ctx.r4.u32, end = ctx.r5.u32, u_at = ctx.r6.u32;
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t va = ctx.r8.u32, vu = ctx.r9.u32, x = ctx.r10.u32;
  const float length = static_cast<float>(ctx.f1.f64);
  const uint32_t n = StackArgument(base, ctx, 9), slot = StackArgument(base, ctx, 10);
  const uint32_t model_out = StackArgument(base, ctx, 11), node_out = StackArgument(base, ctx, 12);
  const uint32_t position = obj.position, instance = obj.model;
  const Point3 a = LoadPoint3(base, a_at), u = LoadPoint3(base, u_at);
  float radius = 0;
  if (!near_segment(ctx, base, position, instance, a, u, length, &radius)) {
    ctx.r3.u64 = 0;
    return;
  }
  if ((View<PositionRecord>(base, position).flags & kPositionFlagDrawn) != 0) {
    if (slots::SegmentVersusObjectModel.Call(ctx, base, object, va, vu, x, n, model_out, node_out) == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    // The model test shoots a ray whose reach is an image constant, not this segment's length, so
    // a hit may lie past the end. With length = 100, a hit at t = 130 returns 0 and leaves the
    // distance unwritten, though point, normal, model and node are already filled in.
    const float t = dot(sub(LoadPoint3(base, x), a), u);
    const bool within = t >= ImageFloat(base, kConstA80) && t <= length;
    if (within) StoreF32(base, slot, t);
    ctx.r3.u64 = within;
    return;
  }
  if (slots::RayHitsSphere.Call(ctx, base, a_at, u_at, object + 88, radius) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // The prism test only accepts a hit nearer than the distance it is handed, so starting from the
  // length limits it to the segment.
  StoreF32(base, slot, length);
  if (slots::SegmentVersusPrism.Call(ctx, base, position, a_at, end, u_at, x, n, slot) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Store32(base, model_out, instance);
  // A prism hit belongs to no particular node, so the model's first one is reported.
  Store32(base, node_out, View<ModelRecord>(base, instance).header.at(base).first_node.get());
  ctx.r3.u64 = 1;
}

// Works in view space: the ray from va along vu meets the posed model, then point and normal are
// taken to world space. It reports the first hit of the ray without comparing distances; the
// caller does the clipping.
TB_GUEST_SIGNED_FUNCTION(SegmentVersusObjectModel, uint32_t object, uint32_t va, uint32_t vu, uint32_t x, uint32_t n,
                         uint32_t arg6, uint32_t arg7) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t model_out = arg6, node_out = arg7;
  const uint32_t position = obj.position, instance = obj.model;
  const HitModel g = hit_model(ctx, base, instance);
  GuestFrame frame(ctx, 80, 10);
  const uint32_t end = frame.locals(), point = end + 16, normal = end + 32, copy = end + 48, part = end + 64;
  const float factor = ImageFloat(base, kConst3F1C);
  const Point3 s = LoadPoint3(base, va), dir = LoadPoint3(base, vu);
  StorePoint3(base, end, {std::fma(dir.x, factor, s.x), std::fma(dir.y, factor, s.y), std::fma(dir.z, factor, s.z)});
  // Both ray tests below read this buffer, so it has to be filled first.
  slots::UpdateModelMatrices.Call(ctx, base, position, instance, kSegmentObjectMatrices,
                                  static_cast<int32_t>(kSegmentMatrixCount));
  const bool parts = static_cast<int32_t>(slots::ModelDataWord28.Call(ctx, base, g.model)) > 0 &&
                     (position == 0 || slots::IsSpecialModelData.Call(ctx, base, position, instance) != 0);
  uint32_t hit;
  if (parts) {
    hit = slots::RayTestModelParts.Call(ctx, base, g.model, va, end, kSegmentObjectMatrices,
                                        static_cast<int32_t>(Load32(base, View<ModelRecord>(base, instance).header.get() + 48)),
                                        point, normal, copy, part, 0u);
  } else {
    hit = slots::RayTestModel.Call(ctx, base, g.model, va, end, kSegmentObjectMatrices, point, normal, copy, part);
  }
  if (hit == 0) {
    return 0;
  }
  // The hit part id becomes a table index and the index a node. When no node is found the model's
  // first node stands in, so a hit doesn't report node 0 while the model has nodes.
  const uint32_t index = part_index(base, instance, g.table, Load32(base, part));
  uint32_t node = slots::ModelFindNodeByPart.Call(ctx, base, instance, static_cast<int32_t>(index));
  if (node == 0) node = View<ModelRecord>(base, instance).header.at(base).first_node.get();
  const uint32_t view_to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
  StorePoint3(base, x, LoadPoint3(base, point));
  slots::MatrixTransformPoint.Call(ctx, base, view_to_world, x);
  Point3 nv = LoadPoint3(base, normal);
  // The normal is turned against the ray while both are still in view space; after the rotation
  // below, dir would no longer match it. For dir = (0, 0, 1), a normal of (0, 0, 1) becomes (0, 0,
  // -1).
  if (dot(nv, dir) > ImageFloat(base, kConstA80)) nv = {-nv.x, -nv.y, -nv.z};
  StorePoint3(base, n, nv);
  slots::MatrixRotateVector.Call(ctx, base, view_to_world, n);
  nv = LoadPoint3(base, n);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // A zero normal can't be scaled to length one, so it is replaced by +z.
  if (nv.x == zero && nv.y == zero && nv.z == zero) {
    StorePoint3(base, n, {zero, zero, one});
  } else {
    const float f = one / std::sqrt(nv.x * nv.x + nv.y * nv.y + nv.z * nv.z);
    StorePoint3(base, n, {nv.x * f, nv.y * f, nv.z * f});
  }
  Store32(base, model_out, instance);
  Store32(base, node_out, node);
  return 1;
}

// Treats the outline as walls between bottom and top and finds the first one the segment crosses.
// d is read and written: a hit counts only if it is nearer than the value already there.
TB_GUEST_SIGNED_FUNCTION(SegmentVersusPrism, uint32_t position, uint32_t a_at, uint32_t end_at, uint32_t u_at,
                         uint32_t x, uint32_t n, uint32_t d) {
  GuestFrame frame(ctx, 96);
  const uint32_t outline = frame.locals(), count = outline + 4, top = outline + 8, bottom = outline + 12;
  const uint32_t seg = outline + 16, edge = outline + 32, q = outline + 48, ends = outline + 64;
  auto& answer = View<CollisionAnswer>(base, outline);
  // A count left at zero means no outline, so both words are cleared before the call that may fill
  // them.
  answer.outline = 0;
  answer.count = 0;
  WorldGeometryCallsUp().position_collision_data.Call(ctx, base, position, outline, count, top, bottom);
  const int32_t points = answer.count;
  if (points <= 0) {
    return 0;
  }
  const Point3 a = LoadPoint3(base, a_at), e = LoadPoint3(base, end_at), u = LoadPoint3(base, u_at);
  const float hi = answer.top, lo = answer.bottom;
  // Refused only when both ends are above the top or both below the bottom. With a span of 0 to
  // 100, heights 150 and 50 go on to the walls.
  if ((a.y > hi && e.y > hi) || (a.y < lo && e.y < lo)) {
    return 0;
  }
  auto& sg = View<OutlineEdge>(base, seg);
  auto& ed = View<OutlineEdge>(base, edge);
  sg.from.x = a.x, sg.from.z = a.z, sg.to.x = e.x, sg.to.z = e.z;
  const uint32_t at = answer.outline;
  // Starts at one, so a crossing counts only with a fraction below that. The comparison is strict:
  // of two equal fractions the earlier edge is kept.
  float best = ImageFloat(base, kConstAD8);
  int32_t kept = -1;
  for (int32_t i = 0; i < points; ++i) {
    // Points are 8 bytes apart and the last edge closes the outline: with four points, i = 3 joins
    // point 3 to point 0.
    const uint32_t p0 = at + 8u * static_cast<uint32_t>(i), p1 = at + 8u * static_cast<uint32_t>((i + 1) % points);
    const auto &q0 = View<OutlinePoint>(base, p0), &q1 = View<OutlinePoint>(base, p1);
    ed.from.x = q0.x, ed.from.z = q0.z;
    ed.to.x = q1.x, ed.to.z = q1.z;
    if (slots::SegmentsCross2D.Call(ctx, base, a.x, a.z, e.x, e.z, float(q0.x), float(q0.z), float(q1.x),
                                    float(q1.z)) == 0)
      continue;
    // The call takes addresses, which is why the segment and the edge were copied into the frame.
    // Its result is in f1 and must be read at once.
    slots::InterpolateFloatPair.Call(ctx, base, seg, seg + 8, edge, edge + 8);
    const float fraction = static_cast<float>(ctx.f1.f64);
    if (fraction < best) {
      best = fraction;
      kept = i;
    }
  }
  if (kept < 0) {
    return 0;
  }
  const uint32_t p0 = at + 8u * static_cast<uint32_t>(kept), p1 = at + 8u * static_cast<uint32_t>((kept + 1) % points);
  const float zero = ImageFloat(base, kConstA80);
  const auto &q0 = View<OutlinePoint>(base, p0), &q1 = View<OutlinePoint>(base, p1);
  StorePoint3(base, ends, {q0.x, zero, q0.z});
  StorePoint3(base, ends + 12, {q1.x, zero, q1.z});
  StageObjectsCallsUp().intersect_line_with_ray_xz.Call(ctx, base, ends, ends + 12, a_at, u_at, q);
  const Point3 hit = LoadPoint3(base, q);
  // The distance is measured along u, so u has to be of length one for t to compare with d.
  const float t = dot(sub(hit, a), u);
  if (!(LoadF32(base, d) > t)) {
    return 0;
  }
  StoreF32(base, d, t);
  StorePoint3(base, x, hit);
  // The normal faces back along the segment; the direction of the crossed wall plays no part in
  // it.
  StorePoint3(base, n, back_normal(base, u));
  Store32(base, kModelHitFound, position);
  Store32(base, kSegmentHitPart, 0);
  Store32(base, kSegmentHitModel, 0);
  Store32(base, kSegmentHitNode, 0);
  return 1;
}

// Like the object test, but an undrawn character is simply missed, with no prism to fall back on.
// The ray ends at the given length, and d is both the distance to beat and the place for the new
// one.
TB_GUEST_FUNCTION(SegmentVersusCharacterModel) {
  const uint32_t owner = ctx.r3.u32, a_at = ctx.r4.u32, u_at = ctx.r5.u32;
  const uint32_t va = ctx.r7.u32, vu = ctx.r8.u32, x = ctx.r9.u32, n = ctx.r10.u32;
  const float length = static_cast<float>(ctx.f1.f64);
  const uint32_t d = StackArgument(base, ctx, 9);
  const uint32_t position = Load32(base, owner + 24), instance = Load32(base, owner + 28);
  const Point3 a = LoadPoint3(base, a_at), u = LoadPoint3(base, u_at);
  float radius = 0;
  if (!near_segment(ctx, base, position, instance, a, u, length, &radius) ||
      (View<PositionRecord>(base, position).flags & kPositionFlagDrawn) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const HitModel g = hit_model(ctx, base, instance);
  slots::ComputeModelNodeMatrices.Call(ctx, base, instance, kSegmentCharacterMatrices,
                                       static_cast<int32_t>(kSegmentMatrixCount), 0u, 0u);
  GuestFrame frame(ctx, 96, 10);
  const uint32_t s0 = frame.locals(), s1 = s0 + 16, point = s0 + 32, normal = s0 + 48, part = s0 + 64;
  const uint32_t world_to_view = slots::CurrentPlayerWord4484.Call(ctx, base);
  StorePoint3(base, s1, {std::fma(u.x, length, a.x), std::fma(u.y, length, a.y), std::fma(u.z, length, a.z)});
  slots::Matrix4TransformPoint.Call(ctx, base, world_to_view, a_at, s0);
  // s1 is converted in place: it holds the world end point until here and the view-space one
  // afterwards. The ray test needs both ends in view space.
  slots::Matrix4TransformPoint.Call(ctx, base, world_to_view, s1, s1);
  if (slots::RayTestModelParts.Call(ctx, base, g.model, s0, s1, kSegmentCharacterMatrices,
                                    static_cast<int32_t>(Load32(base, View<ModelRecord>(base, instance).header.get() + 48)),
                                    point, normal, 0u, part, 0u) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Measured in view space but used below as a world distance along u, which relies on the view
  // matrix keeping lengths. The hit point is rebuilt from a and u, so no transform back is needed.
  const float t = dot(sub(LoadPoint3(base, point), LoadPoint3(base, va)), LoadPoint3(base, vu));
  if (!(LoadF32(base, d) > t)) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreF32(base, d, t);
  StorePoint3(base, x, {std::fma(u.x, t, a.x), std::fma(u.y, t, a.y), std::fma(u.z, t, a.z)});
  StorePoint3(base, n, back_normal(base, u));
  Store32(base, kModelHitFound, position);
  // The raw part from the ray test is first mapped for this character; the mapped value is what
  // gets stored and what the box node search looks for. The stored node is 0 if no box node has
  // that id.
  const uint32_t hit_part = StageObjectsCallsUp().character_hit_part.Call(ctx, base, owner, Load32(base, part));
  Store32(base, kSegmentHitPart, hit_part);
  Store32(base, kSegmentHitModel, instance);
  Store32(base, kSegmentHitNode, slots::FindBoxNodeById.Call(ctx, base, instance, hit_part));
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(RayHitsSphere, uint32_t start, uint32_t direction, uint32_t centre, double radius) {
  const Point3 s = LoadPoint3(base, start), v = LoadPoint3(base, direction), c = LoadPoint3(base, centre);
  const float r = static_cast<float>(radius);
  const Point3 d = sub(c, s);
  const float t = dot(v, d);
  // A centre behind the start or level with it is a miss, even when the start is inside the
  // sphere.
  if (!(t > ImageFloat(base, kConstA80))) {
    return 0;
  }
  const float dd = dot(d, d), rr = r * r, vv = dot(v, v);
  // Compares squares to avoid a root and a division, and multiplying by vv lets the direction have
  // any length. For v = (2, 0, 0), d = (10, 3, 0) and r = 5, t * t = 400 and reach = (109 - 25) *
  // 4 = 336, a hit; with r = 2 reach is 420, a miss. The ray has no far end here.
  const float reach = (dd - rr) * vv;
  return !(t * t < reach);
}

// Walks the node tree depth first without a stack and returns the first box node with the id, or 0
// when the walk runs out.
TB_GUEST_SIGNED_FUNCTION(FindBoxNodeById, uint32_t instance, uint32_t id) {
  uint32_t node = View<ModelRecord>(base, instance).header.at(base).first_node.get();
  while (node != 0) {
    // The kind is checked first, because only a box node's data is read as starting with an id.
    if (View<ModelNode>(base, node).kind == kBoxNodeKind && Load32(base, View<ModelNode>(base, node).data.get()) == id) break;
    uint32_t next = View<ModelNode>(base, node).first_child.get();
    if (next == 0) {
      // At a leaf, climbs until the node or one of its ancestors has a next sibling. Passing the
      // top leaves next at 0, which ends the walk.
      for (uint32_t up = node; up != 0 && next == 0; up = View<ModelNode>(base, up).parent.get()) next = View<ModelNode>(base, up).next_sibling.get();
    }
    node = next;
  }
  return node;
}
