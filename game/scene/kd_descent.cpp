// The descents of the k-d tree queries: split-node and interval-node trees,
// for a box moving along a segment and for a standing box. The far (or
// upper) child is taken by looping; only the child entered first recurses.
#include "scene/query_internal.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

// The query state lives at one fixed guest address. The entry points fill it before a descent
// starts, and changes made through this reference are seen by the leaf visits.
KdQueryState& query(uint8_t* base) { return View<KdQueryState>(base, kKdQuery); }

F3 extent_of(const KdQueryState& kq) { return {kq.extent[0], kq.extent[1], kq.extent[2]}; }
F3 start_of(const KdQueryState& kq) { return {kq.start[0], kq.start[1], kq.start[2]}; }
F3 end_of(const KdQueryState& kq) { return {kq.end[0], kq.end[1], kq.end[2]}; }

// Guards of one query against trees that loop: the depth of the running
// recursion and the node steps taken (reset by the first descent call).
struct Guard {
  unsigned depth = 0;
  uint32_t steps = 0;
};
// One instance serves all four descents, so depth counts nested calls of any of them and steps add
// up over a whole query, not per call.
Guard g_guard;

// Counts a descent call for as long as it is on the stack. Depth goes up even when ok is false,
// because the destructor takes one off in either case; a refused call therefore leaves the count
// balanced.
struct Enter {
  bool ok;
  explicit Enter() : ok(g_guard.depth < kKdMaxDepth) {
    if (g_guard.depth == 0) g_guard.steps = 0;
    ++g_guard.depth;
  }
  ~Enter() { --g_guard.depth; }
};
// Once the limit is passed, the loops of the outer calls fail this test too, so the whole query
// unwinds and returns the hits gathered so far.
bool step() { return ++g_guard.steps <= kKdMaxSteps; }

// The axis sits in bits 1 and 2: flags of 4 give (4 >> 1) & 3 = 2, the z axis.
unsigned axis_of(uint16_t flags) {
  // Only 0 to 2 are valid; 3 reads as z rather than past the vector.
  const unsigned k = (flags >> 1) & 3;
  return k > 2 ? 2 : k;
}

// The stored value is a fraction of the cell, not a coordinate. A scaled value of 0.25 in a cell
// from 8 to 16 puts the split at 10. The cell passed in must be this node's own, narrowed at every
// level above, or this split and those below it shift.
float split_position(const uint8_t* base, uint32_t node, const F3& min, const F3& max, unsigned k) {
  const float d = max[k] - min[k];
  const float g = static_cast<float>(ReadRecord<KdNode>(base, node).value) * ImageFloat(base, kImageSplitScale);
  return std::fmaf(g, d, min[k]);
}

// Mode 0 takes a first hit and mode 2 visits everything the box reaches; the remaining modes cut
// the search back to the nearest hit.
bool nearest_mode(uint32_t mode) { return mode != 0 && mode != 2; }

// The nearest hit kept so far, as a time along the query's segment: where it
// lies on one axis, and the point the segment is cut back to once the far
// child is still worth a visit.
struct NearestHit {
  F3 start, d;
  float t;
  float along(unsigned k) const { return std::fmaf(d[k], t, start[k]); }
  F3 point() const { return AddScaled(d, t, start); }
};
// The time refers to the whole query segment, so start and end come from the query state and not
// from the clipped a and b. The record is read anew on each call, because leaf callbacks are
// handed the same record.
NearestHit nearest_hit(const uint8_t* base, const KdQueryState& kq) {
  const F3 start = start_of(kq);
  return {start, Sub(end_of(kq), start), LoadF32(base, kq.record + kRecordNearest)};
}

struct Interval {
  float lo, hi;
};
// Each byte is an inset counted in steps of s, from the cell's min here and from its max in
// upper_end. With a cell from 0 to 510 and s = 2, a byte of 10 gives 20 and 490.
float lower_end(float min, uint8_t b, float s) { return std::fmaf(static_cast<float>(b), s, min); }
float upper_end(float max, uint8_t b, float s) { return -std::fmaf(static_cast<float>(b), s, -max); }

