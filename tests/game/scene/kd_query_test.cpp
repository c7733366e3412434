// Mesh node queries over k-d trees of both node formats: nearest hits
// against brute force over every triangle (the same single-precision test,
// and a double-precision oracle), first and all hits, stamps, the stamp
// wrap, packed vertices, the surface filter and a full hit array.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "game/scene/query_bench.h"
#include "scene/scene.h"
#include "support/kd_tree_builder.h"

namespace {

using tb::scene::qmath::F3;
using tb::test::KdMesh;
using tb::test::KdMeshOptions;
using tb::test::KdTriangle;
using tb::test::KdVec;
using tb::test::QueryBench;
namespace qmath = tb::scene::qmath;
namespace slots = tb::slots;
namespace s = tb::scene;

constexpr uint32_t kCurrentScene = 0x830BD168;

F3 to_f3(const KdVec& v) { return {v.x, v.y, v.z}; }

// Double-precision segment against triangle, both faces: the fraction of
// the first hit in [0, 1], or NaN; `margin` is the smallest barycentric
// coordinate of the hit (near zero on an edge).
double oracle_segment(const KdTriangle& t, const F3& p, const F3& q, double* margin) {
  // Subtracting in double, after the start has been widened, keeps single-precision rounding out
  // of the oracle's direction.
  double o[3] = {p.x, p.y, p.z}, d[3] = {q.x - o[0], q.y - o[1], q.z - o[2]};
  double v0[3], e1[3], e2[3];
  for (int k = 0; k < 3; ++k) v0[k] = t.v[0][k], e1[k] = t.v[1][k] - v0[k], e2[k] = t.v[2][k] - v0[k];
  auto cross = [](const double* a, const double* b, double* r) {
    r[0] = a[1] * b[2] - a[2] * b[1], r[1] = a[2] * b[0] - a[0] * b[2], r[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  double pv[3], tv[3], qv[3];
  // Solves start + time * d = v0 + u * e1 + v * e2 by triple products. For corners (0,0,0),
  // (4,0,0), (0,4,0) and a segment from (1,1,3) to (1,1,-1), pv is (16,0,0), det 64, u and v 0.25,
  // and time 48 / 64 = 0.75.
  cross(d, e2, pv);
  const double det = dot(e1, pv);
  // A segment parallel to the plane, or a triangle without area, leaves here before margin is
  // written, so a caller must test for NaN before reading margin. The sign of det is not tested,
  // which is what lets both faces count.
  if (std::fabs(det) < 1e-12) return NAN;
  for (int k = 0; k < 3; ++k) tv[k] = o[k] - v0[k];
  const double u = dot(tv, pv) / det;
  cross(tv, e1, qv);
  const double v = dot(d, qv) / det;
  const double time = dot(e2, qv) / det;
  *margin = std::min({u, v, 1 - u - v});
  // Inclusive bounds: a hit exactly on an edge or at either end of the segment counts.
  if (*margin < 0 || time < 0 || time > 1) return NAN;
  return time;
}

// Double-precision sweep of a sphere from c by m against a triangle, by
// the rules of the game's test: only a centre that starts in front of the
// face counts; the face is tried first (the sphere's nearest point crossing
// the plane inside the triangle) and a face hit ends the test; otherwise
// the earliest entry into an edge's cylinder (within the edge) or a
// corner's sphere, where an entry before the start (the sphere already
// inside) makes the sweep miss. NaN for no hit in [0, 1]; `skip` when the
// sphere touches the triangle at the start (the game then reports the
// features' best time, not a contact).
double oracle_sweep(const KdTriangle& t, const F3& c, double r, const F3& m, bool* skip) {
  using V = std::array<double, 3>;
  auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto cross = [](V a, V b) { return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; };
  auto at = [](V a, V d, double s) { return V{a[0] + d[0] * s, a[1] + d[1] * s, a[2] + d[2] * s}; };
  const V p{c.x, c.y, c.z}, d{m.x, m.y, m.z};
  V v[3];
  for (int i = 0; i < 3; ++i) v[i] = {t.v[i].x, t.v[i].y, t.v[i].z};
  // The normal follows the corner order, so swapping two corners changes which side counts as the
  // front.
  V n = cross(sub(v[1], v[0]), sub(v[2], v[0]));
  const double len = std::sqrt(dot(n, n));
  *skip = false;
  // A sliver without area, or a centre behind the face, is a plain miss with skip still false. A
  // centre exactly in the plane goes on.
  if (len < 1e-9 || dot(n, sub(p, v[0])) < 0) return NAN;
  n = {n[0] / len, n[1] / len, n[2] / len};
  // True when q lies on the inner side of the three edges, borders included. Height above the
  // plane does not change the result, because moving q along n adds nothing to the products with
  // n.
  auto inside = [&](V q) {
    for (int i = 0; i < 3; ++i)
      if (dot(cross(sub(v[(i + 1) % 3], v[i]), sub(q, v[i])), n) < 0) return false;
    return true;
  };
  // Distance from q to the triangle: the height when the foot of the perpendicular falls inside,
  // otherwise the least distance to the three edges, each clamped to its ends. With corners
  // (0,0,0), (4,0,0), (0,4,0), the point (5,0,0) clamps 20 / 16 to 1 on the first edge and gives
  // 1.
  auto reach = [&](V q) {
    const double h = dot(sub(q, v[0]), n);
    if (inside(at(q, n, -h))) return std::fabs(h);
    double best = INFINITY;
    for (int i = 0; i < 3; ++i) {
      const V e = sub(v[(i + 1) % 3], v[i]);
      const double s = std::clamp(dot(sub(q, v[i]), e) / dot(e, e), 0.0, 1.0);
      const V w = sub(q, at(v[i], e, s));
      best = std::min(best, std::sqrt(dot(w, w)));
    }
    return best;
  };
  // h0 is the starting height, not negative after the test above, and dn is the change of height
  // over the whole motion.
  const double h0 = dot(sub(p, v[0]), n), dn = dot(d, n);
  // Within a thousandth of the radius, single and double precision may disagree on whether the
  // sphere touches at the start, so the sweep is left out of the comparison.
  if (std::fabs(reach(p) - r) < 1e-3 * r) {
    *skip = true;  // too close to call
    return NAN;
  }
  if (reach(p) <= r) {
    *skip = true;
    return NAN;
  }
  // The sphere starts clear of the plane and climbs, or ends still more than r above it: h0 3, dn
  // -1 and r 1 end at height 2, a miss. With h0 at or below r it already reaches the plane beside
  // the triangle, so edges and corners must still be tried.
  if (h0 > r && (dn > 0 || h0 + dn > r)) return NAN;
  if (std::fabs(dn) > 1e-12) {
    // Solves h0 + tf * dn = r: height 3, radius 1 and dn -4 give (1 - 3) / -4 = 0.5.
    const double tf = (r - h0) / dn;
    // The point tested is the sphere's lowest one towards the plane, carried along to tf. If that
    // crossing is inside the triangle but before the start, the sweep ends as a miss without
    // trying the edges.
    if (tf <= 1 && inside(at(at(p, n, -r), d, tf))) return tf >= 0 ? tf : NAN;
  }
  // Starting at the limit of 1 makes the comparisons below drop later entries, while the separate
  // flag tells a hit at exactly 1 from no hit.
  double best = 1.0;
  bool hit = false;
  // Takes the smaller root, where the sphere enters. Distance 3, radius 1 and speed 4 give a 16, b
  // -24, c 8, a discriminant of 64 and the root (24 - 8) / 32 = 0.5. No motion across the feature,
  // or a mere graze, is no entry.
  auto entry = [](double a, double b, double cc, double* root) {  // a t^2 + b t + c
    const double disc = b * b - 4 * a * cc;
    if (a < 1e-15 || disc <= 0) return false;
    *root = (-b - std::sqrt(disc)) / (2 * a);
    return true;
  };
  for (int i = 0; i < 3; ++i) {
    const V e = sub(v[(i + 1) % 3], v[i]), w = sub(p, v[i]);
    const double ee = dot(e, e);
    // Removing the parts along the edge from the motion and the offset turns the cylinder into a
    // circle, so the same quadratic serves edges and corners.
    const V dp = sub(d, at(V{0, 0, 0}, e, dot(d, e) / ee)), wp = sub(w, at(V{0, 0, 0}, e, dot(w, e) / ee));
    double te;
    if (entry(dot(dp, dp), 2 * dot(dp, wp), dot(wp, wp) - r * r, &te) && te <= best) {
      const double s = dot(sub(at(p, d, te), v[i]), e) / ee;
      // The entry must lie strictly between the edge's ends; the ends belong to the corner spheres
      // below. A negative te may become best here, and it then beats any later contact.
      if (s > 0 && s < 1) best = te, hit = true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const V w = sub(p, v[i]);
    double tv;
    if (entry(dot(d, d), 2 * dot(d, w), dot(w, w) - r * r, &tv) && tv <= best) best = tv, hit = true;
  }
  // An entry before the start that won above becomes a miss here: entries at -0.2 and 0.4 give
  // NaN, not 0.4.
  return hit && best >= 0 ? best : NAN;
}

// Runs mesh queries on guest memory. A test builds a mesh, describes a segment or sphere in
// shape_, queries, then reads record_ and hits_ and compares them with the brute-force loops or
// the oracles.
class KdQueryTest : public QueryBench {
 protected:
  // Each Build writes to this same address, so a mesh from an earlier Build must not be queried
  // after a later one.
  static constexpr uint32_t kMesh = 0x85000000;
  uint32_t shape_ = 0, record_ = 0, hits_ = 0;
  static constexpr uint32_t kCapacity = 4096;
  uint32_t scene_ = 0;
  tb::test::CallRecorder* boxes_ = nullptr;

  void SetUp() override {
    QueryBench::SetUp();
    InstallFunctionTable();
    // The double stores the instance address through the pointer in r3 and reads scene_ at each
    // call, so a test can change scene_ between two queries.
    Double(slots::GetCurrentScene, [this](tb::PPCContext& c, uint8_t* b) { tb::Store32(b, c.r3.u32, scene_); });
    // The recorder's call count serves as the sign that a leaf was visited.
    boxes_ = &Double(slots::QueueDebugBox);
    WriteU32(s::kSegmentRecordHits, 1);
    shape_ = Words(s::kEllipsoidShapeSize);
    record_ = Words(48);
    hits_ = Words(s::kQueryHitSize * kCapacity);
  }

  // Also makes the mesh's instance block the current scene, which is where queries find their
  // stamps; a test that sets scene_ to zero must put it back.
  KdMesh Build(const std::vector<KdTriangle>& tris, KdMeshOptions o) {
    KdMesh m = tb::test::BuildKdMesh(base(), kMesh, tris, o);
    scene_ = m.instance_block;
    return m;
  }

  // The words are zeroed before the init call so that the values it stores survive, and the
  // capacity and array address go in last. The hit array itself keeps old entries, so read it no
  // further than the hit count.
  void ResetRecord(uint32_t capacity = kCapacity) {
    for (uint32_t i = 0; i < 48; i += 4) WriteU32(record_ + i, 0);
    Call(slots::InitQueryRecord, {record_});
    Call(slots::StoreWordsAt28And20, {record_, capacity, hits_});
  }

  // Both the vector and the scalar copies of the end points are written and must agree. The floats
  // at offset 32 form an identity frame, with ones at indices 0, 5, 10 and 15.
  void Segment(const F3& a, const F3& b) {
    WriteU32(shape_ + s::kShapeKind, s::kShapeSegment);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(shape_ + 32 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    Write3(shape_ + s::kSegmentStartVector, a);
    Write3(shape_ + s::kSegmentEndVector, b);
    Write3(shape_ + s::kSegmentStart, a);
    Write3(shape_ + s::kSegmentEnd, b);
    Write3(shape_ + s::kSegmentDirection, {0, 0, 0});
  }
  // Shares shape_ with Segment, so each call replaces the previous shape and resets its frame to
  // identity.
  void Sphere(const F3& c, float r, const F3& motion) {
    WriteU32(shape_ + s::kShapeKind, s::kShapeSphere);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(shape_ + 32 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(shape_ + s::kSphereRadius, r);
    Write3(shape_ + s::kSphereMotion, motion);
    Write3(shape_ + s::kSphereStart, c);
  }
  // As the tests use them, mode 0 stops at a first hit, 1 keeps the nearest and 2 collects the
  // hits. The record is reset on each call, so anything needed from the last query must be saved
  // first.
  uint32_t QuerySegment(const KdMesh& m, uint32_t mode) {
    Call(slots::SetQueryMode, {mode});
    ResetRecord();
    return Call(slots::QueryMeshSegment, {m.node, shape_, record_}).u32();
  }
  uint32_t QuerySphere(const KdMesh& m, uint32_t mode) {
    Call(slots::SetQueryMode, {mode});
    ResetRecord();
    return Call(slots::QueryMeshSphere, {m.node, shape_, record_}).u32();
  }
  float Nearest() const { return ReadF32(record_ + s::kRecordNearest); }
  uint32_t HitCount() const { return ReadU32(record_ + s::kRecordHitCount); }
  // The word at 144 of a hit identifies its triangle, which lets a test detect duplicates.
  uint32_t HitTriangle(uint32_t i) const { return ReadU32(hits_ + s::kQueryHitSize * i + 144); }

  // The single-precision segment test over every triangle, as the leaf
  // keeps the nearest.
  float BruteSegment(const KdMesh& m, const F3& a, const F3& b, uint32_t* hits) {
    float best = 1.0f;
    *hits = 0;
    // Shared with BruteSphere and valid for the latest brute-force call, so compare it with the
    // query before running another.
    accepted_ = false;
    tb::scene::q::Lanes sv{{a.x, a.y, a.z, 0}}, dv{{b.x - a.x, b.y - a.y, b.z - a.z, 0}}, zero{{0, 0, 0, 0}},
        one{{1, 1, 1, 1}};
    // Corners come from the mesh's decoded list rather than the triangles given to Build, since
    // the exact comparison needs the coordinates the query reads from packed vertices.
    for (const auto& sec : m.decoded)
      for (const KdTriangle& t : sec) {
        tb::scene::q::Lanes v[3];
        for (int c = 0; c < 3; ++c) v[c] = {{t.v[c].x, t.v[c].y, t.v[c].z, 0}};
        float time;
        if (!tb::scene::q::SegmentTriangleTolerantVector(base(), sv, dv, v[0], v[1], v[2], zero, one, &time)) continue;
        ++*hits;
        // Times compare by magnitude, so -0.2 would replace 0.5. The comparison is strict: a hit
        // at exactly 1 is counted in hits but does not set accepted_.
        if (std::fabs(best) > std::fabs(time)) best = time, accepted_ = true;
      }
    return best;
  }
  float BruteSphere(const KdMesh& m, const F3& c, float r, const F3& motion, uint32_t* hits) {
    float best = 1.0f;
    *hits = 0;
    accepted_ = false;
    for (const auto& sec : m.decoded)
      for (const KdTriangle& t : sec) {
        float time = 1.0f;
        F3 n;
        if (!tb::scene::q::SweptSphereTriangle(base(), c, r, motion, to_f3(t.v[0]), to_f3(t.v[1]), to_f3(t.v[2]),
                                               {0, 0, 0}, 1.0f, &time, n))
          continue;
        // Times below the limit in guest memory are dropped before counting. Written as a negated
        // comparison, the test drops NaN as well.
        if (!(time >= LoadMinTime())) continue;
        ++*hits;
        if (best > time) best = time, accepted_ = true;
      }
    return best;
  }
  bool accepted_ = false;  // a brute-force hit nearer than the record's start
  float LoadMinTime() const { return ReadF32(s::kImageLowLimit); }
};

struct Format {
  const char* name;
  bool interval;
  uint8_t vertex_format;
  uint8_t shift;
  uint32_t sections;
};
// Both node forms meet both vertex formats, and the varying section counts make some queries carry
// their nearest hit from one section to the next.
const Format kFormats[] = {{"split, float", false, 4, 0, 1},
                           {"interval, float", true, 4, 0, 2},
                           {"split, fixed 16", false, 3, 6, 3},
                           {"interval, fixed 16", true, 3, 6, 1}};

TEST_F(KdQueryTest, NearestSegmentHitsMatchBruteForceAndTheDoubleOracle) {
  const auto tris = tb::test::RandomTriangles(7, 1500, -100, 100, 6);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    KdMeshOptions o;
    o.interval_nodes = f.interval, o.vertex_format = f.vertex_format, o.shift = f.shift, o.sections = f.sections;
    const KdMesh m = Build(tris, o);
    // Guards against a tree so shallow that the descent would hardly be exercised.
    ASSERT_GT(m.interior, 50u);
    if (f.interval) {
      ASSERT_GT(m.single_child, 10u) << "both single-child node forms are searched";
    }
    // Seeding again for each format sends the same 1500 rays through each mesh. Braced
    // initialisers draw their values left to right, which keeps the sequence fixed.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> p(-110, 110), shortp(-3, 3);
    uint32_t hits = 0, oracle_checked = 0;
    for (int i = 0; i < 1500; ++i) {
      const F3 a{p(rng), p(rng), p(rng)};
      // Long rays go down the moving-box descent, short ones the standing box.
      const F3 b = i % 5 == 0 ? F3{a.x + shortp(rng), a.y + shortp(rng), a.z + shortp(rng)} : F3{p(rng), p(rng), p(rng)};
      Segment(a, b);
      const uint32_t found = QuerySegment(m, 1);
      uint32_t brute_hits;
      const float brute = BruteSegment(m, a, b, &brute_hits);
      // Checked before the misses are skipped, so a hit the query fails to find is caught too.
      ASSERT_EQ(found != 0, accepted_) << i;
      if (!found) continue;
      ++hits;
      // Exact equality is fair because both sides run the same single-precision test on the same
      // corners; a difference means the tree skipped or misread a triangle.
      ASSERT_EQ(Nearest(), brute) << "ray " << i;
      ASSERT_GE(HitCount(), 1u);
      // The oracle: the nearest double-precision hit away from edges.
      double best = INFINITY, margin_of_best = 0;
      for (const auto& sec : m.decoded)
        for (const KdTriangle& t : sec) {
          double margin;
          const double time = oracle_segment(t, a, b, &margin);
          if (!std::isnan(time) && time < best) best = time, margin_of_best = margin;
        }
      // The game's test has a margin and accepts points just outside an edge, where the oracle
      // says miss, so only hits clearly inside are compared.
      if (std::isfinite(best) && margin_of_best > 1e-3) {
        ++oracle_checked;
        EXPECT_NEAR(Nearest(), best, 1e-4) << "ray " << i;
      }
    }
    // Lower bounds keep the test from passing because hardly any ray hit or was checked.
    EXPECT_GT(hits, 200u);
    EXPECT_GT(oracle_checked, 150u);
  }
}

TEST_F(KdQueryTest, NearestSphereSweepsMatchBruteForce) {
  const auto tris = tb::test::RandomTriangles(5, 800, -60, 60, 5);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    KdMeshOptions o;
    o.interval_nodes = f.interval, o.vertex_format = f.vertex_format, o.shift = f.shift, o.sections = f.sections;
    const KdMesh m = Build(tris, o);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> p(-65, 65), r(0.2f, 4.0f), shortp(-2, 2);
    uint32_t hits = 0, oracle_checked = 0, oracle_misses = 0;
    for (int i = 0; i < 700; ++i) {
      const F3 c{p(rng), p(rng), p(rng)};
      const float radius = r(rng);
      // Every fourth sweep is a short motion; the others run from the centre to a second random
      // point in the same range.
      const F3 motion = i % 4 == 0 ? F3{shortp(rng), shortp(rng), shortp(rng)}
                                   : F3{p(rng) - c.x, p(rng) - c.y, p(rng) - c.z};
      Sphere(c, radius, motion);
      const uint32_t found = QuerySphere(m, 1);
      uint32_t brute_hits;
      const float brute = BruteSphere(m, c, radius, motion, &brute_hits);
      ASSERT_EQ(found != 0, accepted_) << i;
      if (!found) continue;
      ++hits;
      ASSERT_EQ(Nearest(), brute) << "sweep " << i;
      // The recorded position is the centre at the hit.
      const F3 pos = Read3(record_ + s::kRecordPosition);
      // The position is expected from a fused multiply-add, rounded once. A separate product and
      // sum could differ in the last bit and fail this exact comparison.
      EXPECT_EQ(pos.x, std::fmaf(motion.x, brute, c.x));
      // The oracle, for sweeps that start clear of every triangle.
      double best = INFINITY;
      bool overlap = false;
      for (const auto& sec : m.decoded)
        for (const KdTriangle& t : sec) {
          bool o2;
          const double time = oracle_sweep(t, c, radius, motion, &o2);
          overlap |= o2;
          if (!std::isnan(time)) best = std::min(best, time);
        }
      // One triangle touched at the start rules out the whole sweep, because the query's nearest
      // time may then come from that triangle.
      if (overlap) continue;
      ++oracle_checked;
      if (std::isfinite(best)) {
        EXPECT_NEAR(Nearest(), best, 1e-4) << "sweep " << i;
      } else {
        ++oracle_misses;
      }
    }
    EXPECT_GT(hits, 100u);
    EXPECT_GT(oracle_checked, 80u) << oracle_checked;
    // Integer division allows about two in a hundred: 120 checked sweeps permit 2 misses, 99
    // permit 1.
    EXPECT_LE(oracle_misses, oracle_checked / 50) << "hits the oracle does not see";
  }
}

TEST_F(KdQueryTest, AllHitsAreEachReportedOnceThanksToStampsAndFirstHitStops) {
  const auto tris = tb::test::RandomTriangles(9, 600, -20, 20, 8);  // large: many leaves share triangles
  KdMeshOptions o;
  o.leaf_triangles = 2;
  const KdMesh m = Build(tris, o);
  const F3 a{-25, -1, 0.5f}, b{25, 1.5f, -0.5f};
  Segment(a, b);
  uint32_t brute_hits;
  BruteSegment(m, a, b, &brute_hits);
  // Several hits are needed, or the all-hits and first-hit modes could not be told apart below.
  ASSERT_GT(brute_hits, 3u);
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  EXPECT_EQ(HitCount(), brute_hits);
  std::set<uint32_t> seen;
  for (uint32_t i = 0; i < HitCount(); ++i) EXPECT_TRUE(seen.insert(HitTriangle(i)).second) << HitTriangle(i);
  EXPECT_EQ(ReadU16(record_ + s::kRecordFound), 1u);

  // Without an instance there are no stamps: shared triangles come again.
  scene_ = 0;
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  EXPECT_GT(HitCount(), brute_hits);
  // Put back before the next queries, which rely on stamps again.
  scene_ = m.instance_block;

  // First hit: one hit, the query stops there.
  ASSERT_EQ(QuerySegment(m, 0), 1u);
  EXPECT_EQ(HitCount(), 1u);

  // The next query tests every triangle again: its stamp is one higher.
  const uint32_t stamp = ReadU32(s::kKdQueryStamp);
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  EXPECT_EQ(HitCount(), brute_hits);
  EXPECT_EQ(ReadU32(s::kKdQueryStamp), stamp + 1);
}

TEST_F(KdQueryTest, TheStampWrapHidesNoTriangle) {
  const auto tris = tb::test::RandomTriangles(9, 300, -20, 20, 8);
  const KdMesh m = Build(tris, {});
  const F3 a{-25, -1, 0.5f}, b{25, 1.5f, -0.5f};
  Segment(a, b);
  uint32_t brute_hits;
  BruteSegment(m, a, b, &brute_hits);
  ASSERT_GT(brute_hits, 1u);
  // The next query's increment overflows to 0, which is passed over, so that query runs with stamp
  // 1.
  WriteU32(s::kKdQueryStamp, 0xFFFFFFFFu);
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  EXPECT_EQ(HitCount(), brute_hits);
  EXPECT_EQ(ReadU32(s::kKdQueryStamp), 1u) << "zero is passed over";
  // These queries take the low numbers after the wrap. A triangle still carrying one of them as an
  // old mark would be skipped and lower the count.
  for (uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(QuerySegment(m, 2), 1u);
    EXPECT_EQ(HitCount(), brute_hits) << i;
  }
}

TEST_F(KdQueryTest, HitsCarryCornersNormalsSurfacesOwnerFrameAndAttributes) {
  // One triangle in z = 0, fixed-point corners with attribute bytes.
  std::vector<KdTriangle> tris(1);
  tris[0].v[0] = {0, 0, 0}, tris[0].v[1] = {4, 0, 0}, tris[0].v[2] = {0, 4, 0};
  tris[0].surface = 5;
  KdMeshOptions o;
  o.vertex_format = 3, o.shift = 4, o.attribute_bytes = 2;
  const KdMesh m = Build(tris, o);
  Segment({1, 1, 3}, {1, 1, -1});
  // Must follow Segment, which rewrites the identity frame. Offset 48 in the frame is its
  // thirteenth float.
  WriteF32(shape_ + 32 + 48, 9.0f);  // the frame's translation is copied with the hit
  ASSERT_EQ(QuerySegment(m, 1), 1u);
  // From z = 3 down to z = -1 the plane z = 0 lies 3 / 4 of the way along.
  EXPECT_FLOAT_EQ(Nearest(), 0.75f);
  EXPECT_EQ(Read3(record_ + s::kRecordPosition).z, 0.0f);
  ASSERT_EQ(HitCount(), 1u);
  EXPECT_EQ(ReadF32(hits_ + 76), 4.0f);                     // corner 1
  EXPECT_EQ(ReadF32(hits_ + 112 + 8), 1.0f);                // face normal +z
  EXPECT_EQ(ReadF32(hits_ + 124 + 8), 1.0f);                // surface normal falls back to it
  EXPECT_EQ(ReadU32(hits_ + 136), 5u);                      // surface id
  EXPECT_EQ(ReadU32(hits_ + 140), m.node);                  // owner
  EXPECT_EQ(ReadF32(hits_ + 48), 9.0f);                     // frame
  const uint32_t vertices = ReadU32(m.sections[0] + s::kSectionVertices);
  // Three 16-bit coordinates take 6 bytes and the attributes 2 more, so vertices are 8 bytes
  // apart: the first corner's attributes start at 6 and the second's at 8 + 6 = 14.
  EXPECT_EQ(ReadU32(hits_ + 100), vertices + 6);            // attribute data after the position
  EXPECT_EQ(ReadU32(hits_ + 104), vertices + 8 + 6);

  // A sphere hit keeps the test's normal.
  Sphere({1, 1, 3}, 1.0f, {0, 0, -4});
  ASSERT_EQ(QuerySphere(m, 1), 1u);
  // The sphere touches when its centre has come down from 3 to 1, which is 2 of the 4 units of
  // motion.
  EXPECT_FLOAT_EQ(Nearest(), 0.5f);
  EXPECT_EQ(ReadF32(hits_ + 124 + 8), 1.0f);
}

TEST_F(KdQueryTest, TheSurfaceFilterDropsMaskedSurfaces) {
  const auto tris = tb::test::RandomTriangles(2, 400, -20, 20, 8);  // surfaces 0..3
  const KdMesh m = Build(tris, {});
  // Surfaces 0 to 3 get the flags 1, 2, 1 and 4. With mask 1, surfaces 0 and 2 share a bit with it
  // and stay.
  const uint32_t table = tb::test::BuildSurfaceTable(base(), Words(64), {1, 2, 1, 4}, 8);
  Call(slots::SetSurfaceFlagTable, {table, 8});
  WriteU32(s::kSurfaceMask, 1);
  WriteU8(s::kSurfaceFilterOn, 1);
  Segment({-25, -1, 0.5f}, {25, 1.5f, -0.5f});
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  ASSERT_GT(HitCount(), 0u);
  for (uint32_t i = 0; i < HitCount(); ++i) {
    const uint32_t surface = ReadU32(hits_ + s::kQueryHitSize * i + 136);
    EXPECT_TRUE(surface == 0 || surface == 2) << surface;
  }
  WriteU8(s::kSurfaceFilterOn, 0);
  // Saved now because the next query resets the record and its count.
  const uint32_t filtered = HitCount();
  ASSERT_EQ(QuerySegment(m, 2), 1u);
  EXPECT_GT(HitCount(), filtered);
}

TEST_F(KdQueryTest, AFullHitArrayTakesNoMoreAndACountPastTheCapacityLeavesNoRoom) {
  const auto tris = tb::test::RandomTriangles(9, 300, -20, 20, 8);
  const KdMesh m = Build(tris, {});
  Sphere({-25, 0, 0}, 2.0f, {50, 0, 0});
  Call(slots::SetQueryMode, {2});
  // With count 3 and capacity 4 one slot is left, so one hit is stored and the count becomes 4.
  // With count 7 it is already past the end and must stay 7.
  for (const auto& [count, capacity] : {std::pair<uint32_t, uint32_t>{3, 4}, {7, 4}}) {
    ResetRecord(capacity);
    // The count is planted after the reset, and the query is called directly below because
    // QuerySphere would reset it again.
    WriteU32(record_ + s::kRecordHitCount, count);
    for (uint32_t i = 0; i < 160 * 8; i += 4) WriteU32(hits_ + i, 0xABABABAB);
    Call(slots::QueryMeshSphere, {m.node, shape_, record_});
    EXPECT_EQ(HitCount(), std::max(count, capacity)) << count;
    // Bytes from 160 * 4 = 640 up to 1280 must still hold the fill pattern, which shows that
    // nothing was written past the capacity.
    for (uint32_t i = 160 * capacity; i < 160 * 8; i += 4) ASSERT_EQ(ReadU32(hits_ + i), 0xABABABABu) << count;
  }
}

TEST_F(KdQueryTest, ASegmentMissingTheRootBoxVisitsNothing) {
  const auto tris = tb::test::RandomTriangles(9, 100, -20, 20, 8);
  for (bool interval : {false, true}) {
    KdMeshOptions o;
    o.interval_nodes = interval;
    const KdMesh m = Build(tris, o);
    const uint32_t sec = m.sections[0];
    const uint32_t seg = Words(176), extent = Vec(0.01f, 0.01f, 0.01f);
    // The segment lies near (100, 100, 100), far from triangles spread around -20 to 20, so even
    // the root box is missed.
    Write3(seg + s::kSegmentStart, {100, 100, 100});
    Write3(seg + s::kSegmentEnd, {120, 100, 100});
    ResetRecord();
    const size_t before = boxes_->count();
    // Eight arguments go in the call itself; the section's minimum, the record and the node-format
    // flag follow in stack slots 9 to 11 and must be set before it.
    Stack(9, sec + s::kSectionMin), Stack(10, record_), Stack(11, interval ? 1 : 0);
    const uint32_t stamp = ReadU32(s::kKdQueryStamp);
    EXPECT_EQ(Call(slots::RayQuery, {m.node, sec, ReadU32(sec + s::kSectionRoot), seg, shape_, extent,
                                     slots::SegmentTriangleLeaf.guest_address(), sec + s::kSectionMax})
                  .u32(),
              0u);
    EXPECT_EQ(boxes_->count(), before) << "no leaf visited";
    // The stamp advances even when no leaf is reached.
    EXPECT_EQ(ReadU32(s::kKdQueryStamp), stamp + 1);
  }
}

}  // namespace

namespace {

TEST_F(KdQueryTest, TheDataCheckAcceptsBuiltMeshesAndRefusesReadsOutsideOrLinksBack) {
  const auto tris = tb::test::RandomTriangles(4, 200, -20, 20, 3);
  for (bool interval : {false, true}) {
    KdMeshOptions o;
    o.interval_nodes = interval;
    const KdMesh m = Build(tris, o);
    uint32_t largest = 0;
    ASSERT_TRUE(s::q::KdMeshIsWellFormed(base(), m.node, kMesh, m.end, &largest));
    EXPECT_EQ(largest, 200u);
    // The data end is moved to 64 bytes before the instance block, so the mesh reaches past what
    // the check may read.
    EXPECT_FALSE(s::q::KdMeshIsWellFormed(base(), m.node, kMesh, m.instance_block - 64, nullptr)) << "cut short";
    const uint32_t sec = m.sections[0], root = ReadU32(sec + s::kSectionRoot);
    // A child that points back to the root would loop.
    uint32_t inner = root;
    while (ReadU16(inner) & 1 || ReadU32(inner + 4) == 0) inner += interval ? 12 : 8;
    // The search stepped over nodes of 12 bytes in the interval form and 8 otherwise, stopping at
    // one with a clear low bit and a second word that is not zero: its child link.
    const uint32_t child = ReadU32(inner + 4);
    WriteU32(inner + 4, root);
    EXPECT_FALSE(s::q::KdMeshIsWellFormed(base(), m.node, kMesh, m.end, nullptr));
    // The link is restored so that the next refusal can come only from the bad vertex index.
    WriteU32(inner + 4, child);
    // A vertex index past the array.
    const uint32_t records = ReadU32(sec + s::kSectionTriangles);
    // Triangle records are 8 bytes, so this sets the second halfword of record 7 to 65535.
    WriteU16(records + 8 * 7 + 2, 0xFFFF);
    EXPECT_FALSE(s::q::KdMeshIsWellFormed(base(), m.node, kMesh, m.end, nullptr));
  }
}

}  // namespace

namespace {

TEST_F(KdQueryTest, SphereSweepsReportAllHitsOnceOrStopAtTheFirst) {
  const auto tris = tb::test::RandomTriangles(9, 600, -20, 20, 8);
  for (bool interval : {false, true}) {
    KdMeshOptions o;
    o.interval_nodes = interval, o.leaf_triangles = 2;
    const KdMesh m = Build(tris, o);
    // The centre runs from (-25, -1, 0.5) to (25, 1.5, -0.5), the same line the segment tests use.
    const F3 c{-25, -1, 0.5f}, motion{50, 2.5f, -1};
    Sphere(c, 1.5f, motion);
    uint32_t brute_hits;
    BruteSphere(m, c, 1.5f, motion, &brute_hits);
    ASSERT_GT(brute_hits, 3u);
    ASSERT_EQ(QuerySphere(m, 2), 1u);
    // Without stamps (interval nodes) a shared triangle may come twice.
    if (interval) {
      EXPECT_GE(HitCount(), brute_hits);
    } else {
      EXPECT_EQ(HitCount(), brute_hits);
    }
    ASSERT_EQ(QuerySphere(m, 0), 1u);
    EXPECT_GE(HitCount(), 1u);
    // The early stop is only bounded here: some hits, but fewer than brute force finds. The
    // segment test demands exactly one.
    EXPECT_LT(HitCount(), brute_hits);
  }
}

}  // namespace

namespace {

// RayQuery clears the statistics words and BoxQuery leaves them: that tells
// which entry a mesh query chose.
TEST_F(KdQueryTest, ShortMotionsAreSearchedAsOneStandingBox) {
  const auto tris = tb::test::RandomTriangles(9, 100, -5, 5, 3);
  const KdMesh m = Build(tris, {});
  // Each query is preceded by planting 77 in this word; if it is gone afterwards, the moving-box
  // entry ran.
  auto moving = [&]() { return ReadU32(s::kKdQuery + 92) != 77u; };
  struct Case {
    float length;
    bool moving;
  } cases[] = {{0.5f, false}, {0.51f, true}, {0.25f, false}};  // the threshold is 0.5
  // A length of 0.5 still counts as standing and 0.51 as moving, so the threshold itself belongs
  // to the standing box.
  for (const Case& c : cases) {
    WriteU32(s::kKdQuery + 92, 77);
    Segment({0, 0, -1}, {0, 0, -1 + c.length});
    QuerySegment(m, 1);
    EXPECT_EQ(moving(), c.moving) << "segment " << c.length;
    // Planted again because the segment query may have cleared it.
    WriteU32(s::kKdQuery + 92, 77);
    Sphere({0, 0, -1}, 0.5f, {0, 0, c.length});
    QuerySphere(m, 1);
    EXPECT_EQ(moving(), c.moving) << "sphere moving " << c.length << " with radius 0.5";
  }
  // A standing box moves the stamp on too: the query after it tests the
  // triangles the box stamped again.
  Sphere({0, 0, -1}, 1.5f, {0, 0, 0.25f});
  ASSERT_EQ(QuerySphere(m, 2), 1u);
  const uint32_t found = HitCount();
  ASSERT_GT(found, 0u);
  ASSERT_EQ(QuerySphere(m, 2), 1u);
  // If the standing box reused its stamp, the second query would take those triangles as already
  // tested and find fewer.
  EXPECT_EQ(HitCount(), found);
}

}  // namespace
