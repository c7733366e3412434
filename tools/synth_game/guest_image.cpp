#include "guest_image.h"

#include <bit>

namespace tb::synth {

bool GuestImage::writable(uint32_t address, uint32_t size) {
  const uint64_t end = uint64_t(address) + size;
  const bool in_code = end > kCodeBegin && address < kCodeEnd;
  if (address < kBase || end > kEnd || in_code) {
    ++refused_;
    return false;
  }
  if (bytes_.size() < end - kBase) bytes_.resize(end - kBase, 0);
  return true;
}

bool GuestImage::Put8(uint32_t address, uint8_t value) {
  if (!writable(address, 1)) return false;
  bytes_[address - kBase] = value;
  return true;
}

bool GuestImage::Put32(uint32_t address, uint32_t value) {
  if (!writable(address, 4)) return false;
  for (int i = 0; i < 4; ++i) bytes_[address - kBase + i] = uint8_t(value >> (24 - 8 * i));
  return true;
}

bool GuestImage::PutF32(uint32_t address, float value) { return Put32(address, std::bit_cast<uint32_t>(value)); }

bool GuestImage::PutString(uint32_t address, std::string_view text) {
  if (!writable(address, uint32_t(text.size() + 1))) return false;
  for (size_t i = 0; i < text.size(); ++i) bytes_[address - kBase + i] = uint8_t(text[i]);
  bytes_[address - kBase + text.size()] = 0;
  return true;
}

uint32_t GuestImage::Get32(uint32_t address) const {
  if (address < kBase || uint64_t(address) + 4 > kBase + bytes_.size()) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | bytes_[address - kBase + i];
  return v;
}

std::vector<uint8_t> GuestImage::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  out.resize((out.size() + 0xFFF) & ~size_t(0xFFF), 0);
  if (out.empty()) out.resize(0x1000, 0);
  return out;
}

}  // namespace tb::synth
