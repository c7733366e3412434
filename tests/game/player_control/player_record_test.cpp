#include "support/player_record_builder.h"

#include "support/guest_bench.h"
#include "render_models/render_models.h"

namespace tb::test {
namespace {

class PlayerRecordTest : public GuestBench {};

// The builder enters the record where player code finds it and the typed
// view reads the same bytes the host hooks address by offset.
TEST_F(PlayerRecordTest, BuilderEntersTheRecordAndTheViewReadsItsOffsets) {
  constexpr uint32_t kRecord = 0x40100000;
  PlayerRecordBuilder(base(), kRecord).Slot(2).Current().Position(1, 2, 3, 0x40200000).Health(0.5f, 0.25f);
  EXPECT_EQ(ReadU32(kPlayerRecords + 8), kRecord);
  EXPECT_EQ(ReadU32(kPlayerRecords), 0u);
  EXPECT_EQ(CurrentPlayerAddress(base()), kRecord);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  EXPECT_EQ(ReadU32(kMissionStats), kPlayerStatsRecords + 2 * kPlayerStatsRecordSize);
  EXPECT_EQ(PlayerRecordAddress(base(), 2), kRecord);
  EXPECT_EQ(ReadU32(kRecord + 1456), 0x40200000u);
  EXPECT_FLOAT_EQ(ReadF32(kRecord + 1464), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kRecord + 484), 0.5f);
  EXPECT_FLOAT_EQ(ReadF32(kRecord + 488), 0.25f);
  EXPECT_EQ(ReadU16(kRecord + 8324), 0xFFFFu);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRecord + 4740)), -1);
  WriteF32(kRecord + 4444, 60.0f);
  EXPECT_FLOAT_EQ(CurrentPlayerRecord(base()).view.field_of_view, 60.0f);
}

}  // namespace
}  // namespace tb::test
