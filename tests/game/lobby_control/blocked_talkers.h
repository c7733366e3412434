// The blocked-talker properties of the voice tests: each answers, for a
// (property, peer) pair, the value a test set, or -1 when none was.
#pragma once

#include <cstring>
#include <map>
#include <utility>

#include "net_records/properties.h"
#include "support/guest_bench.h"

namespace tb::test {

inline std::map<std::pair<uint32_t, uint32_t>, int32_t>& BlockedValues() {
  static std::map<std::pair<uint32_t, uint32_t>, int32_t> values;
  return values;
}

inline void BlockedValueForPeer(PPCContext& c, uint8_t*) {
  auto it = BlockedValues().find({c.r3.u32, c.r4.u32});
  c.r3.s64 = it == BlockedValues().end() ? -1 : it->second;
}

// The property class's value-for-peer slot answers from BlockedValues.
inline void InstallBlockedValues(uint8_t* base, uint32_t property_class, uint32_t value_entry) {
  BlockedValues().clear();
  Store32(base, property_class + kPropertyValueForPeerSlot, value_entry);
  PPCFunc* f = &BlockedValueForPeer;
  std::memcpy(base + rex::IndirectEntryOffset(value_entry), &f, sizeof f);
}

}  // namespace tb::test
