// The decode table of a packed chunk, built from its 256-byte header of code
// lengths: a 10-bit first level and binary trees for the longer codes.
#include <array>

#include "core_blocks/blocks.h"

namespace {

using tb::kBlockFirstLevelBits;
using tb::kBlockFirstLevelEntries;
using tb::kBlockSymbolCount;

void store_entry(uint8_t* table, uint32_t index, uint16_t value) {
  value = rex::ByteSwap(value);
  std::memcpy(table + 2 * index, &value, 2);
}
uint16_t load_entry(const uint8_t* table, uint32_t index) {
  uint16_t value;
  std::memcpy(&value, table + 2 * index, 2);
  return rex::ByteSwap(value);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BlockDecodeTables, uint32_t arg1, uint32_t arg2) {
  uint8_t* table = rex::GuestToHost(base, arg1);
  const uint8_t* header = rex::GuestToHost(base, arg2);

  std::array<uint8_t, kBlockSymbolCount> lengths{};
  std::array<uint32_t, 16> counts{};
  for (uint32_t k = 0; k < kBlockSymbolCount / 2; ++k) {
    lengths[2 * k] = header[k] & 15;
    lengths[2 * k + 1] = header[k] >> 4;
  }
  for (uint8_t len : lengths) ++counts[len];

  // No symbol at all cannot describe even the end marker, and one symbol is
  // no prefix code: both headers are refused.
  if (counts[0] >= kBlockSymbolCount - 1) {
    return 0;
  }
  // The lengths must form a complete prefix code.
  uint32_t t = 0;
  for (uint32_t len = 15; len >= 1; --len) {
    t += counts[len];
    if (t & 1) {
      return 0;
    }
    if (len == 1 && t != 2) {
      return 0;
    }
    t /= 2;
  }

  // Canonical order: by length, then by symbol value.
  std::array<uint16_t, kBlockSymbolCount> order{};
  std::array<uint32_t, 16> start{};
  uint32_t used = 0;
  for (uint32_t len = 1; len < 16; ++len) {
    start[len] = used;
    used += counts[len];
  }
  for (uint32_t sym = 0; sym < kBlockSymbolCount; ++sym)
    if (lengths[sym]) order[start[lengths[sym]]++] = static_cast<uint16_t>(sym);

  // The table lives in a stack frame: clear the first level so slots of long
  // codes start empty.
  std::memset(table, 0, 2 * kBlockFirstLevelEntries);
  uint32_t next_node = kBlockFirstLevelEntries;
  auto new_pair = [&]() {
    uint32_t node = next_node;
    store_entry(table, node, 0);
    store_entry(table, node + 1, 0);
    next_node += 2;
    return static_cast<uint16_t>(0x8000 | node);
  };

  uint32_t code = 0;
  uint32_t previous_len = lengths[order[0]];
  for (uint32_t i = 0; i < used; ++i) {
    uint32_t sym = order[i];
    uint32_t len = lengths[sym];
    code <<= (len - previous_len);
    previous_len = len;
    auto leaf = static_cast<uint16_t>((sym << 4) | len);
    if (len <= kBlockFirstLevelBits) {
      uint32_t first = code << (kBlockFirstLevelBits - len);
      for (uint32_t s = 0; s < (1u << (kBlockFirstLevelBits - len)); ++s)
        store_entry(table, first + s, leaf);
    } else {
      uint32_t slot = code >> (len - kBlockFirstLevelBits);
      uint16_t entry = load_entry(table, slot);
      if (!(entry & 0x8000)) {
        entry = new_pair();
        store_entry(table, slot, entry);
      }
      uint32_t node = entry & 0x7FFF;
      for (int bit_index = static_cast<int>(len - kBlockFirstLevelBits) - 1;; --bit_index) {
        uint32_t bit = (code >> bit_index) & 1;
        if (bit_index == 0) {
          store_entry(table, node + bit, leaf);
          break;
        }
        uint16_t child = load_entry(table, node + bit);
        if (!(child & 0x8000)) {
          child = new_pair();
          store_entry(table, node + bit, child);
        }
        node = child & 0x7FFF;
      }
    }
    ++code;
  }
  return 1;
}
