// The lobby manager: one 8,348-byte record that is the property list of the
// lobby's 159 properties, created once at network start; its snapshot of the
// eleven match options, its owner bindings and the lobby's passes over it.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/upper_calls.h"
#include "net_records/peer_table.h"
#include "net_transport/system_link.h"
#include "net_transport/bit_stream.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/sync_states.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/peer_slots.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// Zero until LobbyManagerCreate stores a record, and zero again if its allocation fails. The
// handler functions at the end of the file therefore test the result before passing it on.
uint32_t manager(uint8_t* base) { return Load32(base, kLobbyManagerInstance); }
// Properties are not evenly spaced: 10..20 take 56 bytes each, the others 52. Property 20 starts
// at 1100 and ends at 1156, while 21 starts at 1172; the snapshot flag at 1167 lies in that gap.
// Addresses have to come from LobbyPropertyOffset, not from a fixed stride.
uint32_t property(uint32_t m, uint32_t k) { return m + LobbyPropertyOffset(k); }

// The index decides before the value kind does: 9, 10..19, 20 and 22 have classes of their own.
// The remaining properties get the word class for 32-bit kinds and the byte class otherwise.
uint32_t property_class(uint32_t k) {
  if (k == 9) return kLobbyStartPropertyClass;
  if (k >= kFirstOption && k < kFirstOption + kOptions - 1) return kSnapshotPropertyClass;
  if (k == kFirstOption + kOptions - 1) return kSnapshotLimitPropertyClass;
  if (k == 22) return kLobbyPhasePropertyClass;
  const PropertyValueKind kind = LobbyDefinitionOf(k).kind;
  return kind == kValueInt32 || kind == kValueUInt32 ? kWordPropertyClass : kBytePropertyClass;
}

// Decides how wide a default is copied: four bytes for the two 32-bit kinds, one byte for any
// other kind.
bool word_kind(uint32_t k) {
  const PropertyValueKind kind = LobbyDefinitionOf(k).kind;
  return kind == kValueInt32 || kind == kValueUInt32;
}

uint32_t fallback_at(uint32_t definition) { return definition + offsetof(PropertyDefinition, default_value) + kValueBytesAt; }
// Finds the default by offset in the lobby's fixed block, without a PropertyBlockGet lookup, so
// there is no null result to handle.
uint32_t static_fallback_at(uint32_t k) { return fallback_at(kLobbyDefinitionBlock + LobbyDefinitionOffset(k)); }

// The three properties of the sync handshake, which keep running while the
// other values are suspended, and keep their state across a re-binding.
bool handshake(uint32_t k) { return k >= 21 && k <= 23; }

// Bindings by mode: the host's value (A), each console's own (B, the flag
// inverted) or one value per peer set by the host (C).
void bind(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t mode, uint32_t owner, uint8_t local) {
  switch (mode) {
    case 1: slots::PropertyStateInit.Call(ctx, base, p, local, owner); break;
    // The flag is inverted here: a local owner passes 0 and a remote one 1. Any non-zero byte
    // counts as local.
    case 2: slots::PropertyStateInitOwned.Call(ctx, base, p, static_cast<uint8_t>(local == 0 ? 1u : 0u), owner); break;
    default: slots::PropertyStateInitTable.Call(ctx, base, p, local, owner); break;
  }
}

void rebind(PPCContext& ctx, uint8_t* base, uint32_t k, uint32_t p, uint32_t owner, uint8_t local) {
  const uint32_t mode = LobbyDefinitionOf(k).mode;
  // Properties 4, 5 and 21..23 start over from their defaults under a new
  // owner; 24 keeps its per-peer values.
  if (k == 4 || k == 5 || handshake(k)) {
    // The old state is released before bind sets up a new one on the same record.
    slots::PropertyStateRelease.Call(ctx, base, p);
    bind(ctx, base, p, mode, owner, local);
    return;
  }
  // The remaining properties switch owner in place, with the same modes and the same inverted flag
  // for mode 2 as in bind.
  switch (mode) {
    case 1: slots::PropertyStateSwitch.Call(ctx, base, p, local, owner); break;
    case 2: slots::PropertyStateSwitchOwned.Call(ctx, base, p, static_cast<uint8_t>(local == 0 ? 1u : 0u),
                                                 owner); break;
    default: slots::PropertyStateSwitchTable.Call(ctx, base, p, local, owner); break;
  }
}

