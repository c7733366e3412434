/*
 * Fills the class tables of the net player, its block and its definitions, giving some slots free
 * code addresses and the others the caller's `nothing` routine.
 */
#include "support/net_player_tables.h"

#include "image_constants.h"
#include "support/lobby_tables.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"

namespace tb::test {

void WriteNetPlayerClassTables(uint8_t* b, uint32_t nothing) {
  Store32(b, kInvalidIdWord, 0xFFFFFFFF);
  // Slots 0 to 11 and 14 get free addresses; 12, 13 and 15 to 23 get `nothing`.
  for (uint32_t slot = 0; slot < 24; ++slot)
    Store32(b, kNetPlayerClass + 4 * slot, slot < 12 || slot == 14 ? FreeCodeAddress(b) : nothing);
  // The block's class table ends where the player's begins.
  for (uint32_t slot = 0; kNetPlayerBlockClass + slot < kNetPlayerClass; slot += 4)
    Store32(b, kNetPlayerBlockClass + slot, slot == kBlockCheckSlot || slot == kBlockLinkSlot ? FreeCodeAddress(b) : nothing);
  Store32(b, kNetPlayerDefinitionsClass + kBlockPrepareSlot, nothing);
}

}  // namespace tb::test
