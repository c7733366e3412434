#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core_blocks/blocks.h"
#include "support/block_encoder.h"
#include "support/guest_bench.h"

namespace {

using namespace tb::test;

constexpr uint32_t kIn = 0x30000000;
constexpr uint32_t kOut = 0x30100000;

class BlockDecodeTest : public GuestBench {
 protected:
  void Put(uint32_t at, const std::vector<uint8_t>& bytes) {
    rex::WriteBytes(base(), at, bytes.data(), bytes.size());
  }
  std::vector<uint8_t> Get(uint32_t at, size_t n) {
    std::vector<uint8_t> v(n);
    rex::ReadBytes(base(), at, v.data(), n);
    return v;
  }
  int32_t Decode(const std::vector<uint8_t>& chunk, uint32_t out_size, uint32_t out = kOut,
                 uint32_t in = kIn, uint32_t largest = 0x10000) {
    Put(in, chunk);
    return Call(tb::slots::BlockDecode, {1, out, out_size, largest, in, chunk.size()}).s32();
  }
};

TEST_F(BlockDecodeTest, RoundTripsData) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"text, fast path", TextLikeData(65536, 1)},
      {"text, guarded path only", TextLikeData(2000, 2)},
      {"skewed bytes, long codes", SkewedData(40000, 3)},
      {"zeros, long matches", std::vector<uint8_t>(65536, 0)},
      {"a short run", std::vector<uint8_t>(280, 'q')},
  };
  for (const auto& c : cases) {
    auto chunk = CompressBlock(c.data);
    ASSERT_EQ(Decode(chunk, c.data.size()), int32_t(c.data.size())) << c.what;
    EXPECT_EQ(Get(kOut, c.data.size()), c.data) << c.what;
  }
}

TEST_F(BlockDecodeTest, LongCodesUseTheTree) {
  // Frequencies that halve from symbol to symbol force codes of 11 to 15 bits.
  std::vector<BlockToken> tokens;
  std::vector<uint8_t> expect;
  for (int k = 0; k < 14; ++k)
    for (int i = 0; i < (1 << (13 - k)); ++i) {
      tokens.push_back(Literal(uint8_t(k)));
      expect.push_back(uint8_t(k));
    }
  std::vector<uint32_t> rare = {40, 41, 42};
  tokens.push_back(EndMarker());
  auto chunk = EncodeChunk(tokens, {rare, std::nullopt, 4});
  bool long_code = false;
  for (int k = 0; k < 256; ++k) long_code |= (chunk[k] & 15) > 10 || (chunk[k] >> 4) > 10;
  ASSERT_TRUE(long_code);
  ASSERT_EQ(Decode(chunk, expect.size()), int32_t(expect.size()));
  EXPECT_EQ(Get(kOut, expect.size()), expect);
}

TEST_F(BlockDecodeTest, SizeChecks) {
  auto good = CompressBlock(TextLikeData(4000, 7));
  struct Case {
    const char* what;
    int64_t out_size, packed_size, largest, expect;
  };
  const Case cases[] = {
      {"equal sizes return at once", 4000, 4000, 0x10000, 4000},
      {"output 0", 0, 300, 0x10000, 0},
      {"output of 261", 261, 261 - 1, 0x10000, -1},
      {"packed below 261", 4000, 260, 0x10000, -1},
      {"packed above output", 300, 400, 0x10000, -1},
      {"negative packed", 4000, -5, 0x10000, -1},
      {"output of 65537", 65537, 300, 0x20000, -1},
  };
  for (const auto& c : cases) {
    Put(kIn, good);
    rex::FillBytes(base(), kOut, 0xAB, 16);
    auto r = Call(tb::slots::BlockDecode, {1, kOut, uint64_t(c.out_size), uint64_t(c.largest), kIn,
                                           uint64_t(c.packed_size)});
    EXPECT_EQ(r.s32(), c.expect) << c.what;
    if (c.expect != int64_t(c.out_size) || c.packed_size == c.out_size) {
      EXPECT_EQ(ReadU8(kOut), 0xAB) << c.what << ": nothing written";
    }
  }
}

