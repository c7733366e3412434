#pragma once
// Records that outside data may place at any address (a room block's tables
// and polygons, a session service's results) are read through byte-wise
// loads into a copy and never bound as a reference: a reference to a
// misaligned record is undefined, where the guest's own loads just read the
// bytes. Records of the game's own pools and heaps stay typed views.
#include <cstring>
#include <type_traits>

#include "tb_pch.h"

namespace tb {

template <typename T>
inline T ReadRecord(const uint8_t* base, uint32_t address) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
  T copy;
  std::memcpy(&copy, rex::GuestToHost(base, address), sizeof copy);
  return copy;
}

// The write-back of a record read with ReadRecord.
template <typename T>
inline void WriteRecord(uint8_t* base, uint32_t address, const T& record) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(rex::GuestToHost(base, address), &record, sizeof record);
}

}  // namespace tb
