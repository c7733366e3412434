// Two passes over the local peer's property list that the lobby's round
// reset and readiness test make: property 16 back to its default, and
// whether every peer holds it.
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_core/peer_lobby_flags.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"

using namespace tb;

namespace {

constexpr uint32_t kListOwner = 1004;
constexpr uint32_t kListProperty16 = 848;
// The default byte of peer definition 16.
constexpr uint32_t kPeerDefinition16Default = 0x83078C94;

bool owner_is_local(const uint8_t* base, uint32_t list) {
  const uint32_t owner = Load32(base, list + kListOwner);
  return owner != 0 && Peer(const_cast<uint8_t*>(base), owner).local != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyPropertyFlagSet, uint32_t list) {
  if (!owner_is_local(base, list)) return;
  slots::PropertySetBool.Call(ctx, base, list + kListProperty16, Load8(base, kPeerDefinition16Default));
}

TB_GUEST_SIGNED_FUNCTION(LobbyAgreementTest, uint32_t list) {
  if (!owner_is_local(base, list)) {
    return 1;
  }
  return slots::AllPeersPropertyTest.Call(ctx, base, list + kListProperty16) != 0 ? 1 : 0;
}
