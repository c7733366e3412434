// An object's model box: how far it reaches along a world axis once turned
// by the object's matrix, and the outline it covers on the ground plane
// with its vertical span.
#include <cmath>

#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Turns a model's box by a matrix and derives from it the bounds along each world axis and a
// convex outline on the ground plane. The matrix step drives this: it fetches the box, builds a
// matrix with the object's place in it, has the outline points written into the object's outline
// block and then fills in the height range. The collision query later hands out that stored block
// without working anything out, so the step has to run again after the object's matrix or place
// changes.
constexpr uint8_t kDroppedOutlineKind = 40;

// Rounds once instead of twice; together with the fixed x, y, z order of the sums this settles the
// last bits of a bound.
float fused(float a, float b, float c) { return static_cast<float>(std::fma(a, b, c)); }

// One bound of the box along column c of the matrix.
float box_bound(const uint8_t* base, uint32_t box, uint32_t matrix, uint32_t column, bool largest) {
  const float threshold = ImageFloat(base, kConstA80);
  // The box holds minimum and maximum in pairs at +4 (x), +12 (y) and +20 (z). With a threshold of
  // 0, coefficients 2, -1, 0 and a box of x 1..3 and y 4..6, the largest bound is 3*2 - 4 = 2 and
  // the smallest 1*2 - 6 = -4.
  const auto pick = [&](float e, uint32_t minimum_at) {
    const bool take_max = largest ? e > threshold : e < threshold;
    return LoadF32(base, box + minimum_at + (take_max ? 4 : 0));
  };
  const float e0 = LoadF32(base, matrix + column), e1 = LoadF32(base, matrix + 16 + column),
              e2 = LoadF32(base, matrix + 32 + column);
  float s = pick(e0, 4) * e0;
  s = fused(pick(e1, 12), e1, s);
  return fused(pick(e2, 20), e2, s);
}

double bound_function(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t column, bool largest) {
  return box_bound(base, arg1, arg2, column, largest);
}

struct Corner {
  double x, z;
};

}  // namespace

// The six bounds take the box data and then the matrix. They differ in the column's byte offset (0
// x, 4 y, 8 z) and leave out the translation row, so results are relative to the object's origin.
TB_GUEST_SIGNED_FUNCTION(BoxMinX, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 0, false); }
TB_GUEST_SIGNED_FUNCTION(BoxMaxX, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 0, true); }
TB_GUEST_SIGNED_FUNCTION(BoxMinY, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 4, false); }
TB_GUEST_SIGNED_FUNCTION(BoxMaxY, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 4, true); }
TB_GUEST_SIGNED_FUNCTION(BoxMinZ, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 8, false); }
TB_GUEST_SIGNED_FUNCTION(BoxMaxZ, uint32_t arg1,
                         uint32_t arg2) { return bound_function(ctx, base, arg1, arg2, 8, true); }

// Gives the address of the box data, or 0 when the object has no model, the model no header, or
// the header no box node.
TB_GUEST_SIGNED_FUNCTION(ObjectModelQuery, uint32_t arg1) {
  const uint32_t instance = View<ObjectRecord>(base, arg1).model.get();
  const uint32_t header = instance != 0 ? View<ModelRecord>(base, instance).header.get() : 0;
  return header != 0 ? slots::ModelInstanceQuery.Call(ctx, base, header) : 0;
}

