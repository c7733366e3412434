#pragma once
// A guest word read as signed, which the front end's screens and the lobby
// read by the dozen.
#include "tb_pch.h"

namespace tb {

inline int32_t LoadS32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }

}  // namespace tb