// A node decoded for the current cell. A child of 0 is absent; child_a is nonzero exactly when
// both_bit is set. The descents treat A as the lower interval and B as the upper one.
struct IntervalNode {
  unsigned k;
  bool both_bit;
  uint32_t child_a, child_b;
  Interval ia, ib;
};

// The two intervals as the moving-box descent (`box` false) or the
// standing-box descent forms them. A node with bit 3 clear stores one
// interval and its one child at word +4: no child A follows it.
IntervalNode read_interval_node(const uint8_t* base, uint32_t node, const F3& min, const F3& max,
                                bool box) {
  IntervalNode n;
  const auto r = ReadRecord<KdIntervalNode>(base, node);
  const uint16_t flags = r.node.flags;
  n.k = axis_of(flags);
  n.both_bit = (flags & kKdBothChildrenBit) != 0;
  n.child_b = r.node.link;
  n.child_a = n.both_bit ? node + kKdIntervalNodeSize : 0;
  // The step is relative to the current cell, so the insets are right just for a cell narrowed
  // along with the descent.
  const float s = (max[n.k] - min[n.k]) * ImageFloat(base, kImageByteToUnit);
  const uint8_t b8 = r.bounds[0], b9 = r.bounds[1];
  const uint8_t b10 = r.bounds[2], b11 = r.bounds[3];
  // The byte order differs between the pairs: for A the upper inset comes first, for B the lower
  // one.
  const Interval a = {lower_end(min[n.k], b9, s), upper_end(max[n.k], b8, s)};
  const Interval b = {lower_end(min[n.k], b10, s), upper_end(max[n.k], b11, s)};
  if (n.both_bit && n.child_b != 0) {
    n.ia = a, n.ib = b;
  } else if (n.both_bit) {
    n.ia = a;
    if (box) {
      const float high = ImageFloat(base, kConst6484);
      n.ib = {high, high};
    } else {
      // The moving-box descent gets a copy of the interval that exists, so its culling tests,
      // which use the lower end of A and the upper end of B, stay correct with one child.
      n.ib = a;
    }
  } else {
    n.ib = b;
    if (box) {
      const float low = ImageFloat(base, kImageLowLimit);
      n.ia = {low, low};
    } else {
      n.ia = b;
    }
  }
  return n;
}

}  // namespace

