/*
 * Runs the game's frame decoding routines on packed bits and checks each result against values
 * worked out by hand or by a second decoder in the test. Control goes from the raw bit reader,
 * through single channels of an animation laid out by AnimBuilder, to whole bones and joint angles
 * chosen through a bone map. The tests share fixed guest addresses, so whatever a routine reads
 * has to be written before it is called. A frame is addressed by its first bit, the frame number
 * times the size stored at +12.
 */
#include <array>
#include <random>

#include "character_models/character_models.h"
#include "game/character_models/anim_builders.h"
#include "image_constants.h"

namespace {

using namespace tb::test;

class AnimDecodeTest : public GuestBench {
 protected:
  static constexpr uint32_t kAnim = 0x82E00000;
  static constexpr uint32_t kMap = 0x82E10000;
  static constexpr uint32_t kBytes = 0x82E20000;
  static constexpr uint32_t kOut = 0x82E30000;

  // `bit` is where the frame starts in the stream, not a frame number. The result is cut to 16
  // bits because channel values are compared modulo 65536.
  uint16_t Decode(uint32_t channel, uint32_t bit) {
    return static_cast<uint16_t>(Call(tb::slots::AnimDecodeFrameBits, {kAnim, channel, bit}).u32());
  }
};

TEST_F(AnimDecodeTest, ReadPackedBitsLeftAlignsTheField) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t n, offset, want;
  } cases[] = {
      {{0x12, 0x34}, 16, 0, 0x1234},     // byte-aligned 16 bits: the big-endian value
      {{0x03, 0x80}, 3, 6, 0xE000},      // 1, 1 from the first byte, 1 from the next
      {{0x05}, 3, 5, 0xA000},            // inside one byte
      {{0x0A, 0xBC}, 12, 4, 0xABC0},     // low nibble then a whole byte
      {{0xFF, 0x00, 0xFF}, 16, 4, 0xF00F},  // three bytes
      {{0x80}, 1, 0, 0x8000},
      {{0x12, 0x34}, 0x110, 0, 0x1234},  // only the count's low byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // Only the case's own bytes are written, so older bytes stay behind them. {0x05} is followed
    // by the 0x80 of the case before, which must not leak into its 3-bit field.
    for (size_t i = 0; i < c.bytes.size(); ++i) WriteU8(kBytes + uint32_t(i), c.bytes[i]);
    EXPECT_EQ(Call(tb::slots::ReadPackedBits, {kBytes, c.n, c.offset}).u32(), c.want);
  }
}

TEST_F(AnimDecodeTest, ChannelFieldsAreSignExtendedDeltasOnTheBase) {
  AnimBuilder a;
  a.channels = {{0, 0x1234}, {3, 0x0100}, {16, 0x0001}, {1, 0x0010}, {12, 0}, {5, 0xFFFF}};
  a.frames = {{0, 3, 0xFFFF, 1, 0x800, 1}, {0, 4, 0x8000, 0, 0x7FF, 0}};
  a.Write(base(), kAnim);
  const uint32_t size = ReadU16(kAnim + 12);
  // 0 + 3 + 16 + 1 + 12 + 5 bits. Frame 1 therefore starts at bit 37, inside a byte, and every
  // expected value below depends on that.
  ASSERT_EQ(size, 37u);
  struct Case {
    uint32_t frame, channel;
    uint16_t want;
  } cases[] = {
      {0, 0, 0x1234}, {1, 0, 0x1234},        // width 0: the base in every frame
      {0, 1, 0x0103}, {1, 1, 0x00FC},        // 3 bits: +3, -4
      {0, 2, 0x0000}, {1, 2, 0x8001},        // 16 bits: not extended, adds modulo 65536
      {0, 3, 0x000F}, {1, 3, 0x0010},        // 1 bit: 0xFFFF or 0
      {0, 4, 0xF800}, {1, 4, 0x07FF},        // 12 bits across bytes
      {0, 5, 0x0000}, {1, 5, 0xFFFF},        // 0xFFFF + 1 wraps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " channel " << c.channel);
    EXPECT_EQ(Decode(c.channel, c.frame * size), c.want);
  }
}

TEST_F(AnimDecodeTest, RandomFramesDecodeToWhatWasPacked) {
  // The fixed seed gives the same rounds on every run, so a reported round number can be
  // reproduced.
  std::mt19937 rng(26);
  for (int round = 0; round < 20; ++round) {
    AnimBuilder a;
    const int channels = 1 + int(rng() % 12);
    for (int c = 0; c < channels; ++c)
      a.channels.push_back({uint8_t(rng() % 17), uint16_t(rng())});
    a.frames.assign(1 + rng() % 6, {});
    for (auto& f : a.frames)
      for (int c = 0; c < channels; ++c) f.push_back(rng());
    // 0 makes Write use the sum of the widths, which is itself 0 when every channel is constant.
    // All frames then start at bit 0 and decode to the bases.
    a.frame_bits = 0;
    a.Write(base(), kAnim);
    const uint32_t size = ReadU16(kAnim + 12);
    for (size_t f = 0; f < a.frames.size(); ++f)
      for (int c = 0; c < channels; ++c) {
        const uint32_t n = a.channels[c].width;
        int32_t delta = 0;
        // A constant channel has no sign bit, and the shift by n - 1 below would be out of range
        // for it.
        if (n) {
          const uint32_t raw = a.frames[f][c] & ((1u << n) - 1);
          // A set top bit means raw - 2^n: 5 bits of 0x1F give 31 - 32 = -1. At 16 bits the
          // extension is skipped, since the cast to 16 bits below gives the same sum either way.
          delta = n < 16 && (raw >> (n - 1)) ? int32_t(raw) - (1 << n) : int32_t(raw);
        }
        ASSERT_EQ(Decode(c, uint32_t(f) * size), uint16_t(a.channels[c].base + delta))
            << "round " << round << " frame " << f << " channel " << c;
      }
  }
}

