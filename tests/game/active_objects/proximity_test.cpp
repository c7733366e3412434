/*
 * Checks three distance tests by writing vectors and tables into bench memory, calling each
 * routine by its slot and comparing the result. The ray test runs first by itself. The segment
 * test then runs against the real ray test, and last against a double that records what it is
 * handed. The spread lookup reads two tables that its test fills beforehand.
 */
#include "active_objects/proximity.h"
#include "game/characters/character_bench.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kA = 0x30005000, kB = 0x30005010, kP = 0x30005020, kD = 0x30005030;

TEST_F(CharacterBench, RayPassesNearPoint) {
  struct Case {
    const char* what;
    float dx, dz;  // ray direction from (0, 0)
    float px, pz, radius;
    uint32_t expected;
  };
  // With a non-zero direction the point must lie strictly ahead: (0, 1) is within radius 2 of the
  // start, yet its projection on (1, 0) is 0 and the answer is 0. The direction (2, 0) is not of
  // unit length, so a routine that forgot to divide by the length would misjudge the rows at
  // distance 3.
  const Case cases[] = {
      {"zero direction, within radius inclusive", 0, 0, 3, 4, 5, 1},
      {"zero direction, outside", 0, 0, 3, 4, 4.9f, 0},
      {"point beside the start", 1, 0, 0, 1, 2, 0},
      {"point behind", 1, 0, -3, 0, 5, 0},
      {"ahead at exactly the radius", 2, 0, 10, 3, 3, 1},
      {"ahead just outside", 2, 0, 10, 3.01f, 3, 0},
      {"far beyond any end, still near the line", 0, 1, 0.5f, 1000, 1, 1},
  };
  for (const Case& c : cases) {
    // The heights 99, 77 and -5 would spoil the result if y took part.
    WriteVec(kA, 0, 99, 0);
    WriteVec(kD, c.dx, 77, c.dz);
    WriteVec(kP, c.px, -5, c.pz);
    EXPECT_EQ(Call(slots::RayPassesNearPointXZ, {kA, kD, kP}, {c.radius}).u32(), c.expected) << c.what;
  }
}

TEST_F(CharacterBench, SegmentRejectsBySquareThenTestsTheRay) {
  struct Case {
    const char* what;
    float ax, az, bx, bz;
    uint32_t expected;
  };
  // Point (10, 10), radius 2.
  const Case cases[] = {
      {"both ends on the left edge", 8, 0, 8, 20, 0},
      {"both right", 12, 0, 13, 20, 0},
      {"both below", 0, 8, 20, 7, 0},
      {"both above", 0, 12, 20, 15, 0},
      {"crossing", 0, 10, 20, 10, 1},
      {"ending short of the point but inside the square", 0, 9, 8.5f, 9, 1},
      {"passing just inside the radius", 0, 11.9f, 20, 11.9f, 1},
  };
  for (const Case& c : cases) {
    WriteVec(kA, c.ax, 0, c.az);
    WriteVec(kB, c.bx, 0, c.bz);
    WriteVec(kP, 10, 0, 10);
    EXPECT_EQ(Call(slots::SegmentPassesNearPointXZ, {kA, kB, kP}, {2.0}).u32(), c.expected) << c.what;
  }
  // The pair together: the ray sees a's point and the difference to b.
  auto& ray = Double(slots::RayPassesNearPointXZ, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // b less a is (10, 1, 1), but the ray must receive (10, 0, 1): the height difference is dropped.
  WriteVec(kA, 1, 5, 9);
  WriteVec(kB, 11, 6, 10);
  EXPECT_EQ(Call(slots::SegmentPassesNearPointXZ, {kA, kB, kP}, {2.0}).u32(), 1u);
  ASSERT_EQ(ray.count(), 1u);
  EXPECT_EQ(ray.last().r[0], kA);
  EXPECT_EQ(ray.last().r[2], kP);
  EXPECT_EQ(ReadVec(ray.last().r[1]), (std::vector<float>{10, 0, 1}));
  EXPECT_EQ(ray.last().f[0], 2.0);
}

TEST_F(CharacterBench, AimSpreadByDistanceBand) {
  const float thresholds[4] = {400, 100, 25, 4};
  for (unsigned k = 0; k < 4; ++k) WriteF32(kConst3C10 + 4 * k, thresholds[k]);
  for (unsigned k = 0; k < 5; ++k) WriteF32(kAimSpreadValues + 4 * k, 0.1f * (k + 1));
  // A threshold belongs to the band below it: 401 gives the first value, while exactly 400 gives
  // the second.
  const std::pair<float, float> cases[] = {{401, 0.1f}, {400, 0.2f}, {100.5f, 0.2f}, {30, 0.3f},
                                           {5, 0.4f},   {4, 0.5f},   {0, 0.5f}};
  for (auto [s, v] : cases) EXPECT_EQ(Call(slots::AimSpreadForDistance, {}, {s}).f32(), v) << s;
}

}  // namespace
