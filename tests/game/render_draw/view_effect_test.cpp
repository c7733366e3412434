// The view effect record: which marker the view frame draws, and the target
// that the flag search picks.
#include <gtest/gtest.h>

#include <cmath>

#include "core_vector/vector.h"
#include "core_view/view.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "render_draw/render_draw.h"
#include "render_draw/view_effect.h"
#include "render_front/render_front.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using rex::PPCContext;

// The fixture puts a position at +1460, +1464 and +1468 of the block at kPlayer, and a followed
// object keeps its own from +12.
constexpr uint32_t kPlayer = 0x30000000;
constexpr uint32_t kObject = 0x30001000;

class ViewEffectTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(0x82000A80, 0.0f);
    // This strength differs from the record's 2.0, so the value that reaches the marker tells
    // which source was used.
    WriteF32(0x824203B0, 3.5f);
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteF32(kPlayer + 1460, 0), WriteF32(kPlayer + 1464, 0), WriteF32(kPlayer + 1468, 0);
    // Origin (3, 4, 0): 5 from the player; strength 2, radius 5.
    WriteF32(draw::kViewEffectRecord, 3), WriteF32(draw::kViewEffectRecord + 4, 4);
    WriteF32(draw::kViewEffectRecord + 16, 2.0f);
    WriteF32(draw::kViewEffectRecord + 20, 5.0f);
    DoubleReturning(slots::CurrentPlayerWord4484, 0x30002000);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x30003000);
    marker_ = &Double(slots::DrawViewEffectMarker);
  }
  tb::test::CallRecorder* marker_ = nullptr;
};

TEST_F(ViewEffectTest, OriginEffectHoldsOnTheRadiusAndEndsInsideIt) {
  // The player is exactly 5 from the origin, equal to the radius, and the marker is still drawn:
  // the effect ends on a strictly smaller distance.
  Call(slots::UpdateViewEffect);
  ASSERT_EQ(marker_->count(), 1u);
  EXPECT_EQ(marker_->last().r[0], 0x30002000u);
  EXPECT_EQ(marker_->last().r[1], 0x30003000u);
  EXPECT_EQ(marker_->last().r[2], draw::kViewEffectRecord);
  EXPECT_EQ(marker_->last().f[0], 2.0);

  // From (0.5, 0, 0) to (3, 4, 0) is about 4.72, less than 5, so this update zeroes the strength
  // at +16 instead of drawing.
  WriteF32(kPlayer + 1460, 0.5f);  // now nearer than the radius
  Call(slots::UpdateViewEffect);
  EXPECT_EQ(marker_->count(), 1u);
  EXPECT_EQ(ReadF32(draw::kViewEffectRecord + 16), 0.0f);
  // Back at distance 5 the first call's position holds again, but the zeroed strength keeps the
  // marker away.
  WriteF32(kPlayer + 1460, 0);
  Call(slots::UpdateViewEffect);
  EXPECT_EQ(marker_->count(), 1u);  // ended for good
}

TEST_F(ViewEffectTest, FollowedObjectIgnoresRadiusAndThePlayerWordStopsAll) {
  Call(slots::SetViewEffectWord, {kObject});
  EXPECT_EQ(Call(slots::ViewEffectWord).u32(), kObject);
  // The player now stands on the record's origin, which would end an origin effect. The followed
  // object takes precedence, and the record's strength stays 2.
  WriteF32(kPlayer + 1460, 3.0f);
  WriteF32(kPlayer + 1464, 4.0f);
  Call(slots::UpdateViewEffect);
  ASSERT_EQ(marker_->count(), 1u);
  EXPECT_EQ(marker_->last().r[2], kObject + 12);
  EXPECT_EQ(marker_->last().f[0], 3.5);
  EXPECT_EQ(ReadF32(draw::kViewEffectRecord + 16), 2.0f);

  // A nonzero word at +744 of the player suppresses the marker although the object is still
  // followed.
  WriteU32(kPlayer + 744, 1);
  Call(slots::UpdateViewEffect);
  EXPECT_EQ(marker_->count(), 1u);

  Call(slots::ResetViewEffectState);
  EXPECT_EQ(ReadU32(draw::kViewEffectObject), 0u);
  EXPECT_EQ(ReadF32(draw::kViewEffectRecord + 16), 0.0f);
}

TEST_F(ViewEffectTest, FlagSearchKeepsTheLastMatchOrThePreviousTarget) {
  // Three records linked through +40: a match, a record with +32 set, a match.
  const uint32_t recs[3] = {0x30010000, 0x30010100, 0x30010200};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t object = 0x30020000 + 0x100 * i;
    WriteU8(recs[i], 1);
    WriteU32(recs[i] + 8, object);
    WriteU32(recs[i] + 40, i < 2 ? recs[i + 1] : 0);
    WriteU8(object + 3, 4);
    // Mask 0x2 shares a bit with 0x6, while mask 0x8 shares none and so finds no match.
    WriteU32(object + 128, 0x6);
  }
  WriteU32(recs[1] + 32, 1);
  Double(slots::ActiveListTail, [&](PPCContext& c, uint8_t*) { c.r3.u64 = recs[0]; });
  Call(slots::FindFlaggedObjectPosition, {0x2});
  // The stored word is the address of the list record, not of the object it points to at +8.
  EXPECT_EQ(ReadU32(draw::kViewEffectObject), recs[2]);
  WriteU32(draw::kViewEffectObject, 0x1234);
  Call(slots::FindFlaggedObjectPosition, {0x8});
  EXPECT_EQ(ReadU32(draw::kViewEffectObject), 0x1234u);
}

}  // namespace
