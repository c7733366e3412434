// The stage's view range: the choice by stage, player count and alternate
// view, the applied clip range, fade and coefficients, the default entries,
// and the blend between an entry and the next.
#include <cmath>
#include <limits>
#include <vector>

#include "core_view/view.h"
#include "players/present_players.h"
#include "support/guest_bench.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/view_range.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// Checks how a stage's view range is picked from a guest table, applied to the viewport and shared
// state, and blended with its neighbour. SelectStageViewRange looks up an entry by key and hands
// it to ApplyViewRangeEntry, or falls back to the default table when no key fits. It also records
// the blend source and target, which BlendViewRange later mixes into kViewBlendEntry and applies,
// so a selection has to come before a blend. The fixture's round constants let the expected floats
// compare exactly.
constexpr uint32_t kViewport = 0x3D600000;

// Host-side values for the entry fields that Put writes. Distances are in table units: with q =
// 1/2 the default clip words 2 and 18 become 1 and 9.
struct Entry {
  int16_t key = 0, near_clip = 2, far_clip = 18, fade_start = 2, fade_end = 6;
  uint8_t colour1[3] = {0x47, 0x80, 0xFF};
  uint8_t colour2[3] = {1, 2, 3};
  int32_t second_far = 700;
};

class ViewRangeTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // q = 1 / 2; fade fractions = words x 1/8; k = 1 / width.
    WriteF32(kCurrentStageFloat12, 2.0f);
    WriteF32(kConst3868, 0.125f);
    WriteF32(kViewFadeWidthScale, 1.0f);
    WriteF32(kViewFadeCoeffNear, 3.0f);
    WriteF32(kViewFadeCoeffFar, 4.0f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageByteToUnit, 2.0f);
    WriteF32(kConst6484, 9000.0f);
    WriteF32(kConst3864, 4.0f);
    WriteF32(kDefaultFarClip, 6000.0f);
    WriteF32(kConstADC, 0.75f);
    WriteF32(kConst3CDC, 0.25f);
    WriteU32(kCurrentViewportWord, kViewport);
    Double(slots::CurrentPlayerSetViewLens);
    Double(slots::RecalcPlayerViewScales);
    // Read at call time, so a test sets the player count just by assigning the member before it
    // selects.
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  }

  uint32_t EntryAt(uint32_t i) const { return kViewRangeTable + 56 * i; }
  // Writes just these fields of the 56-byte entry and leaves its other bytes alone, so a test adds
  // layer values or the word at +44 with separate writes.
  void Put(uint32_t at, const Entry& e) {
    WriteU16(at, static_cast<uint16_t>(e.key));
    WriteU16(at + 2, static_cast<uint16_t>(e.near_clip));
    WriteU16(at + 4, static_cast<uint16_t>(e.far_clip));
    WriteU16(at + 12, static_cast<uint16_t>(e.fade_start));
    WriteU16(at + 14, static_cast<uint16_t>(e.fade_end));
    for (uint32_t k = 0; k < 3; ++k) {
      WriteU8(at + 16 + k, e.colour1[k]);
      WriteU8(at + 40 + k, e.colour2[k]);
    }
    WriteU32(at + 36, static_cast<uint32_t>(e.second_far));
  }
  // Lays entries out in order and closes the table with a zero key, which ends the search; a real
  // entry therefore can't use key 0.
  void Table(const std::vector<int16_t>& keys) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      Entry e;
      e.key = keys[i];
      Put(EntryAt(i), e);
    }
    WriteU16(EntryAt(static_cast<uint32_t>(keys.size())), 0);
  }
  float Param(uint32_t offset) const { return ReadF32(kViewRangeParams + offset); }
  float Range(uint32_t k) const { return ReadF32(kViewport + offsetof(ViewportRecord, range) + 4 * k); }

  uint32_t players = 1;
};

