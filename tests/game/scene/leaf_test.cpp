// The pieces under the mesh queries: vertex decoding, the surface filter,
// the hit report's nearest rules, the query mode, hit records, the leaf
// visit with its stamps, the segment clips and the interval descent's
// statistics.
#include <cmath>
#include <set>

#include "game/scene/query_bench.h"
#include "scene/scene.h"
#include "image_constants.h"

// The leaf visit finds its triangle callback through a guest address held in the query state, so
// the callback needs an address of its own. The fixtures below put a double behind it.
TB_DECLARE_GUEST(TestTriangleCallback, 0x0000E400)

namespace {

using tb::scene::qmath::F3;
using tb::test::QueryBench;
namespace slots = tb::slots;
namespace s = tb::scene;

// Gives each test a fresh query record with room for eight hits. Tests that report hits read them
// back from the first record in hits_, using byte offsets.
class LeafTest : public QueryBench {
 protected:
  uint32_t record_ = 0, hits_ = 0;
  void SetUp() override {
    QueryBench::SetUp();
    // Words takes a size in bytes: 48 for the query record, and 160 for each of the eight hit
    // records.
    record_ = Words(48);
    hits_ = Words(160 * 8);
    Call(slots::InitQueryRecord, {record_});
    Call(slots::StoreWordsAt28And20, {record_, 8, hits_});
  }
};

// The scale is one over 1 << shift, taken as a signed 32-bit number. Shift 31 gives -2^31 and so a
// negative scale, 32 to 63 shift the one out and divide by zero, and 64 wraps round to a shift of
// 0.
TEST_F(LeafTest, DecodeScaleFollowsTheShiftAsASignedPower) {
  struct Case {
    uint32_t shift;
    float scale;
  } cases[] = {{0, 1.0f}, {4, 1.0f / 16}, {31, -1.0f / 2147483648.0f}, {32, INFINITY}, {63, INFINITY}, {64, 1.0f}};
  for (const Case& c : cases) {
    // The format is stored as a byte, so 0x103 must read back as 3, while the shift is kept as a
    // whole word.
    Call(slots::SetVertexDecodeFormat, {0x103, c.shift});
    EXPECT_EQ(ReadU8(s::kVertexDecodeFormat), 3u);
    EXPECT_EQ(ReadU32(s::kVertexDecodeShift), c.shift);
    EXPECT_EQ(ReadF32(s::kVertexDecodeScale), c.scale) << c.shift;
  }
}

TEST_F(LeafTest, DecodedCornersAndAttributeAddressesByFormatAndStride) {
  const uint32_t tri = Words(8), vertices = Words(64), out = Words(12), attrs = Words(12);
  // Corner 1 names vertex 2, so a decoder that took corners in buffer order would read the wrong
  // place.
  WriteU16(tri, 0), WriteU16(tri + 2, 2), WriteU16(tri + 4, 1);
  struct Case {
    uint32_t format, stride, attr_offset;  // attr_offset 0: none
  } cases[] = {{3, 6, 0}, {3, 7, 6}, {4, 12, 0}, {4, 13, 12}};
  for (const Case& c : cases) {
    Call(slots::SetVertexDecodeFormat, {c.format, 2});
    // Vertex 2 holds (-8, 4, 12) in fixed point, or floats.
    const uint32_t v2 = vertices + 2 * c.stride;
    // With a shift of 2 the fixed-point scale is 1/4, so -8, 4 and 12 decode to the same -2, 1 and
    // 3 that the float case stores directly.
    if (c.format == 3) {
      WriteU16(v2, static_cast<uint16_t>(-8)), WriteU16(v2 + 2, 4), WriteU16(v2 + 4, 12);
    } else {
      WriteF32(v2, -2), WriteF32(v2 + 4, 1), WriteF32(v2 + 8, 3);
    }
    Call(slots::DecodeTriangleVertices, {tri, vertices, c.stride, out, out + 4, out + 8, attrs});
    const uint32_t corner1 = ReadU32(out + 4);
    // Fixed-point corners are unpacked into a shared buffer, 12 bytes a corner, which the next
    // decode may overwrite. Float corners need no unpacking, so the pointer leads straight into
    // the vertex data.
    EXPECT_EQ(corner1, c.format == 3 ? s::kDecodedTriangle + 12 : v2);
    EXPECT_EQ(Read3(corner1).x, -2.0f);
    EXPECT_EQ(Read3(corner1).z, 3.0f);
    // An attribute exists when the stride leaves bytes after the position, which takes 6 bytes in
    // format 3 and 12 in format 4. Stride 7 gives the address of byte 6; stride 6 gives a null
    // address.
    EXPECT_EQ(ReadU32(attrs + 4), c.attr_offset ? v2 + c.attr_offset : 0u) << c.format << "/" << c.stride;
  }
}

TEST_F(LeafTest, SurfaceFilterPassesEverythingUnlessTableStrideAndSwitchAreAllSet) {
  const uint32_t tri = Words(8), table = Words(32);
  // The triangle's fourth halfword is its surface number. Surface 2 with a stride of 8 finds its
  // flags at byte 16 of the table.
  WriteU16(tri + 6, 2);
  WriteU32(table + 2 * 8, 0x4);
  WriteU32(s::kSurfaceMask, 0x3);
  // The flags 0x4 and the mask 0x3 share no bit, so the last row is refused. Each earlier row
  // lacks one of the three conditions, and the same triangle passes.
  for (auto [t, stride, on, allowed] : {std::tuple<uint32_t, uint32_t, uint8_t, bool>{0, 8, 1, true},
                                        {table, 0, 1, true}, {table, 8, 0, true}, {table, 8, 1, false}}) {
    Call(slots::SetSurfaceFlagTable, {t, stride});
    WriteU8(s::kSurfaceFilterOn, on);
    EXPECT_EQ(Call(slots::TriangleSurfaceAllowed, {tri}).u32() != 0, allowed);
  }
  // Once mask and flags overlap, the result is the common bits, 4, and not a plain 1. Callers can
  // only test it for zero.
  WriteU32(s::kSurfaceMask, 0x4);
  EXPECT_EQ(Call(slots::TriangleSurfaceAllowed, {tri}).u32(), 4u);
}

TEST_F(LeafTest, ReportShapeHitKeepsTheNearestAndTheSmallestFraction) {
  const uint32_t c0 = Vec(0, 0, 0), c1 = Vec(1, 0, 0), c2 = Vec(0, 1, 0), attrs = Words(12),
                 normal = Vec(0, 0, 0), pos = Vec(5, 6, 7), frame = tb::kConst62EB0;
  auto report = [&](float t) {
    // Eight integer arguments travel in registers; later ones go on the stack. The record is one
    // of these, and the 9 turns up at byte 136 of the hit.
    Stack(9, record_), Stack(11, 9);
    return Call(slots::ReportShapeHit, {c0, c1, c2, attrs, normal, pos, 0x1234, frame}, {t}).u32();
  };
  // Sets the lower limit before any report, so that 0.05 is refused although it is nearer than
  // every hit so far.
  WriteF32(record_ + s::kRecordMinTime, 0.1f);
  EXPECT_EQ(report(0.5f), 1u);
  EXPECT_EQ(report(0.7f), 0u) << "farther";
  EXPECT_EQ(report(0.5f), 0u) << "equal to the nearest";
  EXPECT_EQ(report(0.05f), 0u) << "below the smallest fraction";
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 1u);
  EXPECT_EQ(report(0.3f), 1u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 1u) << "a nearer hit replaces the list";
  EXPECT_EQ(ReadF32(record_ + s::kRecordNearest), 0.3f);
  EXPECT_EQ(Read3(record_ + s::kRecordPosition).y, 6.0f);
  EXPECT_EQ(ReadU32(hits_ + 136), 9u);
  EXPECT_EQ(ReadU32(hits_ + 140), 0x1234u);
  // All hits: kept whatever their order, still not below the smallest fraction.
  Call(slots::SetQueryOptionD, {1});
  // 0.9 lies behind the stored 0.3, yet it is added as a second hit instead of being dropped or
  // replacing the list.
  EXPECT_EQ(report(0.9f), 1u);
  EXPECT_EQ(report(0.05f), 0u);
  EXPECT_EQ(ReadU32(record_ + s::kRecordHitCount), 2u);
}