TEST_F(AnimDecodeTest, ChannelValueReadsTheBoneAndMirrors) {
  // Bone 1 plays channels 4..7, mirrored 0..3.
  AnimBuilder a;
  a.channels = {{8, 0}, {8, 0}, {8, 0}, {0, 0x4000},  // mirrored set
                {8, 0}, {8, 0}, {8, 0}, {16, 0}};
  a.frames = {{0, 0, 0, 0, 0, 0, 0, 0}, {5, 6, 7, 0, 1, 2, 0xFD, 0}};
  a.Write(base(), kAnim);
  // Bone 0 points at channel 9, beyond the eight that exist, so only bone 1's entry leads to the
  // expected values.
  WriteBoneMap(base(), kMap, {{9, 9}, {4, 0}});
  auto value = [&](uint32_t mirrored, uint32_t frame, uint16_t want_w, std::array<uint16_t, 3> want) {
    WriteU32(kOut, 0xAAAAAAAA);
    WriteU32(kOut + 4, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::AnimChannelValue, {1, mirrored, kMap, kAnim, frame, kOut}).u32(), want_w);
    EXPECT_EQ(ReadU16(kOut), want[0]);
    EXPECT_EQ(ReadU16(kOut + 2), want[1]);
    EXPECT_EQ(ReadU16(kOut + 4), want[2]);
    EXPECT_EQ(ReadU16(kOut + 6), 0xAAAA) << "only three values are written";
  };
  // Channels 4 to 7 of frame 1: 1, 2, 0xFD read as -3, and w = 0 as the return value.
  value(0, 1, 0, {1, 2, 0xFFFD});
  // Mirrored: x negated, y and z kept, w = 16384 becomes 49152.
  value(1, 1, 0xC000, {0xFFFB, 6, 7});
  // w = 0 stays 0 when mirrored.
  WriteU16(ReadU32(kAnim + 8) + 6 * 3 + 4, 0);
  // Channel 3 is constant, so the base just overwritten in the table is its w in every frame.
  value(1, 0, 0, {0, 0, 0});
}

TEST_F(AnimDecodeTest, JointAnglesScaleLeftAlignedFieldsAndMirrorAllButTheFirst) {
  // With this scale an angle reads as a fraction of 65536, so 0x8000 comes out as 0.5.
  WriteF32(tb::kConst414C, 1.0f / 65536.0f);
  WriteU8(kAnim + 6, 4);  // 4-bit angles
  WriteBoneMap(base(), kMap, {{0, 0}, {1, 4}});
  BitPacker p;
  // Field k starts at bit 4 * k, and the bone map entries below are these field numbers.
  for (uint32_t v : {0u, 0u, 0u, 0u, 0x8u, 0x4u, 0x0u, 0xCu}) p.Put(v, 4);
  for (size_t i = 0; i < p.bytes().size(); ++i) WriteU8(kBytes + uint32_t(i), p.bytes()[i]);

  // Plain joint 1: fields 1, 2, 3 = 0, 0, 0.
  // Mirrored joint 1: fields 4, 5, 6 = 0x8, 0x4, 0 -> 0x8000, 0x4000, 0.
  Call(tb::slots::DecodeJointAngles3, {1, 1, kMap, kAnim, kBytes, kOut});
  EXPECT_FLOAT_EQ(ReadF32(kOut), 0.5f);       // first angle never mirrored
  EXPECT_FLOAT_EQ(ReadF32(kOut + 4), 0.75f);  // 65536 - 0x4000
  EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 0.0f);   // a mirrored 0 stays 0

  // One angle, field 7 = 0xC -> 0xC000.
  WriteBoneMap(base(), kMap, {{7, 7}});
  EXPECT_FLOAT_EQ(Call(tb::slots::DecodeJointAngle1, {0, 0, kMap, kAnim, kBytes}).f32(), 0.75f);
  // A single angle is mirrored, unlike the first of three: 65536 - 0xC000 = 0x4000, which is 0.25.
  EXPECT_FLOAT_EQ(Call(tb::slots::DecodeJointAngle1, {0, 1, kMap, kAnim, kBytes}).f32(), 0.25f);
  WriteBoneMap(base(), kMap, {{6, 6}});
  EXPECT_FLOAT_EQ(Call(tb::slots::DecodeJointAngle1, {0, 1, kMap, kAnim, kBytes}).f32(), 0.0f);
}

}  // namespace
