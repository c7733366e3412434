#pragma once
// The shared objects' message classes and domain handler class as the image
// holds them, pointing at the built routines.
#include "tb_pch.h"

namespace tb::test {

// The class tables of the eight shared-object classes and of classes 0x21
// and 0x1b; the on-queued slot of each at MessageDueTimeSet. The class-id
// operations of 0x1c and 0x1b sit at the given stand-in addresses, and so
// does the reader of 0x1b (0: left for the class's registration to fill;
// tables written after it give the reader it fills).
void WriteSharedObjectClassTables(uint8_t* base, uint32_t pin_class_id, uint32_t status_class_id,
                                  uint32_t status_read = 0);
// The shared-object domain handler's class as the image holds it, its
// preparation at `prepare`: what the static start-up's handler calls.
void WriteSharedObjectHandlerClass(uint8_t* base, uint32_t prepare);
// The synthetic game's message classes: the base class every class table
// starts from, and the shared objects', the link upkeep's and the property
// messages' tables with every operation they have none of their own for
// (their class ids excepted) the base class's. Their resends are paced by
// the connection's round trip and limited to 1,000 ms, as the lobby's and
// the link upkeep's classes of a player's copy limit them.
void WriteSyntheticMessageClasses(uint8_t* base);
// Each operation `table` has none of its own for the base class's, but for
// those the program fills: the class id, and the status message's reader.
void InheritBaseOperations(uint8_t* base, uint32_t table);

}  // namespace tb::test
