// The title entry. The game's main function is reached by its declared name:
// the library lies below the game code and includes none of its headers.
#include "consolelib/startup.h"
#include "slot_named.h"

TB_GUEST_FUNCTION(TitleEntry) {
  static const rex::GuestFunctionSlot& game_main = tb::SlotNamed("GameMain");
  tb::CallGuest(ctx, base, game_main, {});
}
