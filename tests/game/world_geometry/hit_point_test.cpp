// The hit point of a blocked line on the last recorded edge.
#include <array>

#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kStart = 0x40800000, kDirection = kStart + 16, kResult = kStart + 32;

class HitPointTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 3; ++i) StoreF32(b, c.r3.u32 + 4 * i, a[i]), StoreF32(b, c.r4.u32 + 4 * i, e[i]);
      c.r3.u64 = recorded;
    });
    Put(kStart, {1.0f, 50.0f, 1.0f});
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kResult + 4 * i, -99.0f);
  }
  void Put(uint32_t at, std::array<float, 3> v) {
    for (uint32_t i = 0; i < 3; ++i) WriteF32(at + 4 * i, v[i]);
  }
  std::array<float, 3> Hit(std::array<float, 3> direction) {
    Put(kDirection, direction);
    Call(slots::CollisionHitPoint, {kStart, kDirection, kResult});
    return {ReadF32(kResult), ReadF32(kResult + 4), ReadF32(kResult + 8)};
  }
  std::array<float, 3> a{5.0f, 2.0f, -3.0f}, e{5.0f, 6.0f, 5.0f};
  uint64_t recorded = 1;
};

TEST_F(HitPointTest, TheLineMeetsTheEdgeAtTheEdgesHeight) {
  // Along +x to the wall x = 5, met at z = 1: halfway along the edge.
  EXPECT_EQ(Hit({2.0f, 0.0f, 0.0f}), (std::array<float, 3>{5.0f, 4.0f, 1.0f}));
  // A diagonal line is extended past its own length to the wall: (5, 5).
  EXPECT_EQ(Hit({1.0f, 0.0f, 1.0f}), (std::array<float, 3>{5.0f, 6.0f, 5.0f}));
}

TEST_F(HitPointTest, NoRecordedEdgeOrAParallelLineLeavesTheResult) {
  const std::array<float, 3> untouched{-99.0f, -99.0f, -99.0f};
  EXPECT_EQ(Hit({0.0f, 0.0f, 1.0f}), untouched);  // along the wall
  recorded = 0;
  EXPECT_EQ(Hit({1.0f, 0.0f, 0.0f}), untouched);
}

}  // namespace
}  // namespace tb::test
