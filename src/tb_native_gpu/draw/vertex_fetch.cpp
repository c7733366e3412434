/*
 * Turns a shader's fetch instructions into vertex elements and per-slot strides. The blob supplies
 * the table of entries, and each entry points at a three-word instruction. Those words come from
 * live guest memory when `live` is nonzero, otherwise from the blob. A failed read ends the walk
 * and keeps the elements already added.
 */
#include "tb_native_gpu/draw/vertex_fetch.h"

#include <algorithm>

#include "rex/memory.h"

namespace tb::native {
namespace {

bool blob_word(const std::vector<uint8_t>& blob, uint64_t at, uint32_t* out) {
  if (at + 4 > blob.size()) return false;
  *out = uint32_t(blob[at]) << 24 | uint32_t(blob[at + 1]) << 16 | uint32_t(blob[at + 2]) << 8 | blob[at + 3];
  return true;
}

// Reads stay inside the guest window the microcode starts in.
bool live_word(const uint8_t* base, uint32_t live, uint64_t address, uint32_t* out) {
  // A start below the high range may not read into it; a start inside it may read to the end of
  // the address space.
  const uint64_t limit = live >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  if (address + 4 > limit) return false;
  *out = rex::LoadBE<uint32_t>(base, uint32_t(address));
  return true;
}

}  // namespace

void BuildFetchLayout(const std::vector<uint8_t>& blob, const uint8_t* base, uint32_t live, FetchLayout* layout) {
  layout->elements.clear();
  layout->strides.clear();
  uint32_t header = 0, block = 0, fetch_offset = 0, count = 0, entries = 0;
  if (!blob_word(blob, 4, &header) || !blob_word(blob, 24, &block) || !blob_word(blob, block, &fetch_offset) ||
      !blob_word(blob, uint64_t(block) + 24, &count) || !blob_word(blob, uint64_t(block) + 28, &entries))
    return;
  entries = std::min<uint32_t>(entries, kMaxVertexElements);
  // Kept across iterations, because an instruction with bit 30 set reuses the slot and stride of
  // the last one without it.
  uint32_t slot = 0, stride = 0;
  for (uint32_t n = 0; n < entries; ++n) {
    uint32_t e = 0;
    if (!blob_word(blob, uint64_t(block) + 36 + 4ull * count + 4ull * n, &e)) return;
    const uint64_t at = 12ull * (e & 0xFFF);
    uint32_t w[3], blob_w1 = 0;
    // With live microcode a miss here is tolerated: blob_w1 stays 0, which lets the live swizzle
    // through below.
    if (!blob_word(blob, uint64_t(header) + fetch_offset + at + 4, &blob_w1) && live == 0) return;
    for (uint32_t k = 0; k < 3; ++k) {
      const bool ok = live != 0 ? live_word(base, live, uint64_t(live) + fetch_offset + at + 4 * k, &w[k])
                                : blob_word(blob, uint64_t(header) + fetch_offset + at + 4 * k, &w[k]);
      if (!ok) return;
    }
    if ((w[0] & 0x1F) != 0) continue;  // not a vertex fetch
    if (!(w[1] & (1u << 30))) {
      // For example, fields 31 and 2 give slot 95.
      slot = ((w[0] >> 20) & 0x1F) * 3 + ((w[0] >> 25) & 3);
      stride = (w[2] & 0xFF) * 4;
    }
    VertexElement el;
    el.slot = uint16_t(slot);
    el.offset = uint16_t(((w[2] >> 8) & 0x3FFF) * 4);
    el.format = ((w[1] >> 16) & 0x3F) | ((w[1] >> 12) & 1) << 8 | ((w[1] >> 13) & 1) << 9;
    el.usage = uint8_t((e >> 12) & 0xF);
    el.usage_index = uint8_t((e >> 16) & 0xF);
    // Sign-extends six bits: 0x3F becomes -1, 0x20 becomes -32.
    el.exponent = int8_t(int32_t(((w[1] >> 24) & 0x3F) << 26) >> 26);
    const uint32_t blob_swizzle = blob_w1 & 0xFFF, live_swizzle = w[1] & 0xFFF;
    // A blob swizzle other than 0 or identity yields identity, whatever the live word holds.
    el.swizzle = (live != 0 && (blob_swizzle == 0 || blob_swizzle == kIdentitySwizzle) && live_swizzle != 0)
                     ? uint16_t(live_swizzle)
                     : kIdentitySwizzle;
    layout->elements.push_back(el);
    layout->strides[slot] = stride;
  }
}

}  // namespace tb::native
