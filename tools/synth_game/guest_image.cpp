/*
 * Fills a reserved guest memory with the synthetic image and hands it back as a block of bytes.
 * Open comes before the writes, since they go through the base of the memory it reserves. The Put
 * methods share one range check that counts refusals, so a caller may ignore their results and
 * look at refused() once at the end.
 */
#include "guest_image.h"

#include <bit>
#include <cstring>

#include "rex/function_table.h"

namespace tb::synth {
namespace {
void taken(rex::PPCContext&, uint8_t*) {}
}  // namespace

bool GuestImage::Open() {
  if (!memory_.Reserve()) return false;
  for (rex::GuestFunctionSlot* slot : rex::GuestSlots()) {
    const uint32_t at = slot->guest_address();
    if (at < kCodeBegin || at >= kCodeEnd) continue;
    rex::PPCFunc* fn = &taken;
    std::memcpy(base() + rex::IndirectEntryOffset(at), &fn, sizeof fn);
  }
  return true;
}

bool GuestImage::writable(uint32_t address, uint32_t size) {
  // Summed in 64 bits: in 32 bits, 4 bytes at 0xFFFFFFFE would end at 2 and pass the test against
  // kEnd.
  const uint64_t end = uint64_t(address) + size;
  const bool in_code = end > kCodeBegin && address < kCodeEnd;
  if (address < kBase || end > kEnd || in_code) {
    ++refused_;
    return false;
  }
  return true;
}

bool GuestImage::Put32(uint32_t address, uint32_t value) {
  if (!writable(address, 4)) return false;
  rex::Store32(base(), address, value);
  return true;
}

bool GuestImage::PutF32(uint32_t address, float value) { return Put32(address, std::bit_cast<uint32_t>(value)); }

bool GuestImage::PutString(uint32_t address, std::string_view text) {
  if (!writable(address, uint32_t(text.size() + 1))) return false;
  std::memcpy(base() + address, text.data(), text.size());
  base()[address + text.size()] = 0;
  return true;
}

bool GuestImage::PutBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
  if (!writable(address, uint32_t(bytes.size()))) return false;
  std::memcpy(base() + address, bytes.data(), bytes.size());
  return true;
}

std::vector<uint8_t> GuestImage::Bytes() const {
  const uint8_t* image = base() + kBase;
  size_t size = kEnd - kBase;
  while (size > 0 && image[size - 1] == 0) --size;
  // Rounds up to whole 0x1000 pages: 0x1001 bytes become 0x2000. An image of zeros still gives one
  // page.
  size = (size + 0xFFF) & ~size_t(0xFFF);
  if (size == 0) size = 0x1000;
  return std::vector<uint8_t>(image, image + size);
}

}  // namespace tb::synth