// Packed sizes at each side of their bounds, each chunk padded to its size,
// and ranges that end at the top of the address space or one byte past it.
TEST_F(BlockDecodeTest, SizesAndRangesAtTheirBounds) {
  const auto padded = [](uint32_t out_size, uint32_t packed_size) {
    const auto tokens = TokenizeBlock(std::vector<uint8_t>(out_size, 'q'));
    const auto bare = EncodeChunk(tokens);
    EXPECT_LE(bare.size(), packed_size);
    return EncodeChunk(tokens, {{}, std::nullopt, packed_size - uint32_t(bare.size())});
  };
  const struct {
    const char* what;
    uint32_t out_size, packed_size, largest;
    int64_t out_end, in_end;  // 0: the usual places
    int32_t expect;
  } cases[] = {
      {"packed one byte below the output", 400, 399, 0x10000, 0, 0, 400},
      {"packed one byte above the output", 400, 401, 0x10000, 0, 0, -1},
      {"output of 262, packed of 261", 262, 261, 0x10000, 0, 0, 262},
      {"largest one byte below the output", 400, 300, 399, 0, 0, 399},
      {"output ending at the top", 400, 300, 0x10000, 1ll << 32, 0, 400},
      {"output ending one byte past the top", 400, 300, 0x10000, (1ll << 32) + 1, 0, -1},
      {"input ending one byte below the top", 400, 300, 0x10000, 0, (1ll << 32) - 1, 400},
      {"input ending at the top", 400, 300, 0x10000, 0, 1ll << 32, -1},
      {"input ending one byte past the top", 400, 300, 0x10000, 0, (1ll << 32) + 1, -1},
  };
  for (const auto& c : cases) {
    const auto chunk = padded(c.out_size, c.packed_size);
    const uint32_t out = c.out_end ? uint32_t(c.out_end - c.out_size) : kOut;
    const uint32_t in = c.in_end ? uint32_t(c.in_end - c.packed_size) : kIn;
    rex::FillBytes(base(), out, 0xAB, c.out_size);
    Put(in, chunk);
    EXPECT_EQ(Call(tb::slots::BlockDecode, {1, out, c.out_size, c.largest, in, c.packed_size}).s32(), c.expect)
        << c.what;
    const uint32_t made = c.expect > 0 ? uint32_t(c.expect) : 0;
    EXPECT_EQ(Get(out, made), std::vector<uint8_t>(made, 'q')) << c.what;
    if (made < c.out_size) {
      EXPECT_EQ(ReadU8(out + made), 0xAB) << c.what;
    }
  }
}

