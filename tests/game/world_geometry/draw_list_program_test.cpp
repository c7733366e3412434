// The draw-list program: its stack, blocks, room flags and clip rectangle,
// and the rectangle and visible-room steps it runs.
#include <vector>

#include "core_view/view.h"
#include "game/world_geometry/tile_bench.h"
#include "world_geometry/draw_list_program.h"

namespace tb::test {
namespace {

constexpr uint32_t kProgram = 0x3D400000, kPlayer = 0x3D500000, kPortals = 0x3D600000;

class DrawListProgramTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    WriteU32(kCurrentPlayerWord, kPlayer);
    const float view[4] = {0, 0, 100, 80};
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kPlayer + kPlayerViewportRect + 4 * i, view[i]);
    Double(slots::PortalScreenRect, [this](PPCContext& c, uint8_t* b) {
      const auto& r = rects_[c.r3.u32 % rects_.size()];
      for (uint32_t i = 0; i < 4; ++i) StoreF32(b, c.r4.u32 + 4 * i, r[i]);
      c.r3.u64 = r[0] < r[2] ? 4 : 0;
    });
    boxes_ = &Double(slots::RoomBoxVisibleInRect, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 != 13; });
  }
  // A record: code, length in units, the word +4, and arguments A and B.
  void Rec(uint8_t code, int32_t a = 0, int32_t b = 0, uint32_t word = 0, int8_t length = 3) {
    WriteU8(at_, code);
    WriteU8(at_ + 1, static_cast<uint8_t>(length));
    WriteU32(at_ + 4, word);
    WriteU32(at_ + 12, static_cast<uint32_t>(a));
    WriteU32(at_ + 20, static_cast<uint32_t>(b));
    at_ += 8u * static_cast<uint32_t>(length > 0 ? length : 1);
  }
  uint32_t Run(uint32_t enable = 1) {
    Rec(0);
    return Call(slots::RunDrawListProgram, {kProgram, enable}).u32();
  }
  uint8_t suppress(uint32_t r) { return Room(base(), r).suppress; }
  std::vector<std::array<float, 4>> rects_ = {{10, 10, 50, 50}, {40, 20, 90, 60}, {0, 0, 0, 0}};
  CallRecorder* boxes_ = nullptr;
  uint32_t at_ = kProgram;
};

TEST_F(DrawListProgramTest, ConditionalBlocksAndTheirElseParts) {
  Rec(1, 0, 0, 1);  // true
  Rec(90);
  Rec(36, 5);
  Rec(91);
  Rec(36, 6);
  Rec(92);
  Rec(1, 0, 0, 2);  // bit 0 clear: false
  Rec(90);
  Rec(36, 7);
  Rec(91);
  Rec(36, 8);
  Rec(92);
  Run();
  EXPECT_EQ(suppress(5), 1);
  EXPECT_EQ(suppress(6), 0);
  EXPECT_EQ(suppress(7), 0);
  EXPECT_EQ(suppress(8), 1);
}

TEST_F(DrawListProgramTest, StackLogicAndTheViewRoom) {
  WriteU32(kViewRoom, 4);
  Rec(20, 3, 5);   // 1
  Rec(20, 5, 9);   // 0
  Rec(4);          // 1 or 0
  Rec(1, 0, 0, 1);
  Rec(6);          // 1 xor 1 = 0
  Rec(5);          // not: 1
  Rec(90);
  Rec(36, 9);
  Rec(92);
  Rec(20, 3, 5);
  Rec(20, 5, 9);
  Rec(3);  // and: 0
  Rec(90);
  Rec(36, 10);
  Rec(92);
  Run();
  EXPECT_EQ(suppress(9), 1);
  EXPECT_EQ(suppress(10), 0);
}

TEST_F(DrawListProgramTest, BreakDisablesTheRestOfTheEnclosingBlock) {
  Rec(1, 0, 0, 1);
  Rec(90);
  Rec(81);
  Rec(36, 5);  // after the break
  Rec(92);
  Rec(36, 6);  // the parent, disabled by the break
  Run();
  EXPECT_EQ(suppress(5), 0);
  EXPECT_EQ(suppress(6), 0);
  EXPECT_EQ(ReadU32(kProgramBreakFlag), 1u);
  // A break in a disabled run sets no flag but disables all the same.
  at_ = kProgram;
  Rec(81);
  Rec(91);
  Rec(36, 7);
  Run(0);
  EXPECT_EQ(ReadU32(kProgramBreakFlag), 0u);
  EXPECT_EQ(suppress(7), 1);  // 91 enabled it again
}

TEST_F(DrawListProgramTest, Code80SkipsTheRecordItStopsAt) {
  Rec(80, 0, 0, 0, 1);
  Rec(36, 5);
  Rec(92, 0, 0, 0, 1);
  Rec(36, 6);  // the record the nested run returned: skipped
  Rec(36, 7);
  Run();
  EXPECT_EQ(suppress(5), 1);
  EXPECT_EQ(suppress(6), 0);
  EXPECT_EQ(suppress(7), 1);
}