// Goes through the property's class table, so a class with its own getter answers in its own way.
// Only the low byte survives: a value of 256 would read as 0.
uint32_t value_of(PPCContext& ctx, uint8_t* base, uint32_t p) {
  return CallVirtual(ctx, base, p, kPropertyValueSlot) & 0xFF;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyManagerCreate) {
  Store32(base, kLobbyManagerContext + 12, 0);
  uint32_t m = slots::GameAlloc.Call(ctx, base, kLobbyManagerSize);
  if (m != 0) m = slots::LobbyManagerConstruct.Call(ctx, base, m);
  // The instance word is written before the list is initialised, so anything that looks the
  // manager up during PropertyListInit finds the new record. A failed allocation leaves 0 here.
  Store32(base, kLobbyManagerInstance, m);
  // Without a record there is nothing to link: the lobby runs without its
  // properties, which every reader of the instance word allows for.
  if (m == 0) {
    rex::GetLogger("net")->error("TBLOBBY The lobby manager could not be allocated; the lobby's settings are not shared");
    return;
  }
  slots::PropertyListInit.Call(ctx, base, m, kLobbyDefinitionBlock, kLobbyManagerContext);
}

TB_GUEST_SIGNED_FUNCTION(LobbyManagerConstruct, uint32_t m) {
  slots::PropertyListBaseInit.Call(ctx, base, m);
  Store32(base, m, kLobbyManagerClass);
  for (uint32_t k = 0; k < kLobbyProperties; ++k) {
    slots::PropertyRecordInit.Call(ctx, base, property(m, k), static_cast<uint32_t>(LobbyDefinitionOf(k).kind));
    // Written after PropertyRecordInit, so the class chosen by index is the one that stays in the
    // record's first word.
    Store32(base, property(m, k), property_class(k));
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(LobbyManagerCreateProperties, uint32_t m) {
  const uint32_t block = View<PropertyList>(base, m).block, context = View<PropertyList>(base, m).context;
  for (uint32_t k = 0; k < kLobbyProperties; ++k) {
    const uint32_t p = property(m, k);
    const uint32_t d = slots::PropertyBlockGet.Call(ctx, base, block, k);
    if (d == 0) continue;  // a block that could not grow: the property stays unlinked
    // The list entry is filed under the index held in the definition, the same index by which
    // LobbyHandlerPropertyGet later looks the property up.
    slots::PropertyListSet.Call(ctx, base, m, p, static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()));
    slots::PropertyLinkInit.Call(ctx, base, p, m, d, context);
    // The default goes straight into the value field, not through a setter, and its width must
    // match the property's kind.
    if (word_kind(k))
      Store32(base, p + kPropertyValueAt + kValueBytesAt, Load32(base, fallback_at(d)));
    else
      Store8(base, p + kPropertyValueAt + kValueBytesAt, Load8(base, fallback_at(d)));
    // Each option keeps the address of its own snapshot byte: property 10 points at the first,
    // property 20 at the eleventh. The byte starts with the default, so a getter has a defined
    // answer before LobbyRecordSetup has run.
    if (k >= kFirstOption && k < kFirstOption + kOptions) {
      const uint32_t byte = m + kLobbySnapshot + (k - kFirstOption);
      Store32(base, p + kSnapshotWordAt, byte);
      Store8(base, byte, Load8(base, fallback_at(d)));
    }
  }
  Store8(base, m + kLobbySnapshotFlag, 0);
  Store8(base, m + kLobbyArmedExtra, 0);
  // With no owner record yet the properties stay unbound here; LobbyDomainStart binds them once
  // there is one.
  if (const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base))
    slots::LobbyPropertiesBind.Call(ctx, base, m, owner);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertiesBind, uint32_t m, uint32_t owner) {
  const uint8_t local = Peer(base, owner).local;
  for (uint32_t k = 0; k < kLobbyProperties; ++k) bind(ctx, base, property(m, k), LobbyDefinitionOf(k).mode, owner, local);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertiesRebind, uint32_t m, uint32_t owner) {
  const uint8_t local = Peer(base, owner).local;
  for (uint32_t k = 0; k < kLobbyProperties; ++k) rebind(ctx, base, k, property(m, k), owner, local);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertiesSuspend, uint32_t m, uint8_t arg2) {
  // The argument means enable: 0 suspends the values, any other byte lets them run.
  const uint8_t suspended = arg2 == 0 ? 1 : 0;
  for (uint32_t k = 0; k < kLobbyProperties; ++k)
    if (!handshake(k)) View<Property>(base, property(m, k)).suspended = suspended;
}

