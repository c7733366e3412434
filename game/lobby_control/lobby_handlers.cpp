// The four lobby handlers (one per owner domain), their broadcasts, and the
// lobby's per-frame sync handshake: every handler ready, every peer ready,
// then the sync phase through 0, 1, 2 and back as every peer agrees.
#include "net_core/link_upkeep.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/property_walks.h"
#include "lobby_control/lobby_handlers.h"
#include "lobby_control/match_flow.h"
#include "net_records/properties.h"
#include "net_transport/net_transport.h"

using namespace tb;

namespace {

// Reads the table slot again for each domain in ascending order and hands f the guest address. A
// zero slot is skipped, so callers need not know which domains have a handler.
template <typename F>
void each_handler(uint8_t* base, F&& f) {
  for (uint32_t d = 0; d < kLobbyDomains; ++d)
    if (const uint32_t h = Load32(base, kLobbyHandlerTable + 4 * d)) f(h);
}

// Virtual results are dropped here. A query that needs an answer walks the table itself, as
// handlers_ready does.
void broadcast(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  each_handler(base, [&](uint32_t h) { CallVirtual(ctx, base, h, slot); });
}
void broadcast(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t word) {
  each_handler(base, [&](uint32_t h) { CallVirtual(ctx, base, h, slot, {word}); });
}

// Narrows the returned word to its low byte, so comparisons with 0, 1 or 2 ignore whatever the
// upper bits of the register hold.
uint8_t value_of(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return static_cast<uint8_t>(CallVirtual(ctx, base, property, kPropertyValueSlot));
}

// An empty slot counts as ready, so a table with no handlers passes. The first refusal ends the
// loop, and later handlers are not asked in that call.
bool handlers_ready(PPCContext& ctx, uint8_t* base) {
  for (uint32_t d = 0; d < kLobbyDomains; ++d) {
    const uint32_t h = Load32(base, kLobbyHandlerTable + 4 * d);
    if (h != 0 && (CallVirtual(ctx, base, h, kHandlerReadySlot) & 0xFF) == 0) return false;
  }
  return true;
}

// Every participating peer exempt, given up on, or reporting ready.
bool peers_ready(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  // Stays true when the walk meets no peer, so a console without peers is not held up.
  bool all = true;
  WalkLivePeers(ctx, base, 0, [&](uint32_t peer) {
    if (Peer(base, peer).flag_a == 0) return true;
    if (value_of(ctx, base, peer + kPeerExemptProperty) != 0) return true;
    // Reached only for a peer with flag_a set and no exemption. The order of the tests decides for
    // which peers the connect step runs.
    if (CallGuest(ctx, base, slots::PeerConnectStep, {peer}) != 0) return true;
    if ((CallVirtual(ctx, base, lobby + kLobbyHandlersReadyProperty, kPropertyValueForPeerSlot, {peer}) & 0xFF) != 0)
      return true;
    // The assignment records the refusal and also hands false back to the walk.
    return all = false;
  });
  return all;
}

}  // namespace

TB_GUEST_FUNCTION(LobbyHandlerInit) {
  const uint32_t handler = ctx.r3.u32, index = ctx.r4.u32;
  auto& h = View<LobbyHandler>(base, handler);
  h.class_word = kLobbyHandlerBaseClass;
  h.domain = index;
  h.index_bits = 0;
  // An index outside the table is still stored in domain, but the handler is not registered and
  // gets no broadcasts. A second handler with the same index replaces the first.
  if (index < kLobbyDomains) Store32(base, kLobbyHandlerTable + 4 * index, handler);
  ctx.r3.u64 = handler;
}

TB_GUEST_FUNCTION(LobbyHandlerDelete) {
  // Both arguments are copied out before the free, which runs on the same ctx; r3 is set to the
  // handler address again afterwards. Only bit 0 of the flags asks for the memory to be freed.
  const uint32_t handler = ctx.r3.u32, flags = ctx.r4.u32;
  View<LobbyHandler>(base, handler).class_word = kLobbyHandlerBaseClass;
  if (flags & 1) CallGuest(ctx, base, slots::GameFree, {handler});
  ctx.r3.u64 = handler;
}

