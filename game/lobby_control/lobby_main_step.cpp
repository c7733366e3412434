// The lobby's per-frame sync handshake: every handler ready, every peer ready,
// then the sync phase through 0, 1, 2 and back as every peer agrees.
#include "net_core/link_upkeep.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_walks.h"
#include "net_transport/lobby_handlers.h"
#include "lobby_control/match_flow.h"
#include "net_records/properties.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"

using namespace tb;

namespace {

uint8_t value_of(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return static_cast<uint8_t>(CallVirtual(ctx, base, property, kPropertyValueSlot));
}

// A single handler whose low result byte is 0 makes the answer false, while domains without a
// handler have no say.
bool handlers_ready(PPCContext& ctx, uint8_t* base) {
  for (uint32_t d = 0; d < kLobbyDomains; ++d) {
    const uint32_t h = Load32(base, kLobbyHandlerTable + 4 * d);
    if (h != 0 && (CallVirtual(ctx, base, h, kHandlerReadySlot) & 0xFF) == 0) return false;
  }
  return true;
}

// Every participating peer exempt, given up on, or reporting ready.
bool peers_ready(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  bool all = true;
  // Each early true lets a peer through without reading its ready value, so only peers that fail
  // all the exceptions can hold the phase at 0.
  WalkLivePeers(ctx, base, 0, [&](uint32_t peer) {
    if (Peer(base, peer).flag_a == 0) return true;
    if (value_of(ctx, base, peer + kPeerExemptProperty) != 0) return true;
    if (slots::PeerConnectStep.Call(ctx, base, peer) != 0) return true;
    // Asks for this peer's value of the same property that LobbyMainStep sets to 1 on this console
    // once its own handlers are ready.
    if ((CallVirtual(ctx, base, lobby + kLobbyHandlersReadyProperty, kPropertyValueForPeerSlot, {peer}) & 0xFF) != 0)
      return true;
    return all = false;
  });
  return all;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyMainStep) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  // Only an address sum, so it may be formed before the lobby is tested; each use below comes
  // after a test for zero.
  const uint32_t phase_property = lobby + kLobbySyncPhaseProperty;
  if (Load8(base, kLobbyHandlersPending) != 0) {
    if (handlers_ready(ctx, base) && lobby != 0)
      slots::PropertySetBool.Call(ctx, base, lobby + kLobbyHandlersReadyProperty, static_cast<uint32_t>(1));
    if (lobby != 0 && slots::NetSessionActiveGet.Call(ctx, base) != 0 && value_of(ctx, base, phase_property) == 0 &&
        peers_ready(ctx, base, lobby))
      slots::PropertySetUInt8.Call(ctx, base, phase_property, 1u);
    // Tests the phase as it reads now, whoever set it. Once it reads 1 the mark drops, and later
    // frames skip the handler and peer polling.
    if (lobby != 0 && value_of(ctx, base, phase_property) == 1) Store8(base, kLobbyHandlersPending, 0);
  }
  if (lobby == 0 || slots::NetSessionActiveGet.Call(ctx, base) == 0) return;
  switch (value_of(ctx, base, phase_property)) {
    case 1:
      // Phase 1 holds until the step is done or the catch-up returns a non-zero low byte.
      // LobbyStateCatchUp moves at most one state per call, so this may take several frames.
      if (value_of(ctx, base, lobby + kLobbyStepDoneProperty) == 0 &&
          (CallGuest(ctx, base, slots::LobbyStateCatchUp, {}) & 0xFF) == 0)
        return;
      if (slots::AllPeersPropertyTest.Call(ctx, base, phase_property) != 0)
        slots::PropertySetUInt8.Call(ctx, base, phase_property, 2u);
      break;
    case 2:
      // Back at 0, the phase rests until the pending mark is raised again, since the switch has no
      // case for 0.
      if (slots::AllPeersPropertyTest.Call(ctx, base, phase_property) != 0)
        slots::PropertySetUInt8.Call(ctx, base, phase_property, 0u);
      break;
    default: break;
  }
}
