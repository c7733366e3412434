// Every peer record's 19 network properties: the list built with the record,
// linked and given its defaults on each restart, properties 0..5 bound to the
// host's record and 6..18 to the peer itself; the filter asked before one is
// sent, the counter property, and the peer domain's handler (domain 2).
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_core/link_upkeep.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_properties.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/sync_states.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

// Word at the end of the list that holds the address of the peer record the list belongs to. It
// comes right behind the last property: 16 + 52 * 19 = 1004.
constexpr uint32_t kListOwnerAt = 1004;
constexpr uint32_t kDropProperty = 4, kCounterProperty = 5;

// Address of property k inside the list: a 16-byte head, then 52 bytes for each. Property 4, for
// example, sits at 16 + 208 = 224 from the start of the list.
uint32_t peer_property(uint32_t list, uint32_t k) { return list + 16 + 52 * k; }
uint32_t list_of(uint32_t record) { return record + kPeerProperties; }
uint32_t owner_of(uint8_t* base, uint32_t list) { return Load32(base, list + kListOwnerAt); }

// The class word a property gets. Properties 5 and 11 have classes of their own and are picked by
// number before the kind is looked at; the rest go by their definition, word or byte.
uint32_t peer_property_class(uint32_t k) {
  if (k == kCounterProperty) return kPeerCounterPropertyClass;
  if (k == 11) return kPeerProperty11Class;
  return PeerDefinitionOf(k).kind == kValueUInt32 ? kWordPropertyClass : kBytePropertyClass;
}

uint8_t inverted(uint8_t local) { return local == 0 ? 1 : 0; }

// The property's current value, asked through its class. The low byte is what counts, so the rest
// of the returned register is masked off.
uint32_t peer_value_of(PPCContext& ctx, uint8_t* base, uint32_t p) { return CallVirtual(ctx, base, p, kPropertyValueSlot) & 0xFF; }

}  // namespace

// Code that knows the drop property only by its offset in the peer record relies on this sum;
// moving the list or resizing a property must fail the build here.
static_assert(kPeerProperties + 16 + 52 * kDropProperty == kPeerExemptProperty);

// The base set-up runs first and the class words are written after it, for the list and again for
// each property, so the specific class is the one that stays. The owner word is not written here.
TB_GUEST_SIGNED_FUNCTION(PeerPropertyListConstruct, uint32_t list) {
  slots::PropertyListBaseInit.Call(ctx, base, list);
  Store32(base, list, kPeerPropertyListClass);
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k) {
    slots::PropertyRecordInit.Call(ctx, base, peer_property(list, k), static_cast<uint32_t>(PeerDefinitionOf(k).kind));
    Store32(base, peer_property(list, k), peer_property_class(k));
  }
  return list;
}

// Undoes the construction in reverse: the list's class word is put back, the properties go from
// the last to the first, and the base part goes at the end. Each property gets its own class word
// again before it is destroyed.
TB_GUEST_SIGNED_FUNCTION(PeerPropertyListDestroy, uint32_t list) {
  Store32(base, list, kPeerPropertyListClass);
  for (uint32_t k = kPeerPropertyCount; k-- > 0;) {
    Store32(base, peer_property(list, k), peer_property_class(k));
    slots::PropertyDestroy.Call(ctx, base, peer_property(list, k));
  }
  slots::PropertyListBaseDestroy.Call(ctx, base, list);
}

// Bit 0 of the flags also frees the memory. The address is returned either way, and after a free
// it must not be used.
TB_GUEST_SIGNED_FUNCTION(PeerPropertyBlockDelete, uint32_t list, uint32_t flags) {
  slots::PeerPropertyListDestroy.Call(ctx, base, list);
  if (flags & 1) slots::GameFree.Call(ctx, base, list);
  return list;
}

