// K-d tree queries of mesh sections: the moving-box and standing-box
// entries, the leaf visit with its query stamps, the segment clips of the
// moving-box descents, and the query timers.
#include <chrono>

#include "scene/query_internal.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

KdQueryState& query(uint8_t* base) { return View<KdQueryState>(base, kKdQuery); }

// Assigns element by element so that each be<float> converts to guest byte order.
void store3(be<float> (&dst)[3], const F3& v) {
  for (unsigned k = 0; k < 3; ++k) dst[k] = v[k];
}

// The guest function returns its result through a pointer, so a slot on the guest stack is lent to
// it. The slot is cleared first and reads as 0, no scene, if the call leaves it alone.
uint32_t current_scene(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), 0);
  slots::GetCurrentScene.Call(ctx, base, frame.locals());
  return Load32(base, frame.locals());
}

// The mesh node's data offset leads to its block within the current scene, and the word at +4 is
// the address of the stamps. A result of 0 turns off the duplicate check in VisitKdLeaf.
uint32_t stamp_array(PPCContext& ctx, uint8_t* base, uint32_t mesh_node) {
  const uint32_t scene = current_scene(ctx, base);
  if (scene == 0) return 0;
  return Load32(base, scene + View<SceneNode>(base, mesh_node).data_offset + 4);
}

// Holds the totals from before the query and its starting tick, so that end_timers can add this
// query's share.
struct Timers {
  uint32_t query, leaf;
  uint64_t t0;
};
Timers start_timers(uint8_t* base) {
  Timers t{Load32(base, kQueryTime), Load32(base, kQueryLeafTime), 0};
  // Both totals start from zero, which lets the leaf visits sum up the time of this query alone.
  Store32(base, kQueryTime, 0);
  Store32(base, kQueryLeafTime, 0);
  t.t0 = ReadPerformanceCount();
  return t;
}
void end_timers(uint8_t* base, const Timers& t) {
  const uint64_t t1 = ReadPerformanceCount();
  const uint32_t leaf = Load32(base, kQueryLeafTime);
  // Leaf time is taken out of the query time, so the two totals do not overlap. With old totals of
  // 100 and 40, 30 ticks elapsed and 12 of them in leaves, the new totals are 118 and 52.
  // Subtracting the low 32 bits stays correct across a wrap while a query lasts less than 2^32
  // ticks, about 85 seconds.
  Store32(base, kQueryTime,
          t.query + (static_cast<uint32_t>(t1) - static_cast<uint32_t>(t.t0) - leaf));
  Store32(base, kQueryLeafTime, t.leaf + leaf);
}

// The stamp grows by one per query. Zero is passed over: it is the value of
// a stamp array that no query has touched.
void advance_stamp(uint8_t* base) {
  uint32_t stamp = Load32(base, kKdQueryStamp) + 1;
  if (stamp == 0) stamp = 1;
  Store32(base, kKdQueryStamp, stamp);
}

}  // namespace

uint64_t ReadPerformanceCount() {
  // The console's time base runs at 50 MHz.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // One tick at 50 MHz is 20 ns, so 1000 ns count as 50. The clock is steady, so differences
  // between two readings are not negative.
  return static_cast<uint64_t>(ns) / 20;
}