// The corners give the face normal (0, 0, 1). A null or zero test normal falls back to it, (0, 3,
// 4) is divided by its length 5, and 0.99999 counts as unit length and is kept as it is. Scaling
// that last one to 1 would miss by 1e-5, more than the 1e-6 allowed.
TEST_F(LeafTest, SurfaceNormalIsTheTestsWhenUnitOrNonZeroElseTheFaceNormal) {
  const uint32_t c0 = Vec(0, 0, 0), c1 = Vec(1, 0, 0), c2 = Vec(1, 1, 0);
  // The frame's sixteen words and a pattern word past them: only the sixteen are copied.
  const uint32_t frame = Words(68), attrs = Words(16);
  for (uint32_t i = 0; i < 17; ++i) WriteU32(frame + 4 * i, 0xA5000000u + i);
  // Three attributes and a pattern word past them.
  for (uint32_t i = 0; i < 4; ++i) WriteU32(attrs + 4 * i, 0x5A000000u + i);
  struct Case {
    F3 normal;
    bool null;
    F3 expected;
  } cases[] = {{{0, 0, 0}, false, {0, 0, 1}},
               {{0, 0, 0}, true, {0, 0, 1}},
               {{0.99999f, 0, 0}, false, {0.99999f, 0, 0}},
               {{0, 3, 4}, false, {0, 0.6f, 0.8f}}};
  for (const Case& c : cases) {
    // Emptying the list makes every case write the first hit record, which is the one the checks
    // read.
    WriteU32(record_ + s::kRecordHitCount, 0);
    Stack(9, 3), Stack(10, 77);
    ASSERT_EQ(Call(slots::AddQueryResult, {record_, c0, c1, c2, attrs, c.null ? 0 : Vec(c.normal), 5, frame})
                  .u32(),
              1u);
    // The record is packed without gaps: frame at 0, corners at 64, attributes at 100, face normal
    // at 112 and surface normal at 124. A copy one word too long would damage the next field,
    // which is what the pattern words reveal.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU32(hits_ + 4 * i), 0xA5000000u + i) << i;
    EXPECT_EQ(Read3(hits_ + 64).x, 0.0f) << "the first corner is not overwritten by the frame";
    EXPECT_EQ(Read3(hits_ + 76).x, 1.0f);
    EXPECT_EQ(Read3(hits_ + 88).y, 1.0f);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadU32(hits_ + 100 + 4 * k), 0x5A000000u + k) << k;
    EXPECT_EQ(ReadF32(hits_ + 112), 0.0f) << "the face normal is not overwritten by the attributes";
    EXPECT_NEAR(ReadF32(hits_ + 124 + 4), c.expected.y, 1e-6f);
    EXPECT_NEAR(ReadF32(hits_ + 124), c.expected.x, 1e-6f);
    EXPECT_NEAR(ReadF32(hits_ + 124 + 8), c.expected.z, 1e-6f);
    EXPECT_EQ(ReadF32(hits_ + 112 + 8), 1.0f);
    EXPECT_EQ(ReadU32(hits_ + 144), 77u);
  }
}