// The key is the stage number for one player, plus 200 for other counts, and plus 900 for the
// alternate view, which is tried first. With several players and no key of the stage's own, key
// 200 is shared, except by stage 26.
TEST_F(ViewRangeTest, EntryChosenByStagePlayersAndAlternateView) {
  Table({10, 210, 5, 200, 905, 0x7FFF});
  // Doubled so that only the choice is tested; the recorder lives through the loop, hence the
  // count taken before each call.
  auto& apply = Double(slots::ApplyViewRangeEntry);
  struct Case {
    int32_t stage;
    uint32_t alternate, players;
    int32_t entry;  // index in the table, -1 the default
  };
  for (const Case& c : {
           Case{10, 0, 1, 0}, Case{10, 0, 2, 1}, Case{10, 0, 3, 1}, Case{10, 0, 4, 1},
           Case{10, 0, 0, 1},   // any count but one takes index 2
           Case{5, 0, 1, 2}, Case{5, 0, 2, 3},  // no 205: the shared 200
           Case{5, 1, 1, 4}, Case{5, 1, 2, 4},  // 905 wins over 5, 205 and 200
           Case{10, 1, 1, 0},                   // no 910: the plain key
           Case{26, 0, 2, -1}, Case{27, 0, 2, 3},  // 26 never takes the shared entry
           Case{7, 0, 1, -1},                   // one player has no shared entry
       }) {
    players = c.players;
    // A stale value, so that the zero expected without an entry must have been written by the
    // call.
    WriteU32(kViewRangeEntry, 0xAAAA);
    const size_t before = apply.count();
    Call(slots::SelectStageViewRange, {static_cast<uint32_t>(c.stage), c.alternate});
    const std::string what = std::to_string(c.stage) + "/" + std::to_string(c.alternate) + "/" +
                             std::to_string(c.players);
    if (c.entry < 0) {
      EXPECT_EQ(apply.count(), before) << what;
      EXPECT_EQ(ReadU32(kViewRangeEntry), 0u) << what;
      continue;
    }
    const uint32_t e = EntryAt(static_cast<uint32_t>(c.entry));
    ASSERT_EQ(apply.count(), before + 1) << what;
    EXPECT_EQ(apply.last().r[0], e) << what;
    EXPECT_EQ(ReadU32(kViewRangeEntry), e) << what;
    EXPECT_EQ(ReadU32(kViewBlendSource), e) << what;
    // The target is simply the next entry in the table, whatever its key: entry 0 (key 10) is
    // paired with entry 1 (key 210).
    EXPECT_EQ(ReadU32(kViewBlendTarget), e + 56) << what;
  }
}