TEST_F(DrawListProgramTest, RoomRangesAndTheKeepChain) {
  Rec(37, 3, 5);
  Rec(37, 9, 8);  // A above B: nothing
  for (uint32_t r = 20; r <= 25; ++r) Room(base(), r).state = r == 22 ? 0 : 1;
  Rec(39, 20, 25);
  Run();
  EXPECT_EQ(suppress(3) + suppress(4) + suppress(5), 3);
  EXPECT_EQ(suppress(8) + suppress(9), 0);
  // The chain stops after the first room whose state byte is 0 (that one kept).
  for (uint32_t r = 20; r <= 25; ++r) EXPECT_EQ(Room(base(), r).keep, r <= 22 ? 1 : 0) << r;
}

TEST_F(DrawListProgramTest, ClipRectangleListsRoomsThroughPortals) {
  Rec(30);
  Rec(34, 0);  // the clip rectangle is the viewport: portal 0 wins
  Rec(32, 12);
  Rec(33);
  Rec(34, 0);  // empty: portal 0's rectangle is taken
  Rec(34, 1);  // then grown by portal 1's
  Rec(32, 14);
  Rec(35, 2);  // portal 2 is not seen: empty
  Rec(32, 15);
  Rec(32, 13);
  Run();
  ASSERT_EQ(ReadU32(kProgramRoomCount), 2u);
  EXPECT_EQ(ReadU8(kProgramRoomList), 12);
  EXPECT_EQ(ReadU8(kProgramRoomList + 1), 14);
  ASSERT_EQ(ReadU32(kVisibleRoomCount), 2u);
  const auto& room14 = View<VisibleRoom>(base(), kVisibleRoomList + 24);
  EXPECT_EQ(room14.room, 14);
  EXPECT_EQ(room14.rect[0], 10.0f);
  EXPECT_EQ(room14.rect[2], 90.0f);
  EXPECT_EQ(room14.rect[3], 60.0f);
  EXPECT_EQ(ReadU32(kProgramClipEmpty), 1u);
}

// The clip records change the clip rectangle and its empty word only in an
// enabled run: 30 takes the viewport, 31 a portal's rectangle within it
// (empty when the portal is not seen), 33 empties it, 34 takes or grows by a
// seen portal's rectangle and 35 narrows to it (empty when not seen).
TEST_F(DrawListProgramTest, ClipRecordsActOnlyInAnEnabledRun) {
  using R = std::array<float, 4>;
  const R before = {1, 2, 3, 4};
  struct Case {
    uint8_t code;
    int32_t portal;
    uint32_t enable, empty_before, empty_after;
    R rect;
  };
  // Portal 3 is seen through one point: a rectangle of no size, which the
  // screen rectangle answers as the viewport. Portal 4 is not seen (no point
  // used), whatever rectangle it left.
  rects_.push_back({0, 0, 100, 80});
  rects_.push_back({10, 10, 50, 50});
  Double(slots::PortalScreenRect, [this](PPCContext& c, uint8_t* b) {
    const uint32_t portal = c.r3.u32;
    for (uint32_t i = 0; i < 4; ++i) StoreF32(b, c.r4.u32 + 4 * i, rects_[portal][i]);
    c.r3.u64 = portal == 3 ? 1 : portal == 2 || portal == 4 ? 0 : 4;
  });
  const Case cases[] = {
      {30, 0, 1, 1, 0, {0, 0, 100, 80}}, {30, 0, 0, 1, 1, before},        {31, 1, 1, 1, 0, {40, 20, 90, 60}},
      {31, 3, 1, 1, 0, {0, 0, 100, 80}}, {31, 2, 1, 0, 1, {0, 0, 0, 0}},    {31, 1, 0, 1, 1, before},
      {33, 0, 1, 0, 1, before},          {33, 0, 0, 0, 0, before},          {34, 3, 1, 1, 0, {0, 0, 100, 80}},
      {34, 4, 1, 1, 1, before},          {35, 3, 1, 0, 0, before},          {35, 4, 1, 0, 1, before},
  };
  for (const Case& c : cases) {
    WriteU32(kProgramClipEmpty, c.empty_before);
    for (uint32_t i = 0; i < 4; ++i) WriteF32(kProgramClipRect + 4 * i, before[i]);
    at_ = kProgram;
    Rec(c.code, c.portal);
    Run(c.enable);
    EXPECT_EQ(ReadU32(kProgramClipEmpty), c.empty_after) << int(c.code) << " enable " << c.enable;
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(ReadF32(kProgramClipRect + 4 * i), c.rect[i]) << int(c.code) << " enable " << c.enable << " " << i;
  }
}

