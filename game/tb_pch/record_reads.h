#pragma once
// Records that outside data may place at any address are read through
// byte-wise loads into a copy and never bound as a reference: a reference to
// a misaligned record is undefined, where the guest's own loads just read the
// bytes. The families of outside data read this way: a package's resources
// (model images, their draw lists, mesh sections and k-d nodes, texture
// records, font maps, styles, faces and glyphs with their hash tables), the
// stage's data (room blocks' tables, portals and polygons, the collision
// tiles, set-up records' position words, the objective conditions, pads and
// the tiles they name), the system's answers (session search results and
// properties, QoS result records and hosts' probe data, statistics replies,
// returned profile settings). Records of the game's own pools and heaps stay
// typed views, and so do tables copied whole into a pool block and walked at
// their record size (the set-up sections, the route tables).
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
