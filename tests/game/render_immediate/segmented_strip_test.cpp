// The segmented strip: which quads of the record pairs are drawn, the
// vertices built from the records and the batch counters.
#include "immediate_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecords = 0x83340000;

class SegmentedStripTest : public ImmediateBench {
 protected:
  void SetUp() override {
    ImmediateBench::SetUp();
    // The batch end sees the counters as the strip left them.
    Double(slots::ImmediateBatchEnd, [this](PPCContext&, uint8_t* b) {
      // The counters have to be captured inside the batch end, because they read zero again once
      // the strip call returns.
      written_at_end = Load32(b, kState + kImmediateVerticesWritten);
      expected_at_end = Load32(b, kState + kImmediateVerticesExpected);
      end_address = Load32(b, kState);
    });
  }

  // Record i: x = i, y = 100 + i, z = 200 + i, u = i / 2, v = 1000 + i.
  void WriteRecords(uint32_t n) {
    // Records are 28 bytes apart, while the vertices built from them are 24 bytes because the word
    // at +12 is left out.
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = kRecords + 28 * i;
      const float f = static_cast<float>(i);
      WriteF32(r, f);
      WriteF32(r + 4, 100 + f);
      WriteF32(r + 8, 200 + f);
      WriteU32(r + 12, 0xDEADBEEF);  // not read
      WriteF32(r + 16, f / 2);
      WriteF32(r + 20, 1000 + f);
      // The colour bytes are stored as red, green, blue, alpha. Using i for red ties each vertex
      // colour to its record.
      WriteU8(r + 24, static_cast<uint8_t>(i));
      WriteU8(r + 25, 0x11);
      WriteU8(r + 26, 0x22);
      WriteU8(r + 27, 0x80);
    }
  }

  // Gives 0 when no batch was opened, so callers check the batch count before reading vertices
  // from here.
  uint32_t start() const { return batches.batches().empty() ? 0 : batches.batches()[0].start; }

  uint32_t written_at_end = 0, expected_at_end = 0, end_address = 0;
};

TEST_F(SegmentedStripTest, FortySixRecordsDrawFourteenQuads) {
  WriteRecords(46);
  ASSERT_FALSE(Call(slots::DrawSegmentedStrip, {0x1000, 0x2000, kRecords, 46}).stopped);
  const auto flat = log.Calls("ApplyFlatDrawStates");
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].r[0], 0x1000u);
  EXPECT_EQ(flat[0].r[1], 0x2000u);
  EXPECT_EQ(flat[0].r[2], 0u);
  ASSERT_EQ(batches.batches().size(), 1u);
  EXPECT_EQ(batches.batches()[0].kind, kPrimitiveTriangleList);
  // 14 quads make 28 triangles and 84 vertices, or 84 * 24 = 2016 bytes up to the end address.
  EXPECT_EQ(batches.batches()[0].count, 28u);
  EXPECT_EQ(written_at_end, 84u);
  EXPECT_EQ(expected_at_end, 84u);
  EXPECT_EQ(end_address, start() + 84 * 24);
  EXPECT_EQ(ReadU32(kState + kImmediateVerticesWritten), 0u);
  EXPECT_EQ(ReadU32(kState + kImmediateVerticesExpected), 0u);

  // 46 records form 23 pairs and so 22 possible quads, 0 to 21. The gaps in this list are quads
  // that must be skipped without leaving space in the vertex data.
  const uint32_t drawn[] = {0, 2, 4, 6, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20};
  const uint32_t order[] = {0, 1, 2, 1, 2, 3};
  uint32_t at = start();
  for (uint32_t k : drawn) {
    for (uint32_t o : order) {
      // Quad k uses records 2k to 2k + 3 and shares a pair with the next quad. Quad 20 takes
      // records 40 to 43, in the order 40, 41, 42, 41, 42, 43.
      const uint32_t i = 2 * k + o;
      const float f = static_cast<float>(i);
      ASSERT_EQ(ReadF32(at), f) << k;
      EXPECT_EQ(ReadF32(at + 4), 100 + f);
      EXPECT_EQ(ReadF32(at + 8), 200 + f);
      // The bytes are repacked with alpha on top: record 40 (0x28) gives 0x80281122.
      EXPECT_EQ(ReadU32(at + 12), 0x80000000u | i << 16 | 0x1122u);
      EXPECT_EQ(ReadF32(at + 16), f / 2);
      EXPECT_EQ(ReadF32(at + 20), 1000 + f);
      at += 24;
    }
  }
}