TEST_F(LeafTest, QueryModesSetTheFourOptions) {
  struct Case {
    uint32_t mode, stored, a, b, c, d;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {2, 2, 0, 1, 0, 1}, {3, 2, 1, 1, 1, 1}, {9, 9, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    Call(slots::SetQueryMode, {c.mode});
    EXPECT_EQ(ReadU32(s::kKdQuery + 20), c.stored);
    EXPECT_EQ(ReadU32(s::kQueryOptionA), c.a);
    EXPECT_EQ(ReadU32(s::kQueryOptionB), c.b);
    EXPECT_EQ(ReadU32(s::kQueryOptionC), c.c);
    EXPECT_EQ(ReadU32(s::kQueryOptionD), c.d);
  }
}

// Option C replaces the geometric test with a hit at fraction 1. The sphere starts at (50, 50,
// 50), far from the triangle, so the same call misses without the option and hits with it.
TEST_F(LeafTest, TheSphereLeafWithoutExactTestsReportsEveryTriangleAtOne) {
  const uint32_t shape = Words(128), tri = Words(8), vertices = Words(36);
  WriteU32(shape + s::kShapeKind, 1);
  WriteF32(shape + s::kSphereRadius, 0.1f);
  Write3(shape + s::kSphereStart, {50, 50, 50});
  Write3(shape + s::kSphereMotion, {1, 0, 0});
  WriteU16(tri + 2, 1), WriteU16(tri + 4, 2);
  Write3(vertices + 12, {1, 0, 0}), Write3(vertices + 24, {0, 1, 0});
  Call(slots::SetVertexDecodeFormat, {4, 0});
  Call(slots::SetQueryMode, {1});
  EXPECT_EQ(Call(slots::SphereTriangleLeaf, {shape, tri, 0, vertices, 12, record_}).u32(), 0u) << "far away";
  // This has to come after SetQueryMode, which writes all four options and would clear this one.
  Call(slots::SetQueryOptionC, {1});
  const uint32_t tests = ReadU32(s::kLeafTestCount);
  // The option also lifts the nearest-only rule: t = one is taken.
  EXPECT_EQ(Call(slots::SphereTriangleLeaf, {shape, tri, 0, vertices, 12, record_}).u32(), 1u);
  EXPECT_EQ(ReadF32(record_ + s::kRecordNearest), 1.0f);
  // The position is the start plus the whole motion, 50 + 1, because the reported fraction is 1.
  EXPECT_EQ(Read3(record_ + s::kRecordPosition).x, 51.0f);
  EXPECT_EQ(ReadF32(hits_ + 124 + 8), 1.0f) << "the zero normal gives way to the face normal";
  EXPECT_EQ(ReadU32(s::kLeafTestCount), tests + 1);
  // A surface the filter refuses is no hit and no test.
  const uint32_t table = Words(32);
  WriteU32(table, 0x4);
  WriteU32(s::kSurfaceMask, 0x3);
  Call(slots::SetSurfaceFlagTable, {table, 8});
  WriteU8(s::kSurfaceFilterOn, 1);
  // The triangle's surface number is 0, so entry 0 applies: 0x4 and 0x3 share no bit. The
  // unchanged counter shows that the filter comes before the test is counted.
  EXPECT_EQ(Call(slots::SphereTriangleLeaf, {shape, tri, 0, vertices, 12, record_}).u32(), 0u);
  EXPECT_EQ(ReadU32(s::kLeafTestCount), tests + 1);
}

TEST_F(LeafTest, ClipToAHalfSpaceCopiesCutsOrLeavesTheOutputs) {
  const uint32_t e = Vec(0.5f, 0.5f, 0.5f), oa = Vec(-9, -9, -9), ob = Vec(-9, -9, -9);
  // Keep x >= 2 - 0.5.
  auto clip = [&](const F3& a, const F3& b) {
    // The outputs are refilled with -9 before each call, so a value left alone can be told from
    // one that was written.
    Write3(oa, {-9, -9, -9}), Write3(ob, {-9, -9, -9});
    return Call(slots::ClipSegmentToHalfSpace, {Vec(a), Vec(b), 1, e, 0, 0, oa, ob}, {2.0}).u32();
  };
  // Both ends lie inside, so they are copied unchanged.
  EXPECT_EQ(clip({3, 0, 0}, {5, 1, 0}), 1u);
  EXPECT_EQ(Read3(oa).x, 3.0f);
  EXPECT_EQ(Read3(ob).y, 1.0f);
  // Both ends lie below 1.5, so the call returns 0 and the outputs keep their -9.
  EXPECT_EQ(clip({0, 0, 0}, {1, 0, 0}), 0u);
  EXPECT_EQ(Read3(oa).x, -9.0f);
  // The segment crosses the widened plane x = 1.5 halfway along, which gives y = 1.5. The x of the
  // cut end is then set to the plane's own 2, so the new end is not a point of the original
  // segment.
  EXPECT_EQ(clip({0, 0, 0}, {3, 3, 0}), 1u);
  EXPECT_EQ(Read3(oa).x, 2.0f) << "the cut end sits on the plane itself";
  EXPECT_FLOAT_EQ(Read3(oa).y, 1.5f) << "its other components on the widened plane";
  EXPECT_EQ(Read3(ob).x, 3.0f);
}

// Builds one leaf that lists triangles 4, 1 and 4 again, and a query state that points at a
// recording callback. The repeat is there to show whether stamps are honoured.
class VisitTest : public LeafTest {
 protected:
  uint32_t leaf_ = 0, section_ = 0, stamps_ = 0;
  std::vector<uint32_t> tested_;
  uint32_t hit_index_ = 0xFFFF;
  tb::test::CallRecorder* boxes_ = nullptr;
  void SetUp() override {
    LeafTest::SetUp();
    Double(slots::TestTriangleCallback, [this](tb::PPCContext& c, uint8_t* b) {
      // Triangles are 8 bytes each, so the distance from the section's base gives the index back.
      // The double never reads a triangle, so the base address needs no data behind it.
      const uint32_t index = (c.r4.u32 - tb::Load32(b, section_ + s::kSectionTriangles)) / 8;
      tested_.push_back(index);
      // The visit has to write the triangle's index into the record before it calls, since the
      // callback can read it from there.
      EXPECT_EQ(tb::Load32(b, c.r8.u32 + s::kRecordTriangle), index);
      // The stride handed over is the sum of the section's two strides, 12 + 8.
      EXPECT_EQ(c.r7.u32, 20u);
      // The default hit_index_ of 0xFFFF matches no listed triangle, so the callback reports no
      // hits until a test picks an index.
      c.r3.u64 = index == hit_index_ ? 1 : 0;
    });
    boxes_ = &Double(slots::QueueDebugBox);
    // Installed after the doubles, so that calls by guest address reach them. SplitDescentTest
    // repeats this step when it replaces the callback.
    InstallFunctionTable();
    section_ = Words(72);
    WriteU32(section_ + s::kSectionTriangles, 0x86000000);
    WriteU16(section_ + s::kSectionStrideA, 12), WriteU16(section_ + s::kSectionStrideB, 8);
    leaf_ = Words(8);
    const uint32_t list = Words(8);
    WriteU16(leaf_, 1), WriteU16(leaf_ + 2, 3), WriteU32(leaf_ + 4, list);
    WriteU16(list, 4), WriteU16(list + 2, 1), WriteU16(list + 4, 4);
    stamps_ = Words(32);
    WriteU32(s::kKdQuery + offsetof(s::KdQueryState, callback), slots::TestTriangleCallback.guest_address());
    WriteU32(s::kKdQuery + offsetof(s::KdQueryState, section), section_);
    WriteU32(s::kKdQuery + offsetof(s::KdQueryState, record), record_);
  }
  uint32_t Visit() { return Call(slots::VisitKdLeaf, {leaf_, Vec(0, 0, 0), Vec(1, 1, 1)}).u32(); }
};

TEST_F(VisitTest, StampsTestATriangleOnceAndFirstHitStopsTheLeaf) {
  WriteU32(s::kKdQuery + 20, 2);
  WriteU32(s::kKdQuery + offsetof(s::KdQueryState, stamps), stamps_);
  EXPECT_EQ(Visit(), 0u);
  EXPECT_EQ(tested_, (std::vector<uint32_t>{4, 1}));
  // Stamps are words indexed by triangle, so byte 16 belongs to triangle 4. It was marked on the
  // first meeting, and the second entry was skipped.
  EXPECT_EQ(ReadU32(stamps_ + 16), 1u);
  EXPECT_EQ(boxes_->count(), 1u);
  EXPECT_EQ(boxes_->last().r[4], 255u) << "green";
  // Without stamps the repeated triangle comes again.
  tested_.clear();
  WriteU32(s::kKdQuery + offsetof(s::KdQueryState, stamps), 0);
  Visit();
  EXPECT_EQ(tested_, (std::vector<uint32_t>{4, 1, 4}));
  // First hit: the leaf stops after the callback that hit.
  tested_.clear();
  WriteU32(s::kKdQuery + 20, 0);
  hit_index_ = 4;
  EXPECT_EQ(Visit(), 1u);
  EXPECT_EQ(tested_, (std::vector<uint32_t>{4}));
  // An empty leaf calls nothing but still queues its box.
  WriteU16(leaf_ + 2, 0);
  tested_.clear();
  EXPECT_EQ(Visit(), 0u);
  EXPECT_TRUE(tested_.empty());
  // One box for each of the four visits: the early stop after a hit and the empty list do not save
  // it.
  EXPECT_EQ(boxes_->count(), 4u);
}

TEST_F(VisitTest, IntervalDescentCountsDroppedBranchesAndSingleSteps) {
  // Root: interval node on x with A = [0, 0.5] and B = [0.5, 1] of the cell
  // [0, 1]; both children are the visit's leaf.
  WriteF32(tb::kImageByteToUnit, 1.0f / 8.0f);
  const uint32_t root = Words(24);
  WriteU16(root, 8);
  // Bytes count eighths of the cell under the scale set above. The 4s cut half off the inner side
  // of each child's range, and the 0s cut nothing off the outer side.
  WriteU8(root + 8, 4), WriteU8(root + 9, 0), WriteU8(root + 10, 4), WriteU8(root + 11, 0);
  // One child is reached through this pointer. The other is a leaf header inside the node itself,
  // from byte 12, sharing the same triangle list.
  WriteU32(root + 4, leaf_);
  WriteU16(root + 12, 1), WriteU16(root + 14, 3), WriteU32(root + 16, ReadU32(leaf_ + 4));
  Write3(s::kKdQuery + 28, {0.01f, 0.01f, 0.01f});
  WriteU32(s::kKdQuery + 20, 2);
  auto descend = [&](const F3& a, const F3& b) {
    // The statistics add up over descents, so the four words are cleared to make each expectation
    // below stand for one descent.
    for (uint32_t off = 92; off < 108; off += 4) WriteU32(s::kKdQuery + off, 0);
    tested_.clear();
    return Call(slots::RayDescendInterval, {root, Vec(0, 0, 0), Vec(1, 1, 1), Vec(a), Vec(b)}).u32();
  };
  // Even widened by 0.01 the segment ends at -1.99, short of A's lower side at 0, so neither child
  // is entered.
  descend({-3, 0.5f, 0.5f}, {-2, 0.5f, 0.5f});
  EXPECT_EQ(ReadU32(s::kKdQuery + 92), 1u) << "wholly below A";
  EXPECT_TRUE(tested_.empty());
  descend({0.8f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f});
  EXPECT_EQ(ReadU32(s::kKdQuery + 100), 1u) << "only B";
  // The word at 96 counts children entered, one here and two when both are taken. The words at 100
  // and 104 count which choice the node made.
  EXPECT_EQ(ReadU32(s::kKdQuery + 96), 1u);
  descend({0.1f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f});
  EXPECT_EQ(ReadU32(s::kKdQuery + 104), 1u) << "both";
  EXPECT_EQ(ReadU32(s::kKdQuery + 96), 2u);
  // A = [0, 0.25] and B = [0.75, 1]: a segment in the gap between them is
  // past A, so only B is tried, and it does not reach B.
  WriteU8(root + 8, 6), WriteU8(root + 10, 6);
  // Widened, the segment spans 0.39 to 0.61, past A's end at 0.25 and short of B's start at 0.75.
  // It is counted as a dropped branch and not as a choice of B.
  descend({0.4f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f});
  EXPECT_EQ(ReadU32(s::kKdQuery + 92), 1u) << "in the gap";
  EXPECT_EQ(ReadU32(s::kKdQuery + 100), 0u);
  EXPECT_EQ(ReadU32(s::kKdQuery + 96), 0u);
  EXPECT_TRUE(tested_.empty());
}

}  // namespace

