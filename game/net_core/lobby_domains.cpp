// The network objects' owner domain (handler 1), and the static set-up of the
// three domains this folder serves: their handlers registered, both
// definition blocks built, and the operations the image's class tables name
// without a known address bound where those tables point.
#include <cstring>

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_core/lobby_manager.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/peer_records.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/send_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

// f(list) for the property list of every network object of every class.
template <typename F>
void each_object_list(PPCContext& ctx, uint8_t* base, F&& f) {
  // Objects without a property list are skipped, so f is never handed 0. The walk has no early
  // stop: f runs for every list found.
  ForEachNetObject(ctx, base, 0, kNetObjectTypeAny, [&](uint32_t o) {
    if (const uint32_t list = View<NetRecord>(base, o).property_list.get()) f(list);
  });
}

}  // namespace

namespace tb {

// Ties each operation to the address its class table already holds. The tables are only read here,
// so they must be in memory before this runs.
void BindLobbyDomainOperations(uint8_t* base) {
  struct Entry {
    uint32_t table, slot;
    PPCFunc* fn;
  };
  // Each row names a class table, a byte offset into it and the function to run for the address
  // found there. Offset 0 is the table's first entry, which in these rows is the delete operation.
  const Entry kOperations[] = {
      {kLobbyDomainHandlerClass, kHandlerRebuildSlot, &ThroughSlot<slots::LobbyDomainRebuild>},
      {kLobbyDomainHandlerClass, kHandlerStartSlot, &ThroughSlot<slots::LobbyDomainStart>},
      {kLobbyDomainHandlerClass, kHandlerResetPeerSlot, &ThroughSlot<slots::LobbyHandlerResetAll>},
      {kLobbyDomainHandlerClass, kHandlerForgetPeerSlot, &ThroughSlot<slots::LobbyDomainForgetPeer>},
      {kLobbyDomainHandlerClass, kHandlerFindSlot, &ThroughSlot<slots::LobbyHandlerPropertyGet>},
      {kLobbyDomainHandlerClass, kHandlerWriteRefSlot, &ThroughSlot<slots::LobbyHandlerRefWrite>},
      {kLobbyDomainHandlerClass, kHandlerReadRefSlot, &ThroughSlot<slots::LobbyHandlerRefRead>},
      {kObjectDomainHandlerClass, kHandlerReadySlot, &ThroughSlot<slots::NetObjectHandlerCleanTest>},
      {kObjectDomainHandlerClass, kHandlerDiscardSlot, &ThroughSlot<slots::NetObjectHandlerCommit>},
      {kObjectDomainHandlerClass, kHandlerForgetPeerSlot, &ThroughSlot<slots::NetObjectDomainForgetPeer>},
      {kObjectDomainHandlerClass, kHandlerWriteRefSlot, &ThroughSlot<slots::NetObjectHandlerRefWrite>},
      {kObjectDomainHandlerClass, kHandlerReadRefSlot, &ThroughSlot<slots::NetObjectHandlerRefRead>},
      {kPeerDomainHandlerClass, kHandlerPrepareSlot, &ThroughSlot<slots::PeerHandlerWidthInit>},
      {kPeerDomainHandlerClass, kHandlerStartSlot, &ThroughSlot<slots::PeerDomainStart>},
      {kPeerDomainHandlerClass, kHandlerReadySlot, &ThroughSlot<slots::PeerHandlerCleanTest>},
      {kPeerDomainHandlerClass, kHandlerDiscardSlot, &ThroughSlot<slots::PeerHandlerCommit>},
      {kPeerDomainHandlerClass, kHandlerResetPeerSlot, &ThroughSlot<slots::PeerHandlerResetAll>},
      {kPeerDomainHandlerClass, kHandlerWriteRefSlot, &ThroughSlot<slots::PeerHandlerRefWrite>},
      {kPeerDomainHandlerClass, kHandlerReadRefSlot, &ThroughSlot<slots::PeerHandlerRefRead>},
      // A join that makes the lobby manager active hands both domains the new
      // owner record (the handlers' broadcast B): their properties re-bound.
      {kLobbyDomainHandlerClass, kHandlerCallBSlot, &ThroughSlot<slots::LobbyWritersReassign>},
      {kPeerDomainHandlerClass, kHandlerCallBSlot, &ThroughSlot<slots::PeerHandlerRebind>},
      {kLobbyManagerClass, kScopeTestSlot, &ThroughSlot<slots::LobbyManagerScopeTest>},
      {kPeerPropertyListClass, 0, &ThroughSlot<slots::PeerPropertyBlockDelete>},
      {kPeerPropertyListClass, kScopeTestSlot, &ThroughSlot<slots::PeerPropertySendFilter>},
      {kPeerPropertyListClass, kListCreateSlot, &ThroughSlot<slots::PeerPropertiesLink>},
      // A record taken from the free list restarts through its class: its
      // index and property bindings come from there.
      {kPeerRecordClass, 0, &ThroughSlot<slots::PeerRecordDelete>},
      {kPeerRecordClass, kPeerRecordRestartSlot, &ThroughSlot<slots::PeerRecordRestart>},
      // The options read for an owner through their snapshot too.
      {kSnapshotPropertyClass, kPropertyValueForPeerSlot, &ThroughSlot<slots::LobbyOptionGet>},
      {kSnapshotLimitPropertyClass, kPropertyValueForPeerSlot, &ThroughSlot<slots::LobbyOptionGet>},
      {kSnapshotPropertyClass, 0, &ThroughSlot<slots::LobbyPropertyRecordDelete>},
      {kSnapshotLimitPropertyClass, 0, &ThroughSlot<slots::LobbyPropertyRecordDelete>},
      {kLobbyStartPropertyClass, 0, &ThroughSlot<slots::LobbyPropertyRecordDelete>},
      {kLobbyPhasePropertyClass, 0, &ThroughSlot<slots::LobbyPropertyRecordDelete>},
      {kNetRecordClass, 0, &ThroughSlot<slots::NetRecordDelete>},
      {kNetRecordBaseClass, 0, &ThroughSlot<slots::NetRecordBaseDelete>},
  };
  for (const auto& e : kOperations) BindIndirectEntry(base, Load32(base, e.table + e.slot), e.fn);
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(LobbyDomainsStaticInit) {
  // The position in this array is the handler's domain number: 0 for the lobby, 1 for the network
  // objects, 2 for the peers. The definition blocks and the domain stored by
  // NetObjectHandlerRefRead use the same numbers, so the order must not change.
  const std::pair<uint32_t, uint32_t> kHandlers[] = {
      {kLobbyDomainHandler, kLobbyDomainHandlerClass},
      {kObjectDomainHandler, kObjectDomainHandlerClass},
      {kPeerDomainHandler, kPeerDomainHandlerClass}};
  for (uint32_t d = 0; d < 3; ++d) {
    slots::LobbyHandlerInit.Call(ctx, base, kHandlers[d].first, d);
    // The init comes first and the domain's own class word replaces whatever it left there, so
    // later virtual calls reach this domain's operations.
    Store32(base, kHandlers[d].first, kHandlers[d].second);
  }
  // Only the lobby's and the peers' blocks are built here; the objects' block is left to the code
  // that owns it, which is why NetObjectDomainPrepare tests for it.
  slots::LobbyDefinitionsBuild.Call(ctx, base, kLobbyDefinitionBlock);
  TB_CALL(PeerDefinitionsBuild);
  Store32(base, kLobbyManagerContext, kPropertyValueClass);
  BindLobbyDomainOperations(base);
}

// ---- The network objects' domain --------------------------------------------

TB_GUEST_FUNCTION(NetObjectDomainPrepare) {
  const uint32_t handler = ctx.r3.u32;
  // The network-player code builds the block; until it has, there is
  // nothing to prepare and no index to size.
  if (Load32(base, kObjectDefinitionBlock) != 0) CallVirtual(ctx, base, kObjectDefinitionBlock, kBlockPrepareSlot);
  const uint32_t count = View<PropertyBlock>(base, kObjectDefinitionBlock).count;
  // An empty block has no highest index: count - 1 would wrap to 0xFFFFFFFF and ask for a full
  // 32-bit width.
  if (count == 0) return;
  // The width has to hold the highest index, not the count: 32 definitions end at index 31, which
  // fits in five bits, while 32 itself would need six.
  const int32_t bits = static_cast<int32_t>(bitstream::BitsNeededUnsigned(count - 1));
  auto& h = View<LobbyHandler>(base, handler);
  // The width only grows, so a wider one set earlier is kept. The reference writer and reader both
  // take it from the handler, and the two ends of a link must agree on it or the bits after the
  // index are read out of place.
  if (bits > h.index_bits) h.index_bits = bits;
}

TB_GUEST_SIGNED_FUNCTION(NetObjectDomainRebuild) {
  each_object_list(ctx, base, [&](uint32_t list) { slots::PropertyListRebuild.Call(ctx, base, list); });
}

// The handler in r3 is not needed, since the lists are found through the objects. The argument in
// r4 is passed on unchanged to each list's own operation, which sits at the same table offset as
// the handler's.
TB_GUEST_FUNCTION(NetObjectDomainStart) {
  const uint32_t w = ctx.r4.u32;
  // w was copied out of the context before the walk because the calls made during it may overwrite
  // the argument registers.
  each_object_list(ctx, base, [&](uint32_t list) { CallVirtual(ctx, base, list, kHandlerStartSlot, {w}); });
}

TB_GUEST_FUNCTION(NetObjectDomainCallA) {
  const uint32_t w = ctx.r4.u32;
  each_object_list(ctx, base, [&](uint32_t list) { CallVirtual(ctx, base, list, kHandlerCallASlot, {w}); });
}

TB_GUEST_FUNCTION(NetObjectDomainCallB) {
  const uint32_t w = ctx.r4.u32;
  each_object_list(ctx, base, [&](uint32_t list) { CallVirtual(ctx, base, list, kHandlerCallBSlot, {w}); });
}

// The unnamed first argument is the handler; the reset reaches the given peer's state in every
// object's list, not in one object alone.
TB_GUEST_SIGNED_FUNCTION(NetObjectDomainResetForPeer, uint32_t, uint32_t peer) {
  each_object_list(ctx, base, [&](uint32_t list) { slots::PropertyListResetAll.Call(ctx, base, list, peer); });
}

TB_GUEST_SIGNED_FUNCTION(NetObjectDomainForgetPeer, uint32_t, uint32_t peer) {
  each_object_list(ctx, base, [&](uint32_t list) { slots::PropertyListForgetPeer.Call(ctx, base, list, peer); });
}

TB_GUEST_SIGNED_FUNCTION(NetObjectHandlerCleanTest) {
  // Starts as clean, so a domain with no objects or no lists answers 1.
  uint32_t clean = 1;
  each_object_list(ctx, base, [&](uint32_t list) {
    // The walk cannot be broken off, so once one list has failed the test the rest are passed over
    // without being asked.
    if (clean != 0 && slots::NoneFlaggedTest.Call(ctx, base, list) == 0) clean = 0;
  });
  return clean;
}

// Bound to the handlers' discard slot: what it does to each list is drop the pending changes.
TB_GUEST_SIGNED_FUNCTION(NetObjectHandlerCommit) {
  each_object_list(ctx, base, [&](uint32_t list) { slots::PropertyListDiscardPending.Call(ctx, base, list); });
}

// The owner named on the wire is found through the object map only: an id
// of no object, or of one not in play, gives no property.
TB_GUEST_SIGNED_FUNCTION(NetObjectDomainFindProperty, uint32_t, uint32_t ref, uint32_t d) {
  // In an owner reference, first holds the id and second the kind.
  const auto& r = View<OwnerReference>(base, ref);
  uint32_t result = 0;
  // A reference of another kind, or a null definition, gives 0 before the object map is asked.
  if (r.second == kNetRefKindObject && d != 0) {
    const uint32_t o = slots::NetObjectMapFind.Call(ctx, base, static_cast<uint32_t>(r.first));
    if (o != 0)
      if (const uint32_t list = View<NetRecord>(base, o).property_list.get())
        result = slots::PropertyListGet.Call(ctx, base, list,
                                             static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()));
  }
  return result;
}

// Writes the definition's index, then the owner's reference. NetObjectHandlerRefRead takes them in
// the same order and with the same width, so the two must change together.
TB_GUEST_SIGNED_FUNCTION(NetObjectHandlerRefWrite, uint32_t handler, uint32_t stream, uint32_t ref, uint32_t d) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  if (bits > 0)
    slots::BitStreamWrite.Call(ctx, base, stream, static_cast<uint32_t>(View<PropertyDefinition>(base, d).index.get()),
                               static_cast<uint32_t>(bits));
  // The owner reference and the wire reference are separate layouts, so kind and id are copied
  // into a temporary on the guest stack, whose address NetRefWrite can take.
  GuestFrame frame(ctx, sizeof(NetRef));
  auto& n = View<NetRef>(base, frame.locals());
  n.kind = View<OwnerReference>(base, ref).second;
  n.index = View<OwnerReference>(base, ref).first;
  slots::NetRefWrite.Call(ctx, base, frame.locals(), stream);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(NetObjectHandlerRefRead, uint32_t handler, uint32_t stream, uint32_t ref,
                         uint32_t definition_at) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // With no width set the writer sends no index, so nothing may be read here either, and the index
  // is taken as 0.
  const uint32_t index = bits > 0 ? slots::BitStreamRead.Call(ctx, base, stream, static_cast<uint32_t>(bits)) : 0;
  GuestFrame frame(ctx, sizeof(NetRef));
  auto& n = View<NetRef>(base, frame.locals());
  // Preset before the read, so that a field NetRefRead leaves alone holds kind 0 or the invalid id
  // and not old stack contents.
  n.kind = 0;
  n.index = kPeerIdInvalid;
  slots::NetRefRead.Call(ctx, base, frame.locals(), stream);
  auto& r = View<OwnerReference>(base, ref);
  const uint32_t kind = View<NetRef>(base, frame.locals()).kind;
  r.first = View<NetRef>(base, frame.locals()).index;
  r.second = kind;
  // The network objects' domain number, as registered in LobbyDomainsStaticInit.
  r.domain = 1;
  // For any other kind the word at definition_at is left untouched, so a caller that reads it
  // afterwards has to set it beforehand.
  if (kind == kNetRefKindObject)
    Store32(base, definition_at, slots::PropertyBlockGet.Call(ctx, base, kObjectDefinitionBlock, index));
}

