#include "tb_native_gpu/draw/vertex_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <thread>

#include "support/guest_bench.h"

namespace tb::native {
namespace {

using F = HostVertexFormat;

VertexElement element(uint32_t format, uint8_t usage, uint16_t offset = 0, uint16_t slot = 0) {
  VertexElement e;
  e.format = format;
  e.usage = usage;
  e.offset = offset;
  e.slot = slot;
  return e;
}

// The guest bytes of each fetch format, read from its low six bits; any
// other format has none.
TEST(GuestElementBytesTest, EachFormatsSize) {
  const std::pair<uint32_t, uint32_t> sizes[] = {{6, 4},  {7, 4},  {16, 4}, {17, 4}, {25, 4}, {31, 4}, {36, 4},
                                                 {26, 8}, {32, 8}, {37, 8}, {57, 12}, {38, 16}, {0, 0},
                                                 {56, 0}, {58, 0}, {63, 0}};
  for (auto [format, bytes] : sizes) {
    EXPECT_EQ(GuestElementBytes(format), bytes) << format;
    EXPECT_EQ(GuestElementBytes(format | 0x340), bytes) << format << " with flags";
  }
}

TEST(VertexDecode, HostFormats) {
  struct Case {
    const char* name;
    VertexElement e;
    F format;
    uint32_t size, kind;
  } cases[] = {
      {"8888 colour", element(6, 10), F::kR8G8B8A8Unorm, 4, 3},
      {"8888 signed", element(6 | 0x100, 5), F::kR8G8B8A8Snorm, 4, 3},
      {"8888 integer", element(6 | 0x200, 5), F::kR32G32B32A32Float, 16, 0},
      {"16_16 normalised", element(25, 5), F::kR16G16Unorm, 4, 4},
      {"16_16 integer", element(25 | 0x200, 5), F::kR32G32Float, 8, 1},
      {"16_16_16_16 signed", element(26 | 0x100, 0), F::kR16G16B16A16Snorm, 8, 5},
      {"16_16 float", element(31, 5), F::kR16G16Float, 4, 6},
      {"32_32_32 float", element(57, 0), F::kR32G32B32Float, 12, 1},
      {"8888 blend indices", element(6, 2), F::kR8G8B8A8Uint, 4, 3},
      {"8888 normal", element(6, 3), F::kR32G32B32A32Uint, 16, 0},
      {"10_11_11 normal", element(16, 3), F::kR32Uint, 4, 2},
      {"11_11_10 tangent", element(17, 6), F::kR32Uint, 4, 2},
      {"10_11_11 position", element(16, 0), F::kR32G32B32A32Float, 16, 0},
  };
  for (const auto& c : cases) {
    const HostFormat h = HostFormatFor(c.e);
    EXPECT_EQ(h.format, c.format) << c.name;
    EXPECT_EQ(h.size, c.size) << c.name;
    EXPECT_EQ(h.write_kind, c.kind) << c.name;
  }
  VertexElement scaled = element(6, 10);
  scaled.exponent = 2;
  EXPECT_EQ(HostFormatFor(scaled).format, F::kR32G32B32A32Float);
}

template <typename T, size_t N>
std::array<T, N> decode(const VertexElement& e, std::vector<uint8_t> bytes, uint32_t endian) {
  bytes.resize(16);
  std::array<T, N> out{};
  std::array<uint8_t, 16> dest{};
  DecodeElement(e, bytes.data(), endian, dest.data(), HostFormatFor(e));
  std::memcpy(out.data(), dest.data(), sizeof(T) * N);
  return out;
}

TEST(VertexDecode, ElementsByFormatAndEndianMode) {
  // Immediate data's mode 6: 32-bit swap, 16-bit halves kept in memory order.
  EXPECT_EQ((decode<uint16_t, 2>(element(25, 5), {0x12, 0x34, 0x56, 0x78}, 6)),
            (std::array<uint16_t, 2>{0x1234, 0x5678}));
  EXPECT_EQ((decode<uint16_t, 2>(element(25, 5), {0x12, 0x34, 0x56, 0x78}, 2)),
            (std::array<uint16_t, 2>{0x5678, 0x1234}));
  // 16_16 integer: two floats.
  EXPECT_EQ((decode<float, 2>(element(25 | 0x200 | 0x100, 5), {0xFF, 0xFE, 0x00, 0x03}, 2)),
            (std::array<float, 2>{3.0f, -2.0f}));
  // Colour bytes for the host to normalise: component 0 lowest.
  EXPECT_EQ((decode<uint8_t, 4>(element(6, 10), {0x44, 0x33, 0x22, 0x11}, 2)),
            (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ((decode<uint8_t, 4>(element(6, 10), {0x11, 0x22, 0x33, 0x44}, 0)),
            (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ((decode<uint8_t, 4>(element(6, 10), {0x22, 0x11, 0x44, 0x33}, 1)),
            (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ((decode<uint8_t, 4>(element(6, 10), {0x33, 0x44, 0x11, 0x22}, 3)),
            (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  // 8888 normal: the normalised floats' bits in four 32-bit integers.
  const auto normal = decode<uint32_t, 4>(element(6, 3), {0xFF, 0x00, 0x00, 0xFF}, 2);
  EXPECT_EQ(std::bit_cast<float>(normal[0]), 1.0f);
  EXPECT_EQ(std::bit_cast<float>(normal[3]), 1.0f);
  EXPECT_EQ(std::bit_cast<float>(normal[1]), 0.0f);
  // Blend indices: four raw bytes.
  EXPECT_EQ((decode<uint8_t, 4>(element(6, 2), {4, 3, 2, 1}, 2)), (std::array<uint8_t, 4>{1, 2, 3, 4}));
  // A packed normal stays its raw word.
  EXPECT_EQ((decode<uint32_t, 1>(element(16, 3), {0xDE, 0xAD, 0xBE, 0xEF}, 2))[0], 0xDEADBEEFu);
  // Signed 8-bit clamps -128 to -1; a float position passes through.
  VertexElement scaled = element(6 | 0x100, 0);
  scaled.exponent = 1;
  EXPECT_EQ((decode<float, 4>(scaled, {0x00, 0x7F, 0x81, 0x80}, 2)), (std::array<float, 4>{-2.0f, -2.0f, 2.0f, 0.0f}));
  EXPECT_EQ((decode<float, 3>(element(57, 0), {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 2)),
            (std::array<float, 3>{1.0f, -2.0f, 0.0f}));
  // 2_10_10_10 unsigned: w / 3.
  EXPECT_EQ((decode<float, 4>(element(7, 5), {0xC0, 0x00, 0x03, 0xFF}, 2)),
            (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
  // 10_11_11 position: x in the low 11 bits, y the next 11, z the top 10.
  EXPECT_EQ((decode<float, 4>(element(16, 0), {0xFF, 0xFF, 0xF8, 0x00}, 2)),
            (std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ((decode<float, 4>(element(16, 0), {0x00, 0x00, 0x0F, 0xFF}, 2)),
            (std::array<float, 4>{1.0f, 1.0f / 2047.0f, 0.0f, 1.0f}));
  // 16_16 float halves stay raw for the host; 1.0 and -2.0.
  EXPECT_EQ((decode<uint16_t, 2>(element(31, 5), {0xC0, 0x00, 0x3C, 0x00}, 2)),
            (std::array<uint16_t, 2>{0x3C00, 0xC000}));
}

TEST(VertexDecode, SwizzleSelectors) {
  VertexElement e = element(57, 0);
  const std::vector<uint8_t> xyz = {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0};  // 1 2 3
  EXPECT_EQ((decode<float, 3>(e, xyz, 2)), (std::array<float, 3>{1, 2, 3}));
  e.swizzle = 2 | (1 << 3) | (4 << 6) | (5 << 9);  // z y 0 1
  EXPECT_EQ((decode<float, 3>(e, xyz, 2)), (std::array<float, 3>{3, 2, 0}));
  VertexElement all = element(0, 0);  // not decoded: (0, 0, 0, 1)
  all.swizzle = 3 | (3 << 3) | (6 << 6) | (5 << 9);
  EXPECT_EQ((decode<float, 4>(all, {}, 2)), (std::array<float, 4>{1, 1, 0, 1}));
}

TEST(VertexDecode, BatchSplitAndWorkers) {
  EXPECT_EQ(DecodeBatchCount(4095), 1u);
  EXPECT_EQ(DecodeBatchCount(4096), 2u);
  EXPECT_EQ(DecodeBatchCount(5000), 3u);
  EXPECT_EQ(DecodeWorkerCount(0), 0u);
  EXPECT_EQ(DecodeWorkerCount(2), 0u);
  EXPECT_EQ(DecodeWorkerCount(3), 1u);
  EXPECT_EQ(DecodeWorkerCount(64), 7u);
}

class VertexDecodeMemory : public test::GuestBench {
 protected:
  DecodeLayout layout(uint32_t address, uint32_t stride) {
    DecodeLayout l;
    l.elements = {element(57, 0, 0), element(6, 10, 12)};
    l.sources = {{address, stride, 2}};
    l.source_of = {0, 0};
    PlaceElements(&l);
    return l;
  }
  void fill(uint32_t address, uint32_t count, uint32_t stride) {
    for (uint32_t i = 0; i < count; ++i) {
      WriteF32(address + i * stride, float(i));
      WriteF32(address + i * stride + 4, float(i) * 2);
      WriteF32(address + i * stride + 8, -float(i));
      WriteU32(address + i * stride + 12, i * 0x01020304u);
    }
  }
};

TEST_F(VertexDecodeMemory, ParallelDecodeMatchesSingleThreaded) {
  const uint32_t kCount = 5000, kStride = 20, kAddress = 0x41000000;
  fill(kAddress, kCount + 3, kStride);
  const DecodeLayout l = layout(kAddress, kStride);
  ASSERT_EQ(l.host_stride, 16u);
  std::vector<uint8_t> single(kCount * 16), batched(kCount * 16, 0xCD);
  ASSERT_TRUE(DecodeRange(base(), l, 3, kCount, single.data()));
  const uint64_t before = DecodePoolJobs();
  ASSERT_TRUE(DecodeVertices(base(), l, 3, kCount, batched.data()));
  // The whole draw is one job of the pool; a machine of two threads or fewer has no pool workers.
  const bool pooled = DecodeWorkerCount(std::thread::hardware_concurrency()) > 0;
  EXPECT_EQ(DecodePoolJobs(), before + (pooled ? 1 : 0));
  EXPECT_EQ(single, batched);
  float x;
  std::memcpy(&x, &single[4999 * 16], 4);
  EXPECT_EQ(x, 5002.0f);
  const uint64_t jobs = DecodePoolJobs();
  ASSERT_TRUE(DecodeVertices(base(), l, 0, 4095, batched.data()));
  EXPECT_EQ(DecodePoolJobs(), jobs);  // small draws never wake the pool
}

// Halves used as a normal widen to floats: the largest finite half, both
// infinities and a NaN keep their meaning, with and without the shuffle.
TEST_F(VertexDecodeMemory, WidenedHalvesKeepInfinitiesAndNaNs) {
  constexpr uint32_t kAddress = 0x41000000;
  WriteU32(kAddress, 0x7BFF7C00);  // mode 6: halves in memory order
  WriteU32(kAddress + 4, 0x7C03FC00);
  for (bool shuffle : {true, false}) {
    SetDecodeShuffle(shuffle);
    DecodeLayout l;
    l.elements = {element(32, 3, 0)};
    l.sources = {{kAddress, 8, 6}};
    l.source_of = {0};
    PlaceElements(&l);
    ASSERT_EQ(l.halves.size(), 1u);
    std::array<uint32_t, 4> out{};
    ASSERT_TRUE(DecodeRange(base(), l, 0, 1, reinterpret_cast<uint8_t*>(out.data())));
    EXPECT_EQ(out, (std::array<uint32_t, 4>{0x477FE000, 0x7F800000, 0x7F806000, 0xFF800000})) << shuffle;
  }
  SetDecodeShuffle(true);
}

// The planned decode (copy runs, widened halves) against the per-element
// path, over every format with each flag, usage kind, exponent, swizzle,
// endian mode and a few strides, on bytes that hold every kind of value
// (half NaNs and denormals among them); with and without the shuffle.
TEST_F(VertexDecodeMemory, PlannedDecodeMatchesGeneralPathEverywhere) {
  test::LogCapture quiet;  // the formats not decoded warn once each
  const uint32_t kAddress = 0x41000000, kCount = 37;
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < 64 * 1024; ++i) {
    seed = seed * 1103515245u + 12345u;
    WriteU8(kAddress + i, uint8_t(seed >> 16));
  }
  size_t compared = 0, planned = 0;
  for (bool shuffle : {true, false}) {
    SetDecodeShuffle(shuffle);
    for (uint32_t format = 0; format < 64; ++format) {
      for (uint32_t flags : {0u, 0x100u, 0x200u, 0x300u}) {
        for (uint8_t usage : {0, 2, 3, 5, 10}) {
          for (int8_t exponent : {0, 3}) {
            for (uint16_t swizzle : {kIdentitySwizzle, uint16_t(0x0D1)}) {
              for (uint32_t endian = 0; endian < 8; ++endian) {
                for (uint32_t stride : {4u, 28u, 52u}) {
                  // The element between two float runs it may merge with.
                  VertexElement e = element(format | flags, usage, 12);
                  e.exponent = exponent;
                  e.swizzle = swizzle;
                  DecodeLayout l;
                  l.elements = {element(57, 0, 0), e, element(6, 10, uint16_t(12 + GuestElementBytes(format)))};
                  l.sources = {{kAddress + 3, stride, endian}};
                  l.source_of = {0, 0, 0};
                  PlaceElements(&l);
                  ASSERT_TRUE(l.planned);
                  planned += l.general.empty();
                  std::vector<uint8_t> fast(kCount * l.host_stride, 0xCD), slow(kCount * l.host_stride, 0xCD);
                  ASSERT_TRUE(DecodeRange(base(), l, 2, kCount, fast.data()));
                  ASSERT_TRUE(DecodeRangeGeneral(base(), l, 2, kCount, slow.data()));
                  ASSERT_EQ(fast, slow) << "format " << format << " flags " << flags << " usage " << int(usage)
                                        << " exponent " << int(exponent) << " swizzle " << swizzle << " endian "
                                        << endian << " stride " << stride << " shuffle " << shuffle;
                  ++compared;
                }
              }
            }
          }
        }
      }
    }
  }
  SetDecodeShuffle(true);
  EXPECT_GT(planned, compared / 40);  // the fast paths did take part
}

TEST_F(VertexDecodeMemory, PlanMergesNeighboursAndLeavesConversions) {
  DecodeLayout l;
  // Three floats, colour bytes, normalised shorts: one run; 16_16 integers
  // (converted to floats) and a swizzled colour stay general; halves used as
  // a normal widen to four floats.
  l.elements = {element(57, 0, 0), element(6, 10, 12), element(25, 5, 16), element(25 | 0x200, 5, 20),
                element(31, 3, 24), element(6, 10, 28)};
  l.elements[5].swizzle = 0x0D1;
  l.sources = {{0x41000000, 32, 2}};
  l.source_of.assign(6, 0);
  PlaceElements(&l);
  ASSERT_EQ(l.runs.size(), 1u);
  EXPECT_EQ(l.runs[0].words, 5u);
  EXPECT_EQ(l.runs[0].pieces, 2u);
  ASSERT_EQ(l.halves.size(), 1u);
  EXPECT_EQ(l.halves[0].host_offset, 28u);
  EXPECT_EQ(l.general, (std::vector<uint32_t>{3, 5}));
  // Elements of different sources never share a run.
  DecodeLayout two;
  two.elements = {element(57, 0, 0, 0), element(6, 10, 12, 1)};
  two.sources = {{0x41000000, 16, 2}, {0x41100000, 16, 2}};
  two.source_of = {0, 1};
  PlaceElements(&two);
  EXPECT_EQ(two.runs.size(), 2u);
  // A run holds up to 16 words: four elements of four floats make one, a
  // fifth starts the next.
  for (const uint32_t n : {4u, 5u}) {
    DecodeLayout floats;
    for (uint32_t i = 0; i < n; ++i) floats.elements.push_back(element(38, 5, uint16_t(16 * i)));
    floats.sources = {{0x41000000, 16 * n, 2}};
    floats.source_of.assign(n, 0);
    PlaceElements(&floats);
    ASSERT_EQ(floats.runs.size(), n == 4 ? 1u : 2u) << n;
    EXPECT_EQ(floats.runs[0].words, 16u) << n;
  }
}

TEST_F(VertexDecodeMemory, ReadsPastGuestMemoryFail) {
  std::vector<uint8_t> dest(4096 * 16, 0xAB);
  const DecodeLayout at_end = layout(0xDFFFFF40, 20);
  EXPECT_TRUE(DecodeRange(base(), at_end, 0, 9, dest.data()));
  EXPECT_FALSE(DecodeRange(base(), at_end, 0, 10, dest.data()));
  EXPECT_FALSE(DecodeVertices(base(), layout(0xFFFF0000, 20), 0, 5000, dest.data()));
  uint64_t hash = 0;
  EXPECT_FALSE(HashVertexRanges(base(), {{0xDFFFFF00, 16, 2}}, 0, 17, &hash));
}

TEST_F(VertexDecodeMemory, ContentHashAndKeys) {
  fill(0x42000000, 8, 16);
  fill(0x42001000, 8, 16);
  uint64_t none = 1, a = 0, b = 0, swapped = 0, changed = 0;
  ASSERT_TRUE(HashVertexRanges(base(), {}, 0, 8, &none));
  EXPECT_EQ(none, 0u);
  const std::vector<VertexSource> two = {{0x42000000, 16, 2}, {0x42001000, 8, 2}};
  ASSERT_TRUE(HashVertexRanges(base(), two, 1, 4, &a));
  ASSERT_TRUE(HashVertexRanges(base(), two, 1, 4, &b));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(HashVertexRanges(base(), {two[1], two[0]}, 1, 4, &swapped));
  EXPECT_NE(a, swapped);
  WriteU8(0x42000000 + 16 * 4 + 3, 0x77);
  ASSERT_TRUE(HashVertexRanges(base(), two, 1, 4, &changed));
  EXPECT_NE(a, changed);

  const std::vector<VertexElement> elements = {element(57, 0)};
  const uint64_t key = GeometryKey(two, elements, 10, 4);
  EXPECT_EQ(key, GeometryKey(two, elements, 10, 4));
  EXPECT_NE(key, GeometryKey(two, elements, 11, 4));
  EXPECT_NE(key, GeometryKey(two, elements, 10, 5));
  EXPECT_NE(key, GeometryKey(two, {element(57, 0, 4)}, 10, 4));
  EXPECT_NE(IndexKey(0x1000, 6, 4, false, 0), IndexKey(0x1000, 6, 4, true, 0));
  EXPECT_NE(IndexKey(0x1000, 6, 4, false, 0), IndexKey(0x1000, 6, 4, false, 1));
  EXPECT_NE(IndexKey(0x1000, 6, 4, false, 0), IndexKey(0x1000, 6, 5, false, 0));
}

}  // namespace
}  // namespace tb::native