TEST_F(ViewRangeTest, AppliedEntrySetsRangeFadeCoefficientsAndState) {
  Table({12});
  const uint32_t e = EntryAt(0);
  WriteU8(e + 19, 1);
  WriteU16(e + 20, static_cast<uint16_t>(-20));
  WriteU8(e + 22, static_cast<uint8_t>(-3));
  WriteU8(e + 23, 200);
  WriteU8(e + 26, 0);
  WriteU16(e + 28, 30);
  WriteU8(e + 30, 5);
  WriteU8(e + 33, 255);
  WriteU8(e + 34, static_cast<uint8_t>(-5));
  WriteU32(e + 44, 0x12345678);
  WriteF32(e + 48, 7.0f);
  WriteF32(e + 52, 8.5f);
  WriteU32(kDrawPassStateWord, 9);
  WriteU32(kViewRangeActive, 0);
  // The selection runs the real application: their one seam.
  Call(slots::SelectStageViewRange, {12, 0});

  // near 2 x q = 1, far 18 x q = 9 on the viewport; its pair x q again is
  // 0.5 .. 4.5, fractions 0.25 and 0.75 of that span.
  EXPECT_EQ(Range(0), 1.0f);
  EXPECT_EQ(Range(1), 9.0f);
  EXPECT_EQ(ReadF32(kViewFadeStartFraction), 0.25f);
  EXPECT_EQ(ReadF32(kViewFadeEndFraction), 0.75f);
  // 0.5 + 0.25 x 4 = 1.5, and the cutoff below is the fade's end, 0.5 + 0.75 x 4 = 3.5.
  EXPECT_EQ(ReadF32(kViewFadeStart), 1.5f);
  EXPECT_EQ(ReadF32(kViewCutoffDistance), 3.5f);
  EXPECT_EQ(Param(0), 1.0f);
  EXPECT_EQ(Param(4), 9.0f);
  // The second far distance is passed on unscaled, unlike the clip pair above.
  EXPECT_EQ(Param(8), 700.0f);
  // k = 2, d = 8: 3 x ((1 + 1) x 2 x 9 / 8); 2 x ((9 + 1) x 2 / 8 + 4 x (0.5 - 0.25) / 0.5).
  EXPECT_EQ(Param(20), 13.5f);
  EXPECT_EQ(Param(24), 9.0f);

  const auto& s = View<ViewRangeState>(base(), kViewRangeState);
  EXPECT_EQ(s.fade_start.get(), 2);
  EXPECT_EQ(s.fade_end.get(), 6);
  EXPECT_EQ(s.colour1[0], 0x47);
  EXPECT_EQ(s.colour2[2], 3);
  EXPECT_EQ(s.word16.get(), 0x12345678u);
  EXPECT_EQ(s.float20.get(), 2.0f);  // never the entry's +48
  EXPECT_EQ(s.float24.get(), 8.5f);
  EXPECT_EQ(s.layer1_on, 1);
  // The layer values and indices are signed in the entry, 16 bits and 8 bits wide, and must be
  // sign-extended before they become floats.
  EXPECT_EQ(s.layer1_value.get(), -20.0f);
  EXPECT_EQ(s.layer1_index.get(), -3);
  EXPECT_EQ(s.layer1_colour[0].get(), 200.0f);  // channels are unsigned
  EXPECT_EQ(s.layer2_value.get(), 30.0f);
  EXPECT_EQ(s.layer2_index.get(), 5);
  EXPECT_EQ(s.layer2_colour[2].get(), 255.0f);
  EXPECT_EQ(s.last_value.get(), -5.0f);
  EXPECT_EQ(ReadU32(kDrawPassStateWord), 0u);
  EXPECT_EQ(ReadU32(kViewRangeActive), 1u);
}