TEST_F(DrawListProgramTest, BrokenProgramsEnd) {
  LogCapture log;
  Rec(36, 5);
  const uint32_t stuck = at_;
  Rec(36, 6, 0, 0, 0);  // length 0
  EXPECT_EQ(Run(), stuck);
  EXPECT_TRUE(log.Contains("has length 0"));
  at_ = kProgram;
  Rec(7);
  EXPECT_EQ(Run(), kProgram);
  EXPECT_TRUE(log.Contains("code 7"));
  // Blocks nested past the guest's frames end the run.
  at_ = kProgram;
  for (int i = 0; i < 100; ++i) Rec(80, 0, 0, 0, 1);
  Run();
  EXPECT_TRUE(log.Contains("nest deeper than 64"));
  // The program's room list keeps to its 140 entries.
  at_ = kProgram;
  Rec(30);
  for (int i = 0; i < 150; ++i) Rec(32, 1 + i % 100);
  WriteU32(kProgramRoomList + 140, 0xA5A5A5A5);
  Run();
  EXPECT_EQ(ReadU32(kProgramRoomCount), 140u);
  EXPECT_EQ(ReadU32(kProgramRoomList + 140), 0xA5A5A5A5u);
}

TEST_F(DrawListProgramTest, RectanglesAndTheVisibleList) {
  auto rect = [&](uint32_t at, std::array<float, 4> r) {
    for (uint32_t i = 0; i < 4; ++i) WriteF32(at + 4 * i, r[i]);
  };
  rect(kScratch, {0, 0, 10, 10});
  rect(kScratch + 16, {20, 0, 30, 10});
  EXPECT_EQ(Call(slots::ClipRectIntersect, {kScratch, kScratch + 16}).u32(), 0u);  // side by side
  EXPECT_EQ(ReadF32(kScratch), 10.0f);
  // A tie takes the second rectangle's edge, to the sign of a zero.
  for (uint32_t edge : {0u, 4u}) {
    rect(kScratch, {0, 0, 10, 10});
    rect(kScratch + 16, {0, 0, 8, 8});
    WriteF32(kScratch + edge, -0.0f);
    EXPECT_EQ(Call(slots::ClipRectIntersect, {kScratch, kScratch + 16}).u32(), 1u);
    EXPECT_EQ(ReadU32(kScratch + edge), 0u) << edge;
  }
  rect(kScratch, {0, 0, 10, 10});
  rect(kScratch + 16, {5, 20, 8, 30});
  EXPECT_EQ(Call(slots::ClipRectIntersect, {kScratch, kScratch + 16}).u32(), 0u);  // overlapping in x only
  EXPECT_EQ(ReadF32(kScratch + 4), 10.0f);
  rect(kScratch, {0, 0, 10, 10});
  rect(kScratch + 16, {5, 5, 20, 8});
  Call(slots::ClipRectUnion, {kScratch, kScratch + 16});
  EXPECT_EQ(ReadF32(kScratch + 8), 20.0f);
  // Two sightings of a room merge; the flags of the second are returned on the third.
  rect(kScratch, {0, 1, 10, 11});
  EXPECT_EQ(Call(slots::MarkRoomVisible, {3, 3, kScratch, 0}).u32(), 0u);
  const auto& sighted = View<VisibleRoom>(base(), kVisibleRoomList);
  EXPECT_EQ((std::array<float, 4>{sighted.rect[0], sighted.rect[1], sighted.rect[2], sighted.rect[3]}),
            (std::array<float, 4>{0, 1, 10, 11}))
      << "each edge in its place";
  rect(kScratch + 16, {5, 5, 20, 8});
  EXPECT_EQ(Call(slots::MarkRoomVisible, {3, 2, kScratch + 16, 2}).u32(), 0u);
  EXPECT_EQ(ReadF32(kScratch + 16), 0.0f);  // the merged rectangle written back
  EXPECT_EQ(ReadF32(kScratch + 24), 20.0f);
  EXPECT_EQ(Call(slots::MarkRoomVisible, {3, 5, kScratch, 0}).u32(), 2u);
  EXPECT_EQ(View<VisibleRoom>(base(), kVisibleRoomList).depth, 5);
  Room(base(), 4).suppress = 1;
  EXPECT_EQ(Call(slots::MarkRoomVisible, {4, 0, kScratch, 1}).u32(), 0u);
  EXPECT_EQ(Room(base(), 4).visible, 1);
  EXPECT_EQ(ReadU32(kVisibleRoomCount), 1u);
  // Margins: mantissa times F1, then the exponent's doublings.
  WriteU32(kPortalTable, kPortals);
  WriteU32(kPortals, 1);
  WriteU8(kPortals + 7, 0x21);
  WriteF32(kConst3264, 0.5f);
  EXPECT_EQ(Call(slots::PortalMargin, {0}).f32(), 2.0f);
}

}  // namespace
}  // namespace tb::test
