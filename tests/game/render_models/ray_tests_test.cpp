/*
 * Runs four guest ray tests against one model (local space, swept segment, world space and
 * per-part matrices) with the scene layer replaced by doubles. The fixture lays out an instance
 * that leads to model data, a node tree and a scene block, and its query doubles write one canned
 * hit into the record that the code under test has prepared. A test changes the canned answer or
 * some guest words, makes the call and reads the output words back. The record's entry address
 * comes through StoreWordsAt28And20, so that double has to be in place before a query double can
 * store a hit.
 */
#include <cmath>
#include <vector>

#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_vector/vector.h"
#include "net_transport/net_clock.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "rex/thread.h"
#include "scene/scene_queries.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;
using rex::PPCContext;

constexpr uint32_t kInstance = 0x30000000;
constexpr uint32_t kData = 0x30000100;
constexpr uint32_t kTree = 0x30000200;
constexpr uint32_t kBlock = 0x30000300;
constexpr uint32_t kPart = 0x30000400;
constexpr uint32_t kStart = 0x30000500;
constexpr uint32_t kEnd = 0x30000510;
constexpr uint32_t kPoint = 0x30000600;
constexpr uint32_t kNormal = 0x30000610;
constexpr uint32_t kSecond = 0x30000620;
constexpr uint32_t kPartOut = 0x30000630;
constexpr uint32_t kAttrOut = 0x30000634;
constexpr uint32_t kMatrices = 0x30001000;
constexpr uint32_t kWorld = 0x30002000;

// A scene layer with one canned hit: point (1, 2, 3), normal (0, 0, 2),
// part 2 with attribute 0xC5, corners (5,0,0) (1,2,4) (1,2,2).
class RayTestsTest : public GuestBench {
 protected:
  // Arguments past the eighth reach the callee only if this matches the stack pointer the call
  // runs with.
  static constexpr uint32_t kCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kInstance + 8, kData);
    WriteU32(kInstance + 12, kBlock);
    WriteU32(kData + kModelNodeTreeOffset, kTree);
    WriteU32(kTree + kNodeTreeCountOffset, 3);
    WriteU32(kPart, 2);
    WriteU8(kPart + 4, 0xC5);
    // A recognisable fill in the outputs, so that a test can tell an output left alone from one
    // written with zero.
    for (uint32_t a : {kPoint, kNormal, kSecond, kPartOut, kAttrOut}) WriteU32(a, 0xEEEEEEEE);
    clock_ = &Double(slots::NetClockUpdateCountGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = clock_value_; });
    reset_ = &Double(slots::ResetSceneBlock);
    scene_ = &Double(slots::SetCurrentScene);
    mode_ = &Double(slots::SetQueryMode);
    // The hit count at +24 has to start at 0 here: fill keeps the value it finds there, and the
    // first test checks that the query was entered with an empty record.
    Double(slots::InitQueryRecord, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r3.u32 + 4, 1e9f);
      Store32(b, c.r3.u32 + 24, 0);
    });
    // The first value ends up as the record's capacity at +28 and the second as the address of its
    // hit entries at +20; fill reads both back from there.
    Double(slots::StoreWordsAt28And20, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32 + 28, c.r4.u32);
      Store32(b, c.r3.u32 + 20, c.r5.u32);
    });
    // Shared by both query doubles, which differ just in the register that holds the record. It
    // notes the record's state on entry, then writes the hit point into the record and the matrix,
    // corners, normal and part pointer into the first entry. Both doubles hold their own copy of
    // this lambda, so it may go out of scope with SetUp.
    auto fill = [this](PPCContext& c, uint8_t* b, uint32_t record) {
      record_before_ = Load32(b, record + 24);
      capacity_ = Load32(b, record + 28);
      c.r3.u64 = answer_;
      // The answer is already set at this point, so hits_ = 0 gives a query that answers yes but
      // leaves the count at 0.
      if (hits_ == 0) return;
      const uint32_t e = Load32(b, record + 20);
      const float point[3] = {1, 2, 3};
      const float corners[9] = {5, 0, 0, 1, 2, 4, 1, 2, 2};
      for (unsigned k = 0; k < 3; ++k) StoreF32(b, record + 8 + 4 * k, point[k]);
      for (unsigned k = 0; k < 9; ++k) StoreF32(b, e + 64 + 4 * k, corners[k]);
      // Indices 0, 5, 10 and 15 form the diagonal, so this is the identity before the x
      // translation at +48 (element 12) is changed.
      for (unsigned k = 0; k < 16; ++k) StoreF32(b, e + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
      StoreF32(b, e + 48, 7.0f);  // the hit entry's own matrix moves x by 7
      // The normal is 2 long on purpose: a caller that normalises it gives a different result from
      // one that passes it on.
      StoreF32(b, e + 112, 0), StoreF32(b, e + 116, 0), StoreF32(b, e + 120, 2);
      Store32(b, e + 136, kPart);
      Store32(b, record + 24, hits_);
    };
    ray_ = &Double(slots::ModelRayTest, [fill](PPCContext& c, uint8_t* b) { fill(c, b, c.r7.u32); });
    directed_ = &Double(slots::ModelSphereSweepTest, [fill](PPCContext& c, uint8_t* b) { fill(c, b, c.r8.u32); });
  }
  std::vector<float> Read3(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  // The 32-bit value sits in the second word of its stack slot, hence the + 4.
  void WriteStack(unsigned position, uint32_t v) { WriteU32(StackArgumentSlot(kCallStack, position) + 4, v); }

  uint32_t clock_value_ = 5;
  uint32_t answer_ = 1;
  uint32_t hits_ = 1;
  // Starts at a value the query should not find, so the check for 0 also proves that the double
  // ran.
  uint32_t record_before_ = 0xFFFFFFFF;
  uint32_t capacity_ = 0;
  CallRecorder *clock_ = nullptr, *reset_ = nullptr, *scene_ = nullptr, *mode_ = nullptr;
  CallRecorder *ray_ = nullptr, *directed_ = nullptr;
};

