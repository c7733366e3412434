#include "tb_native_gpu/draw/vertex_fetch.h"

#include <gtest/gtest.h>

#include "support/guest_bench.h"

namespace tb::native {
namespace {

constexpr uint32_t kHeader = 64, kBlock = 200, kLive = 0x43000000;

void put(std::vector<uint8_t>& blob, uint32_t at, uint32_t v) {
  blob[at] = uint8_t(v >> 24);
  blob[at + 1] = uint8_t(v >> 16);
  blob[at + 2] = uint8_t(v >> 8);
  blob[at + 3] = uint8_t(v);
}

// Three fetch instructions: a full fetch of slot 5 (stride 20), a mini fetch
// that keeps its slot, and a texture fetch.
struct Instruction {
  uint32_t w0, w1, w2;
};
constexpr Instruction kFull{(1u << 20) | (2u << 25), (57u << 16) | 0x688u, 5u};
constexpr Instruction kMini{0, (6u << 16) | (1u << 13) | (0x3Eu << 24) | (1u << 30), 3u << 8};
constexpr Instruction kTexture{1, 0, 0};

class VertexFetchTest : public test::GuestBench {
 protected:
  std::vector<uint8_t> blob() {
    std::vector<uint8_t> b(256);
    put(b, 4, kHeader);
    put(b, 24, kBlock);
    put(b, kBlock, 0);       // fetch instructions right after the header
    put(b, kBlock + 24, 1);  // one word before the entries
    put(b, kBlock + 28, 3);
    put(b, kBlock + 40, 0);                          // instruction 0: position
    put(b, kBlock + 44, 1u | 5u << 12 | 2u << 16);   // instruction 1: texcoord 2
    put(b, kBlock + 48, 2u | 5u << 12);              // instruction 2
    const Instruction all[] = {kFull, kMini, kTexture};
    for (uint32_t i = 0; i < 3; ++i) {
      put(b, kHeader + 12 * i, all[i].w0);
      put(b, kHeader + 12 * i + 4, all[i].w1);
      put(b, kHeader + 12 * i + 8, all[i].w2);
    }
    return b;
  }
};

TEST_F(VertexFetchTest, ElementsAndStridesFromTheBlob) {
  FetchLayout layout;
  layout.elements.resize(9);
  BuildFetchLayout(blob(), base(), 0, &layout);
  ASSERT_EQ(layout.elements.size(), 2u);
  const auto& p = layout.elements[0];
  EXPECT_EQ(p.slot, 5);
  EXPECT_EQ(p.offset, 0);
  EXPECT_EQ(p.format, 57u);
  EXPECT_EQ(p.usage, 0);
  EXPECT_EQ(p.swizzle, kIdentitySwizzle);
  const auto& t = layout.elements[1];
  EXPECT_EQ(t.slot, 5);  // a mini fetch keeps the slot of the full fetch before it
  EXPECT_EQ(t.offset, 12);
  EXPECT_EQ(t.format, 6u | 0x200u);
  EXPECT_EQ(t.usage, 5);
  EXPECT_EQ(t.usage_index, 2);
  EXPECT_EQ(t.exponent, -2);
  EXPECT_EQ(layout.strides, (std::map<uint32_t, uint32_t>{{5, 20}}));
}

TEST_F(VertexFetchTest, LiveMicrocodeWinsAndGivesItsSwizzle) {
  FetchLayout layout;
  // The live swizzle, all twelve bits of it; a zero one gives the identity.
  for (auto [swizzle, want] : {std::pair{0xAA1u, 0xAA1u}, {0u, uint32_t(kIdentitySwizzle)}}) {
    const Instruction live[] = {kFull, {kMini.w0, kMini.w1 | swizzle, 4u << 8}, kTexture};
    for (uint32_t i = 0; i < 3; ++i) {
      WriteU32(kLive + 12 * i, live[i].w0);
      WriteU32(kLive + 12 * i + 4, live[i].w1);
      WriteU32(kLive + 12 * i + 8, live[i].w2);
    }
    BuildFetchLayout(blob(), base(), kLive, &layout);
    ASSERT_EQ(layout.elements.size(), 2u);
    EXPECT_EQ(layout.elements[1].offset, 16);
    EXPECT_EQ(layout.elements[1].swizzle, want) << swizzle;
    EXPECT_EQ(layout.elements[0].swizzle, kIdentitySwizzle);
  }
  // Live microcode past guest memory ends the walk instead of reading it.
  BuildFetchLayout(blob(), base(), 0xDFFFFFF8, &layout);
  EXPECT_TRUE(layout.elements.empty());
  // A truncated blob gives no elements.
  auto cut = blob();
  cut.resize(100);
  BuildFetchLayout(cut, base(), 0, &layout);
  EXPECT_TRUE(layout.elements.empty());
  // One that ends with the second entry's word still gives its element; a
  // byte less ends the walk before it.
  for (auto [size, elements] : {std::pair{kBlock + 48u, 2u}, {kBlock + 47u, 1u}}) {
    cut = blob();
    cut.resize(size);
    BuildFetchLayout(cut, base(), 0, &layout);
    EXPECT_EQ(layout.elements.size(), elements) << size;
  }
}

}  // namespace
}  // namespace tb::native