TEST_F(SegmentedStripTest, FourRecordsDrawTheFirstQuadOnly) {
  WriteRecords(4);
  WriteU8(kRecords + 24, 0xFF);
  WriteU8(kRecords + 25, 0);
  WriteU8(kRecords + 26, 0);
  ASSERT_FALSE(Call(slots::DrawSegmentedStrip, {0, 0, kRecords, 4}).stopped);
  ASSERT_EQ(batches.batches().size(), 1u);
  EXPECT_EQ(batches.batches()[0].count, 2u);
  EXPECT_EQ(written_at_end, 6u);
  EXPECT_EQ(ReadU32(start() + 12), 0x80FF0000u);
  // The sixth vertex comes from record 3, the last of the four, whose x is 3.
  EXPECT_EQ(ReadF32(start() + 5 * 24), 3.0f);
}

// A refused batch (write pointer 0) writes no vertex anywhere.
TEST_F(SegmentedStripTest, ARefusedBatchWritesNoVertex) {
  WriteRecords(4);
  Double(slots::ImmediateBatchBegin, [](PPCContext&, uint8_t* b) { Store32(b, kImmediateDrawState, 0); });
  // Six 24-byte vertices from guest address 0 would fill exactly this range if the zero pointer
  // were used.
  for (uint32_t a = 0; a < 6 * 24; a += 4) WriteU32(a, 0x5A5A5A5A);
  ASSERT_FALSE(Call(slots::DrawSegmentedStrip, {0, 0, kRecords, 4}).stopped);
  for (uint32_t a = 0; a < 6 * 24; a += 4) ASSERT_EQ(ReadU32(a), 0x5A5A5A5Au) << a;
  EXPECT_EQ(ReadU32(kState), 0u);
}

TEST_F(SegmentedStripTest, ReservesWhatItWritesForEveryCount) {
  struct Case {
    int32_t n;
    uint32_t triangles;
  };
  // 0 to 3 records hold no full quad; 10 records draw quads 0 and 2 where
  // (5n)/8 would reserve 6 triangles.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{3, 0}, Case{10, 4}, Case{-8, 0}}) {
    batches = {};
    batches.Install(*this, base());
    // Set again for each case, after the recorder is installed, so that the counters are still
    // captured at the batch end.
    Double(slots::ImmediateBatchEnd, [this](PPCContext&, uint8_t* b) {
      written_at_end = Load32(b, kState + kImmediateVerticesWritten);
      expected_at_end = Load32(b, kState + kImmediateVerticesExpected);
    });
    WriteRecords(12);
    // The count is passed as an unsigned word, so -8 arrives as 0xFFFFFFF8 and must be treated as
    // negative, not as a huge count.
    ASSERT_FALSE(Call(slots::DrawSegmentedStrip, {0, 0, kRecords, static_cast<uint32_t>(c.n)})
                     .stopped);
    ASSERT_EQ(batches.batches().size(), 1u);
    EXPECT_EQ(batches.batches()[0].count, c.triangles) << c.n;
    // Written and expected counts must agree with the triangles reserved: 10 records give 4
    // triangles and 12 vertices in both. The last case also shows that these 12 do not carry over.
    EXPECT_EQ(written_at_end, 3 * c.triangles) << c.n;
    EXPECT_EQ(expected_at_end, 3 * c.triangles) << c.n;
  }
}

}  // namespace
}  // namespace tb::test
