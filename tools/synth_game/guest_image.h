#pragma once
// The bytes of the synthetic image, written at guest addresses in the
// console's byte order; it grows to the highest byte written.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tb::synth {

class GuestImage {
 public:
  static constexpr uint32_t kBase = 0x82000000;
  static constexpr uint32_t kEnd = 0x830F0000;
  // Translated code: the image's bytes there are never read.
  static constexpr uint32_t kCodeBegin = 0x82090000, kCodeEnd = 0x82410DE0;

  // False (and nothing written) outside the image or over the code.
  bool Put8(uint32_t address, uint8_t value);
  bool Put32(uint32_t address, uint32_t value);
  bool PutF32(uint32_t address, float value);
  // The characters and a terminating zero.
  bool PutString(uint32_t address, std::string_view text);
  uint32_t Get32(uint32_t address) const;

  // Whole pages, as the loader maps them.
  std::vector<uint8_t> Bytes() const;
  // Writes refused so far (a contents table with a bad address).
  int refused() const { return refused_; }

 private:
  bool writable(uint32_t address, uint32_t size);
  std::vector<uint8_t> bytes_;
  int refused_ = 0;
};

// Everything the built code reads from the image on the way to the title
// screen: names, floats, magic words and routine tables.
void WriteStartUpContents(GuestImage& image);

}  // namespace tb::synth