// Queues the leaf's cell as a debug box, then hands each triangle of the leaf to the query's
// callback and returns the OR of the results. The query state must be filled in before this runs.
uint32_t VisitKdLeaf(PPCContext& ctx, uint8_t* base, uint32_t leaf, const F3& min, const F3& max) {
  KdQueryState& kq = query(base);
  {
    // The frame ends with this block, so the guest stack is released before the callbacks run. The
    // timing also starts after it and leaves the debug box out.
    GuestFrame frame(ctx, 32);
    Store3(base, frame.locals(), min);
    Store3(base, frame.locals() + 16, max);
    CallGuest(ctx, base, slots::QueueDebugBox,
              {kq.shape, frame.locals(), frame.locals() + 16, 0, 255, 0});
  }
  const uint64_t t0 = ReadPerformanceCount();
  uint32_t acc = 0;
  const uint32_t section = kq.section, record = kq.record;
  const auto node = ReadRecord<KdNode>(base, leaf);
  const auto sec = ReadRecord<MeshSection>(base, section);
  for (uint32_t i = 0; i < node.value; ++i) {
    // A leaf holds no triangles itself: link points to a list of 16-bit triangle indices and value
    // is their number.
    const uint32_t idx = Load16(base, node.link + 2 * i);
    const uint32_t stamps = kq.stamps;
    if (stamps != 0) {
      // A triangle is skipped only when this very query tested it: after
      // the counter wraps, stamps left by earlier queries would otherwise
      // hide triangles from every later one.
      const uint32_t stamp = Load32(base, kKdQueryStamp);
      if (Load32(base, stamps + 4 * idx) == stamp) continue;
      // The mark is set before the test, so a triangle listed in several leaves reaches the
      // callback once per query.
      Store32(base, stamps + 4 * idx, stamp);
    }
    // The callback receives the address of the triangle but not its index, which it can find in
    // the record; this has to be written before the call.
    View<ModelQueryRecord>(base, record).triangle = idx;
    const uint32_t stride = sec.stride_a + sec.stride_b;
    acc |= CallGuestAddress(ctx, base, kq.callback,
                            {kq.shape, sec.triangles + 8 * idx, kq.mesh_node, sec.vertices, stride, record});
    // In mode 0 one hit is enough. Other modes go through the whole leaf, as a later triangle may
    // be hit earlier.
    if (acc != 0 && kq.mode == 0) break;
  }
  const uint64_t t1 = ReadPerformanceCount();
  Store32(base, kQueryLeafTime,
          Load32(base, kQueryLeafTime) + (static_cast<uint32_t>(t1) - static_cast<uint32_t>(t0)));
  return acc;
}

// Keeps the part of the segment on one side of the plane at p, with the plane first moved outwards
// by the scaled extent, so a box whose centre runs along the segment is not cut off too early.
// False means that nothing is left and the outputs are untouched, which the descents rely on.
bool ClipSegmentToHalfSpace(const uint8_t* base, const F3& a, const F3& b, bool upper_side,
                            const F3& extent, unsigned axis, F3& out_a, F3& out_b, float p) {
  const float widen = ImageFloat(base, kConst3254);
  const float q = upper_side ? std::fmaf(-extent[axis], widen, p) : std::fmaf(extent[axis], widen, p);
  const bool a_in = upper_side ? a[axis] >= q : a[axis] <= q;
  const bool b_in = upper_side ? b[axis] >= q : b[axis] <= q;
  if (!a_in && !b_in) return false;
  if (a_in && b_in) {
    out_a = a;
    out_b = b;
    return true;
  }
  // One end is inside and the other is not, so they differ on this axis and the divisor is not
  // zero. If widen were 1, then p = 10, extent 2 and the upper side give q = 8; from 4 to 12 that
  // is t = 4/8 = 0.5.
  const float t = (q - a[axis]) * Reciprocal(base, b[axis] - a[axis]);
  F3 moved = Add(a, Scale(Sub(b, a), t));
  // The cut is made at q, but the coordinate on the axis is set to p, so the new end lies exactly
  // on the plane that was not widened. It is computed in full before any output is written, which
  // allows the outputs to be the same variables as the inputs.
  moved[axis] = p;
  if (!a_in) {
    out_b = b;
    out_a = moved;
  } else {
    out_a = a;
    out_b = moved;
  }
  return true;
}

// Clips against lo and then hi. The first result goes to locals, so if either clip fails the
// outputs keep their values, also when they are the same variables as a and b.
bool ClipSegmentToSlab(const uint8_t* base, const F3& a, const F3& b, const F3& extent,
                       unsigned axis, F3& out_a, F3& out_b, float lo, float hi) {
  F3 la, lb;
  if (!ClipSegmentToHalfSpace(base, a, b, true, extent, axis, la, lb, lo)) return false;
  return ClipSegmentToHalfSpace(base, la, lb, false, extent, axis, out_a, out_b, hi);
}

