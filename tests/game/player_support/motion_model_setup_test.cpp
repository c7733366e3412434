#include <memory>

#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "player_control/player_frame.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "scene/scene.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kTable = 0x82423E0C;

class MotionModelSetupTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::AnimatedModelInit, &slots::StoreFloatAt20, &slots::AnimRampTimeRate,
                        &slots::AnimStart, &slots::ModelUpdateRootNode, &slots::AnimSetLoop,
                        &slots::AnimSetEndFrame, &slots::AnimSetEndCallback, &slots::PickIdleSwayTarget});
    // Each frame moves the root by (1, 2, frame).
    log_->Watch(*this, slots::AnimChannelValue, [](PPCContext& c, uint8_t* b) {
      Store16(b, c.r8.u32, 1);
      Store16(b, c.r8.u32 + 2, 2);
      Store16(b, c.r8.u32 + 4, static_cast<uint16_t>(c.r7.u32));
    });
    log_->Watch(*this, slots::AnimUpdateMatrices, [](PPCContext& c, uint8_t* b) {
      const uint32_t out = Load32(b, c.r3.u32 + 16);
      StoreF32(b, out + 52, 1.5f);       // part 0 height
      StoreF32(b, out + 56, 0.25f);
      StoreF32(b, out + 64 + 52, 2.0f);  // part 1
      StoreF32(b, out + 64 + 56, 1.0f);
    });
    WriteF32(0x82003760, 2.0f);
    WriteF32(0x82000A84, 0.5f);
    WriteU32(kTable, 0x111);
    WriteF32(kTable + 4, 1.5f);
    WriteF32(kTable + 8, 4.5f);
    WriteU32(kTable + 24, 0x222);
    WriteF32(kTable + 28, 3.0f);
    WriteF32(kTable + 32, 3.0f);
  }
  RecordWords words() { return {base(), kRecord}; }
  std::unique_ptr<CallLog> log_;
};

// An empty range travels nothing: its three words are zeroed, the word
// after them is the caller's.
TEST_F(MotionModelSetupTest, AnEmptyRangeZeroesTheThreeWordsOnly) {
  constexpr uint32_t kTravel = 0x30010000;
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kTravel + 4 * i, 0x5A5A5A5A);
  Call(slots::AnimRootTravel, {0x3C300000, 2, 2, kTravel});
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(kTravel + 4 * i), 0u) << i;
  EXPECT_EQ(ReadU32(kTravel + 12), 0x5A5A5A5Au);
}

TEST_F(MotionModelSetupTest, MeasuresTravelAndStartsTheFirstMotionAnimation) {
  words().f(1572, 9.0f);
  words().f(1672, 9.0f);  // the idle drift phase
  ASSERT_FALSE(Call(slots::PlayerModelStageSetup).stopped);
  // Frames 1..3 (truncated) sum to 6, times the scale, over the unrounded 3.
  EXPECT_FLOAT_EQ(ReadF32(kTable + 12), 6.0f * 2.0f / 3.0f);
  EXPECT_EQ(ReadF32(kTable + 36), 0.0f);  // an empty range travels nothing (not 0 / 0)
  EXPECT_EQ(words().f(1572), 0.0f);
  EXPECT_EQ(words().f(1672), 0.0f);
  EXPECT_EQ(words().s(1540), 1);
  EXPECT_EQ(words().s(1552), 0);
  EXPECT_FLOAT_EQ(words().f(1656), 1.5f);
  EXPECT_FLOAT_EQ(words().f(1664), 0.5f);
  EXPECT_FLOAT_EQ(words().f(1668), 0.75f);
  EXPECT_EQ(words().f(1684), 1.0f);
  EXPECT_EQ(words().f(2048), 1.0f);  // identity part matrices
  EXPECT_EQ(words().f(2240 + 60), 1.0f);
  // The body model is made over the stage's defaults before anything is set on it.
  const auto inits = log_->Calls("AnimatedModelInit");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].r[0], kRecord + 1728);
  EXPECT_EQ(inits[0].r[1], kStageDefaultsWord);
  EXPECT_EQ(inits[0].r[2], kRecord + 1916);
  EXPECT_EQ(log_->names().front(), "AnimatedModelInit");
  const auto starts = log_->Calls("AnimStart");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].r[1], 0x82C77DD8u);
  EXPECT_EQ(starts[1].r[1], 0x111u);
  EXPECT_FLOAT_EQ(static_cast<float>(starts[1].f[0]), 1.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(log_->Calls("AnimSetEndFrame").back().f[0]), 4.5f);
  EXPECT_EQ(log_->Calls("AnimSetEndCallback").back().r[1], 0x820AE540u);
  EXPECT_EQ(log_->Count("PickIdleSwayTarget"), 1u);
}

TEST_F(MotionModelSetupTest, StartsTheViewStateFreshOverAStaleRecord) {
  for (uint32_t off = 1540; off < 1728; off += 4) words().f(off, 7.0f);
  WriteF32(0x82003884, 0.125f);  // the smoothing factor
  WriteF32(0x82003888, 3.0f);    // the accumulators' start length
  ASSERT_FALSE(Call(slots::PlayerModelStageSetup).stopped);
  EXPECT_EQ(words().s(1540), 1);
  EXPECT_EQ(words().s(1544), 1);
  EXPECT_EQ(words().s(1548), 1);
  EXPECT_EQ(words().f(1556), 0.125f);
  EXPECT_EQ(words().s(1560), 0);
  EXPECT_EQ(words().f(1564), 1.0f);
  EXPECT_EQ(words().f(1568), 1.0f);
  // Root motion, both smoothed vectors, the offset accumulator and the model offset's copy.
  for (uint32_t off : {1572u, 1584u, 1596u, 1608u, 1644u})
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(words().f(off + 4 * i), 0.0f) << off + 4 * i;
  // Forward (0, 0, k) and up (0, k, 0) accumulators; the idle targets the same with k = 1.
  const struct {
    uint32_t off;
    float x, y, z;
  } kVectors[] = {{1620, 0, 0, 3}, {1632, 0, 3, 0}, {1676, 0, 0, 1}, {1688, 0, 0, 1},
                  {1700, 0, 1, 0}, {1712, 0, 1, 0}};
  for (const auto& v : kVectors) {
    EXPECT_EQ(words().f(v.off), v.x) << v.off;
    EXPECT_EQ(words().f(v.off + 4), v.y) << v.off;
    EXPECT_EQ(words().f(v.off + 8), v.z) << v.off;
  }
  EXPECT_EQ(words().f(1660), 0.0f);
  EXPECT_EQ(words().f(1672), 0.0f);
  EXPECT_EQ(words().s(1724), 0);
}

}  // namespace
}  // namespace tb::test
