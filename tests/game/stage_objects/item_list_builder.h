#pragma once
// A player's circular item list for tests: single items (kind 1), picked-up
// objects (kind 2, +4 the object's position record) and pairs (kind 3), linked
// both ways from the first entry, which becomes the list's head.
#include <cstdint>
#include <vector>

#include "rex/memory.h"

namespace tb::test {

struct ItemListEntry {
  int32_t kind, first, second;
};

inline void WriteItemList(uint8_t* base, uint32_t player, uint32_t at, const std::vector<ItemListEntry>& entries) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = at + 20 * i;
    rex::Store32(base, e, static_cast<uint32_t>(entries[i].kind));
    rex::Store32(base, e + 4, static_cast<uint32_t>(entries[i].first));
    rex::Store32(base, e + 8, static_cast<uint32_t>(entries[i].second));
    rex::Store32(base, e + 12, at + 20 * ((i + 1) % n));
    rex::Store32(base, e + 16, at + 20 * ((i + n - 1) % n));
  }
  rex::Store32(base, player + 4744, n == 0 ? 0 : at);
}

// An item-text record pushed at the head of the player's list (+4764): found by
// item code when `by_code` is 0, by its object record through `key`.
struct ItemTextRecord {
  uint32_t by_code, code, text12, text16, text20, own_text, key;
};
inline void PushItemText(uint8_t* base, uint32_t player, uint32_t at, const ItemTextRecord& r) {
  rex::Store32(base, at + 4, r.by_code);
  rex::Store32(base, at + 8, r.code);
  rex::Store32(base, at + 12, r.text12);
  rex::Store32(base, at + 16, r.text16);
  rex::Store32(base, at + 20, r.text20);
  rex::Store32(base, at + 28, r.own_text);
  rex::Store32(base, at + 36, r.key);
  rex::Store32(base, at + 32, rex::Load32(base, player + 4764));
  rex::Store32(base, player + 4764, at);
}

}  // namespace tb::test