// The option getters answer from these bytes as soon as either match byte is set. An option
// changed after this call stays hidden from them until both match bytes are clear or the snapshot
// is taken again.
TB_GUEST_SIGNED_FUNCTION(LobbyRecordSetup, uint32_t m) {
  // The live values, not the snapshot the option classes answer with during a match.
  for (uint32_t j = 0; j < kOptions; ++j)
    Store8(base, m + kLobbySnapshot + j, slots::PropertyGetByte.Call(ctx, base, property(m, kFirstOption + j)) & 0xFF);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertyPassB, uint32_t m, uint32_t peer) {
  uint32_t all = 1;
  // Covers 9..20, the start property and the eleven options. A miss does not end the loop, so the
  // peer is tested against all twelve.
  for (uint32_t k = kFirstOption - 1; k < kFirstOption + kOptions; ++k)
    if (slots::PropertyPeerHoldsValue.Call(ctx, base, property(m, k), peer) == 0) all = 0;
  return all;
}

TB_GUEST_SIGNED_FUNCTION(AllPeersReadyCheck, uint32_t m) {
  uint32_t all = 1;
  // Without an active session the answer is 1 at once. Otherwise properties 27..158, the three
  // tables, are tested, and one failure makes the result 0.
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0)
    for (uint32_t k = kObjectStateFirst; k < kLobbyProperties; ++k)
      if (slots::AllPeersPropertyTest.Call(ctx, base, property(m, k)) == 0) all = 0;
  return all;
}

TB_GUEST_SIGNED_FUNCTION(AllPeersMatchFlagClearTest, uint32_t m) {
  const uint32_t flag = m + kPeerMatchFlagProperty;
  bool clear = true;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    // After the first failing peer the rest are passed over. Peers without flag_a, and those whose
    // exempt property is set, do not count; if no peer counts, the result is 1.
    if (!clear || Peer(base, peer).flag_a == 0) return;
    if (value_of(ctx, base, peer + kPeerExemptProperty) != 0) return;
    // A zero flag is not enough: the peer must also hold the current value. A flag just cleared to
    // 0 still blocks until the peer has that 0.
    if ((CallVirtual(ctx, base, flag, kPropertyValueForPeerSlot, {peer}) & 0xFF) != 0 ||
        slots::PropertyPeerHoldsValue.Call(ctx, base, flag, peer) == 0)
      clear = false;
  });
  return clear ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(LobbySlotScan, uint32_t m) {
  // Puts the defaults back into the snapshot bytes only; the live option values are untouched.
  for (uint32_t j = 0; j < kOptions; ++j) Store8(base, m + kLobbySnapshot + j, Load8(base, static_fallback_at(kFirstOption + j)));
  Store8(base, m + kLobbySnapshotFlag, 0);
}

TB_GUEST_SIGNED_FUNCTION(SessionPropertiesReset, uint32_t m) {
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) {
    // The setter must fit the value width: 27..90 are bytes, while 91..158, the hold times and
    // respawn states, are 32-bit words. The snapshot flag is cleared even when no session is
    // active.
    for (uint32_t k = kObjectStateFirst; k < kHoldTimeFirst; ++k)
      slots::PropertySetUInt8.Call(ctx, base, property(m, k), Load8(base, static_fallback_at(k)));
    for (uint32_t k = kHoldTimeFirst; k < kLobbyProperties; ++k)
      slots::PropertySetUInt32.Call(ctx, base, property(m, k), Load32(base, static_fallback_at(k)));
  }
  Store8(base, m + kLobbySnapshotFlag, 0);
}

