// The debug menu's pass over the online session's records, run by the
// network frame while its switch is on. It gives no result and nothing the
// game reads depends on it, so the port's pass changes nothing.
#include "matchmaking/matchmaking.h"
#include "net_core/session_debug_pass.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(SessionDebugPass) {}