// The default search doesn't stop at its first match: stage 26 has entries 0 and 2 and gets 2's
// red, 0x30. Stage 99 has none and gets entry 0, though that one's key is 26.
TEST_F(ViewRangeTest, WithoutAnEntryTheLastDefaultOfTheStageOrTheFirst) {
  Table({12});
  const auto put_default = [this](uint32_t i, uint32_t key, uint8_t red, float layer) {
    const uint32_t d = kDefaultViewTable + 56 * i;
    WriteU32(d, key);
    WriteU8(d + 4, red);
    WriteU8(d + 5, 0x22);
    WriteU8(d + 6, 0x33);
    WriteU8(d + 7, 1);
    WriteF32(d + 8, layer);
    WriteU16(d + 12, static_cast<uint16_t>(-2));
    WriteF32(d + 20, 0.5f);
    WriteU8(d + 28, 1);
    WriteF32(d + 32, layer + 1);
    WriteU16(d + 36, 4);
    WriteF32(d + 48, 0.25f);
    WriteF32(d + 52, 3.0f);
  };
  put_default(0, 26, 0x10, 1.0f);
  put_default(1, 3, 0x20, 2.0f);
  put_default(2, 26, 0x30, 3.0f);
  // A zero 32-bit key ends the default table.
  WriteU32(kDefaultViewTable + 56 * 3, 0);
  const auto& s = View<ViewRangeState>(base(), kViewRangeState);

  struct Case {
    int32_t stage;
    uint8_t red;
    float layer;
  };
  for (const Case& c : {Case{26, 0x30, 3.0f}, Case{3, 0x20, 2.0f}, Case{99, 0x10, 1.0f}}) {
    players = 2;
    WriteU32(kViewRangeActive, 1);
    WriteU32(kViewRangeEntry, 0xAAAA);
    WriteU32(kViewBlendSource, 0xBBBB);
    // Markers in the two fade words, checked after the loop to show that the default path doesn't
    // touch them.
    WriteU32(kViewRangeState, 77);
    WriteU32(kViewRangeState + 4, 88);
    WriteF32(kViewFadeStart, 5.0f);
    Call(slots::SelectStageViewRange, {static_cast<uint32_t>(c.stage), 0});
    EXPECT_EQ(s.colour1[0], c.red) << c.stage;
    EXPECT_EQ(s.colour2[0], c.red) << c.stage;
    EXPECT_EQ(s.colour2[2], 0x33);
    EXPECT_EQ(s.layer1_value.get(), c.layer) << c.stage;
    EXPECT_EQ(s.layer2_value.get(), c.layer + 1) << c.stage;
  }
  // From here on the checks see the last case, stage 99, so the layer fields are those of default
  // entry 0.
  EXPECT_EQ(Range(0), 4.0f);
  EXPECT_EQ(Range(1), 6000.0f);
  EXPECT_EQ(ReadU32(kViewRangeActive), 0u);
  EXPECT_EQ(ReadU32(kViewRangeEntry), 0u);
  EXPECT_EQ(ReadU32(kViewBlendSource), 0xBBBBu);  // the blend keeps its last entry
  EXPECT_EQ(ReadF32(kViewCutoffDistance), 9000.0f);
  EXPECT_EQ(ReadF32(kViewFadeStart), 0.0f);
  EXPECT_EQ(s.fade_start.get(), 77);  // the fade words are left
  EXPECT_EQ(s.fade_end.get(), 88);
  EXPECT_EQ(s.word16.get(), 100000u);
  EXPECT_EQ(s.float20.get(), 0.75f);
  EXPECT_EQ(s.float24.get(), 0.25f);
  EXPECT_EQ(s.layer1_on, 1);
  EXPECT_EQ(s.layer1_index.get(), -2);
  EXPECT_EQ(s.layer1_colour[1].get(), 0.5f);
  EXPECT_EQ(s.layer2_on, 1);
  EXPECT_EQ(s.layer2_index.get(), 4);
  EXPECT_EQ(s.layer2_colour[2].get(), 0.25f);
  EXPECT_EQ(s.last_value.get(), 3.0f);
}

// Starts each test with a blend pair in place: one player on stage 12 selects entry 0, and entry 1
// becomes the target by position, its key 212 playing no part.
class ViewRangeBlendTest : public ViewRangeTest {
 protected:
  void SetUp() override {
    ViewRangeTest::SetUp();
    Entry s, t;
    s.key = 12;
    s.near_clip = 10;
    s.far_clip = 100;
    s.fade_start = -10;
    s.fade_end = 40;
    s.colour1[0] = 100;
    s.colour1[1] = 0x47;
    s.colour1[2] = 250;
    t.key = 212;
    t.near_clip = 20;
    t.far_clip = 51;
    t.fade_start = -15;
    t.fade_end = 40;
    t.colour1[0] = 201;
    t.colour1[1] = 0x47;
    t.colour1[2] = 10;
    Put(EntryAt(0), s);
    Put(EntryAt(1), t);
    WriteU16(EntryAt(2), 0);
    WriteU32(EntryAt(0) + 44, 0xCAFE);
    // Must follow the table writes, since it sets the blend source and target and applies the
    // source.
    Call(slots::SelectStageViewRange, {12, 0});
  }
  // Reads a 16-bit field of the blended entry as signed; the fade words here are negative.
  int16_t Blended(uint32_t offset) const { return static_cast<int16_t>(ReadU16(kViewBlendEntry + offset)); }
};

