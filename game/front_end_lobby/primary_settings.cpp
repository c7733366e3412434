// The primary player's profile settings, applied where the game starts a
// stage or enters the main menu.
#include "front_end_lobby/front_end_lobby.h"
#include "players/profile_progress.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(ApplyPrimaryPlayerSettings) {
  slots::ApplyProfileSettings.Call(ctx, base);
}
