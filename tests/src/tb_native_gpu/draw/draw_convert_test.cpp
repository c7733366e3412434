/*
 * Exercises the steps on a draw's index list one at a time: reading indices from guest memory,
 * turning guest primitives into host topologies, finding the vertex range, cutting out hidden
 * triangles and writing rebased host indices. Each step is called directly with literal lists and
 * its results are compared exactly, so no test depends on another's output. Only the reading test
 * needs guest memory, and takes it from the bench fixture.
 */
#include "tb_native_gpu/draw/draw_convert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/guest_bench.h"

namespace tb::native {
namespace {

using List = std::vector<uint32_t>;

// `restart` is the index value that ends a run, not a vertex. `out` is compared in order, so a
// change of winding fails a case as surely as a wrong vertex.
struct ConvertCase {
  const char* name;
  uint32_t primitive;
  List in;
  uint32_t restart;
  DrawTopology topology;
  List out;
};

TEST(DrawConvert, PrimitivesBecomeListTopologies) {
  // A triangle list keeps its fixed groups of three around a restart: 3, restart, 4 is dropped
  // whole, 5, 6, 7 stays, and the lone 8 goes. In a strip every second triangle swaps its first
  // two indices to keep the winding, hence 2, 1, 3 after 0, 1, 2.
  const ConvertCase cases[] = {
      {"points unchanged", 1, {3, 1, 2}, 0xFFFF, DrawTopology::kPointList, {3, 1, 2}},
      {"line strip unchanged", 3, {0, 1, 2}, 0xFFFF, DrawTopology::kLineStrip, {0, 1, 2}},
      {"list drops restart triples", 4, {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7, 8}, 0xFFFF, DrawTopology::kTriangleList,
       {0, 1, 2, 5, 6, 7}},
      {"fan of 5", 5, {0, 1, 2, 3, 4}, 0xFFFF, DrawTopology::kTriangleList, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {"fan runs at restart", 5, {0, 1, 2, 0xFFFFFFFF, 5, 6, 7, 8}, 0xFFFFFFFF, DrawTopology::kTriangleList,
       {0, 1, 2, 5, 6, 7, 5, 7, 8}},
      {"strip of 5", 6, {0, 1, 2, 3, 4}, 0xFFFF, DrawTopology::kTriangleList, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {"strip restart resets parity", 6, {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7}, 0xFFFF, DrawTopology::kTriangleList,
       {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}},
      {"strip too short", 6, {0, 1}, 0xFFFF, DrawTopology::kTriangleList, {}},
      {"quads drop incomplete group", 13, {0, 1, 2, 3, 4, 5}, 0xFFFF, DrawTopology::kTriangleList,
       {0, 1, 3, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    DrawTopology topology{};
    // Starts with a stale entry, so a conversion that appended to the list or left it alone would
    // show. The short strip must succeed with an empty list.
    List out{99};
    ASSERT_TRUE(ConvertPrimitive(c.primitive, c.in, c.restart, &topology, &out)) << c.name;
    EXPECT_EQ(topology, c.topology) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  for (uint32_t unsupported : {0u, 7u, 8u, 12u, 14u, 200u}) {
    DrawTopology topology{};
    List out;
    EXPECT_FALSE(ConvertPrimitive(unsupported, {0, 1, 2}, 0xFFFF, &topology, &out)) << unsupported;
  }
}

TEST(DrawConvert, RangeLimitsAndEmptyLists) {
  int64_t lowest = -1;
  uint32_t count = 0;
  // The count is highest minus lowest plus one: 1000005 - 5 + 1 = 1000001 is the widest accepted,
  // and one more is refused.
  EXPECT_EQ(ComputeRange({5, 1000005, 7}, 0, &lowest, &count), RangeResult::kOk);
  EXPECT_EQ(lowest, 5);
  EXPECT_EQ(count, 1000001u);
  EXPECT_EQ(ComputeRange({5, 1000006}, 0, &lowest, &count), RangeResult::kTooWide);
  // Index 0 with base -1 would name a vertex below zero.
  EXPECT_EQ(ComputeRange({0, 1, 2}, -1, &lowest, &count), RangeResult::kTooWide);
  EXPECT_EQ(ComputeRange({4, 2, 3}, 10, &lowest, &count), RangeResult::kOk);
  EXPECT_EQ(lowest, 12);
  EXPECT_EQ(count, 3u);
  // Every triangle dropped: no range, and the caller must not draw.
  EXPECT_EQ(ComputeRange({}, 0, &lowest, &count), RangeResult::kEmpty);
}

TEST(DrawConvert, HostIndicesAreRebasedAndWidenFrom65535Vertices) {
  std::vector<uint8_t> bytes(16);
  bool wide = true;
  // Each index becomes index + base - lowest: 12 + 2 - 14 = 0. Three 16-bit indices take 6 bytes.
  EXPECT_EQ(WriteHostIndices({12, 14, 13}, 2, 14, 3, bytes.data(), &wide), 6u);
  EXPECT_FALSE(wide);
  uint16_t h[3];
  std::memcpy(h, bytes.data(), 6);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[1], 2);
  EXPECT_EQ(h[2], 1);
  EXPECT_EQ(WriteHostIndices({0, 65534}, 0, 0, 65535, bytes.data(), &wide), 8u);
  EXPECT_TRUE(wide);
  uint32_t w[2];
  std::memcpy(w, bytes.data(), 8);
  EXPECT_EQ(w[1], 65534u);
  WriteHostIndices({0, 65533}, 0, 0, 65534, bytes.data(), &wide);
  EXPECT_FALSE(wide);
}

TEST(DrawConvert, HideSetting) {
  List hidden;
  List indices{0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (uint32_t d : {5u, 6u, 7u}) EXPECT_EQ(ApplyHide("5-7", d, 4, &indices, &hidden), HideResult::kDrop) << d;
  EXPECT_EQ(ApplyHide("5-7", 8, 4, &indices, &hidden), HideResult::kKeep);
  EXPECT_EQ(ApplyHide("", 5, 4, &indices, &hidden), HideResult::kKeep);
  // Triangle 1 of draw 3 is indices 3 to 5. The shortened list carries over into the calls below.
  EXPECT_EQ(ApplyHide("3:1-1", 3, 4, &indices, &hidden), HideResult::kKeep);
  EXPECT_EQ(indices, (List{0, 1, 2, 6, 7, 8}));
  EXPECT_EQ(hidden, (List{3}));
  // Lines are never cut into.
  EXPECT_EQ(ApplyHide("3:0-9", 3, 2, &indices, &hidden), HideResult::kKeep);
  EXPECT_EQ(indices.size(), 6u);
  // The range may reach past the two triangles left; with none remaining the whole draw is
  // dropped.
  EXPECT_EQ(ApplyHide("3:0-9", 3, 4, &indices, &hidden), HideResult::kDrop);
  EXPECT_TRUE(indices.empty());
}

class DrawIndexRead : public test::GuestBench {};

TEST_F(DrawIndexRead, BigEndianIndicesAndGuardedEnd) {
  WriteU16(0x40000000, 0x0102);
  WriteU16(0x40000002, 0xFFFF);
  WriteU32(0x40000010, 0x00010203);
  List out;
  ASSERT_TRUE(ReadGuestIndices(base(), 0x40000000, 2, false, &out));
  EXPECT_EQ(out, (List{0x0102, 0xFFFF}));
  ASSERT_TRUE(ReadGuestIndices(base(), 0x40000010, 1, true, &out));
  EXPECT_EQ(out, (List{0x00010203}));
  // A list that runs past the end of its guest window is refused unread.
  EXPECT_FALSE(ReadGuestIndices(base(), 0xDFFFFFFC, 3, false, &out));
  EXPECT_FALSE(ReadGuestIndices(base(), 0xFFFFFFF0, 8, true, &out));
  EXPECT_FALSE(ReadGuestIndices(base(), 0, 3, false, &out));
  // A refused read leaves the list empty, not holding the earlier read's values.
  EXPECT_TRUE(out.empty());
  // Two 16-bit indices end exactly at 0xE0000000, which is still inside the window; the third
  // crossed it.
  EXPECT_TRUE(ReadGuestIndices(base(), 0xDFFFFFFC, 2, false, &out));
  // The high window's first and last words are its own.
  WriteU16(0xE0000000, 0x0A0B);
  WriteU32(0xFFFFFFFC, 0x0C0D0E0F);
  ASSERT_TRUE(ReadGuestIndices(base(), 0xE0000000, 1, false, &out));
  EXPECT_EQ(out, (List{0x0A0B}));
  // This word ends at 0x100000000, an end that does not fit in 32 bits.
  ASSERT_TRUE(ReadGuestIndices(base(), 0xFFFFFFFC, 1, true, &out));
  EXPECT_EQ(out, (List{0x0C0D0E0F}));
  EXPECT_FALSE(ReadGuestIndices(base(), 0xFFFFFFFC, 3, false, &out));
}

}  // namespace
}  // namespace tb::native