TEST_F(ViewRangeBlendTest, ZeroKeepsTheSourceButForColourAndSecondFar) {
  Call(slots::BlendViewRange, {}, {0.0});
  EXPECT_EQ(Blended(2), 10);
  EXPECT_EQ(Blended(4), 100);
  EXPECT_EQ(Blended(12), -10);
  EXPECT_EQ(ReadU8(kViewBlendEntry + 16), 96);  // 100 without its low three bits
  EXPECT_EQ(ReadU8(kViewBlendEntry + 17), 0x40);
  EXPECT_EQ(ReadU8(kViewBlendEntry + 18), 248);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(ReadU8(kViewBlendEntry + 40 + k), ReadU8(kViewBlendEntry + 16 + k)) << k;
  // The blended far clip, 100, replaces the source's second far distance of 700.
  EXPECT_EQ(ReadU32(kViewBlendEntry + 36), 100u);
  EXPECT_EQ(ReadU32(kViewBlendEntry + 44), 0xCAFEu);  // the rest is the source's
  // The current entry still names the table's source, not the blended copy.
  EXPECT_EQ(ReadU32(kViewRangeEntry), EntryAt(0));
}

TEST_F(ViewRangeBlendTest, HalfwayTruncatesTowardZeroAndStartsFromTheSourceEachTime) {
  // The second pass would differ if the blend fed on its own result: near would go from 15 to 17
  // instead of staying at 15.
  for (int pass = 0; pass < 2; ++pass) {
    Call(slots::BlendViewRange, {}, {0.5});
    EXPECT_EQ(Blended(2), 15);
    EXPECT_EQ(Blended(4), 75);    // 75.5
    // Rounding down would give -13 here.
    EXPECT_EQ(Blended(12), -12);  // -12.5
    EXPECT_EQ(ReadU8(kViewBlendEntry + 16), 144);  // 150.5 -> 150 -> 144
    EXPECT_EQ(ReadU8(kViewBlendEntry + 18), 128);  // 130
    EXPECT_EQ(ReadU32(kViewBlendEntry + 36), 75u);
  }
  // The blended entry is applied: near 15 x q.
  EXPECT_EQ(Param(0), 7.5f);
  EXPECT_EQ(Param(8), 75.0f);
  Call(slots::BlendViewRange, {}, {1.0});
  EXPECT_EQ(Blended(2), 20);
  EXPECT_EQ(Blended(4), 51);
  EXPECT_EQ(ReadU8(kViewBlendEntry + 16), 200);
}

// The factor isn't limited to 0..1: -1.5 gives 10 - 15 = -5. Each result is converted to a 32-bit
// word first and then cut to its low 16 bits, so 0x7FFFFFFF is stored as 0xFFFF, which reads as
// -1, and 0x80000000 as 0.
TEST_F(ViewRangeBlendTest, OutOfRangeFactorsSaturateBeforeTheLowBits) {
  struct Case {
    double t;
    int16_t near_clip;
  };
  // 10 + 10 t: past 2^31 the word is 0x7FFFFFFF, NaN gives 0x80000000.
  for (const Case& c : {Case{1e12, -1}, Case{-1e12, 0}, Case{std::numeric_limits<double>::quiet_NaN(), 0},
                        Case{-1.5, -5}}) {
    Call(slots::BlendViewRange, {}, {c.t});
    EXPECT_EQ(Blended(2), c.near_clip) << c.t;
  }
}

TEST_F(ViewRangeTest, StateAddressAndCutoffSquared) {
  EXPECT_EQ(Call(slots::GetViewRangeState).u32(), kViewRangeState);
  WriteF32(kViewCutoffDistance, 3.0f);
  EXPECT_EQ(Call(slots::ViewCutoffDistanceSquared).f32(), 9.0f);
  // Besides the square in the return register, the routine leaves the plain distance in f0, and
  // this pins that register too.
  EXPECT_EQ(ctx().f0.f64, 3.0);
}

}  // namespace
}  // namespace tb::test