// Walks down with the cell and the clipped segment, both narrowed in place, and returns the OR of
// the leaf results. The child on the side of a comes first, so that a hit there can spare the far
// child.
uint32_t RayDescendSplit(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max, F3& a,
                         F3& b) {
  uint32_t acc = 0;
  Enter enter;
  if (!enter.ok) return 0;
  KdQueryState& kq = query(base);
  const F3 extent = extent_of(kq);
  while (node != 0 && step()) {
    const uint16_t flags = Load16(base, node);
    if (flags & kKdLeafBit) return acc | VisitKdLeaf(ctx, base, node, min, max);
    const unsigned k = axis_of(flags);
    const float split = split_position(base, node, min, max, k);
    const float e = extent[k];
    // The lower child follows its parent in memory; just the upper one is linked.
    const uint32_t upper = ReadRecord<KdNode>(base, node).link, lower = node + kKdSplitNodeSize;
    // The comparisons are strict, so a box that touches the plane at either end goes on to both
    // children.
    if (a[k] - e > split && b[k] - e > split) {
      min[k] = split;
      node = upper;
      continue;
    }
    if (a[k] + e < split && b[k] + e < split) {
      max[k] = split;
      node = lower;
      continue;
    }
    const bool near_upper = a[k] >= split;
    // The copies become the near child's cell, while min and max are turned into the far child's
    // for the next turn of the loop.
    F3 nmin = min, nmax = max;
    if (near_upper) {
      max[k] = split;
      nmin[k] = split;
    } else {
      min[k] = split;
      nmax[k] = split;
    }
    // The near side is clipped into copies, because the far side still needs the uncut a and b.
    F3 na = a, nb = b;
    uint32_t r = 0;
    if (ClipSegmentToHalfSpace(base, a, b, near_upper, extent, k, na, nb, split))
      r = RayDescendSplit(ctx, base, near_upper ? upper : lower, nmin, nmax, na, nb);
    const uint32_t mode = kq.mode;
    if (r != 0 && mode != 2) {
      if (mode == 0) return acc | r;
      const NearestHit hit = nearest_hit(base, kq);
      const float h = hit.along(k);
      const bool far_upper = !near_upper;
      // The far child matters if the box, at the time of the hit, already reaches over the split.
      // With the split at 5, extent 1 and an upper far child, a hit at 3 reaches 4 and ends the
      // search; a hit at 4.5 reaches 5.5 and goes on.
      const bool reaches = (h + e > split && far_upper) || (h - e < split && !far_upper);
      if (!reaches) return acc | r;
      // Nothing after the nearest hit is of interest, so the segment for the far child ends there.
      b = hit.point();
    }
    acc |= r;
    // Input and output are the same variables here. If the clip finds nothing it leaves them as
    // they were, and the loop still moves on to the far child.
    ClipSegmentToHalfSpace(base, a, b, !near_upper, extent, k, a, b, split);
    node = near_upper ? lower : upper;
  }
  return acc;
}

// For a standing box the query's start holds the centre and its extent the half size. There is no
// near side, so the lower child is visited first and a hit does not keep the upper one from being
// visited; mode acts within a leaf.
uint32_t BoxDescendSplit(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max) {
  uint32_t acc = 0;
  Enter enter;
  if (!enter.ok) return 0;
  KdQueryState& kq = query(base);
  while (node != 0 && step()) {
    const uint16_t flags = Load16(base, node);
    if (flags & kKdLeafBit) return acc | VisitKdLeaf(ctx, base, node, min, max);
    const unsigned k = axis_of(flags);
    const float c = kq.start[k], e = kq.extent[k];
    const float lo = c - e, split = split_position(base, node, min, max, k), hi = c + e;
    const uint32_t upper = ReadRecord<KdNode>(base, node).link, lower = node + kKdSplitNodeSize;
    // Contact with the plane counts for both sides: centre 4, half size 1 and split 5 give hi = 5,
    // which is not below 5, so both children are visited.
    if (lo > split) {
      min[k] = split;
      node = upper;
    } else if (hi < split) {
      max[k] = split;
      node = lower;
    } else {
      F3 nmin = min, nmax = max;
      nmax[k] = split;
      min[k] = split;
      acc |= BoxDescendSplit(ctx, base, lower, nmin, nmax);
      node = upper;
    }
  }
  return acc;
}

