// Bit-packed animation frames: per-channel signed deltas on a base value, and
// the key frames' left-aligned joint angles. Both read most significant bit
// first and touch only the bytes that hold the field.
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "record_reads.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Bits shifted past the 32-bit register are gone; fields wider than 16 bits
// keep their low 16 bits.
uint32_t shift_left(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v << s; }

// The n-bit field (n <= 16 kept) at bit p of the stream, as the game's reader
// assembles it: the accumulator keeps 16 bits.
uint32_t read_field(const uint8_t* base, uint32_t stream, uint32_t p, uint32_t n) {
  uint32_t at = stream + (p >> 3);
  uint32_t avail = 8 - (p & 7);
  uint32_t v = 0;
  uint32_t r = n;
  if (r >= avail) {
    v = shift_left(rex::Load8(base, at) & ((1u << avail) - 1), r - avail);
    r -= avail;
    ++at;
    while (r >= 8) {
      r -= 8;
      v |= shift_left(rex::Load8(base, at), r);
      ++at;
    }
    avail = 8;
  }
  if (r != 0) v |= (uint32_t(rex::Load8(base, at)) >> (avail - r)) & ((1u << r) - 1);
  return v & 0xFFFF;
}

uint16_t decode_channel(const uint8_t* base, uint32_t anim, uint32_t channel, uint32_t bit) {
  const auto& a = View<AnimationHead>(base, anim);
  const auto entry = ReadRecord<AnimationChannel>(base, a.channels + 6 * channel);
  const uint32_t n = entry.bits;
  uint32_t v = 0;
  if (n != 0) {
    v = read_field(base, a.bit_stream, bit + entry.bit_offset, n);
    if (n < 16 && (v >> (n - 1)) & 1) v |= (0xFFFFu << n) & 0xFFFF;
  }
  return static_cast<uint16_t>(entry.base_value + v);
}

uint32_t joint_channel(const uint8_t* base, uint32_t joint, uint32_t variant, uint32_t map) {
  const auto group = ReadRecord<JointChannelGroup>(base, View<ModelJoints>(base, map).channel_groups + 6 * joint);
  return variant == 0 ? group.plain : group.mirrored;
}

float angle_of(const uint8_t* base, uint32_t w, bool mirrored) {
  const float unit = ImageFloat(base, kConst414C);
  if (!mirrored) return static_cast<float>(w) * unit;
  return w == 0 ? 0.0f : static_cast<float>(65536 - w) * unit;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AnimDecodeFrameBits, uint32_t anim, uint32_t channel, uint32_t bit) {
  return decode_channel(base, anim, channel & 0xFFFF, bit);
}

TB_GUEST_SIGNED_FUNCTION(AnimChannelValue, uint32_t bone, uint32_t mirrored, uint32_t map, uint32_t anim,
                         uint32_t frame, uint32_t out) {
  const uint32_t bit = uint32_t(View<AnimationHead>(base, anim).frame_bits) * frame;
  const uint32_t first = joint_channel(base, bone, mirrored, map);
  uint16_t v[4];
  for (uint32_t i = 0; i < 4; ++i)
    v[i] = static_cast<uint16_t>(slots::AnimDecodeFrameBits.Call(ctx, base, anim, first + i, bit));
  if (mirrored != 0) {
    v[0] = static_cast<uint16_t>(-v[0]);
    v[3] = static_cast<uint16_t>(-v[3]);
  }
  for (uint32_t i = 0; i < 3; ++i) rex::Store16(base, out + 2 * i, v[i]);
  return v[3];
}

TB_GUEST_SIGNED_FUNCTION(ReadPackedBits, uint32_t data, uint32_t width, uint32_t bit) {
  const uint32_t n = width & 0xFF;
  const uint32_t v = read_field(base, data, bit, n);
  return n >= 16 ? v : (v << (16 - n)) & 0xFFFF;
}

TB_GUEST_SIGNED_FUNCTION(DecodeJointAngles3, uint32_t joint, uint32_t variant, uint32_t map, uint32_t anim,
                         uint32_t frame, uint32_t out) {
  const uint32_t bits = View<AnimationHead>(base, anim).angle_bits;
  const uint32_t at = joint_channel(base, joint, variant, map) * bits;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t w = slots::ReadPackedBits.Call(ctx, base, frame, bits, at + i * bits);
    // The first angle is never mirrored.
    rex::StoreF32(base, out + 4 * i, angle_of(base, w, variant != 0 && i != 0));
  }
}

TB_GUEST_SIGNED_FUNCTION(DecodeJointAngle1, uint32_t joint, uint32_t variant, uint32_t map, uint32_t anim,
                         uint32_t frame) {
  const uint32_t bits = View<AnimationHead>(base, anim).angle_bits;
  const uint32_t at = joint_channel(base, joint, variant, map) * bits;
  const uint32_t w = slots::ReadPackedBits.Call(ctx, base, frame, bits, at);
  return angle_of(base, w, variant != 0);
}