// Ties every property to its definition, gives it the default value and sets its starting sync
// state. The owner word must already name the peer record, because its local flag decides the
// states given below.
TB_GUEST_SIGNED_FUNCTION(PeerPropertiesLink, uint32_t list) {
  const uint32_t owner = owner_of(base, list);
  const uint8_t local = Peer(base, owner).local;
  const uint32_t block = View<PropertyList>(base, list).block, context = View<PropertyList>(base, list).context;
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k) {
    const uint32_t p = peer_property(list, k);
    const uint32_t d = slots::PropertyBlockGet.Call(ctx, base, block, k);
    // Without a definition the property is not entered in the list and gets neither a default nor
    // a state from this loop.
    if (d == 0) continue;
    slots::PropertyListSet.Call(ctx, base, list, p,
                                static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()));
    slots::PropertyLinkInit.Call(ctx, base, p, list, d, context);
    // The default is copied straight into the value bytes and not through a property setter. The
    // width must follow the kind: a word copy for a byte property would also write the three bytes
    // behind it.
    const uint32_t fallback = d + offsetof(PropertyDefinition, default_value) + kValueBytesAt;
    if (PeerDefinitionOf(k).kind == kValueUInt32)
      Store32(base, p + kPropertyValueAt + kValueBytesAt, Load32(base, fallback));
    else
      Store8(base, p + kPropertyValueAt + kValueBytesAt, Load8(base, fallback));
    // Introduction, its answer and the drop go out before the peer is introduced.
    if (k == 0 || k == 1 || k == kDropProperty) View<Property>(base, p).early = 1;
    // Properties 0 to 5 depend on the host's record, which may not be known yet, so their state is
    // left to PeerPropertiesBind below.
    if (k < kPeerHostProperties) continue;
    // Property 8 gets the opposite of the peer's local flag: for the local peer (1) it is handed
    // 0, for a remote one 1. Property 7 has its own initialiser but takes the flag unchanged, like
    // the rest.
    if (k == 7)
      slots::PropertyStateInitTable.Call(ctx, base, p, local, owner);
    else if (k == 8)
      slots::PropertyStateInitOwned.Call(ctx, base, p, inverted(local), owner);
    else
      slots::PropertyStateInit.Call(ctx, base, p, local, owner);
  }
  // With no host yet, properties 0 to 5 stay unbound until PeerDomainStart or PeerHandlerBind runs
  // with one.
  if (const uint32_t host = slots::LobbyManagerGet.Call(ctx, base))
    slots::PeerPropertiesBind.Call(ctx, base, list, host);
}

// Sets the starting state of the host-bound properties. Properties 0 to 3 take the opposite of the
// host's local flag, 4 and 5 the flag itself: on the host's own machine (local 1) the first four
// get 0 and the other two 1.
TB_GUEST_SIGNED_FUNCTION(PeerPropertiesBind, uint32_t list, uint32_t host) {
  const uint8_t local = Peer(base, host).local;
  for (uint32_t k = 0; k < 4; ++k) slots::PropertyStateInitOwned.Call(ctx, base, peer_property(list, k),
                                                                      inverted(local), host);
  for (uint32_t k = 4; k < kPeerHostProperties; ++k) slots::PropertyStateInit.Call(ctx, base, peer_property(list, k),
                                                                                   local, host);
}

// The same split as PeerPropertiesBind, but through the switch routines, for properties that
// already have a state and move to another host. Both must keep the same grouping, or a property
// would change sides when the host changes.
TB_GUEST_SIGNED_FUNCTION(PeerPropertiesRebind, uint32_t list, uint32_t host) {
  const uint8_t local = Peer(base, host).local;
  for (uint32_t k = 0; k < 4; ++k) slots::PropertyStateSwitchOwned.Call(ctx, base, peer_property(list, k),
                                                                        inverted(local), host);
  for (uint32_t k = 4; k < kPeerHostProperties; ++k) slots::PropertyStateSwitch.Call(ctx, base, peer_property(list, k),
                                                                                     local, host);
}