// Like RayDescendSplit, but the children's intervals can overlap or leave a gap, so a segment may
// miss both. Culled nodes, leaves, single steps and double visits are counted in the query state.
uint32_t RayDescendInterval(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max, F3& a,
                            F3& b) {
  uint32_t acc = 0;
  Enter enter;
  if (!enter.ok) return 0;
  KdQueryState& kq = query(base);
  const F3 extent = extent_of(kq);
  while (node != 0 && step()) {
    const uint16_t flags = Load16(base, node);
    if (flags & kKdLeafBit) {
      acc |= VisitKdLeaf(ctx, base, node, min, max);
      kq.leaves += 1;
      return acc;
    }
    const IntervalNode n = read_interval_node(base, node, min, max, false);
    const unsigned k = n.k;
    const float e = extent[k];
    // A's lower end stands for the whole node here, as B's upper end does below. This relies on A
    // not starting above B.
    if (a[k] + e < n.ia.lo && b[k] + e < n.ia.lo) {
      kq.culled += 1;
      return acc;
    }
    if (a[k] - e > n.ib.hi && b[k] - e > n.ib.hi) {
      kq.culled += 1;
      return acc;
    }
    // Moves to one child without recursion: clips the segment to its interval, narrows the cell
    // and sets node. False means the segment passes the interval by, and the caller returns what
    // it has.
    auto single = [&](const Interval& iv, uint32_t child) {
      if (!ClipSegmentToSlab(base, a, b, extent, k, a, b, iv.lo, iv.hi)) {
        kq.culled += 1;
        return false;
      }
      kq.single_steps += 1;
      min[k] = iv.lo;
      max[k] = iv.hi;
      node = child;
      return true;
    };
    if (n.child_b != 0 && a[k] - e > n.ia.hi && b[k] - e > n.ia.hi) {
      if (!single(n.ib, n.child_b)) return acc;
      continue;
    }
    if (n.both_bit && a[k] + e < n.ib.lo && b[k] + e < n.ib.lo) {
      if (!single(n.ia, n.child_a)) return acc;
      continue;
    }
    kq.both_taken += 1;
    // The sign compares the order of the interval centres with the direction of travel. With A
    // from 0 to 4, B from 6 to 10, a = 9 and b = 1: (16 - 4) * 8 = 96, so B is met first.
    const float g = ((n.ib.lo + n.ib.hi) - (n.ia.lo + n.ia.hi)) * (a[k] - b[k]);
    const bool near_b = g > Zero(base);
    // Equal intervals give zero and choose A as near. A node without A then has a near child of 0,
    // finds nothing there and goes on to B as the far child.
    const Interval near_iv = near_b ? n.ib : n.ia, far_iv = near_b ? n.ia : n.ib;
    const uint32_t near_child = near_b ? n.child_b : n.child_a;
    const uint32_t far_child = near_b ? n.child_a : n.child_b;
    F3 nmin = min, nmax = max;
    nmin[k] = near_iv.lo;
    nmax[k] = near_iv.hi;
    F3 na = a, nb = b;
    uint32_t r = 0;
    if (near_child != 0 && ClipSegmentToSlab(base, a, b, extent, k, na, nb, near_iv.lo, near_iv.hi))
      r = RayDescendInterval(ctx, base, near_child, nmin, nmax, na, nb);
    const uint32_t mode = kq.mode;
    bool need = r == 0 || mode == 2;
    // After a hit the far child is still needed if the box touches its interval at the start of
    // the segment, since an equally early hit may lie there. This holds in mode 0 as well.
    if (!need) need = a[k] + e > far_iv.lo && far_iv.hi > a[k] - e;
    if (!need && nearest_mode(mode)) {
      const NearestHit hit = nearest_hit(base, kq);
      const float h = hit.along(k);
      // The same question at the nearest hit: for a far interval from 6 to 10, extent 1 and a hit
      // at 5.5, the box reaches 6.5, so the far child is visited with the segment cut at the hit.
      if (h + e > far_iv.lo && far_iv.hi > h - e) {
        need = true;
        b = hit.point();
      }
    }
    if (!need) return acc | r;
    min[k] = far_iv.lo;
    max[k] = far_iv.hi;
    ClipSegmentToSlab(base, a, b, extent, k, a, b, far_iv.lo, far_iv.hi);
    // The far child may be 0, which ends the loop; r is still merged below before the return.
    node = far_child;
    acc |= r;
  }
  return acc;
}

