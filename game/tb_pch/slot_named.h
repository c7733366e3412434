#pragma once
// Calls up the layers by a routine's declared name.
#include "rex/function_table.h"

namespace tb {

// The slot of a routine declared in a folder above the caller's, whose
// header the caller may not include, found by its declared name in the
// registry of slots (keep it in a static: the search walks every slot). A
// name no header declares answers a slot of its own that no function
// fills, so a call through it stops as a call to an unbuilt routine does.
inline const rex::GuestFunctionSlot& SlotNamed(const char* name) {
  if (const rex::GuestFunctionSlot* slot = rex::FindGuestSlot(name)) return *slot;
  static const rex::GuestFunctionSlot undeclared{"(undeclared)", 0};
  return undeclared;
}

}  // namespace tb
