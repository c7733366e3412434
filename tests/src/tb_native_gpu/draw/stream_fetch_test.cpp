// Fetches from a bound stream's fetch constant read the stream's recorded
// buffer: which constants name which stream, and the source they give.
#include "tb_native_gpu/draw/stream_fetch.h"

#include <gtest/gtest.h>

#include <map>

#include "tb_native_gpu/device_record/captured_device_state.h"

namespace {

using namespace tb::native;

// The stream is 95 minus the slot: 80 gives 15, while 79 would give 16, one past the last of 16
// streams.
TEST(StreamFetchTest, FetchConstantsNameTheStreamsFromTheLastDown) {
  const struct {
    uint32_t slot;
    std::optional<uint32_t> stream;
  } cases[] = {{95, 0}, {94, 1}, {80, 15}, {79, std::nullopt}, {96, std::nullopt}, {0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(StreamOfFetchSlot(c.slot, 16), c.stream) << "slot " << c.slot;
}

TEST(StreamFetchTest, ABoundStreamGivesItsBufferWithTheFetchsStride) {
  constexpr uint32_t kBuffer = 0x40013000;
  // The buffer header's word at 24 is the data address: 0x40100001 loses its low bits, and the
  // stream's offset 0x40 makes it 0x40100040. The word at 28 carries the endian mode in its lowest
  // bits, so 0x202 gives 2.
  std::map<uint32_t, uint32_t> words = {{kBuffer + 24, 0x40100001}, {kBuffer + 28, 0x202}};
  const auto word = [&](uint32_t at) { return words[at]; };
  // Accepts any address from 0x40000000 up, whatever the size asked for.
  const auto inside = [](uint32_t at, uint64_t) { return at >= 0x40000000; };
  std::array<StreamSource, 16> streams{};
  // Slot 94 names this stream, which starts 0x40 bytes into the buffer and has a stride of 24.
  streams[1] = {kBuffer, 0x40, 24};

  const auto src = BoundStreamSource(streams, 94, 20, inside, word);
  ASSERT_TRUE(src);
  EXPECT_EQ(src->address, 0x40100040u) << "the data address without its low bits, then the offset";
  EXPECT_EQ(src->endian, 2u);
  EXPECT_EQ(src->stride, 20u);
  EXPECT_EQ(BoundStreamSource(streams, 94, 0, inside, word)->stride, 24u) << "no fetch stride: the stream's";
  EXPECT_FALSE(BoundStreamSource(streams, 95, 20, inside, word)) << "stream 0 has no buffer";
  EXPECT_FALSE(BoundStreamSource(streams, 3, 20, inside, word)) << "not a stream's constant";
  const auto outside = [](uint32_t, uint64_t) { return false; };
  EXPECT_FALSE(BoundStreamSource(streams, 94, 20, outside, word)) << "a buffer header outside guest memory";
}

}  // namespace