// Takes its arguments from registers: the x, y and z pairs of the box in f1 to f6, the matrix in
// r9, the point array in r10, and the address of the count as stack argument 9.
TB_GUEST_FUNCTION(ObjectGeometryMath) {
  const double bx[2] = {static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64)};
  const double by[2] = {static_cast<float>(ctx.f3.f64), static_cast<float>(ctx.f4.f64)};
  const double bz[2] = {static_cast<float>(ctx.f5.f64), static_cast<float>(ctx.f6.f64)};
  const uint32_t matrix = ctx.r9.u32, points = ctx.r10.u32, count_word = StackArgument(base, ctx, 9);
  const auto m = [&](uint32_t k) { return static_cast<double>(LoadF32(base, matrix + 4 * k)); };
  Corner c[8];
  // The bits of i choose minimum or maximum: 4 for x, 2 for y, 1 for z, so corner 5 is x maximum,
  // y minimum, z maximum. Height is dropped after the turn.
  for (uint32_t i = 0; i < 8; ++i) {
    const double x = bx[(i >> 2) & 1], y = by[(i >> 1) & 1], z = bz[i & 1];
    c[i] = {x * m(0) + y * m(4) + z * m(8), x * m(2) + y * m(6) + z * m(10)};
  }
  const auto best = [&](auto better) {
    uint32_t b = 0;
    for (uint32_t i = 1; i < 8; ++i)
      if (better(c[i], c[b])) b = i;
    return b;
  };
  // The tie rules keep the four extremes apart on a box in line with the axes: for x 0..4 and z
  // 0..2 they give (0,0), (0,2), (4,2) and (4,0).
  const uint32_t a = best([](Corner p, Corner q) { return p.x < q.x || (p.x == q.x && p.z < q.z); });
  const uint32_t bb = best([](Corner p, Corner q) { return p.z > q.z || (p.z == q.z && p.x < q.x); });
  const uint32_t cc = best([](Corner p, Corner q) { return p.x > q.x || (p.x == q.x && p.z > q.z); });
  const uint32_t d = best([](Corner p, Corner q) { return p.z < q.z || (p.z == q.z && p.x > q.x); });
  uint32_t list[8], listed = 0;
  for (uint32_t i = 0; i < 8; ++i)
    if (i != a && i != bb && i != cc && i != d) list[listed++] = i;
  uint32_t count = 0;
  const auto put = [&](uint32_t i) {
    StoreF32(base, points + 8 * count, static_cast<float>(c[i].x));
    StoreF32(base, points + 8 * count + 4, static_cast<float>(c[i].z));
    ++count;
  };
  // Adds the first remaining corner strictly outside the edge from p to q. For p (0,0) and q
  // (4,0), corner (2,-1) gives 4 > 0 and is added, (2,1) gives -4 and is not; a corner on the edge
  // is left out too.
  const auto arc = [&](uint32_t p, uint32_t q) {
    for (uint32_t n = 0; n < listed && n < 4; ++n) {
      const Corner& k = c[list[n]];
      if ((c[p].x - c[q].x) * (k.z - c[q].z) > (c[p].z - c[q].z) * (k.x - c[q].x)) {
        put(list[n]);
        return;
      }
    }
  };
  // The order runs round the outline. Four extremes and at most one corner per arc make 4 to 8
  // points, which the outline block's eight places can hold.
  put(a), arc(a, d), put(d), arc(d, cc), put(cc), arc(cc, bb), put(bb), arc(bb, a);
  Store32(base, count_word, count);
  const auto& origin = View<Matrix4x4>(base, matrix).m[3];
  const float tx = origin[0], tz = origin[2];
  for (uint32_t i = 0; i < count; ++i) {
    StoreF32(base, points + 8 * i, LoadF32(base, points + 8 * i) + tx);
    StoreF32(base, points + 8 * i + 4, LoadF32(base, points + 8 * i + 4) + tz);
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectMatrixStep, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t outline = obj.outline;
  if (outline == 0) return;
  const uint32_t box = slots::ObjectModelQuery.Call(ctx, base, object);
  if (box == 0) {
    // An outline needs a box; a model without one keeps its old outline.
    rex::GetLogger("stage")->warn("Stage objects: an object with an outline has no box in its model");
    return;
  }
  // The place goes into a copy, so the object's own matrix is left as it is.
  GuestFrame frame(ctx, 64, 9);
  const uint32_t local = frame.locals();
  slots::MatrixCopy.Call(ctx, base, object + kObjMatrix, local);
  slots::MatrixSetTranslation.Call(ctx, base, object + kObjPlace, local);
  // Filled just before the call, since the matrix calls above work through the same ctx registers.
  for (uint32_t k = 0; k < 6; ++k) ctx.fpr(1 + k).f64 = LoadF32(base, box + 4 + 4 * k);
  SetStackArgument(base, ctx, 9, outline);
  CallGuest(ctx, base, slots::ObjectGeometryMath, {0, 0, 0, 0, 0, 0, local, outline + 4});
  const float y = obj.place[1];
  auto& block = View<ObjectOutline>(base, outline);
  // box_bound leaves the translation out, so the object's height is added here.
  block.bottom = y + box_bound(base, box, local, 4, false);
  block.top = y + box_bound(base, box, local, 4, true);
  if (obj.kind == kDroppedOutlineKind) block.bottom = block.bottom - ImageFloat(base, kConstB7C);
}

// Hands out the address of the live points, not a copy. With a count of 0 the other three outputs
// are left unwritten, so callers must look at the count first.
TB_GUEST_SIGNED_FUNCTION(ObjectCollisionData, uint32_t position, uint32_t vertices, uint32_t count, uint32_t top,
                         uint32_t bottom) {
  auto& pr = View<PositionRecord>(base, position);
  const uint32_t object = pr.owner;
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t outline = object != 0 ? obj.outline : 0;
  if (outline == 0 || (obj.flag_byte & kObjByteSwitchedOff) != 0) {
    Store32(base, count, 0);
    return;
  }
  const auto& block = View<ObjectOutline>(base, outline);
  Store32(base, vertices, outline + offsetof(ObjectOutline, points));
  Store32(base, count, block.count);
  StoreF32(base, top, block.top);
  StoreF32(base, bottom, block.bottom);
}
