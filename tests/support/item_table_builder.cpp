/*
 * Fills the guest's item tables through references into guest memory. Flags and Ammo go through
 * Info, which first moves the entry to its own zeroed record, while AmmoType writes the separate
 * table of ammunition types.
 */
#include "support/item_table_builder.h"

#include <cstring>

namespace tb::test {

items::ItemTableEntry& ItemTableBuilder::Entry(int32_t code) { return items::ItemEntry(base_, code); }

items::ItemInfo& ItemTableBuilder::Info(int32_t code) {
  items::ItemTableEntry& entry = Entry(code);
  const uint32_t record = InfoAddress(code);
  // Clears the record only when the entry is not already on it, so Flags followed by Ammo on one
  // code keeps both. After UsesDefault the record starts again from zero.
  if (entry.properties != record || entry.uses_default != 0) {
    std::memset(rex::GuestToHost(base_, record), 0, sizeof(items::ItemInfo));
    entry.properties = record;
    entry.uses_default = 0;
  }
  return View<items::ItemInfo>(base_, record);
}

ItemTableBuilder& ItemTableBuilder::UsesDefault(int32_t code, uint32_t stray) {
  Entry(code).uses_default = 1;
  Entry(code).properties = stray;
  return *this;
}

items::ItemInfo& ItemTableBuilder::DefaultInfo() { return View<items::ItemInfo>(base_, items::kDefaultItemProperties); }

ItemTableBuilder& ItemTableBuilder::Flags(int32_t code, uint32_t flags) {
  Info(code).flags = flags;
  return *this;
}

ItemTableBuilder& ItemTableBuilder::Ammo(int32_t code, int32_t type, int16_t magazine) {
  items::ItemInfo& info = Info(code);
  info.ammo_type = type;
  info.magazine = magazine;
  return *this;
}

ItemTableBuilder& ItemTableBuilder::AmmoType(int32_t type, int32_t capacity, uint32_t icon, float icon_offset) {
  items::AmmoTypeEntry& entry = items::AmmoType(base_, type);
  entry.capacity = capacity;
  entry.icon = icon;
  entry.icon_offset = icon_offset;
  return *this;
}

}  // namespace tb::test