namespace {

// A split node on x at 0.5 of the cell [0, 1]: the lower child (after the
// node) lists triangle 1, the upper child triangle 2.
class SplitDescentTest : public VisitTest {
 protected:
  uint32_t root_ = 0;
  std::set<uint32_t> hit_set_;
  // Fraction of the whole query segment at which a pretended hit lies. It matters for triangles in
  // hit_set_, whose callback stores it in the record.
  float hit_time_ = 0.5f;
  void SetUp() override {
    VisitTest::SetUp();
    WriteF32(s::kImageSplitScale, 1.0f / 65536.0f);
    Double(slots::TestTriangleCallback, [this](tb::PPCContext& c, uint8_t* b) {
      const uint32_t index = (c.r4.u32 - tb::Load32(b, section_ + s::kSectionTriangles)) / 8;
      tested_.push_back(index);
      const bool hit = hit_set_.count(index) != 0;
      // Returning 1 is not enough for nearest-hit modes: the descent compares this stored fraction
      // with the plane's before it enters the far child.
      if (hit) tb::StoreF32(b, c.r8.u32 + s::kRecordNearest, hit_time_);
      c.r3.u64 = hit ? 1 : 0;
    });
    InstallFunctionTable();
    root_ = Words(16);
    const uint32_t upper = Words(8), lists = Words(8);
    // The split position is a 16-bit fraction: 32768 / 65536 = 0.5. The upper child is reached by
    // pointer, while the lower one must start directly after the node, at byte 8.
    WriteU16(root_, 0), WriteU16(root_ + 2, 32768), WriteU32(root_ + 4, upper);
    WriteU16(lists, 1), WriteU16(lists + 4, 2);
    WriteU16(root_ + 8, 1), WriteU16(root_ + 10, 1), WriteU32(root_ + 12, lists);
    WriteU16(upper, 1), WriteU16(upper + 2, 1), WriteU32(upper + 4, lists + 4);
    // Zero half extents make the moving box a plain ray, so nothing widens the split plane.
    Write3(s::kKdQuery + 28, {0, 0, 0});
  }
  std::vector<uint32_t> Ray(float from, float to, uint32_t mode) {
    WriteU32(s::kKdQuery + 20, mode);
    // The segment's ends go into the query state as well as into the arguments, and the two must
    // agree, because hit fractions refer to the whole query.
    Write3(s::kKdQuery + 40, {from, 0.5f, 0.5f});
    Write3(s::kKdQuery + 52, {to, 0.5f, 0.5f});
    tested_.clear();
    Call(slots::RayDescendSplit, {root_, Vec(0, 0, 0), Vec(1, 1, 1), Vec(from, 0.5f, 0.5f), Vec(to, 0.5f, 0.5f)});
    return tested_;
  }
  using V = std::vector<uint32_t>;
};

TEST_F(SplitDescentTest, TheNearChildComesFirstAndTheModeDecidesTheFarOne) {
  EXPECT_EQ(Ray(0.2f, 0.8f, 2), (V{1, 2}));
  EXPECT_EQ(Ray(0.8f, 0.2f, 2), (V{2, 1}));
  // The lower child is still entered, since the start touches the plane, but it comes second.
  EXPECT_EQ(Ray(0.5f, 0.9f, 2), (V{2, 1})) << "a start on the plane is on the upper side";
  EXPECT_EQ(Ray(0.1f, 0.4f, 2), (V{1})) << "wholly below";
  hit_set_ = {1};
  EXPECT_EQ(Ray(0.2f, 0.8f, 0), (V{1})) << "first hit: no far child after a hit";
  EXPECT_EQ(Ray(0.2f, 0.8f, 2), (V{1, 2})) << "all hits: the far child too";
  hit_time_ = 0.25f;  // at x = 0.35, short of the plane
  // From 0.2 to 0.8 the plane lies at fraction 0.5. A hit at 0.25 comes before it, so nothing in
  // the far child could be nearer; a hit at 0.9 leaves the far child worth trying.
  EXPECT_EQ(Ray(0.2f, 0.8f, 1), (V{1}));
  EXPECT_EQ(Ray(0.2f, 0.8f, 9), (V{1})) << "other modes are nearest-hit";
  hit_time_ = 0.9f;  // at x = 0.74, past it
  EXPECT_EQ(Ray(0.2f, 0.8f, 1), (V{1, 2}));
}

TEST_F(SplitDescentTest, AStandingBoxTouchingThePlaneEntersBothLowerFirst) {
  auto box = [&](float centre, float half) {
    // A standing box has no segment: its centre goes where the ray's start would be, and its half
    // size where the ray has zeros.
    Write3(s::kKdQuery + 40, {centre, 0.5f, 0.5f});
    Write3(s::kKdQuery + 28, {half, 0.1f, 0.1f});
    tested_.clear();
    Call(slots::BoxDescendSplit, {root_, Vec(0, 0, 0), Vec(1, 1, 1)});
    return tested_;
  };
  // 0.4 + 0.1 just reaches the plane at 0.5, and touching counts as overlap. The other two boxes
  // span 0.6 to 0.8 and 0.1 to 0.3, so each enters one child.
  EXPECT_EQ(box(0.4f, 0.1f), (V{1, 2})) << "its high side on the plane";
  EXPECT_EQ(box(0.7f, 0.1f), (V{2}));
  EXPECT_EQ(box(0.2f, 0.1f), (V{1}));
}

}  // namespace