// Gives 1 when property p of this list may go to the target. The introduction passes
// unconditionally, since the other properties wait for it.
TB_GUEST_SIGNED_FUNCTION(PeerPropertySendFilter, uint32_t list, uint32_t p, uint32_t target) {
  const uint32_t owner = owner_of(base, list);
  uint32_t result;
  if (p == peer_property(list, 0)) {
    // Outside an active session the drop property falls through to the last branch, where its
    // early mark lets it pass.
    result = 1;
  } else if (p == peer_property(list, kDropProperty) && slots::NetSessionActiveGet.Call(ctx, base) != 0) {
    // The host tells of a drop only to peers that know the dropped one.
    result = owner == 0 || target == 0
                 ? 1
                 : CallVirtual(ctx, base, peer_property(list_of(owner), 0), kPropertyValueForPeerSlot, {target}) & 0xFF;
  } else {
    // An ordinary property waits until its owner's flag_a is set. Early properties, and lists
    // without an owner, do not wait.
    result = View<Property>(base, p).early != 0 || owner == 0 || Peer(base, owner).flag_a != 0 ? 1 : 0;
  }
  return result;
}

// Moves the peer's counter property on by one and starts its numbers over. The counter runs from 0
// to 30: 29 becomes 30, and 30 would become 31 and so goes back to 0.
TB_GUEST_SIGNED_FUNCTION(PeerSlotNumberSet, uint32_t peer) {
  Peer(base, peer).counter_advanced = 1;
  const uint32_t p = peer_property(list_of(peer), kCounterProperty);
  // The sum is narrowed to a signed byte before the range test, so a stored 255 (-1) also moves on
  // to 0.
  int32_t v = static_cast<int8_t>(peer_value_of(ctx, base, p) + 1);
  if (v >= 31) v = 0;
  slots::PropertySetInt8.Call(ctx, base, p, static_cast<uint32_t>(v) & 0xFF);
  slots::PeerNumbersReset.Call(ctx, base, peer);
}

// For a remote peer only its own property 2 and counter_clear go to zero. For the local peer the
// reset also covers property 3 and the two counters kept in every live peer's record.
TB_GUEST_SIGNED_FUNCTION(PeerNumbersReset, uint32_t peer) {
  slots::PropertySetInt8.Call(ctx, base, peer_property(list_of(peer), 2), 0u);
  Peer(base, peer).counter_clear = 0;
  if (Peer(base, peer).local == 0) return;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) {
    slots::PropertySetInt8.Call(ctx, base, peer_property(list_of(q), 3), 0u);
    Peer(base, q).counter_byte = 0;
    Peer(base, q).counter_word = 0;
  });
}

// Takes a property, finds the peer it belongs to and resets that peer's numbers. A property that
// leads to no peer changes nothing.
TB_GUEST_SIGNED_FUNCTION(PeerNumbersResetOnChange, uint32_t arg1) {
  if (const uint32_t q = slots::PeerHandlerOwnerGet.Call(ctx, base, arg1))
    slots::PeerNumbersReset.Call(ctx, base, q);
}

// ---- The peer domain's handler ----------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PeerHandlerWidthInit, uint32_t handler) {
  // The definitions must be configured before their count is read. The width is taken from the
  // highest index, not the count: 19 definitions end at index 18, which needs 5 bits.
  slots::PeerDefinitionsConfigure.Call(ctx, base, kPeerDefinitionBlock);
  const uint32_t count = View<PropertyBlock>(base, kPeerDefinitionBlock).count;
  View<LobbyHandler>(base, handler).index_bits = static_cast<int32_t>(bitstream::BitsNeededUnsigned(count - 1));
}

// Binds the host properties of all live peers when a host is already known; otherwise it does
// nothing.
TB_GUEST_SIGNED_FUNCTION(PeerDomainStart, uint32_t handler) {
  if (const uint32_t host = slots::LobbyManagerGet.Call(ctx, base))
    CallGuest(ctx, base, slots::PeerHandlerBind, {handler, host});
}

