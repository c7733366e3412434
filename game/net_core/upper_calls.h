#pragma once
// What the lobby manager asks of the session layer above it: the current
// session's published options kept with the lobby's. The place is filled at
// start-up by the folder that builds the routine (architecture page, "Calls
// up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct NetCoreUpperCalls {
  // (): the session's options refreshed.
  UpperRoutine<void()> session_options_refresh;
};

inline NetCoreUpperCalls& NetCoreCallsUp() {
  static constinit NetCoreUpperCalls places{};
  return places;
}

}  // namespace tb