// The record BlockDecode hands its loop, read word by word over a stack
// filled with a pattern, and its answer from the loop's results at their
// bounds. The loop is a double here; the tests above run the real one.
TEST_F(BlockDecodeTest, TheLoopsRecordAndResults) {
  const auto chunk = CompressBlock(TextLikeData(4000, 21));
  const uint32_t size = uint32_t(chunk.size());
  constexpr uint32_t kWords = 15;  // output_end .. in_place
  struct Results {
    uint32_t output_final, input_final, loop_result, end_marker;
  } results{};
  std::array<uint32_t, kWords> seen{};
  Double(tb::slots::BlockDecodeLoop, [&](tb::PPCContext& c, uint8_t* b) {
    const uint32_t record = c.r3.u32;
    for (uint32_t k = 0; k < kWords; ++k) seen[k] = rex::Load32(b, record + 4 * k);
    rex::Store32(b, record + 16, results.output_final);
    rex::Store32(b, record + 44, results.input_final);
    rex::Store32(b, record + 48, results.loop_result);
    if (results.end_marker) rex::Store32(b, record + 52, 1);
  });
  const auto decode = [&](uint32_t out, uint32_t largest) {
    rex::FillBytes(base(), kStackBase, 0xA5, kStackSize);
    Put(kIn, chunk);
    return Call(tb::slots::BlockDecode, {1, out, 4000, largest, kIn, size}).s32();
  };

  const struct {
    const char* what;
    uint32_t out, largest, in_place;
  } records[] = {
      {"apart, the fast path to 264 bytes before the end", kOut, 0x10000, 0},
      {"265 bytes allowed: one byte of fast path", kOut, 265, 0},
      {"264 bytes allowed: no fast path", kOut, 264, 0},
      {"output ending where the input starts", kIn - 4000, 0x10000, 0},
      {"output ending one byte into the input", kIn - 3999, 0x10000, 1},
      {"output starting where the input ends", kIn + size, 0x10000, 0},
      {"output starting at the input's last byte", kIn + size - 1, 0x10000, 1},
  };
  for (const auto& r : records) {
    const uint32_t n = std::min<uint32_t>(r.largest, 4000), end = kIn + size;
    const std::array<uint32_t, kWords> expect = {
        r.out + 4000, r.out, n >= 265 ? r.out + n - 264 : r.out, r.out + n, 0,
        end, kIn + 256, end - 232, end - 1, end - 3, end - 1, 0, 0, 0, r.in_place};
    decode(r.out, r.largest);
    EXPECT_EQ(seen, expect) << r.what;
  }

  const uint32_t out_end = kOut + 4000, in_end = kIn + size, limit = kOut + 3000;
  const struct {
    const char* what;
    uint32_t largest;
    Results results;
    int32_t expect;
  } answers[] = {
      {"the end, then the end marker", 0x10000, {out_end, in_end, 1, 1}, 4000},
      {"the end without the end marker", 0x10000, {out_end, in_end, 1, 0}, -1},
      {"bad data", 0x10000, {out_end, in_end, 0, 1}, -1},
      {"input read one byte past its end", 0x10000, {out_end, in_end + 1, 1, 1}, -1},
      {"stopped before the end", 0x10000, {out_end - 10, in_end - 10, 1, 0}, 4000},
      {"at the limit below the end", 3000, {limit, in_end, 1, 0}, 3000},
      {"one byte before the limit", 3000, {limit - 1, in_end, 1, 0}, 3000},
      {"one byte past the limit", 3000, {limit + 1, in_end, 1, 0}, -1},
  };
  for (const auto& a : answers) {
    results = a.results;
    EXPECT_EQ(decode(kOut, a.largest), a.expect) << a.what;
  }
}

TEST_F(BlockDecodeTest, EndOfBlockRules) {
  std::vector<uint8_t> data(400, 'q');
  auto body = TokenizeBlock(data);
  body.pop_back();  // the end marker
  struct Case {
    const char* what;
    std::vector<BlockToken> tail;
    uint32_t padding;
    int32_t expect;
  };
  const Case cases[] = {
      {"end marker", {EndMarker()}, 4, 400},
      {"end marker, bytes after it", {EndMarker(), Literal('x'), Literal('y')}, 40, 400},
      {"a literal after the last byte", {Literal('x')}, 4, -1},
      {"another match after the last byte", {Match(3, 2)}, 4, -1},
  };
  for (const auto& c : cases) {
    auto tokens = body;
    tokens.insert(tokens.end(), c.tail.begin(), c.tail.end());
    auto chunk = EncodeChunk(tokens, {{256, 'x', 258}, std::nullopt, c.padding});
    EXPECT_EQ(Decode(chunk, 400), c.expect) << c.what;
  }
}