// The query has to receive the caller's own start and end pointers, as no space change is needed
// here. The clock word is kept in kRayQueryCacheWord and compared on the next call: 5 resets once,
// a second 5 does not, and 6 resets again.
TEST_F(RayTestsTest, LocalHitFillsEveryOutputAndTheCacheResetsOncePerClockChange) {
  auto r = Call(slots::RayTestModelLocal, {kInstance, kStart, kEnd, kPoint, kNormal, kSecond, kPartOut, kAttrOut});
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(scene_->last().r[0], kBlock);
  EXPECT_EQ(mode_->last().r[0], 1u);
  ASSERT_EQ(ray_->count(), 1u);
  EXPECT_EQ(ray_->last().r[0], kStart);
  EXPECT_EQ(ray_->last().r[1], kEnd);
  EXPECT_EQ(ray_->last().r[2], kData);
  EXPECT_EQ(ray_->last().r[3], 0x82062EB0u);
  EXPECT_EQ(record_before_, 0u);
  EXPECT_EQ(capacity_, 1u);
  EXPECT_EQ(Read3(kPoint), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Read3(kNormal), (std::vector<float>{0, 0, 2}));
  // The second point is the hit point itself here, not one of the triangle's corners.
  EXPECT_EQ(Read3(kSecond), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ReadU32(kPartOut), 2u);
  EXPECT_EQ(ReadU32(kAttrOut), 0xC5u);
  EXPECT_EQ(ReadU32(kRayQueryCacheWord), 5u);
  EXPECT_EQ(reset_->count(), 1u);

  // Same clock word: no second reset; optional outputs 0 are skipped.
  Call(slots::RayTestModelLocal, {kInstance, kStart, kEnd, kPoint, kNormal, 0, 0, 0});
  EXPECT_EQ(reset_->count(), 1u);
  clock_value_ = 6;
  Call(slots::RayTestModelLocal, {kInstance, kStart, kEnd, kPoint, kNormal, 0, 0, 0});
  EXPECT_EQ(reset_->count(), 2u);
  EXPECT_EQ(ReadU32(kRayQueryCacheWord), 6u);
}

// Three separate ways to miss: no model data, a query that answers 0, and a query that answers 1
// with a count of 0. The last one shows that the answer alone is not enough to count as a hit.
TEST_F(RayTestsTest, NoModelNoHitOrNoCountWritesNothing) {
  struct Case {
    uint32_t data, answer, hits;
  } cases[] = {{0, 1, 1}, {kData, 0, 1}, {kData, 1, 0}};
  for (const Case& c : cases) {
    WriteU32(kInstance + 8, c.data);
    answer_ = c.answer;
    hits_ = c.hits;
    auto r = Call(slots::RayTestModelLocal, {kInstance, kStart, kEnd, kPoint, kNormal, kSecond, kPartOut, kAttrOut});
    EXPECT_EQ(r.u32(), 0u) << c.answer << c.hits;
    for (uint32_t a : {kPoint, kNormal, kSecond, kPartOut, kAttrOut}) EXPECT_EQ(ReadU32(a), 0xEEEEEEEEu);
  }
  EXPECT_EQ(scene_->count(), 2u);  // not for the model that is not loaded
}

