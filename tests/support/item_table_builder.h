#pragma once
// Writes the image's item tables for tests: item table entries, their
// ItemInfo records (in a fixture area, one per code) or the default record,
// and the ammunition types.
#include <cstdint>

#include "game_items/items.h"

namespace tb::test {

class ItemTableBuilder {
 public:
  // Fixture area of the items' own records: code c at kInfoRecords + 128 c.
  static constexpr uint32_t kInfoRecords = 0x82D40000;

  explicit ItemTableBuilder(uint8_t* base) : base_(base) {}

  // The item's entry points at its own record (cleared on first use) and
  // no longer asks for the default one.
  items::ItemInfo& Info(int32_t code);
  // The entry asks for the default record; `stray` is left in +12 so that a
  // reader of the wrong word shows.
  ItemTableBuilder& UsesDefault(int32_t code, uint32_t stray = 0);
  items::ItemInfo& DefaultInfo();

  // Shorthands on the item's own record.
  ItemTableBuilder& Flags(int32_t code, uint32_t flags);
  ItemTableBuilder& Ammo(int32_t code, int32_t type, int16_t magazine = 0);
  ItemTableBuilder& AmmoType(int32_t type, int32_t capacity, uint32_t icon = 0, float icon_offset = 0.0f);

  items::ItemTableEntry& Entry(int32_t code);
  static uint32_t InfoAddress(int32_t code) { return kInfoRecords + 128 * static_cast<uint32_t>(code); }

 private:
  uint8_t* base_;
};

}  // namespace tb::test
