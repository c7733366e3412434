#pragma once
// The class tables of the property, definition, sync state and message
// classes as the image holds them, pointing at the built routines.
#include "tb_pch.h"

namespace tb::test {

// The property classes' four notification slots at the given routines.
void WritePropertyClassTables(uint8_t* base, const uint32_t notify[4]);

}  // namespace tb::test