TEST_F(BlockDecodeTest, MatchRules) {
  std::vector<BlockToken> prefix;
  for (int i = 0; i < 7; ++i) prefix.push_back(Literal(uint8_t('a' + i)));
  prefix.push_back(Match(293, 7));
  struct Case {
    const char* what;
    BlockToken match;
    uint32_t out_size;
    int32_t expect;
  };
  const Case cases[] = {
      {"offset within the block", Match(10, 300), 310, 310},
      {"offset before the block's start", Match(10, 301), 310, -1},
      {"two-byte length of 270 is 273 bytes", LongMatchRaw(270, 7), 573, 573},
      {"two-byte length of 269", LongMatchRaw(269, 7), 572, -1},
  };
  for (const auto& c : cases) {
    auto tokens = prefix;
    tokens.push_back(c.match);
    tokens.push_back(EndMarker());
    // Bytes before the output are not this block's: a match may not reach them.
    rex::FillBytes(base(), kOut - 64, 'a', 64);
    EXPECT_EQ(Decode(EncodeChunk(tokens, {{}, std::nullopt, 4}), c.out_size), c.expect) << c.what;
  }
  // A match repeats its last offset bytes when it overlaps itself.
  auto chunk = EncodeChunk({Literal('x'), Literal('y'), Match(300, 2), EndMarker()}, {{}, std::nullopt, 4});
  ASSERT_EQ(Decode(chunk, 302), 302);
  EXPECT_EQ(ReadU8(kOut + 300), 'x');
  EXPECT_EQ(ReadU8(kOut + 301), 'y');
}

TEST_F(BlockDecodeTest, BadHeaders) {
  auto tokens = TokenizeBlock(TextLikeData(500, 11));
  auto chunk = EncodeChunk(tokens, {{}, std::nullopt, 4});
  struct Case {
    const char* what;
    std::array<uint8_t, 256> header;
  };
  std::array<uint8_t, 256> none{}, one{}, incomplete{}, overfull{}, overfull_even{};
  one[128] = 1;                      // symbol 256 only
  incomplete[0] = 0x21;              // lengths 1 and 2: half a code left over
  overfull[0] = 0x11, overfull[1] = 0x01;  // three codes of length 1
  overfull_even[0] = 0x11, overfull_even[1] = 0x11;  // four codes of length 1
  const Case cases[] = {{"no symbol", none},
                        {"one symbol", one},
                        {"incomplete", incomplete},
                        {"over-full", overfull},
                        {"over-full by an even count", overfull_even}};
  for (const auto& c : cases) {
    // The good chunk first: its tables stay in the decoder's frame, and a
    // refused header must not decode through them.
    ASSERT_EQ(Decode(chunk, 500), 500) << c.what;
    auto bad = chunk;
    std::copy(c.header.begin(), c.header.end(), bad.begin());
    EXPECT_EQ(Decode(bad, 500), -1) << c.what;
  }
}

// A header refused builds nothing: the table and the words after it are
// left as they were.
TEST_F(BlockDecodeTest, ARefusedHeaderLeavesTheTableAlone) {
  constexpr uint32_t kTable = 0x30200000, kHeader = 0x30300000;
  constexpr uint32_t kBytes = 2 * tb::kBlockDecodeTableEntries + 64;
  const struct {
    const char* what;
    uint8_t first, second;  // the lengths of symbols 0 to 3
  } cases[] = {
      {"four codes of length 1", 0x11, 0x11},
      {"two of length 1 and one of length 2", 0x11, 0x02},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> header(256, 0);
    header[0] = c.first, header[1] = c.second;
    Put(kHeader, header);
    Put(kTable, std::vector<uint8_t>(kBytes, 0xA5));
    EXPECT_EQ(Call(tb::slots::BlockDecodeTables, {kTable, kHeader}).u32(), 0u) << c.what;
    EXPECT_EQ(Get(kTable, kBytes), std::vector<uint8_t>(kBytes, 0xA5)) << c.what;
  }
}

