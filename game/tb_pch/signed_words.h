#pragma once
// A guest word read and written as signed, which the front end's screens and
// the lobby reach by the dozen.
#include "tb_pch.h"

namespace tb {

inline int32_t LoadS32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }
inline void StoreS32(uint8_t* base, uint32_t address, int32_t value) { Store32(base, address, static_cast<uint32_t>(value)); }

}  // namespace tb
