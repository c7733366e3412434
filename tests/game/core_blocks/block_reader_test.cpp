#include <gtest/gtest.h>

#include <vector>

#include "core_blocks/blocks.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "support/block_encoder.h"
#include "support/guest_bench.h"

namespace {

using namespace tb::test;

constexpr uint32_t kStream = 0x30000000;
constexpr uint32_t kOut = 0x30200000;
constexpr uint32_t kCountWord = 0x30400000;

class BlockReaderTest : public GuestBench {
 protected:
  // Expands the stream with `room` bytes at the output; the bytes produced.
  // The reader's answer (0 whole, 1 broken) is kept in whole_.
  uint32_t Expand(const std::vector<uint8_t>& stream, uint32_t room, uint32_t out = kOut,
                  uint32_t at = kStream) {
    rex::WriteBytes(base(), at, stream.data(), stream.size());
    WriteU32(kCountWord, room);
    whole_ = Call(tb::slots::ReadCompressedBlocks, {at, stream.size(), out, kCountWord}).u32() == 0;
    return ReadU32(kCountWord);
  }
  bool whole_ = false;
  std::vector<uint8_t> Get(uint32_t at, size_t n) {
    std::vector<uint8_t> v(n);
    rex::ReadBytes(base(), at, v.data(), n);
    return v;
  }
};

TEST_F(BlockReaderTest, InitSetsTheHandleOnce) {
  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(ReadU32(tb::kBlockDecoderHandle), 1u);
  auto& ready = Double(tb::slots::BlockDecoderReady);
  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(ready.count(), 0u);
}

TEST_F(BlockReaderTest, ExpandsStoredAndPackedBlocksInTurn) {
  auto a = TextLikeData(65536, 1), b = TextLikeData(1000, 2), c = RandomData(700, 3);
  // Stored bytes that would also parse as a packed chunk are still copied.
  auto looks_packed = CompressBlock(TextLikeData(3000, 4));
  std::vector<uint8_t> stream;
  AppendPackedBlock(stream, a.size(), CompressBlock(a));
  AppendStoredBlock(stream, {});  // sizes both 0: nothing, the next follows
  AppendStoredBlock(stream, c);
  AppendPackedBlock(stream, b.size(), CompressBlock(b));
  AppendStoredBlock(stream, looks_packed);
  std::vector<uint8_t> expect = a;
  expect.insert(expect.end(), c.begin(), c.end());
  expect.insert(expect.end(), b.begin(), b.end());
  expect.insert(expect.end(), looks_packed.begin(), looks_packed.end());

  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(Expand(stream, expect.size()), expect.size());
  EXPECT_TRUE(whole_);
  EXPECT_EQ(Get(kOut, expect.size()), expect);
  // Empty blocks after the last output are whole blocks too.
  AppendStoredBlock(stream, {});
  EXPECT_EQ(Expand(stream, expect.size()), expect.size());
  EXPECT_TRUE(whole_);
}

TEST_F(BlockReaderTest, BrokenStreamsStopShort) {
  auto data = TextLikeData(5000, 5);
  auto chunk = CompressBlock(data);
  std::vector<uint8_t> good;
  AppendStoredBlock(good, std::vector<uint8_t>(100, 7));
  AppendPackedBlock(good, data.size(), chunk);
  const uint32_t full = 100 + uint32_t(data.size());

  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint32_t room, produced;  // the stored block before the bad one, or all
  };
  auto cut = good;
  cut.resize(good.size() - 10);
  auto header_cut = std::vector<uint8_t>(good.begin(), good.begin() + 108 + 5);
  auto bad_block = good;
  bad_block[108 + 8 + 256 + 2] ^= 0x5A;  // in the bit stream
  auto lying_size = good;
  lying_size[108 + 4] = 0x7F;  // a packed size past the stream's end
  auto stored_cut = good;      // a last stored block one byte short
  AppendStoredBlock(stored_cut, std::vector<uint8_t>(50, 8));
  stored_cut.pop_back();
  const Case cases[] = {
      {"packed data cut short", cut, full, 100},
      {"block header cut short", header_cut, full, 100},
      {"a block that decodes badly", bad_block, full, 100},
      {"a packed size past the end", lying_size, full, 100},
      {"output larger than the room", good, full - 1, 100},
      {"stored data one byte short", stored_cut, full + 50, full},
  };
  Call(tb::slots::InitBlockDecoder);
  for (const auto& c : cases) {
    EXPECT_EQ(Expand(c.stream, c.room), c.produced) << c.what;
    EXPECT_FALSE(whole_) << c.what;
  }
}

TEST_F(BlockReaderTest, NoCountWordLeavesNoRoom) {
  std::vector<uint8_t> one_byte, empty;
  AppendStoredBlock(one_byte, std::vector<uint8_t>{9});
  AppendStoredBlock(empty, {});
  WriteU8(kOut, 0xAB);
  rex::WriteBytes(base(), kStream, one_byte.data(), one_byte.size());
  EXPECT_EQ(Call(tb::slots::ReadCompressedBlocks, {kStream, one_byte.size(), kOut, 0}).u32(), 1u);
  EXPECT_EQ(ReadU8(kOut), 0xAB);
  rex::WriteBytes(base(), kStream, empty.data(), empty.size());
  EXPECT_EQ(Call(tb::slots::ReadCompressedBlocks, {kStream, empty.size(), kOut, 0}).u32(), 0u);
}