// An accepted header over memory filled with a pattern: the first level is
// written whole, and nothing is written past the entries the codes need.
TEST_F(BlockDecodeTest, TablesOverAPattern) {
  constexpr uint32_t kTable = 0x30200000, kHeader = 0x30300000;
  constexpr uint32_t kFirstBytes = 2 * tb::kBlockFirstLevelEntries;
  constexpr uint32_t kBytes = 0x10000;
  const auto entry = [&](uint32_t i) { return ReadU16(kTable + 2 * i); };

  // Two codes of length 1, the first and the last symbol: the first level
  // holds their leaves, no entry of the trees is touched.
  std::vector<uint8_t> header(256, 0);
  header[0] = 0x01, header[255] = 0x10;
  Put(kHeader, header);
  Put(kTable, std::vector<uint8_t>(kBytes, 0xA5));
  ASSERT_EQ(Call(tb::slots::BlockDecodeTables, {kTable, kHeader}).u32(), 1u);
  for (uint32_t i = 0; i < tb::kBlockFirstLevelEntries; ++i)
    ASSERT_EQ(entry(i), i < 512 ? 0x0001 : (511 << 4 | 1)) << i;
  EXPECT_EQ(Get(kTable + kFirstBytes, kBytes - kFirstBytes), std::vector<uint8_t>(kBytes - kFirstBytes, 0xA5));

  // Codes of up to 15 bits: every first-level entry is a leaf or a node of
  // the trees, and the trees stay inside the table.
  std::vector<BlockToken> tokens;
  for (int k = 0; k < 14; ++k)
    for (int i = 0; i < (1 << (13 - k)); ++i) tokens.push_back(Literal(uint8_t(k)));
  tokens.push_back(EndMarker());
  const auto chunk = EncodeChunk(tokens, {{40, 41, 42}, std::nullopt, 4});
  Put(kHeader, std::vector<uint8_t>(chunk.begin(), chunk.begin() + 256));
  Put(kTable, std::vector<uint8_t>(kBytes, 0xA5));
  ASSERT_EQ(Call(tb::slots::BlockDecodeTables, {kTable, kHeader}).u32(), 1u);
  bool tree = false;
  for (uint32_t i = 0; i < tb::kBlockFirstLevelEntries; ++i) {
    const uint16_t e = entry(i);
    tree |= (e & 0x8000) != 0;
    ASSERT_TRUE(e & 0x8000 ? (e & 0x7FFF) < tb::kBlockDecodeTableEntries : (e & 15) <= 10) << i;
  }
  EXPECT_TRUE(tree);
  const uint32_t past = 2 * tb::kBlockDecodeTableEntries;
  EXPECT_EQ(Get(kTable + past, kBytes - past), std::vector<uint8_t>(kBytes - past, 0xA5));
}

TEST_F(BlockDecodeTest, InputRunningOutFails) {
  auto data = TextLikeData(3000, 12);
  auto chunk = CompressBlock(data);
  chunk.resize(chunk.size() / 2);
  EXPECT_EQ(Decode(chunk, 3000), -1);
  // Literals alone, cut though memory goes on with the rest of the stream:
  // the reader stops where the size ends and writes nothing past what it read.
  std::vector<BlockToken> literals;
  for (uint8_t b : data) literals.push_back(Literal(b));
  literals.push_back(EndMarker());
  const auto whole = EncodeChunk(literals, {{}, std::nullopt, 4});
  Put(kIn, whole);
  rex::FillBytes(base(), kOut, 0xAB, 3000);
  EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, 3000, 0x10000, kIn, whole.size() / 2}).s32(), -1);
  EXPECT_EQ(ReadU8(kOut + 2999), 0xAB);
  EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, 3000, 0x10000, kIn, whole.size()}).s32(), 3000);
  // Without the 4 bytes of padding the stream is whole; one byte less is not,
  // though memory goes on with the padding: its last unit is not read, so the
  // last byte is not written.
  EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, 3000, 0x10000, kIn, whole.size() - 4}).s32(), 3000);
  rex::FillBytes(base(), kOut, 0xAB, 3000);
  EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, 3000, 0x10000, kIn, whole.size() - 5}).s32(), -1);
  EXPECT_EQ(ReadU8(kOut + 2999), 0xAB);

  // A match's length byte, or the second byte of its two-byte length, is
  // the first byte past the packed size: bad data, and the match is not
  // copied, though memory goes on with the bytes that would complete it.
  const auto with = [](BlockToken match) {
    std::vector<BlockToken> tokens(300, Literal('a'));
    tokens.push_back(match);
    tokens.push_back(EndMarker());
    return EncodeChunk(tokens, {{}, std::nullopt, 4});
  };
  const struct {
    const char* what;
    BlockToken match, other;  // differ in the stream's last length byte only
    uint32_t out_size;
  } cases[] = {
      {"length byte", Match(18 + 0x10, 1), Match(18 + 0x20, 1), 300 + 18 + 0x10},
      {"two-byte length", LongMatchRaw(300, 1), LongMatchRaw(301, 1), 300 + 303},
  };
  for (const auto& c : cases) {
    const auto whole = with(c.match), other = with(c.other);
    ASSERT_EQ(whole.size(), other.size());
    uint32_t last = 0;
    while (whole[last] == other[last]) ++last;
    Put(kIn, whole);
    rex::FillBytes(base(), kOut, 0xAB, c.out_size);
    EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, c.out_size, 0x10000, kIn, last}).s32(), -1) << c.what;
    EXPECT_EQ(Get(kOut, 300), std::vector<uint8_t>(300, 'a')) << c.what;
    EXPECT_EQ(ReadU8(kOut + 300), 0xAB) << c.what << ": the match was copied";
    EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kOut, c.out_size, 0x10000, kIn, whole.size()}).s32(),
              int32_t(c.out_size)) << c.what << ": the whole chunk decodes";
  }
}