// Clips against the six faces, each axis starting from the result of the one before. The loop does
// not stop at a miss, so the outputs then hold a mix of earlier results. The return value covers
// just the final clip, z against max; all_kept tells whether every clip left something.
bool ClipSegmentToBox(const uint8_t* base, const F3& min, const F3& max, const F3& a, const F3& b,
                      const F3& extent, F3& out_a, F3& out_b, bool* all_kept) {
  F3 la = a, lb = b;
  bool all = true, last = true;
  for (unsigned k = 0; k < 3; ++k) {
    const F3 in_a = k == 0 ? a : out_a, in_b = k == 0 ? b : out_b;
    all &= ClipSegmentToHalfSpace(base, in_a, in_b, true, extent, k, la, lb, min[k]);
    last = ClipSegmentToHalfSpace(base, la, lb, false, extent, k, out_a, out_b, max[k]);
    all &= last;
  }
  if (all_kept) *all_kept = all;
  return last;
}

// Fills the shared query state, clips the segment to the root box and descends. The mode is not
// set here or in BoxQuery; the value already in the state applies.
uint32_t RayQuery(PPCContext& ctx, uint8_t* base, const KdQueryArgs& a, const F3& start,
                  const F3& end, const F3& extent, const F3& root_min, const F3& root_max) {
  const Timers timers = start_timers(base);
  KdQueryState& kq = query(base);
  kq.section = a.section;
  kq.mesh_node = a.mesh_node;
  kq.shape = a.shape;
  kq.root = a.root;
  store3(kq.start, start);
  store3(kq.end, end);
  store3(kq.extent, extent);
  kq.callback = a.callback;
  kq.record = a.record;
  kq.culled = 0, kq.leaves = 0, kq.single_steps = 0, kq.both_taken = 0;
  kq.stamps = stamp_array(ctx, base, a.mesh_node);
  // The descents narrow cell and segment in place, so they get copies. The segment copies start as
  // the full segment because a failed clip may leave its outputs unwritten.
  F3 min = root_min, max = root_max, ls = start, le = end;
  bool kept = false;
  ClipSegmentToBox(base, root_min, root_max, start, end, extent, ls, le, &kept);
  uint32_t result = 0;
  // A segment that misses the widened root box leaves nothing to descend
  // with: no hit, rather than a descent from unset coordinates.
  if (kept) {
    // The format selects the node layout: 0 for split nodes, anything else for interval nodes. The
    // wrong descent would misread the tree.
    result = a.format == 0 ? RayDescendSplit(ctx, base, a.root, min, max, ls, le)
                           : RayDescendInterval(ctx, base, a.root, min, max, ls, le);
  }
  end_timers(base, timers);
  // With a new number, each triangle marked by this query counts as untested for the next one.
  // Doing this before the descent has ended would let triangles be tested twice.
  advance_stamp(base);
  return result;
}

uint32_t BoxQuery(PPCContext& ctx, uint8_t* base, const KdQueryArgs& a, const F3& centre,
                  const F3& half, const F3& root_min, const F3& root_max) {
  const Timers timers = start_timers(base);
  KdQueryState& kq = query(base);
  kq.section = a.section;
  kq.mesh_node = a.mesh_node;
  kq.shape = a.shape;
  kq.root = a.root;
  const F3 low = Sub(centre, half), high = Add(centre, half);
  // The centre goes into the start field, where BoxDescendSplit looks for it. The end field is not
  // written, as a standing box has no segment.
  store3(kq.start, centre);
  store3(kq.extent, half);
  kq.callback = a.callback;
  kq.record = a.record;
  kq.stamps = stamp_array(ctx, base, a.mesh_node);
  F3 min = root_min, max = root_max;
  // BoxDescendSplit takes the box from the query state, while BoxDescendInterval is given its
  // corners, high before low.
  const uint32_t result = a.format == 0 ? BoxDescendSplit(ctx, base, a.root, min, max)
                                        : BoxDescendInterval(ctx, base, a.root, min, max, high, low);
  advance_stamp(base);
  end_timers(base, timers);
  return result;
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::FloatArg;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

TB_GUEST_SIGNED_FUNCTION(ReadPerformanceCount) { return q::ReadPerformanceCount(); }

TB_GUEST_FUNCTION(VisitKdLeaf) {
  ReturnInt(ctx, q::VisitKdLeaf(ctx, base, ctx.r3.u32, Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32)));
}

