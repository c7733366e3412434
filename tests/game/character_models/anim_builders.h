#pragma once
// Builders of animation data for tests: a most-significant-bit-first packer,
// and an animation laid out in guest memory from a channel list and frames.
#include <cstdint>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

// Appends fields most significant bit first, as the game's frame records are stored.
class BitPacker {
 public:
  void Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = bits; i-- > 0;) PutBit((value >> i) & 1);
  }
  void PadTo(uint32_t bit) {
    while (bits_ < bit) PutBit(0);
  }
  uint32_t bits() const { return bits_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void PutBit(uint32_t b) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= uint8_t(0x80u >> (bits_ % 8));
    ++bits_;
  }
  std::vector<uint8_t> bytes_;
  uint32_t bits_ = 0;
};

struct AnimChannel {
  uint8_t width;  // 0 = constant
  uint16_t base;
};

// An animation whose frames hold the channels' fields back to back
// (channel c at the sum of the widths before it); frames[f][c] is the
// delta, of which the low `width` bits are stored.
struct AnimBuilder {
  std::vector<AnimChannel> channels;
  std::vector<std::vector<uint32_t>> frames;
  uint16_t frame_bits = 0;  // 0 = the channels' widths summed
  uint8_t angle_bits = 0;   // +6
  uint8_t flags = 0;

  // Writes the record at `at`, its channel table at +0x20, the stream after.
  // Returns the address of the stream.
  uint32_t Write(uint8_t* base, uint32_t at) const {
    uint32_t widths = 0;
    std::vector<uint16_t> offsets;
    for (const auto& c : channels) {
      offsets.push_back(static_cast<uint16_t>(widths));
      widths += c.width;
    }
    const uint16_t size = frame_bits ? frame_bits : static_cast<uint16_t>(widths);
    BitPacker packer;
    for (size_t f = 0; f < frames.size(); ++f) {
      packer.PadTo(uint32_t(f) * size);
      for (size_t c = 0; c < channels.size(); ++c)
        packer.Put(frames[f][c] & ((1u << channels[c].width) - 1), channels[c].width);
    }
    const uint32_t table = at + 0x20;
    const uint32_t stream = table + uint32_t(6 * channels.size() + 7) / 8 * 8;
    rex::Store16(base, at + 4, static_cast<uint16_t>(frames.size()));
    rex::Store8(base, at + 6, angle_bits);
    rex::Store8(base, at + 7, flags);
    rex::Store32(base, at + 8, table);
    rex::Store16(base, at + 12, size);
    rex::Store32(base, at + 16, stream);
    for (size_t c = 0; c < channels.size(); ++c) {
      rex::Store16(base, table + 6 * uint32_t(c), offsets[c]);
      rex::Store8(base, table + 6 * uint32_t(c) + 2, channels[c].width);
      rex::Store16(base, table + 6 * uint32_t(c) + 4, channels[c].base);
    }
    for (size_t i = 0; i < packer.bytes().size(); ++i)
      rex::Store8(base, stream + uint32_t(i), packer.bytes()[i]);
    return stream;
  }
};

// A bone (joint) map: map +4 points at 6-byte entries (plain, mirrored first channel).
inline void WriteBoneMap(uint8_t* base, uint32_t map,
                         const std::vector<std::pair<uint16_t, uint16_t>>& bones) {
  const uint32_t table = map + 0x10;
  rex::Store32(base, map + 4, table);
  for (size_t i = 0; i < bones.size(); ++i) {
    rex::Store16(base, table + 6 * uint32_t(i) + 2, bones[i].first);
    rex::Store16(base, table + 6 * uint32_t(i) + 4, bones[i].second);
  }
}

}  // namespace tb::test
