/*
 * Runs the guest's delta patch routine over small inputs and compares its answer and the bytes it
 * leaves. Apply writes the old data and the stream into guest memory, calls the routine, and
 * returns the output area with 16 guard bytes after it. A stream is a 12-byte header, then
 * commands of 5 bytes, then the new bytes the commands draw on. The answer is 0 for a patch
 * applied and 1 for one refused.
 */
#include <gtest/gtest.h>

#include "core_resources/core_resources.h"
#include "support/guest_bench.h"
#include "support/patch_writer.h"

namespace {

using namespace tb::test;

constexpr uint32_t kOld = 0x30000000;
constexpr uint32_t kOut = 0x30100000;
constexpr uint32_t kStream = 0x30200000;

class DeltaPatchTest : public GuestBench {
 protected:
  std::vector<uint8_t> Apply(const std::vector<uint8_t>& old, const std::vector<uint8_t>& stream, uint32_t out_size,
                             uint32_t* result = nullptr) {
    rex::WriteBytes(base(), kOld, old.data(), old.size());
    // 0xCC marks bytes nobody wrote. Filling 16 more than the output size makes a write past the
    // end show up as well as a gap inside.
    rex::FillBytes(base(), kOut, 0xCC, out_size + 16);
    rex::WriteBytes(base(), kStream, stream.data(), stream.size());
    uint32_t r = Call(tb::slots::ApplyDeltaPatch, {kOld, old.size(), kOut, out_size, kStream, stream.size()}).u32();
    if (result) *result = r;
    std::vector<uint8_t> out(out_size + 16);
    rex::ReadBytes(base(), kOut, out.data(), out.size());
    return out;
  }
};

std::vector<uint8_t> bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }
std::vector<uint8_t> with_tail(const char* s, size_t tail) {
  auto v = bytes(s);
  v.insert(v.end(), tail, 0xCC);
  return v;
}

