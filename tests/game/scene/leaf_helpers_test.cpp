// Bit arrays, 3x3 matrices, the name hash and the one-field setters.
#include <cmath>

#include "game/scene/scene_bench.h"

namespace {

using tb::test::SceneBench;
namespace slots = tb::slots;

// The three scratch areas sit 4 KiB apart in guest memory, so what one test writes through one
// address cannot run into another. kArray also serves as the string buffer, the setters' object
// and the joint.
class LeafHelpersTest : public SceneBench {
 protected:
  static constexpr uint32_t kArray = 0x82E00000;
  static constexpr uint32_t kMatrix = 0x82E01000;
  static constexpr uint32_t kVectors = 0x82E02000;
};

TEST_F(LeafHelpersTest, BitArraysSetClearAndTestOneBitEach) {
  Call(slots::BitArraySet, {kArray, 0});
  Call(slots::BitArraySet, {kArray, 7});
  Call(slots::BitArraySet, {kArray, 8});
  // Bits count from the high end of each byte: bit 0 is 0x80 and bit 7 is 0x01, which gives 0x81,
  // and bit 8 opens the next byte as 0x80.
  EXPECT_EQ(ReadU8(kArray), 0x81);
  EXPECT_EQ(ReadU8(kArray + 1), 0x80);
  Call(slots::BitArraySet, {kArray, 2});
  EXPECT_EQ(Call(slots::BitArrayTest, {kArray, 2}).u32(), 0x20u);  // the mask, not 1
  Call(slots::BitArrayClear, {kArray, 2});
  EXPECT_EQ(Call(slots::BitArrayTest, {kArray, 2}).u32(), 0u);
  EXPECT_EQ(ReadU8(kArray), 0x81);
}

TEST_F(LeafHelpersTest, TransposeInPlaceAndTransformsWithFusedSums) {
  for (int i = 0; i < 9; ++i) WriteF32(kMatrix + 4 * i, float(i + 1));
  // Source and target are the same matrix, so an element must not be overwritten before its mirror
  // partner has been read. The second transpose below restores 1 to 9 for the transforms.
  Call(slots::Matrix3Transpose, {kMatrix, kMatrix});
  EXPECT_EQ(ReadFloats(kMatrix, 9), (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  Call(slots::Matrix3Transpose, {kMatrix, kMatrix});
  // Five vectors in place: one pass of four and one single step; the three
  // vectors after them, which a second pass of four would turn, stay.
  for (int i = 0; i < 24; ++i) WriteF32(kVectors + 4 * i, float(i));
  Call(slots::Matrix3TransformVec3Array, {kMatrix, kVectors, kVectors, 5});
  // Each result is a matrix row times the vector: vector 0 is (0, 1, 2), so x becomes 0 + 2 + 6 =
  // 8 and z becomes 0 + 8 + 18 = 26. Reading y after x had been stored in place would spoil these
  // sums.
  for (int v = 0; v < 5; ++v) {
    const float x = float(3 * v), y = float(3 * v + 1), z = float(3 * v + 2);
    EXPECT_EQ(ReadF32(kVectors + 12 * v), x + 2 * y + 3 * z) << v;
    EXPECT_EQ(ReadF32(kVectors + 12 * v + 8), 7 * x + 8 * y + 9 * z) << v;
  }
  for (int i = 15; i < 24; ++i) EXPECT_EQ(ReadF32(kVectors + 4 * i), float(i)) << "word " << i << " is not touched";
  Call(slots::Matrix3Identity, {kMatrix});
  WriteF32(kVectors, 0.1f), WriteF32(kVectors + 4, -2.5f), WriteF32(kVectors + 8, 3e7f);
  Call(slots::Matrix3TransformVec3, {kMatrix, kVectors, kVectors});
  EXPECT_EQ(ReadFloats(kVectors, 3), (std::vector<float>{0.1f, -2.5f, 3e7f}));
}

// The byte 0x80 enters as 0xFFFFFF80. Its top nibble is folded back as 0xF0 and cleared, leaving
// 0x0FFFFF70; an unsigned byte would give 0x80. Ten letters overflow 28 bits, so that case folds
// too.
TEST_F(LeafHelpersTest, HashTakesBytesAsSigned) {
  const struct {
    std::string text;
    uint32_t hash;
  } cases[] = {{"", 0}, {"abc", 0x6783}, {"\x80", 0x0FFFFF70}, {"abcdefghij", 0x0ABAA66A}};
  for (const auto& c : cases) {
    WriteString(kArray, c.text);
    EXPECT_EQ(Call(slots::HashStringElf, {kArray}).u32(), c.hash) << c.text;
  }
}

TEST_F(LeafHelpersTest, SettersStoreTheirFieldOnly) {
  WriteU32(kArray, 0x8000000F);
  // The lowest bit of the argument decides: 3 sets the bit, 2 clears it, and the other 31 bits of
  // the word survive both.
  Call(slots::SetWordBit30, {kArray, 3});
  EXPECT_EQ(ReadU32(kArray), 0xC000000Fu);
  Call(slots::SetWordBit30, {kArray, 2});
  EXPECT_EQ(ReadU32(kArray), 0x8000000Fu);
  // Each argument is cut to its low byte, so 256 becomes 00 and 0x1FF becomes FF.
  Call(slots::StoreColourBytes, {kArray, 256, 1, 0x1FF, 7});
  EXPECT_EQ(ReadU32(kArray + 8), 0x0001FF07u);
  Call(slots::StoreFloatPairAt12, {kArray}, {1.5, -2.0});
  Call(slots::StoreFloatAt28, {kArray}, {0.1});
  EXPECT_EQ(ReadF32(kArray + 12), 1.5f);
  EXPECT_EQ(ReadF32(kArray + 16), -2.0f);
  EXPECT_EQ(ReadF32(kArray + 28), 0.1f);
}

TEST_F(LeafHelpersTest, OffsetOriginAndPivotMoveRowThreeOppositeWays) {
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
  WriteMatrix(kMatrix, m);
  const uint32_t joint = kArray, out = kMatrix + 0x100;
  WriteF32(joint + 12, 1), WriteF32(joint + 16, 2), WriteF32(joint + 20, 3);
  // The joint's (1, 2, 3) is scaled by the diagonal (2, 3, 4) to (2, 6, 12). This call adds that
  // to (10, 20, 30), and PivotMatrix subtracts it.
  Call(slots::Matrix4OffsetOrigin, {joint, kMatrix, out});
  EXPECT_EQ(ReadFloats(out + 48, 4), (std::vector<float>{12, 26, 42, 1}));
  EXPECT_EQ(ReadFloats(out, 12), ReadFloats(kMatrix, 12));
  Call(slots::PivotMatrix, {joint, kMatrix, out});
  EXPECT_EQ(ReadFloats(out + 48, 4), (std::vector<float>{8, 14, 18, 1}));
}

}  // namespace