TEST_F(BlockReaderTest, StreamsThatGoOnAfterTheRoomIsFullAreBroken) {
  // The output is complete, but the stream does not end with its last block.
  auto data = TextLikeData(5000, 8);
  std::vector<uint8_t> good;
  AppendPackedBlock(good, data.size(), CompressBlock(data));
  auto cut_header = good;
  cut_header.insert(cut_header.end(), {0, 0, 0, 0, 0});
  auto one_more = good;
  AppendStoredBlock(one_more, std::vector<uint8_t>(16, 3));
  auto more_packed = good;
  AppendPackedBlock(more_packed, data.size(), CompressBlock(data));
  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(Expand(good, data.size()), data.size());
  EXPECT_TRUE(whole_);
  for (const auto* stream : {&cut_header, &one_more, &more_packed}) {
    EXPECT_EQ(Expand(*stream, data.size()), data.size());
    EXPECT_FALSE(whole_) << stream->size();
    // The file callback turns that into a failed expansion.
    EXPECT_EQ(Call(tb::slots::IoReadCompressedCallback, {0, kStream, stream->size(), kOut, data.size()}).u32(),
              tb::kIoFailed)
        << stream->size();
  }
}

TEST_F(BlockReaderTest, ExpandsInPlaceTowardsTheStart) {
  // The loader reads a packed item into the tail of its block and expands
  // it towards the start: output first, stream behind it with a margin.
  auto data = TextLikeData(150000, 6);
  auto stream = EncodeBlockStream(data);
  ASSERT_LT(stream.size(), data.size());
  uint32_t at = kOut + uint32_t(data.size() - stream.size()) + 64;
  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(Expand(stream, data.size(), kOut, at), data.size());
  EXPECT_EQ(Get(kOut, data.size()), data);

  // Output that would run over a later block's unread bytes is refused.
  uint32_t too_close = kOut + uint32_t(data.size() - stream.size()) - 4096;
  EXPECT_LT(Expand(stream, data.size(), kOut, too_close), data.size());

  // A block's output may end exactly where the next block begins, or begin
  // where the stream ends, and reach no further into the stream.
  const std::vector<uint8_t> first(16, 'a'), second(16, 'b');
  std::vector<uint8_t> stored;
  AppendStoredBlock(stored, first);
  AppendStoredBlock(stored, second);
  const uint32_t next = kStream + tb::kBlockHeaderSize + uint32_t(first.size());
  const uint32_t end = kStream + uint32_t(stored.size());
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  const struct {
    const char* what;
    uint32_t out, produced;
  } places[] = {
      {"ending at the next block", next - 16, 32},
      {"one byte into the next block", next - 15, 0},
      {"at the stream's end", end, 32},
      {"over the stream's last byte", end - 1, 0},
  };
  for (const auto& p : places) {
    EXPECT_EQ(Expand(stored, 32, p.out), p.produced) << p.what;
    EXPECT_EQ(whole_, p.produced == 32) << p.what;
    if (p.produced) {
      EXPECT_EQ(Get(p.out, 32), both) << p.what;
    }
  }
}

// A stream may end at the top of the address space: its blocks are read to
// that end and not on from address 0, where bytes that parse as a block lie.
TEST_F(BlockReaderTest, StreamsEndingAtTheTopOfMemory) {
  const std::vector<uint8_t> data(16, 'd');
  std::vector<uint8_t> decoy;
  AppendStoredBlock(decoy, std::vector<uint8_t>(16, 'w'));
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint32_t produced;
    bool whole;
  };
  std::vector<uint8_t> stored, empty_last = {};
  AppendStoredBlock(stored, data);
  AppendStoredBlock(empty_last, data);
  AppendStoredBlock(empty_last, {});
  const Case cases[] = {
      {"a stored block", stored, 16, true},
      {"an empty block last", empty_last, 16, true},
      {"a header cut to 4 bytes", std::vector<uint8_t>(4, 0), 0, false},
      {"a header cut to 7 bytes", std::vector<uint8_t>(7, 0), 0, false},
  };
  for (const auto& c : cases) {
    rex::WriteBytes(base(), 0, decoy.data(), decoy.size());
    rex::FillBytes(base(), kOut, 0xAB, 48);
    const auto at = uint32_t(rex::kGuestAddressSpace - c.stream.size());
    EXPECT_EQ(Expand(c.stream, 48, kOut, at), c.produced) << c.what;
    EXPECT_EQ(whole_, c.whole) << c.what;
    EXPECT_EQ(Get(kOut, c.produced), std::vector<uint8_t>(data.begin(), data.begin() + c.produced)) << c.what;
    EXPECT_EQ(ReadU8(kOut + c.produced), 0xAB) << c.what;
  }
}

TEST_F(BlockReaderTest, CompressedCallbackAnswersByTheCount) {
  auto data = TextLikeData(3000, 7);
  auto stream = EncodeBlockStream(data);
  rex::WriteBytes(base(), kStream, stream.data(), stream.size());
  Call(tb::slots::InitBlockDecoder);
  EXPECT_EQ(Call(tb::slots::IoReadCompressedCallback, {0, kStream, stream.size(), kOut, data.size()}).u32(), 0u);
  EXPECT_EQ(Get(kOut, data.size()), data);
  EXPECT_EQ(Call(tb::slots::IoReadCompressedCallback, {0, kStream, stream.size(), kOut, data.size() + 1}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::IoReadCompressedCallback, {0, kStream, stream.size() - 1, kOut, data.size()}).u32(), 1u);
}

}  // namespace
