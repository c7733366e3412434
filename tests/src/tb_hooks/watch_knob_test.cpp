// The classic watch knob: black texels made transparent, and the knob's draw
// rerouted through the rebuilt list.
#include <utility>
#include <vector>

#include "fixes_bench.h"
#include "tb_hooks/watch_knob.h"

namespace tb::test {
namespace {

uint16_t c0_of(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }
uint16_t c1_of(const uint8_t* b) { return uint16_t(b[2] << 8 | b[3]); }
// The index bits lie in two 16-bit halves, low half first, each high byte first, hence the order
// 6, 7, 4, 5. Texel n has bits 2n and 2n+1: in 0x55550000 texel 8 reads bits 16 and 17, giving 1.
uint32_t index_of(const uint8_t* b, int n) {
  const uint32_t w = uint32_t(b[6]) << 24 | uint32_t(b[7]) << 16 | uint32_t(b[4]) << 8 | b[5];
  return (w >> (2 * n)) & 3;
}
// Texels 0-7 take palette entry 0, texels 8-15 entry 1.
void block(uint8_t b[8], uint16_t c0, uint16_t c1) {
  b[0] = uint8_t(c0 >> 8), b[1] = uint8_t(c0), b[2] = uint8_t(c1 >> 8), b[3] = uint8_t(c1);
  const uint32_t w = 0x55550000;
  b[6] = uint8_t(w >> 24), b[7] = uint8_t(w >> 16), b[4] = uint8_t(w >> 8), b[5] = uint8_t(w);
}

TEST(KnobTexture, BlackTexelsBecomeTransparentAndRedStaysNearest) {
  uint8_t b[8];
  block(b, 0xC041, 0x0000);  // (198, 8, 8) and black
  hooks::KnobBlockTransparent(b);
  // The order of the two colours picks the mode: c0 above c1 gives four opaque colours, otherwise
  // entry 3 is transparent. The input, 0xC041 above 0, starts in four-colour order, so its ends
  // have to change.
  EXPECT_LE(c0_of(b), c1_of(b)) << "three-colour mode";
  for (int n = 8; n < 16; ++n) EXPECT_EQ(index_of(b, n), 3u) << n;
  for (int n = 0; n < 8; ++n) EXPECT_EQ(index_of(b, n), 0u) << n;
  EXPECT_EQ(c0_of(b) >> 11, 0xC041u >> 11) << "the red is kept";
}

TEST(KnobTexture, ABlockWithoutBlackKeepsFourColours) {
  uint8_t b[8];
  // 0x0821 is (8, 4, 8), nearly black yet not treated as black.
  block(b, 0xC041, 0x0821);
  hooks::KnobBlockTransparent(b);
  EXPECT_GT(c0_of(b), c1_of(b));
  EXPECT_EQ(index_of(b, 0), 0u);
  EXPECT_EQ(index_of(b, 15), 1u);
  uint8_t empty[8] = {};
  hooks::KnobBlockTransparent(empty);
  EXPECT_EQ(c0_of(empty), 0u) << "both colours 0: left alone";
}

TEST(KnobTexture, DarkChannelsAreRaisedTo24BeforeTheNearestColourIsPicked) {
  // (82, 105, 8) and (16, 24, 246): raised to (82, 105, 24) and (24, 24, 246),
  // the first lies a hair nearer the darker blend than the dark end (9913
  // against 9925), so a floor one off either way picks another entry.
  uint8_t b[8];
  block(b, 0x5341, 0x10DE);
  hooks::KnobBlockTransparent(b);
  // Each end mixes channels of both raised colours, the largest here and the smallest below, so
  // neither has to be a colour of the block.
  EXPECT_EQ(c0_of(b), 0x535Eu);
  EXPECT_EQ(c1_of(b), 0x18C3u) << "the dark end is (24, 24, 24)";
  // Entry 2, two thirds c0 and one third c1, is about (62, 78, 172): 9836 from (24, 24, 246),
  // where the bright end is 9925 away.
  for (int n = 0; n < 16; ++n) EXPECT_EQ(index_of(b, n), n < 8 ? 3u : 2u) << n;
}

class WatchKnob : public FixesBench {
 protected:
  static constexpr uint32_t kHeader = 0x40300000, kList = 0x40310000, kTexture = 0x40320000;
  static constexpr uint32_t kData = 0xE0100000;
  uint32_t knob_ = 0, end_ = 0;
  // A draw block, the knob block, its state block `gap` bytes on, the end.
  void List(uint32_t gap) {
    uint32_t a = kList;
    WriteU32(a, 0x00081600), a += 8;
    knob_ = a;
    // The upper half of a block's first word is its length in bytes. The second word points 8
    // bytes into this same block, so a copy placed elsewhere needs it adjusted.
    WriteU32(a, gap << 16 | 0x1300), WriteU32(a + 4, a + 8), a += gap;
    WriteU32(a, 0x00100100), a += 16;
    WriteU32(a, 0x00041D00);
    end_ = a;
    WriteU32(kHeader + 28, 22);
    // The texture is reached from the header through three pointers, at + 124, + 84 and + 52.
    WriteU32(kHeader + 124, 0x40330000);
    WriteU32(0x40330000 + 84, 0x40340000);
    WriteU32(0x40340000 + 52, kTexture);
    WriteU32(kTexture + 28, 0x80000000);
    WriteU32(kTexture + 32, kData | 0x52);
    WriteU32(kTexture + 36, 63 | 63 << 13);
    uint8_t b[8];
    block(b, 0xC041, 0x0000);
    rex::WriteBytes(base(), kData, b, 8);
  }
};

TEST_F(WatchKnob, TheKnobBlockBecomesTwoJumpsToTheRebuiltList) {
  List(16);
  LogCapture log;
  hooks::WatchKnobBlend(base(), kHeader, kList, end_ + 4);
  const uint32_t block = hooks::KnobListBlock();
  ASSERT_NE(block, 0u);
  EXPECT_EQ(ReadU32(knob_), 0x00081900u);
  EXPECT_EQ(ReadU32(knob_ + 4), block);
  EXPECT_EQ(ReadU32(knob_ + 8), 0x00081900u);
  EXPECT_EQ(ReadU32(knob_ + 12), block);
  // The states around the forty copies, the middle pair before the last
  // copy, and the four after it.
  const auto states = [&](uint32_t at, int n) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < n; ++i, at += 12) {
      EXPECT_EQ(ReadU32(at), 0x000C0C00u) << i;
      out.emplace_back(ReadU32(at + 4), ReadU32(at + 8));
    }
    return out;
  };
  using States = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(states(block, 4), (States{{60, 1}, {48, 0}, {72, 0}, {76, 5}}));
  // A state takes 12 bytes and a copy 32, as much as the knob and state blocks together, so this
  // pair starts at 48 + 40 * 32 = 1328 and the last copy at 1352.
  EXPECT_EQ(states(block + 48 + 40 * 32, 2), (States{{72, 1}, {76, 1}}));
  // These are the four states set at the start, given their closing values before the jump back.
  EXPECT_EQ(states(block + 48 + 41 * 32 + 24, 4), (States{{60, 0}, {72, 6}, {76, 7}, {48, 1}}));
  for (uint32_t copy : {0u, 39u}) EXPECT_EQ(ReadU32(block + 48 + 32 * copy), 0x00101300u) << copy;
  EXPECT_EQ(ReadU32(block + 48 + 40 * 32 + 24), 0x00101300u) << "the copy between the pairs";
  EXPECT_EQ(ReadU32(block + 48), 0x00101300u) << "the first copy of the knob block";
  EXPECT_EQ(ReadU32(block + 52), block + 56) << "its inner pointer moved with it";
  EXPECT_EQ(ReadU32(block + hooks::kKnobListBytes - 8), 0x00081900u);
  // The jump lands 32 bytes past knob_, beyond the old state block.
  EXPECT_EQ(ReadU32(block + hooks::kKnobListBytes - 4), end_) << "back to the list's end block";
  EXPECT_LE(ReadU16(kData), ReadU16(kData + 2)) << "the texture re-encoded";
  EXPECT_TRUE(log.Contains("TBKNOB classic watch knobs drawn without their black squares"));
  LogCapture again;
  // The knob block now begins with a jump, so a second call no longer recognises it.
  hooks::WatchKnobBlend(base(), kHeader, kList, end_ + 4);
  EXPECT_TRUE(again.Contains("TBKNOB classic watch knob block not as expected; left as it is"));
}

TEST_F(WatchKnob, AStateBlockTwentyFourBytesOnLeavesEverything) {
  List(24);
  // 64 bytes cover the whole list, here 8 + 24 + 16 + 4 = 52.
  const auto before = ReadBytes(kList, 64);
  LogCapture log;
  hooks::WatchKnobBlend(base(), kHeader, kList, end_ + 4);
  EXPECT_TRUE(log.Contains("TBKNOB classic watch knob block not as expected; left as it is"));
  EXPECT_EQ(ReadBytes(kList, 64), before);
  EXPECT_EQ(hooks::KnobListBlock(), 0u);
  // List stored black as c1, so a 0 here means the block was not re-encoded.
  EXPECT_EQ(ReadU16(kData + 2), 0u) << "the texture untouched";
}

}  // namespace
}  // namespace tb::test