TB_GUEST_FUNCTION(ClipSegmentToHalfSpace) {
  // r7 is passed over because the float plane position takes up that slot.
  const uint32_t out_a = ctx.r9.u32, out_b = ctx.r10.u32;
  F3 oa = Load3(base, out_a), ob = Load3(base, out_b);
  const bool kept = q::ClipSegmentToHalfSpace(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                              ctx.r5.u32 != 0, Load3(base, ctx.r6.u32),
                                              ctx.r8.u32 & 0xFF, oa, ob, FloatArg(ctx, 1));
  if (kept) {
    Store3(base, out_a, oa);
    Store3(base, out_b, ob);
  }
  ReturnInt(ctx, kept);
}

TB_GUEST_FUNCTION(ClipSegmentToSlab) {
  // The floats lo and hi take up r6 and r7, so the axis is in r8.
  const uint32_t out_a = ctx.r9.u32, out_b = ctx.r10.u32;
  F3 oa = Load3(base, out_a), ob = Load3(base, out_b);
  const bool kept = q::ClipSegmentToSlab(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                         Load3(base, ctx.r5.u32), ctx.r8.u32 & 0xFF, oa, ob,
                                         FloatArg(ctx, 1), FloatArg(ctx, 2));
  if (kept) {
    Store3(base, out_a, oa);
    Store3(base, out_b, ob);
  }
  ReturnInt(ctx, kept);
}

TB_GUEST_SIGNED_FUNCTION(ClipSegmentToBox, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t out_a, uint32_t out_b) {
  // Both outputs are stored whatever the result, so they are loaded first; a clip that writes
  // nothing then puts the old values back.
  F3 oa = Load3(base, out_a), ob = Load3(base, out_b);
  const bool last = q::ClipSegmentToBox(base, Load3(base, arg1), Load3(base, arg2),
                                        Load3(base, arg3), Load3(base, arg4),
                                        Load3(base, arg5), oa, ob);
  Store3(base, out_a, oa);
  Store3(base, out_b, ob);
  return last;
}

// The segment is one record with start and end at fixed offsets. The root cell's minimum is stack
// argument 9 and its maximum is in r10.
TB_GUEST_FUNCTION(RayQuery) {
  const uint32_t segment = ctx.r6.u32;
  const q::KdQueryArgs a{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r7.u32, ctx.r9.u32,
                         StackArgument(base, ctx, 10), StackArgument(base, ctx, 11)};
  ReturnInt(ctx, q::RayQuery(ctx, base, a, Load3(base, segment + kSegmentStart),
                             Load3(base, segment + kSegmentEnd), Load3(base, ctx.r8.u32),
                             Load3(base, StackArgument(base, ctx, 9)), Load3(base, ctx.r10.u32)));
}

// The order differs from RayQuery: here r10 holds the root cell's minimum and stack argument 9 the
// maximum, and stack arguments 10 and 11 fill the last two fields the other way round.
TB_GUEST_FUNCTION(BoxQuery) {
  const q::KdQueryArgs a{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r7.u32, ctx.r9.u32,
                         StackArgument(base, ctx, 11), StackArgument(base, ctx, 10)};
  ReturnInt(ctx, q::BoxQuery(ctx, base, a, Load3(base, ctx.r6.u32), Load3(base, ctx.r8.u32),
                             Load3(base, ctx.r10.u32), Load3(base, StackArgument(base, ctx, 9))));
}