// In place a write may reach the next packed byte not read yet, and no
// further. With one-bit codes the reader has taken the 256-byte length table,
// two 16-bit units and one more for each 16 bits past the first 16 when a
// literal is written: literal 640 ends 338 bytes into the packed bytes, where
// the read stands, with the output 302 bytes before them.
TEST_F(BlockDecodeTest, InPlaceWriteMayReachTheNextUnreadByte) {
  std::vector<BlockToken> tokens(640, Literal('a'));
  tokens.push_back(EndMarker());
  ChunkOptions options;
  options.padding = 8;
  const auto chunk = EncodeChunk(tokens, options);
  EXPECT_EQ(Decode(chunk, 640, kIn - 302, kIn), 640);
  EXPECT_EQ(Get(kIn - 302, 640), std::vector<uint8_t>(640, 'a'));
  EXPECT_EQ(Decode(chunk, 640, kIn - 301, kIn), -1);

  // With the packed size ending there (both fail later, short of input), the
  // byte after the packed range may be written, the last packed byte unread
  // may not.
  for (uint32_t packed : {338u, 339u}) {
    Put(kIn, chunk);
    EXPECT_EQ(Call(tb::slots::BlockDecode, {1, kIn - 301, 640, 0x10000, kIn, packed}).s32(), -1) << packed;
    EXPECT_EQ(ReadU8(kIn + 338), packed == 338 ? 'a' : chunk[338]) << packed;
  }
}

TEST_F(BlockDecodeTest, InPlaceNeverOverwritesUnreadInput) {
  // The output ends just past the packed data's start, as when an item
  // expands in place: a margin keeps the writes behind the reads.
  auto data = TextLikeData(20000, 13);
  auto chunk = CompressBlock(data);
  uint32_t in = kOut + uint32_t(data.size()) - uint32_t(chunk.size()) + 64;
  ASSERT_EQ(Decode(chunk, data.size(), kOut, in), int32_t(data.size()));
  EXPECT_EQ(Get(kOut, data.size()), data);

  // Incompressible bytes first, then a long run: the run's output would
  // overtake the input when the stream ends too close to the output's end.
  // Refused, not decoded into garbage.
  auto mixed = RandomData(3000, 14);
  mixed.resize(23000, 'z');
  auto packed = CompressBlock(mixed);
  uint32_t roomy = kOut + uint32_t(mixed.size()) - uint32_t(packed.size()) + 64;
  ASSERT_EQ(Decode(packed, mixed.size(), kOut, roomy), int32_t(mixed.size()));
  EXPECT_EQ(Get(kOut, mixed.size()), mixed);
  uint32_t tight = kOut + uint32_t(mixed.size()) - uint32_t(packed.size()) - 100;
  EXPECT_EQ(Decode(packed, mixed.size(), kOut, tight), -1);
}

}  // namespace
