#pragma once
// The shared objects' message classes and domain handler class as the image
// holds them, pointing at the built routines.
#include "tb_pch.h"

namespace tb::test {

// The class tables of the eight shared-object classes and of classes 0x21
// and 0x1b; the on-queued slot of each at MessageDueTimeSet. The class-id
// operations of 0x1c and 0x1b sit at the given stand-in addresses.
void WriteSharedObjectClassTables(uint8_t* base, uint32_t pin_class_id, uint32_t status_class_id);
// The shared-object domain handler's class as the image holds it, its
// preparation at `prepare`: what the static start-up's handler calls.
void WriteSharedObjectHandlerClass(uint8_t* base, uint32_t prepare);

}  // namespace tb::test