// Writes a property's wire name: first the definition index in index_bits bits, then the peer id.
// PeerHandlerRefRead takes them in the same order and widths, so the two must change together. The
// result is that of the id write alone.
TB_GUEST_SIGNED_FUNCTION(PeerHandlerRefWrite, uint32_t handler, uint32_t stream, uint32_t ref, uint32_t d) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  if (bits > 0)
    slots::BitStreamWrite.Call(ctx, base, stream, static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()),
                               static_cast<uint32_t>(bits));
  return slots::BitStreamWrite.Call(ctx, base, stream, static_cast<uint32_t>(View<OwnerReference>(base, ref).first),
                                    kPeerIdBits);
}

TB_GUEST_SIGNED_FUNCTION(PeerHandlerRefRead, uint32_t handler, uint32_t stream, uint32_t ref, uint32_t definition_at) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // With a width of zero no index was sent, and index 0 is meant. Reading a bit here anyway would
  // shift everything behind it in the stream.
  const uint32_t index = bits > 0 ? slots::BitStreamRead.Call(ctx, base, stream, static_cast<uint32_t>(bits)) : 0;
  // Five bits can carry indices up to 31, more than the 19 definitions, so the user of this word
  // must be ready for a zero; PeerDomainPropertyFind tests for it.
  Store32(base, definition_at, slots::PropertyBlockGet.Call(ctx, base, kPeerDefinitionBlock, index));
  auto& r = View<OwnerReference>(base, ref);
  r.first = slots::BitStreamRead.Call(ctx, base, stream, kPeerIdBits);
  r.domain = kPeerRefKindPeer;
}

// The peer a property belongs to, looked up by the id in its owner reference. A missing reference,
// or one of another kind such as a stale one, gives 0.
TB_GUEST_SIGNED_FUNCTION(PeerHandlerOwnerGet, uint32_t arg1) {
  const uint32_t ref = View<Property>(base, arg1).owner_ref;
  return ref == 0 || View<PeerRefNode>(base, ref).kind != kPeerRefKindPeer
             ? 0
             : slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(View<PeerRefNode>(base, ref).key));
}

TB_GUEST_FUNCTION(PeerHandlerBind) {
  const uint32_t host = ctx.r4.u32;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PeerPropertiesBind.Call(ctx, base, list_of(q), host); });
}

TB_GUEST_FUNCTION(PeerHandlerRebind) {
  const uint32_t host = ctx.r4.u32;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PeerPropertiesRebind.Call(ctx, base, list_of(q), host); });
}

// Gives 1 when no live peer's list has a flagged property, and so also when there are no live
// peers. After the first list that fails, the walk goes on without testing the others.
TB_GUEST_FUNCTION(PeerHandlerCleanTest) {
  uint32_t clean = 1;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) {
    if (clean != 0 && slots::NoneFlaggedTest.Call(ctx, base, list_of(q)) == 0) clean = 0;
  });
  ctx.r3.u64 = clean;
}

TB_GUEST_FUNCTION(PeerHandlerCommit) {
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PropertyListDiscardPending.Call(ctx, base, list_of(q)); });
}

TB_GUEST_FUNCTION(PeerHandlerResetAll) {
  const uint32_t peer = ctx.r4.u32;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PropertyListResetAll.Call(ctx, base, list_of(q), peer); });
}

TB_GUEST_FUNCTION(PeerDomainRebuild) {
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PropertyListRebuild.Call(ctx, base, list_of(q)); });
}

// The argument says enable while the field says suspended, hence the inversion. Only the
// host-bound properties 0 to 5 are touched; those bound to the peer itself keep running.
TB_GUEST_FUNCTION(PeerDomainValuesEnable) {
  const uint8_t suspended = ctx.r4.u8 == 0 ? 1 : 0;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) {
    for (uint32_t k = 0; k < kPeerHostProperties; ++k) View<Property>(base, peer_property(list_of(q), k)).suspended = suspended;
  });
}

TB_GUEST_FUNCTION(PeerDomainForgetPeer) {
  const uint32_t peer = ctx.r4.u32;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t q) { slots::PropertyListForgetPeer.Call(ctx, base, list_of(q), peer); });
}