// The query box arrives as its two corners, high one first. Both are in the coordinates of the
// cell and stay fixed while the cell narrows.
uint32_t BoxDescendInterval(PPCContext& ctx, uint8_t* base, uint32_t node, F3& min, F3& max,
                            const F3& qhi, const F3& qlo) {
  uint32_t acc = 0;
  Enter enter;
  if (!enter.ok) return 0;
  while (node != 0 && step()) {
    if (Load16(base, node) & kKdLeafBit) return acc | VisitKdLeaf(ctx, base, node, min, max);
    const IntervalNode n = read_interval_node(base, node, min, max, true);
    const unsigned k = n.k;
    if (n.ia.lo > qhi[k] || qlo[k] > n.ib.hi) return acc;
    if (n.child_b != 0 && qlo[k] > n.ia.hi) {
      // At this point contact is not enough: a box that just touches an end of B is dropped,
      // unlike in the test above.
      if (n.ib.hi <= qlo[k] || qhi[k] <= n.ib.lo) return acc;
      min[k] = n.ib.lo;
      max[k] = n.ib.hi;
      node = n.child_b;
      continue;
    }
    if (n.both_bit && qhi[k] < n.ib.lo) {
      if (n.ia.hi <= qlo[k] || qhi[k] <= n.ia.lo) return acc;
      min[k] = n.ia.lo;
      max[k] = n.ia.hi;
      node = n.child_a;
      continue;
    }
    // A's cell is built from copies before min and max are overwritten with B's.
    F3 lmin = min, lmax = max;
    lmin[k] = n.ia.lo;
    lmax[k] = n.ia.hi;
    min[k] = n.ib.lo;
    max[k] = n.ib.hi;
    // A child of 0 is harmless in either place: the recursion returns 0 at once, and the loop
    // ends.
    acc |= BoxDescendInterval(ctx, base, n.child_a, lmin, lmax, qhi, qlo);
    node = n.child_b;
  }
  return acc;
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

namespace {

// The descents narrow the caller's cell and segment in place.
template <typename Body>
void with_cell(PPCContext& ctx, uint8_t* base, bool segment, Body body) {
  F3 min = Load3(base, ctx.r4.u32), max = Load3(base, ctx.r5.u32);
  F3 a, b;
  if (segment) a = Load3(base, ctx.r6.u32), b = Load3(base, ctx.r7.u32);
  // The addresses are kept before the body runs, because leaf visits call guest code through the
  // same ctx and may change its registers.
  const uint32_t min_at = ctx.r4.u32, max_at = ctx.r5.u32, a_at = ctx.r6.u32, b_at = ctx.r7.u32;
  const uint32_t r = body(min, max, a, b);
  Store3(base, min_at, min);
  Store3(base, max_at, max);
  // Without a segment r6 and r7 mean something else, such as the corner addresses of
  // BoxDescendInterval, and must not be written through.
  if (segment) Store3(base, a_at, a), Store3(base, b_at, b);
  ReturnInt(ctx, r);
}

}  // namespace

TB_GUEST_FUNCTION(RayDescendSplit) {
  const uint32_t node = ctx.r3.u32;
  with_cell(ctx, base, true, [&](F3& min, F3& max, F3& a, F3& b) {
    return q::RayDescendSplit(ctx, base, node, min, max, a, b);
  });
}

TB_GUEST_FUNCTION(RayDescendInterval) {
  const uint32_t node = ctx.r3.u32;
  with_cell(ctx, base, true, [&](F3& min, F3& max, F3& a, F3& b) {
    return q::RayDescendInterval(ctx, base, node, min, max, a, b);
  });
}

TB_GUEST_FUNCTION(BoxDescendSplit) {
  const uint32_t node = ctx.r3.u32;
  with_cell(ctx, base, false, [&](F3& min, F3& max, F3&, F3&) {
    return q::BoxDescendSplit(ctx, base, node, min, max);
  });
}

TB_GUEST_FUNCTION(BoxDescendInterval) {
  const uint32_t node = ctx.r3.u32;
  // r6 holds the high corner and r7 the low one, matching the parameter order of the descent.
  const F3 qhi = Load3(base, ctx.r6.u32), qlo = Load3(base, ctx.r7.u32);
  with_cell(ctx, base, false, [&](F3& min, F3& max, F3&, F3&) {
    return q::BoxDescendInterval(ctx, base, node, min, max, qhi, qlo);
  });
}