TB_GUEST_SIGNED_FUNCTION(SnapshotPropertyValueGet, uint32_t p) {
  const uint32_t byte = Load32(base, p + kSnapshotWordAt);
  // A snapshot address of 0 falls back to the live value. If an option was captured as 3 and is
  // then set to 5, this returns 3 while either match byte is set and 5 afterwards.
  if (byte != 0 && (Load8(base, kMatchEndedByte) != 0 || Load8(base, kMatchStartedByte) != 0)) {
    return Load8(base, byte);
  }
  return slots::PropertyGetByte.Call(ctx, base, p);
}

TB_GUEST_SIGNED_FUNCTION(LobbyOptionGet, uint32_t p, uint32_t owner) {
  const uint32_t byte = Load32(base, p + kSnapshotWordAt);
  // The owner is tested for 0 before its record is read. A remote owner is answered from its
  // per-peer value even during a match, since the snapshot belongs to this console alone.
  if (owner != 0 && Peer(base, owner).local != 0 && byte != 0 &&
      (Load8(base, kMatchEndedByte) != 0 || Load8(base, kMatchStartedByte) != 0)) {
    return Load8(base, byte);
  }
  return slots::PropertyGetByteForPeer.Call(ctx, base, p, owner);
}

TB_GUEST_SIGNED_FUNCTION(LobbyManagerDestroy, uint32_t m) {
  Store32(base, m, kLobbyManagerClass);
  // Destroys in reverse order of construction. The decrement happens inside the test, so the body
  // sees 158 first and 0 last, and the unsigned counter never wraps within it. The list base goes
  // last.
  for (uint32_t k = kLobbyProperties; k-- > 0;) slots::PropertyDestroy.Call(ctx, base, property(m, k));
  slots::PropertyListBaseDestroy.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(LobbyManagerDelete, uint32_t m, uint32_t flags) {
  slots::LobbyManagerDestroy.Call(ctx, base, m);
  // Bit 0 of flags asks for the memory to be freed as well. The returned value is then just an
  // address and must not be dereferenced.
  if (flags & 1) slots::GameFree.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(BoolPropertyDelete, uint32_t p, uint32_t flags) {
  Store32(base, p, kBytePropertyClass);
  // The property is destroyed while its memory is still valid; freeing comes after, and only when
  // bit 0 of flags is set.
  slots::PropertyDestroy.Call(ctx, base, p);
  if (flags & 1) slots::GameFree.Call(ctx, base, p);
  return p;
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertyRecordDelete, uint32_t property, uint32_t flags) {
  // The parameter hides the file's property() helper inside this function.
  return slots::PropertyDelete.Call(ctx, base, property, flags);
}

TB_GUEST_SIGNED_FUNCTION(LobbyManagerScopeTest) { return 1; }

// ---- The lobby domain's handler ---------------------------------------------

TB_GUEST_SIGNED_FUNCTION(LobbyDomainPrepare, uint32_t handler) {
  // The definitions must be configured first, because the index width below is derived from their
  // count.
  slots::LobbyDefinitionsConfigure.Call(ctx, base, kLobbyDefinitionBlock);
  const uint32_t count = View<PropertyBlock>(base, kLobbyDefinitionBlock).count;
  // The width has to fit the highest index, not the count: 159 definitions give index 158, which
  // needs 8 bits. LobbyHandlerRefWrite and LobbyHandlerRefRead both use this width.
  View<LobbyHandler>(base, handler).index_bits = static_cast<int32_t>(bitstream::BitsNeededUnsigned(count - 1));
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainReadyTest) {
  const uint32_t m = manager(base);
  // A missing manager counts as ready, so a failed allocation cannot hold the domain back. Any
  // other answer is reduced to 0 or 1.
  return m == 0 ? 1 : (slots::NoneFlaggedTest.Call(ctx, base, m) != 0 ? 1 : 0);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainDiscardPending) {
  if (const uint32_t m = manager(base)) slots::PropertyListDiscardPending.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainValuesEnable, uint32_t, uint8_t arg2) {
  if (const uint32_t m = manager(base)) slots::LobbyPropertiesSuspend.Call(ctx, base, m, arg2);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainPhaseForward) { TB_CALL(LobbyPhaseDoneNotify); }

// Goes through the table of calls that NetCoreCallsUp returns instead of a slot of this module.
TB_GUEST_SIGNED_FUNCTION(LobbyDomainSessionRefresh) { NetCoreCallsUp().session_options_refresh.Call(ctx, base); }

TB_GUEST_SIGNED_FUNCTION(LobbyHandlerNoOp) {}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainHandlerDelete, uint32_t handler, uint32_t flags) {
  Store32(base, handler, kLobbyDomainHandlerClass);
  slots::LobbyHandlerBaseInit.Call(ctx, base, handler);
  if (flags & 1) slots::GameFree.Call(ctx, base, handler);
  return handler;
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainRebuild) {
  if (const uint32_t m = manager(base)) slots::PropertyListRebuild.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainStart, uint32_t handler) {
  // Does nothing without an owner record; LobbyWritersAssign makes the matching test for the
  // manager.
  if (const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base))
    slots::LobbyWritersAssign.Call(ctx, base, handler, owner);
}