// The sweep takes a start and a direction instead of two points, so the end has to be turned into
// a difference first: (4, 6, 9) - (1, 1, 1) = (3, 5, 8).
TEST_F(RayTestsTest, SegmentUsesTheDirectedQueryAndTheStackAttribute) {
  Double(slots::Vec3SubtractShared, [](PPCContext& c, uint8_t* b) {
    for (unsigned k = 0; k < 3; ++k)
      StoreF32(b, c.r5.u32 + 4 * k, LoadF32(b, c.r3.u32 + 4 * k) - LoadF32(b, c.r4.u32 + 4 * k));
  });
  WriteF32(kStart, 1), WriteF32(kStart + 4, 1), WriteF32(kStart + 8, 1);
  WriteF32(kEnd, 4), WriteF32(kEnd + 4, 6), WriteF32(kEnd + 8, 9);
  // The segment form has one more argument place before its outputs than the local form, which
  // pushes the attribute output to ninth place, on the stack.
  WriteStack(9, kAttrOut);
  std::vector<float> direction;
  // Takes the place of the fixture's sweep double to look at the arguments. It stores a count and
  // a part but no point or normal, so the test checks just the part and attribute outputs.
  Double(slots::ModelSphereSweepTest, [&](PPCContext& c, uint8_t* b) {
    direction = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r4.u32 + 8)};
    EXPECT_EQ(c.f1.f64, 0.25);
    EXPECT_EQ(c.r3.u32, kStart);
    EXPECT_EQ(c.r6.u32, kData);
    Store32(b, c.r8.u32 + 24, 1);
    const uint32_t e = Load32(b, c.r8.u32 + 20);
    Store32(b, e + 136, kPart);
    c.r3.u64 = 1;
  });
  auto r = Call(slots::RayTestModelSegment, {kInstance, kStart, kEnd, 0, kPoint, kNormal, 0, kPartOut}, {0.25});
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(direction, (std::vector<float>{3, 5, 8}));
  EXPECT_EQ(ray_->count(), 0u);
  EXPECT_EQ(ReadU32(kPartOut), 2u);
  EXPECT_EQ(ReadU32(kAttrOut), 0xC5u);
}

// The world wrapper and the local test together: the segment goes into model
// space, the hit point and normal come back to world space.
TEST_F(RayTestsTest, WorldWrapperMovesTheSegmentInAndTheHitOut) {
  // Records its arguments and computes nothing; the effect of the inverse is supplied by the next
  // double.
  auto& inverse = Double(slots::MatrixInverse);
  // Works in place on the point in r4. The wrapper therefore has to pass copies, or the caller's
  // start and end would be changed: 11 and 12 become 1 and 2 in the copies.
  auto& into = Double(slots::MatrixTransformPoint, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, LoadF32(b, c.r4.u32) - 10);  // the inverse moves x by -10
  });
  auto& out = Double(slots::Matrix4TransformPoint, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r5.u32, LoadF32(b, c.r4.u32) + 10);
  });
  auto& rotate = Double(slots::Matrix4TransformNormal);
  // Halving stands in for normalising a normal of length 2. The rotation double writes nothing, so
  // z goes from 2 to 1 only if the local test had already stored the normal in the caller's
  // output.
  auto& normalise = Double(slots::Vec3Normalise, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32 + 8, LoadF32(b, c.r3.u32 + 8) / 2);
  });
  WriteF32(kStart, 11), WriteF32(kEnd, 12);
  std::vector<float> seen;
  Double(slots::ModelRayTest, [&](PPCContext& c, uint8_t* b) {
    // Read inside the query, because this is where the moved copies can be seen.
    seen = {LoadF32(b, c.r3.u32), LoadF32(b, c.r4.u32)};
    StoreF32(b, c.r7.u32 + 8, 1);
    Store32(b, c.r7.u32 + 24, 1);
    const uint32_t e = Load32(b, c.r7.u32 + 20);
    StoreF32(b, e + 120, 2);
    Store32(b, e + 136, kPart);
    c.r3.u64 = 1;
  });
  auto r = Call(slots::RayTestModel, {kInstance, kStart, kEnd, kWorld, kPoint, kNormal, kSecond, kPartOut});
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(inverse.last().r[0], kWorld);
  EXPECT_EQ(into.count(), 2u);
  EXPECT_EQ(seen, (std::vector<float>{1, 2}));
  EXPECT_EQ(ReadF32(kStart), 11.0f);  // the caller's points stay
  EXPECT_EQ(out.last().r[0], kWorld);
  EXPECT_EQ(ReadF32(kPoint), 11.0f);
  EXPECT_EQ(ReadF32(kSecond), 1.0f);  // stays in model space
  EXPECT_EQ(rotate.last().r[0], kWorld);
  EXPECT_EQ(normalise.last().r[0], kNormal);
  EXPECT_EQ(ReadF32(kNormal + 8), 1.0f);
  EXPECT_EQ(ReadU32(kPartOut), 2u);
}