// The top bit is the sign and the other 31 bits are the magnitude, stored little-endian. Bytes 00
// 01 00 81 make 0x81000100, so the value is -0x01000100. Read as two's complement, the first case
// would give -2147483647 instead of -1. A zero with the sign bit set must come out as plain 0.
TEST_F(DeltaPatchTest, SignMagnitudeIntegers) {
  struct Case {
    uint8_t b[4];
    int32_t value;
  } cases[] = {{{0x01, 0x00, 0x00, 0x80}, -1},
               {{0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
               {{0x34, 0x12, 0x00, 0x00}, 0x1234},
               {{0x00, 0x00, 0x00, 0x80}, 0},
               {{0x00, 0x01, 0x00, 0x81}, -0x01000100}};
  for (const auto& c : cases) {
    rex::WriteBytes(base(), kStream, c.b, 4);
    EXPECT_EQ(Call(tb::slots::ReadSignMagnitudeLE32, {kStream}).s32(), c.value);
  }
}

// Each command is an operation and a length: 0 copies old bytes, 1 takes new bytes and moves past
// as many old ones, 2 takes new bytes only, 3 moves past old bytes only. So {1, 2}, {0, 2} over
// "ABCDEFGH" with "xy" gives "xyCD", while {2, 2}, {0, 2} gives "xyAB".
TEST_F(DeltaPatchTest, CommandsBuildTheOutput) {
  struct Case {
    const char* what;
    std::vector<DeltaCommand> commands;
    const char* new_bytes;
    const char* expected;
  } cases[] = {
      {"copy", {{0, 5}}, "", "ABCDE"},
      {"skip then copy takes the bytes after the skipped range", {{3, 2}, {0, 3}}, "", "CDE"},
      {"replace keeps old and output in step", {{1, 2}, {0, 2}}, "xy", "xyCD"},
      {"insert lets the output run ahead", {{2, 2}, {0, 2}}, "xy", "xyAB"},
      {"operations above 3 are passed over", {{9, 100}, {0, 1}, {255, -7}, {1, 1}}, "z", "Az"},
      {"zero lengths", {{0, 0}, {1, 0}, {2, 0}, {0, 1}}, "", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t r = 9;
    size_t n = std::strlen(c.expected);
    auto out = Apply(bytes("ABCDEFGH"), EncodeDelta(c.commands, bytes(c.new_bytes)), static_cast<uint32_t>(n), &r);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(out, with_tail(c.expected, 16));
  }
}

TEST_F(DeltaPatchTest, HeaderWordsAreRewrittenOnceAndCountsBelowOneDoNothing) {
  for (int32_t count : {0, -3}) {
    auto out = Apply(bytes("ABCD"), EncodeDelta({{0, 4}}, {}, count), 4);
    EXPECT_EQ(out, with_tail("\xCC\xCC\xCC\xCC", 16));
    EXPECT_EQ(ReadU32(kStream), static_cast<uint32_t>(count));
    EXPECT_EQ(ReadU32(kStream + 4), 0x1234u);
    // The header is turned into the guest's own words in place even when no command runs: the
    // sign-magnitude -5 reads back as 0xFFFFFFFB.
    EXPECT_EQ(ReadU32(kStream + 8), static_cast<uint32_t>(-5));
  }
  // The stream as the first application left it: its count reads anew as a
  // sign-magnitude integer (big-endian 1 is 0x01000000 little-endian).
  Apply(bytes("ABCD"), EncodeDelta({{0, 4}}, {}), 4);
  uint32_t r = 9;
  // 17 bytes are the 12-byte header and one 5-byte command. The inputs still lie where Apply put
  // them.
  Call(tb::slots::ApplyDeltaPatch, {kOld, 4, kOut, 4, kStream, 17});
  r = static_cast<uint32_t>(ctx().r3.u64);
  EXPECT_EQ(r, 1u) << "0x01000000 commands cannot fit a 17-byte stream";
}

TEST_F(DeltaPatchTest, StreamsThatLeaveTheirAreasAreRefusedUntouched) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint32_t out_size;
  } cases[] = {
      {"copy past the old data", EncodeDelta({{3, 6}, {0, 3}}, {}), 8},
      {"copy past the output", EncodeDelta({{0, 8}}, {}), 7},
      {"new bytes past the stream", EncodeDelta({{2, 3}}, bytes("xy")), 8},
      {"negative length", EncodeDelta({{0, -1}}, {}), 8},
      {"commands past the stream", EncodeDelta({{0, 1}}, {}, 2), 8},
      {"stream shorter than its header", std::vector<uint8_t>(11, 0), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t r = 0;
    auto out = Apply(bytes("ABCDEFGH"), c.stream, c.out_size, &r);
    EXPECT_EQ(r, 1u);
    // A refused patch writes nothing. In the first case 6 of the 8 old bytes are skipped, so a
    // copy of 3 would need one byte too many.
    EXPECT_EQ(out, std::vector<uint8_t>(c.out_size + 16, 0xCC));
  }
}

TEST_F(DeltaPatchTest, InPlaceOverDisplacedOldBytes) {
  // The old bytes lie at their displacement in the block the output fills.
  std::vector<uint8_t> from = bytes("the quick brown fox jumps");
  std::vector<uint8_t> to = bytes("the quick red and brown fox jumps over");
  auto stream = DeltaFor(from, to);
  uint32_t shift = PatchShiftFor(from.size(), to.size());
  rex::FillBytes(base(), kOut, 0, 64);
  rex::WriteBytes(base(), kOut + shift, from.data(), from.size());
  rex::WriteBytes(base(), kStream, stream.data(), stream.size());
  // Old data and output share one block: 38 bytes are built from 25, so the output must not
  // overtake old bytes that are still to be read.
  ASSERT_EQ(Call(tb::slots::ApplyDeltaPatch, {kOut + shift, from.size(), kOut, to.size(), kStream, stream.size()}).u32(),
            0u);
  std::vector<uint8_t> out(to.size());
  rex::ReadBytes(base(), kOut, out.data(), out.size());
  EXPECT_EQ(out, to);
}

}  // namespace