TB_GUEST_SIGNED_FUNCTION(LobbyWritersAssign, uint32_t, uint32_t arg2) {
  // Sets up fresh sync state for every property, as for a first owner.
  if (const uint32_t m = manager(base)) slots::LobbyPropertiesBind.Call(ctx, base, m, arg2);
}

TB_GUEST_SIGNED_FUNCTION(LobbyWritersReassign, uint32_t, uint32_t arg2) {
  // For a change of owner: most properties switch in place, and only 4, 5 and 21..23 are released
  // and bound again.
  if (const uint32_t m = manager(base)) slots::LobbyPropertiesRebind.Call(ctx, base, m, arg2);
}

TB_GUEST_SIGNED_FUNCTION(LobbyHandlerResetAll, uint32_t, uint32_t arg2) {
  if (const uint32_t m = manager(base)) slots::PropertyListResetAll.Call(ctx, base, m, arg2);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDomainForgetPeer, uint32_t, uint32_t arg2) {
  if (const uint32_t m = manager(base)) slots::PropertyListForgetPeer.Call(ctx, base, m, arg2);
}

TB_GUEST_FUNCTION(LobbyHandlerPropertyGet) {
  // The definition arrives in r5; the reference in r4 is not needed, since this domain has a
  // single manager. No manager or no definition gives 0.
  const uint32_t m = manager(base), d = ctx.r5.u32;
  ctx.r3.u64 = m == 0 || d == 0
                   ? 0
                   : slots::PropertyListGet.Call(ctx, base, m,
                                                 static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()));
}

TB_GUEST_FUNCTION(LobbyHandlerRefWrite) {
  // The arguments are copied out first because r3 carries both the handler and the result. The
  // reference in r5 is not read.
  const uint32_t handler = ctx.r3.u32, stream = ctx.r4.u32, d = ctx.r6.u32;
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // With a width of 0 nothing is written and the call still reports 1; the reader then takes index
  // 0 without touching the stream.
  ctx.r3.u64 = 1;
  if (bits > 0)
    ctx.r3.u64 = slots::BitStreamWrite.Call(ctx, base, stream,
                                            static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()), static_cast<uint32_t>(bits));
}

TB_GUEST_SIGNED_FUNCTION(LobbyHandlerRefRead, uint32_t handler, uint32_t stream, uint32_t ref, uint32_t definition_at) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // Must consume exactly the bits LobbyHandlerRefWrite produced, so both consoles need the same
  // index width or the rest of the stream is misread.
  const uint32_t index = bits > 0 ? slots::BitStreamRead.Call(ctx, base, stream, static_cast<uint32_t>(bits)) : 0;
  // Only the index travels. It is turned back into a definition through this console's own block,
  // so both sides must number their definitions alike.
  Store32(base, definition_at, slots::PropertyBlockGet.Call(ctx, base, kLobbyDefinitionBlock, index));
  View<OwnerReference>(base, ref).domain = 0;
}