TB_GUEST_FUNCTION(LobbyHandlersNotify) { broadcast(ctx, base, kHandlerRebuildSlot); }
// The word is taken from r3 by value before the first call, so each handler gets the same one
// whatever earlier calls leave in the register.
TB_GUEST_FUNCTION(LobbyHandlersStart) { broadcast(ctx, base, kHandlerStartSlot, ctx.r3.u32); }
TB_GUEST_FUNCTION(LobbyHandlersCallA) { broadcast(ctx, base, kHandlerCallASlot, ctx.r3.u32); }
TB_GUEST_FUNCTION(LobbyHandlersCallB) { broadcast(ctx, base, kHandlerCallBSlot, ctx.r3.u32); }
TB_GUEST_FUNCTION(LobbyHandlersCallC) { broadcast(ctx, base, kHandlerResetPeerSlot, ctx.r3.u32); }
TB_GUEST_FUNCTION(LobbyHandlersPeerRemoved) { broadcast(ctx, base, kHandlerForgetPeerSlot, ctx.r3.u32); }

TB_GUEST_FUNCTION(LobbyHandlersRun) {
  // Cleared before the broadcast, so a handler that raises the mark again while discarding keeps
  // it raised.
  Store8(base, kLobbyHandlersPending, 0);
  broadcast(ctx, base, kHandlerDiscardSlot);
}

TB_GUEST_FUNCTION(LobbyPhaseDoneNotify) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  if (lobby != 0 && value_of(ctx, base, lobby + kLobbySyncPhaseProperty) == 2)
    CallGuest(ctx, base, slots::LobbyHandlersCallA, {1});
}

TB_GUEST_FUNCTION(LobbyMainStep) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  const uint32_t phase_property = lobby + kLobbySyncPhaseProperty;
  if (Load8(base, kLobbyHandlersPending) != 0) {
    // The handlers are asked first, so they are polled even while there is no lobby to publish the
    // answer in.
    if (handlers_ready(ctx, base) && lobby != 0)
      CallGuest(ctx, base, slots::PropertySetBool, {lobby + kLobbyHandlersReadyProperty, 1});
    // The peer walk, and with it the connect step, runs only in an active session whose phase is
    // still 0.
    if (lobby != 0 && CallGuest(ctx, base, slots::NetSessionActiveGet, {}) != 0 && value_of(ctx, base, phase_property) == 0 &&
        peers_ready(ctx, base, lobby))
      CallGuest(ctx, base, slots::PropertySetUInt8, {phase_property, 1});
    if (lobby != 0 && value_of(ctx, base, phase_property) == 1) Store8(base, kLobbyHandlersPending, 0);
  }
  if (lobby == 0 || CallGuest(ctx, base, slots::NetSessionActiveGet, {}) == 0) return;
  // The phase is read once for the switch, so one call makes at most one of the moves 1 to 2 and 2
  // to 0.
  switch (value_of(ctx, base, phase_property)) {
    case 1:
      if (value_of(ctx, base, lobby + kLobbyStepDoneProperty) == 0 &&
          (CallGuest(ctx, base, slots::LobbyStateCatchUp, {}) & 0xFF) == 0)
        return;
      if (CallGuest(ctx, base, slots::AllPeersPropertyTest, {phase_property}) != 0)
        CallGuest(ctx, base, slots::PropertySetUInt8, {phase_property, 2});
      break;
    case 2:
      if (CallGuest(ctx, base, slots::AllPeersPropertyTest, {phase_property}) != 0)
        CallGuest(ctx, base, slots::PropertySetUInt8, {phase_property, 0});
      break;
    default: break;
  }
}
