#include <cmath>
#include <set>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/world_list.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "player_control/footprint.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "world_records/world_records.h"

namespace tb::test {
namespace {

constexpr uint32_t kFootRecord = 0x4E600000;
constexpr uint32_t kFootPosition = 0x4E610000;  // the steered object's position record
constexpr uint32_t kFootObject = 0x4E611000;
constexpr uint32_t kFootModel = 0x4E612000;
constexpr uint32_t kFootHeader = 0x4E613000;
constexpr uint32_t kFootNodes = 0x4E614000;  // three nodes of 16 bytes, their data at +0x100
constexpr uint32_t kFootNodeTable = 0x4E614800;
constexpr uint32_t kFootBox = 0x4E615000;
constexpr uint32_t kFootPoint = 0x4E616000;  // the tested position
constexpr uint32_t kFootOut = 0x4E617000;    // two 3-float outputs

struct Segment {
  float x0, z0, x1, z1;
  uint32_t room, mask;
};

class FootprintBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kFootRecord).Slot(0).Current();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x820019BC, 2.0f * static_cast<float>(M_PI));
    // The steered object: box x 1..3, z -2..4 about a seat at (1, -, 1), scale 2.
    WriteU32(kFootPosition + 8, kFootObject);
    WriteU32(kFootObject + 20, kFootModel);
    WriteF32(kFootModel + 20, 2.0f);
    WriteF32(kFootBox + 4, 1.0f);
    WriteF32(kFootBox + 8, 3.0f);
    WriteF32(kFootBox + 20, -2.0f);
    WriteF32(kFootBox + 24, 4.0f);
    WriteF32(0x82F1F19C, 1.0f);
    WriteF32(0x82F1F1A4, 1.0f);
    // Front point nodes a, b, c (entries 2 to 4 of the header's node table):
    // v = b + c - a = (1, -, 3). The header's own words 8..16 hold decoys.
    WriteU32(kFootModel + 8, kFootHeader);
    WriteU32(kFootHeader + 8, kFootNodeTable);
    const float points[3][2] = {{1.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 2.0f}};
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t node = kFootNodes + 16 * i, data = kFootNodes + 0x100 + 16 * i;
      WriteU32(kFootNodeTable + 8 + 4 * i, node);
      if (i > 0) WriteU32(kFootHeader + 8 + 4 * i, kFootNodes + 0x200);
      WriteU32(node + 4, data);
      WriteF32(data, points[i][0]);
      WriteF32(data + 8, points[i][1]);
    }
    Double(slots::ObjectModelQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kFootObject ? kFootBox : 0; });
    enabled_ = &Double(slots::SetPositionEnabled);
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      const uint32_t word = c.r3.u32;
      segments_.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64), static_cast<float>(c.f3.f64),
                           static_cast<float>(c.f4.f64), Load32(b, word), StackArgument(b, c, 10)});
      Store32(b, word, Load32(b, word) + 1);  // the line ends on another triangle
      c.r3.u64 = segments_.size() == blocked_at_ ? 0 : 1;
    });
    WriteF32(kFootPoint, 10.0f);
    WriteF32(kFootPoint + 8, 20.0f);
  }
  RecordWords P() const { return {base(), kFootRecord}; }
  uint32_t Clear(float heading, uint32_t out1, uint32_t out2) {
    return Call(slots::AltFootprintClear, {kFootPoint, 70, 0, out1, out2}, {heading}).u32();
  }

  CallRecorder* enabled_;
  std::vector<Segment> segments_;
  size_t blocked_at_ = 0;  // 1-based line test that is blocked, 0 none
};

TEST_F(FootprintBench, FootprintIsTheRadiusDiamondUnlessSteering) {
  P().f(1460, 10.0f);
  P().f(1468, 20.0f);
  P().f(1496, 0.5f);
  WriteU32(kAltControlRecord, kFootPosition);  // set, but not in the mode
  for (uint32_t mode : {0u, 2u}) {
    WriteU32(kAltControlMode, mode);
    Call(slots::PlayerFootprintUpdate);
    const float want[8] = {10.5f, 20.0f, 10.0f, 20.5f, 9.5f, 20.0f, 10.0f, 19.5f};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(P().f(436 + 4 * i), want[i]) << mode << " " << i;
  }
  // Steering: the box about the seat, scaled by 2 and turned by the heading.
  WriteU32(kAltControlMode, 1);
  WriteF32(0x82F1F8F0, 0.0f);
  Call(slots::PlayerFootprintUpdate);
  const float boxed[8] = {10.0f, 14.0f, 14.0f, 14.0f, 14.0f, 26.0f, 10.0f, 26.0f};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(P().f(436 + 4 * i), boxed[i]) << i;
  WriteF32(0x82F1F8F0, static_cast<float>(M_PI / 2));  // (x, z) -> (-z, x)
  Call(slots::PlayerFootprintUpdate);
  const float turned[8] = {16.0f, 20.0f, 16.0f, 24.0f, 4.0f, 24.0f, 4.0f, 20.0f};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(P().f(436 + 4 * i), turned[i], 1e-5) << i;
}