// The id from the wire names a peer only through the id map; an id that
// names none gives no property.
TB_GUEST_SIGNED_FUNCTION(PeerDomainPropertyFind, uint32_t, uint32_t ref, uint32_t d) {
  const uint32_t entry = slots::IdMapFind.Call(ctx, base, kPeerIdMap,
                                               static_cast<uint32_t>(View<OwnerReference>(base, ref).first));
  // Word +8 of the map entry is the object, which PeerRecordConstruct sets to the peer record's
  // own address.
  const uint32_t peer = entry != 0 ? Load32(base, entry + 8) : 0;
  return peer == 0 || d == 0
             ? 0
             : slots::PropertyListGet.Call(ctx, base, list_of(peer),
                                           static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()));
}

TB_GUEST_SIGNED_FUNCTION(PeerDomainHandlerDelete, uint32_t handler, uint32_t flags) {
  Store32(base, handler, kPeerDomainHandlerClass);
  slots::LobbyHandlerBaseInit.Call(ctx, base, handler);
  if (flags & 1) slots::GameFree.Call(ctx, base, handler);
  return handler;
}

TB_GUEST_SIGNED_FUNCTION(PeerDomainNoOpA) {}
TB_GUEST_SIGNED_FUNCTION(PeerDomainNoOpB) {}
TB_GUEST_SIGNED_FUNCTION(PeerDomainNoOpC) {}

// ---- Tests the online state machine asks of a peer --------------------------

TB_GUEST_SIGNED_FUNCTION(PeerDropAgreedTest, uint32_t r) {
  uint32_t agreed = 1;
  // Every peer that stays must have heard of every drop under way. A peer
  // whose own link is being retried hears of nothing until it is back (it
  // learns of the drop from the removal then): waiting for it would keep a
  // failed peer until that one failed too.
  ForEachLivePeer(ctx, base, 0, [&](uint32_t p) {
    // Peers that need not confirm are passed over: r itself, the host, those being dropped too,
    // and those PeerActiveTest reports.
    if (agreed == 0 || p == r || Peer(base, p).lobby_owner != 0) return;
    if (peer_value_of(ctx, base, peer_property(list_of(p), kDropProperty)) != 0) return;
    if (slots::PeerActiveTest.Call(ctx, base, p) != 0) return;
    // The inner walk includes r, so p must know of r's drop as well as of any other. If r and q
    // are both dropping and p holds only r's value, the answer is 0.
    ForEachLivePeer(ctx, base, 0, [&](uint32_t q) {
      const uint32_t drop = peer_property(list_of(q), kDropProperty);
      if (agreed != 0 && peer_value_of(ctx, base, drop) != 0 &&
          slots::PropertyPeerHoldsValue.Call(ctx, base, drop, p) == 0)
        agreed = 0;
    });
  });
  return agreed;
}

// Gives 1 when a peer that is being waited for has caught up with the lobby or has used up its
// time. A peer whose wait_flag is clear gives 0 at once.
TB_GUEST_SIGNED_FUNCTION(PeerLobbyStateTest, uint32_t peer) {
  const auto& p = Peer(base, peer);
  uint32_t result = 0;
  if (p.wait_flag != 0) {
    const uint32_t m = Load32(base, kLobbyManagerInstance);
    auto reported = [&](uint32_t property) {
      return (CallVirtual(ctx, base, property, kPropertyValueForPeerSlot, {peer}) & 0xFF) != 0;
    };
    // Property 24 must be both reported for the peer and held by it, while for 25 the report is
    // enough. If one part is missing, or there is no lobby manager, the timer decides.
    if (m != 0 && reported(m + kLobbyProperty24) &&
        slots::PropertyPeerHoldsValue.Call(ctx, base, m + kLobbyProperty24, peer) != 0 &&
        reported(m + kLobbyProperty25)) {
      result = 1;
    } else {
      const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
      // The unsigned difference stays right when the millisecond clock wraps: a start of
      // 0xFFFFFF00 and a present time of 0x100 give 512 ms.
      result = now - Peer(base, peer).wait_start >= kPeerLobbyStateWaitMs ? 1 : 0;
    }
  }
  return result;
}
