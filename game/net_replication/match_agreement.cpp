// The in-match property of the lobby manager and the two agreement tests
// the host's state machine waits on while a match loads and ends.
#include "lobby_control/lobby_control.h"
#include "lobby_control/properties.h"
#include "lobby_control/property_walks.h"
#include "net_replication/match_agreement.h"

using namespace tb;

namespace {

uint32_t read(PPCContext& ctx, uint8_t* base, uint32_t property) {
  // A guest bool is returned in the low byte, so the upper bits are masked off before comparing.
  return CallVirtual(ctx, base, property, kPropertyValueSlot) & 0xFF;
}

void set_in_match(PPCContext& ctx, uint8_t* base, uint32_t v) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  // Without a lobby, or when the value already matches, the property's setter is not called at
  // all.
  if (lobby == 0 || read(ctx, base, lobby + kLobbyInMatchProperty) == v) return;
  CallGuest(ctx, base, slots::PropertySetBool, {lobby + kLobbyInMatchProperty, v});
}

uint32_t agreement(PPCContext& ctx, uint8_t* base, bool loaded) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  // The in-match test comes first: if it fails, or there is no lobby, the answer is 0 for both
  // steps.
  if (lobby == 0 || CallGuest(ctx, base, slots::AllPeersPropertyTest, {lobby + kLobbyInMatchProperty}) == 0) return 0;
  bool all = true;
  WalkLivePeers(ctx, base, 0, [&](uint32_t peer) {
    // These peers have no say: returning true goes on to the next one.
    if (Peer(base, peer).flag_c == 0 || read(ctx, base, peer + kPeerExemptProperty) != 0) return true;
    const bool v = (CallVirtual(ctx, base, lobby + kLobbyLoadedProperty, kPropertyValueForPeerSlot, {peer}) & 0xFF) != 0;
    // The assignment overwrites all, so a disagreement must end the walk, or a later match would
    // hide it.
    return all = (v == loaded);
  });
  // If no peer had a say, all is still true and the result is 1.
  return all ? 1 : 0;
}

}  // namespace

TB_GUEST_FUNCTION(BoolPropertySetOn) { set_in_match(ctx, base, 1); }
TB_GUEST_FUNCTION(BoolPropertySetOff) { set_in_match(ctx, base, 0); }
TB_GUEST_FUNCTION(LobbyAgreementStepA) { ctx.r3.u64 = agreement(ctx, base, true); }
TB_GUEST_FUNCTION(LobbyAgreementStepB) { ctx.r3.u64 = agreement(ctx, base, false); }