TEST_F(FootprintBench, ClearanceTestsTheFiveEdgesThenTheFrontPoint) {
  WriteU32(kAltControlRecord, kFootPosition);
  WriteF32(0x82F1F900, static_cast<float>(M_PI / 2));  // the aim: b = pi, so the front point turns about
  EXPECT_EQ(Clear(static_cast<float>(M_PI / 2), kFootOut, kFootOut + 12), 1u);
  ASSERT_EQ(segments_.size(), 6u);
  // Corners at heading pi/2 about (10, 20): (16, 20), (16, 24), (4, 24), (4, 20) (as above).
  const float want[5][4] = {{10, 20, 16, 20}, {16, 20, 16, 24}, {16, 24, 4, 24}, {4, 24, 4, 20}, {4, 20, 16, 20}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(segments_[i].x0, want[i][0], 1e-5) << i;
    EXPECT_NEAR(segments_[i].z0, want[i][1], 1e-5) << i;
    EXPECT_NEAR(segments_[i].x1, want[i][2], 1e-5) << i;
    EXPECT_NEAR(segments_[i].z1, want[i][3], 1e-5) << i;
    EXPECT_EQ(segments_[i].mask, 531u);
    EXPECT_EQ(segments_[i].room, 70u + i) << "one room word carried along the outline";
  }
  // v = (1, 0, 3) turned by pi and scaled by 2.
  EXPECT_NEAR(segments_[5].x1, 8.0f, 1e-4);
  EXPECT_NEAR(segments_[5].z1, 14.0f, 1e-4);
  ASSERT_EQ(enabled_->count(), 2u);
  EXPECT_EQ(enabled_->calls[0].r[0], kFootPosition);
  EXPECT_EQ(enabled_->calls[0].r[1], 0u);
  EXPECT_EQ(enabled_->calls[1].r[1], 1u);
  EXPECT_EQ(ReadF32(kFootOut), 0.0f);  // a free result leaves the outputs alone
}

TEST_F(FootprintBench, ABlockedSegmentStopsTheTestAndGoesToTheOutputs) {
  WriteU32(kAltControlRecord, kFootPosition);
  struct Case {
    size_t blocked_at;
    uint32_t out1;
    size_t tests;
  };
  for (const Case& k : {Case{3, kFootOut, 3}, Case{6, kFootOut, 6}, Case{2, 0, 2}}) {
    segments_.clear();
    blocked_at_ = k.blocked_at;
    for (uint32_t i = 0; i < 6; ++i) WriteF32(kFootOut + 4 * i, -7.0f);
    const size_t enabled_before = enabled_->count();
    EXPECT_EQ(Clear(0.0f, k.out1, kFootOut + 12), 0u) << k.blocked_at;
    EXPECT_EQ(segments_.size(), k.tests);
    const Segment& s = segments_.back();
    if (k.out1 != 0) {
      const float want[6] = {s.x0, 0.0f, s.z0, s.x1, 0.0f, s.z1};
      for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(kFootOut + 4 * i), want[i]) << k.blocked_at << " " << i;
    } else {
      for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(kFootOut + 4 * i), -7.0f);
    }
    ASSERT_EQ(enabled_->count() - enabled_before, 2u);  // switched back on after a block too
    EXPECT_EQ(enabled_->last().r[1], 1u);
  }
}

TEST_F(FootprintBench, WithoutASteeredObjectOnlyTheOutlineIsTested) {
  WriteU32(kAltControlRecord, 0);
  EXPECT_EQ(Clear(0.0f, 0, 0), 1u);
  EXPECT_EQ(segments_.size(), 5u);
  EXPECT_EQ(enabled_->count(), 0u);
  EXPECT_EQ(segments_[1].x0, 10.0f);  // no box: every corner at the position
}

// The stage states' own stops run behind the step: a pause silences the
// running alarm (state A) and state B, and leaves the alarm's count going.
TEST_F(FootprintBench, LoopSoundsStopOnlyWhilePlaying) {
  constexpr uint32_t kList = 0x4E620000, kObjects = 0x4E621000;
  WriteU32(kStageStateA, 500);
  WriteU32(kStateASound, 110);
  WriteU32(kBSound, 111);
  WriteU32(kFootRecord + 2812, 101);  // hand 0, playing
  WriteU32(kFootRecord + 3748, 102);  // hand 1, silent
  WriteU32(frame::kAltSoundIdle, 0);
  WriteU32(frame::kAltSoundMove, 104);
  struct Thing {
    uint8_t type, kind;
    uint32_t handle_at, handle;
  };
  const Thing things[] = {{1, 39, 184, 105}, {1, 40, 176, 106}, {1, 41, 184, 107}, {2, 39, 184, 108},
                          {1, 40, 184, 109}, {1, 39, 184, 0}};
  const uint32_t n = sizeof things / sizeof things[0];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t r = kList + 80 * i, o = kObjects + 256 * i;
    WriteU8(r, things[i].type);
    WriteU32(r + 8, o);
    WriteU32(r + 40, i + 1 < n ? r + 80 : 0);
    WriteU8(o + 3, things[i].kind);
    WriteU32(o + things[i].handle_at, things[i].handle);
  }
  Double(slots::ActiveListTail, [](PPCContext& c, uint8_t*) { c.r3.u64 = kList; });
  const std::set<uint32_t> playing = {101, 104, 105, 106, 107, 108, 109, 110, 111};
  Double(slots::GetSoundState, [&playing](PPCContext& c, uint8_t*) { c.r3.u64 = playing.count(c.r3.u32); });
  auto& stop = Double(slots::StopSound);
  Call(slots::PlayerLoopSoundStep);
  std::vector<uint64_t> stopped;
  for (const auto& c : stop.calls) stopped.push_back(c.r[0]);
  EXPECT_EQ(stopped, (std::vector<uint64_t>{110, 111, 101, 104, 105, 106}));
  EXPECT_EQ(ReadU32(kStageStateA), 500u);  // the alarm runs on
  EXPECT_EQ(Call(slots::StageStateAActive).u32(), 1u);
  EXPECT_EQ(ReadU32(kStateASound), 110u);  // no handle word is cleared
  EXPECT_EQ(ReadU32(kBSound), 111u);
  EXPECT_EQ(ReadU32(kFootRecord + 2812), 101u);
  EXPECT_EQ(ReadU32(frame::kAltSoundMove), 104u);
}

}  // namespace
}  // namespace tb::test
