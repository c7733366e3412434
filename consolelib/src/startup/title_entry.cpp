// The title entry. The game's main function is reached by its guest address:
// the library lies below the game code and knows none of its declarations.
#include "consolelib/startup.h"

TB_GUEST_FUNCTION(TitleEntry) { tb::CallGuestAddress(ctx, base, tb::startup::kGameMainAddress, {}); }