// Checks two choices: which matrix is inverted to take the hit into the part's space, and which
// point is sent through it. The first call uses the caller's array and the hit point, the second
// the hit entry's matrix and a triangle corner.
TEST_F(RayTestsTest, PartsSetNodeMatricesAndMapTheHitIntoThePart) {
  auto& node = Double(slots::SetAttachMatrix);
  std::vector<uint32_t> inverted;
  // Copies the matrix instead of inverting it and keeps the source address, since the test asks
  // which matrix was chosen and not what its inverse is.
  Double(slots::Matrix4Inverse, [&](PPCContext& c, uint8_t* b) {
    inverted.push_back(c.r3.u32);
    for (unsigned k = 0; k < 16; ++k) Store32(b, c.r4.u32 + 4 * k, Load32(b, c.r3.u32 + 4 * k));
  });
  std::vector<uint32_t> from;
  // Ignores the matrix and copies the point, so the second output shows the chosen point
  // unchanged.
  Double(slots::Matrix4TransformPoint, [&](PPCContext& c, uint8_t* b) {
    from.push_back(c.r4.u32);
    for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r5.u32 + 4 * k, LoadF32(b, c.r4.u32 + 4 * k));
  });
  // Corners 1 and 2 are both at distance 1: the lower one wins.
  Double(slots::Vec3Distance, [](PPCContext& c, uint8_t* b) {
    // From the hit (1, 2, 3), corner 0 at (5, 0, 0) is the square root of 16 + 4 + 9 away, about
    // 5.4, so it is out of the running.
    float d = 0;
    for (unsigned k = 0; k < 3; ++k) {
      const float e = LoadF32(b, c.r3.u32 + 4 * k) - LoadF32(b, c.r4.u32 + 4 * k);
      d += e * e;
    }
    c.f1.f64 = std::sqrt(d);
  });
  WriteStack(9, kPartOut);
  WriteStack(10, kAttrOut);

  // Five matrices given, three nodes in the model: three are set.
  auto r = Call(slots::RayTestModelParts, {kInstance, kStart, kEnd, kMatrices, 5, kPoint, kNormal, kSecond});
  EXPECT_EQ(r.u32(), 1u);
  ASSERT_EQ(node.count(), 3u);
  // The last matrix set is index 2, at 2 x 64 = 128 bytes into the array; matrices 3 and 4 have no
  // node to go to.
  EXPECT_EQ(node.last().r[1], kMatrices + 128);
  EXPECT_EQ(node.last().r[2], 2u);
  ASSERT_EQ(inverted.size(), 1u);
  EXPECT_EQ(inverted[0], kMatrices + 2 * 64);  // part 2's array entry
  EXPECT_EQ(from.back(), kPoint);             // graphics mode 0: the hit point itself
  EXPECT_EQ(ReadU32(kPartOut), 2u);
  EXPECT_EQ(ReadU32(kAttrOut), 0xC5u);

  // Part 0, graphics mode 1, no matrices: the hit entry's own matrix, and
  // the nearest corner (1, 2, 4).
  WriteU32(kPart, 0);
  WriteU8(kGraphicsMode, 1);
  r = Call(slots::RayTestModelParts, {kInstance, kStart, kEnd, kMatrices, 0, kPoint, kNormal, kSecond});
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_EQ(node.count(), 3u);
  ASSERT_EQ(inverted.size(), 2u);
  // With a count of 0 the array must not be used, even though its address is passed and part 0
  // would select its first entry.
  EXPECT_NE(inverted[1], kMatrices);
  EXPECT_EQ(ReadF32(inverted[1] + 48), 7.0f);
  EXPECT_EQ(Read3(kSecond), (std::vector<float>{1, 2, 4}));
}

}  // namespace
