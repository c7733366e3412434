// The four lobby handlers (one per owner domain) and their broadcasts.
#include "game_pools/pools.h"
#include "net_transport/property_walks.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"

using namespace tb;

namespace {

// Calls f with each handler in the table, in domain order, skipping empty entries. An entry is
// loaded just before its turn, so a handler that registers itself during an earlier call is still
// reached if its domain comes later.
template <typename F>
void each_handler(uint8_t* base, F&& f) {
  for (uint32_t d = 0; d < kLobbyDomains; ++d)
    if (const uint32_t h = Load32(base, kLobbyHandlerTable + 4 * d)) f(h);
}

void broadcast(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  each_handler(base, [&](uint32_t h) { CallVirtual(ctx, base, h, slot); });
}
void broadcast(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t word) {
  each_handler(base, [&](uint32_t h) { CallVirtual(ctx, base, h, slot, {word}); });
}

// Only the low byte of the property's value is kept: 0x102 would read as 2.
uint8_t value_of(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return static_cast<uint8_t>(CallVirtual(ctx, base, property, kPropertyValueSlot));
}

}  // namespace

// Sets up the base part of a handler and registers it under its domain. A later handler with the
// same index takes over the entry; one with an index out of range is set up but gets no
// broadcasts.
TB_GUEST_SIGNED_FUNCTION(LobbyHandlerInit, uint32_t handler, uint32_t index) {
  auto& h = View<LobbyHandler>(base, handler);
  h.class_word = kLobbyHandlerBaseClass;
  h.domain = index;
  h.index_bits = 0;
  if (index < kLobbyDomains) Store32(base, kLobbyHandlerTable + 4 * index, handler);
  return handler;
}

TB_GUEST_SIGNED_FUNCTION(LobbyHandlerDelete, uint32_t handler, uint32_t flags) {
  View<LobbyHandler>(base, handler).class_word = kLobbyHandlerBaseClass;
  // Bit 0 of the flags asks for the memory to be freed as well; the address is returned in both
  // cases, and after a free it must not be followed.
  if (flags & 1) slots::GameFree.Call(ctx, base, handler);
  return handler;
}

TB_GUEST_SIGNED_FUNCTION(LobbyHandlersNotify) { broadcast(ctx, base, kHandlerRebuildSlot); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersStart, uint32_t word) { broadcast(ctx, base, kHandlerStartSlot, word); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersCallA, uint32_t arg1) { broadcast(ctx, base, kHandlerCallASlot, arg1); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersCallB, uint32_t arg1) { broadcast(ctx, base, kHandlerCallBSlot, arg1); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersCallC, uint32_t arg1) { broadcast(ctx, base, kHandlerResetPeerSlot, arg1); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersPeerRemoved,
                         uint32_t arg1) { broadcast(ctx, base, kHandlerForgetPeerSlot, arg1); }

TB_GUEST_SIGNED_FUNCTION(LobbyHandlersRun) {
  // Cleared before the broadcast, so a request that a handler raises during its call is not wiped
  // out.
  Store8(base, kLobbyHandlersPending, 0);
  broadcast(ctx, base, kHandlerDiscardSlot);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPhaseDoneNotify) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  // The property is an object inside the lobby manager, so the manager's address must be known to
  // be nonzero before the offset is added. Handlers are told only while the phase reads 2.
  if (lobby != 0 && value_of(ctx, base, lobby + kLobbySyncPhaseProperty) == 2)
    slots::LobbyHandlersCallA.Call(ctx, base, 1u);
}