// Puts the class word back, resets the base part and releases the memory only when bit 0 of flags
// is set. The returned address is then no longer usable.
TB_GUEST_SIGNED_FUNCTION(NetObjectDomainHandlerDelete, uint32_t handler, uint32_t flags) {
  Store32(base, handler, kObjectDomainHandlerClass);
  slots::LobbyHandlerBaseInit.Call(ctx, base, handler);
  if (flags & 1) slots::GameFree.Call(ctx, base, handler);
  return handler;
}

// Hoare partitioning about the middle element; the right part is taken in
// the same frame, so only the left parts deepen the stack.
TB_GUEST_SIGNED_FUNCTION(SendCandidateSort, uint32_t record, uint32_t array, int32_t low, int32_t high) {
  // The array holds four-byte guest words, each naming one candidate; the sort moves these words
  // and never the candidates.
  auto at = [&](int32_t i) { return array + 4 * static_cast<uint32_t>(i); };
  // Must be a strict order, false for a candidate against itself, or the scans below would run
  // past the pivot.
  auto less = [&](uint32_t a, uint32_t b) { return slots::SendTimeCompare.Call(ctx, base, record, a, b) != 0; };
  for (;;) {
    // The pivot is kept by value because the swaps may move it away from the middle. low must not
    // exceed high, since elements are loaded before any range test.
    const uint32_t pivot = Load32(base, at((low + high) / 2));
    int32_t i = low, j = high;
    // Sorting keys 3, 1, 2 takes 1 as pivot and swaps it with the 3, leaving 1, 3, 2 with i = 1
    // and j = 0. The left part is done, and the next round swaps 3 and 2. Equal keys may change
    // places.
    do {
      while (less(Load32(base, at(i)), pivot) && i < high) ++i;
      while (less(pivot, Load32(base, at(j))) && j > low) --j;
      // Equality is included so that both indexes move on when they meet on the pivot; otherwise
      // the loop would never end.
      if (i <= j) {
        const uint32_t t = Load32(base, at(i));
        Store32(base, at(i), Load32(base, at(j)));
        Store32(base, at(j), t);
        ++i;
        --j;
      }
    } while (i <= j);
    // A left part of one element or none needs no call, which also keeps low from exceeding high
    // in the nested sort.
    if (low < j) slots::SendCandidateSort.Call(ctx, base, record, array, static_cast<int32_t>(low),
                                               static_cast<int32_t>(j));
    // At most one element is left on the right, so the range is in order; otherwise the loop goes
    // on with i to high.
    if (i >= high) break;
    low = i;
  }
}
