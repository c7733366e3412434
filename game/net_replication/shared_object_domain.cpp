// Owner domain 3 of the property layer: how a shared object is named inside
// property messages, whose received values it takes, the lobby's broadcasts
// walked over the shared-object list, and the applies of the presence
// query, the pin and the notification.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// f(object, list) for every shared object with a property list; f answers
// false to stop.
template <typename F>
void sd_each_shared_list(uint8_t* base, F&& f) {
  // The next link is read after f returns, so f must not free or unlink the object it is given.
  for (uint32_t o = Load32(base, kSharedObjectList); o != 0; o = Shared(base, o).next) {
    const uint32_t list = Shared(base, o).property_list;
    if (list != 0 && !f(o, list)) return;
  }
}

// Gives the object's address, kept at +8 of the map entry, or 0 when the id is not in the map.
uint32_t sd_shared_by_id(PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t entry = slots::IdMapFind.Call(ctx, base, kSharedObjectMap, id);
  return entry != 0 ? Load32(base, entry + 8) : 0;
}

// Runs one fixed routine on each property list, with word as its second argument.
// sd_each_list_virtual differs in that the routine comes from each list's own class table.
void sd_each_list_call(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t)>>& slot,
                       uint32_t word) {
  sd_each_shared_list(base, [&](uint32_t, uint32_t list) {
    slot.Call(ctx, base, list, word);
    return true;
  });
}

void sd_each_list_virtual(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t word) {
  sd_each_shared_list(base, [&](uint32_t, uint32_t list) {
    CallVirtual(ctx, base, list, slot, {word});
    return true;
  });
}

// The bit is chosen by the peer's record_index, not its id. An index below 0 or at the limit and
// beyond is ignored, so no write lands outside the bit set.
void sd_peer_bit(uint8_t* base, uint8_t* bits, uint32_t peer, bool on) {
  const int32_t index = Peer(base, peer).record_index;
  if (index >= 0 && index < static_cast<int32_t>(kPeerIndexLimit)) SetPeerBit(bits, static_cast<uint32_t>(index), on);
}

// The lookup is given the address of the ref inside the message, not the ref's value.
uint32_t sd_presence_lookup(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return slots::ObjectIdMapLookup.Call(ctx, base, m + static_cast<uint32_t>(offsetof(PresenceQueryMessage, ref)));
}
uint32_t sd_presence_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
}

// An answer: 1 once done with, 0 to be held and applied again.
uint32_t sd_presence_answer_apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  // With no active session there is nothing to record, so the answer is finished with at once.
  if (slots::NetSessionActiveGet.Call(ctx, base) == 0) return 1;
  // An object that is gone here, or a connection with no peer, also ends the answer, and this is
  // tested again on each later apply.
  const uint32_t object = sd_presence_lookup(ctx, base, m), peer = sd_presence_peer(ctx, base, m);
  if (object == 0 || peer == 0) return 1;
  auto& answer = View<PresenceQueryMessage>(base, m);
  const float t = answer.waited;
  const float threshold = ImageFloat(base, kPresenceHoldThreshold);
  // The waited field also tells the first apply from later ones: below the threshold the answer
  // has not been looked at yet, from the threshold on it is being held.
  if (t < threshold) {
    if (answer.present != 0) {
      sd_peer_bit(base, Shared(base, object).present, peer, true);
      return 1;
    }
    // A negative answer sets no bit. Raising waited to the threshold sends the next apply past
    // this branch and into the timed wait below.
    answer.waited = threshold;
    return 0;
  }
  slots::NetFloatGet.Call(ctx, base);
  // NetFloatGet leaves its result in f1, so it is taken before another call can overwrite the
  // register. Each held apply adds it to waited, and the answer ends once the sum passes
  // kPresenceHoldEnd.
  const float waited = t + static_cast<float>(ctx.f1.f64);
  View<PresenceQueryMessage>(base, m).waited = waited;
  return waited > ImageFloat(base, kPresenceHoldEnd) ? 1 : 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SharedObjectStaticInit) {
  TB_CALL(SharedObjectMapInit);
  TB_CALL(SharedObjectNotifyClassRegister);
  TB_CALL(SharedObjectPinClassRegister);
  TB_CALL(OwnershipRequestClassRegister);
  TB_CALL(OwnershipReplyClassRegister);
  TB_CALL(OwnershipAnnounceClassRegister);
  TB_CALL(OwnershipTakeClassRegister);
  TB_CALL(OwnershipTakeReplyClassRegister);
  TB_CALL(PresenceQueryClassRegister);
  slots::LobbyHandlerInit.Call(ctx, base, kSharedObjectHandler, kSharedObjectDomain);
  // Stored after LobbyHandlerInit, so the handler keeps this class word whatever the init put
  // there.
  View<LobbyHandler>(base, kSharedObjectHandler).class_word = kSharedObjectHandlerClass;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectHandlerDelete, uint32_t handler, uint32_t flags) {
  View<LobbyHandler>(base, handler).class_word = kSharedObjectHandlerClass;
  // The second store is the one that lasts, the usual order of a destructor chain: own class
  // first, then the base. The handler is then freed only if bit 0 of flags is set.
  View<LobbyHandler>(base, handler).class_word = kLobbyHandlerBaseClass;
  if (flags & 1) slots::GameFree.Call(ctx, base, handler);
  return handler;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectsRebuild) {
  sd_each_shared_list(base, [&](uint32_t o, uint32_t list) {
    slots::PropertyListRebuild.Call(ctx, base, list);
    // The owner is read after the rebuild and passed to the list's class slot 24; an object with
    // owner 0 gets the rebuild alone.
    if (const uint32_t owner = Shared(base, o).owner) CallVirtual(ctx, base, list, 24, {owner});
    return true;
  });
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectsStart, uint32_t, uint32_t arg2) { sd_each_list_virtual(ctx, base, 12, arg2); }
TB_GUEST_SIGNED_FUNCTION(SharedObjectsCallA, uint32_t, uint32_t arg2) { sd_each_list_virtual(ctx, base, 16, arg2); }
TB_GUEST_SIGNED_FUNCTION(SharedObjectsCallB, uint32_t, uint32_t arg2) { sd_each_list_virtual(ctx, base, 20, arg2); }

// Answers 1 when no shared object has a property list, and otherwise only if every list passes
// NoneFlaggedTest. The walk stops at the first that fails.
TB_GUEST_SIGNED_FUNCTION(SharedObjectsReady) {
  uint32_t ready = 1;
  sd_each_shared_list(base, [&](uint32_t, uint32_t list) {
    // Only the low byte of the result counts, so the upper bits are masked off before the test.
    if ((slots::NoneFlaggedTest.Call(ctx, base, list) & 0xFF) == 0) ready = 0;
    return ready != 0;
  });
  return ready;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectsDiscardPending) {
  sd_each_shared_list(base, [&](uint32_t, uint32_t list) {
    slots::PropertyListDiscardPending.Call(ctx, base, list);
    return true;
  });
}
TB_GUEST_SIGNED_FUNCTION(SharedObjectsResetForPeer, uint32_t,
                         uint32_t peer) { sd_each_list_call(ctx, base, slots::PropertyListResetAll, peer); }
TB_GUEST_SIGNED_FUNCTION(SharedObjectsForgetPeer, uint32_t,
                         uint32_t peer) { sd_each_list_call(ctx, base, slots::PropertyListForgetPeer, peer); }

// The wire order is property index, kind, then the id for kind 0 alone. SharedObjectRefRead
// follows the same order and the same conditions.
TB_GUEST_SIGNED_FUNCTION(SharedObjectRefWrite, uint32_t handler, uint32_t stream, uint32_t ref, uint32_t definition) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // With index_bits at 0 no index is sent. The reader makes the same test on its own handler, so
  // both ends need the same width or every later field shifts.
  if (bits > 0)
    slots::BitStreamWrite.Call(ctx, base, stream,
                               static_cast<uint32_t>(View<PropertyDefinition>(base, definition).index.get()), static_cast<uint32_t>(bits));
  const auto& r = View<SharedObjectDomainRef>(base, ref);
  const uint32_t kind = r.kind;
  slots::BitStreamWrite.Call(ctx, base, stream, kind, kRefKindBits);
  if (kind == 0) slots::BitStreamWrite.Call(ctx, base, stream, static_cast<uint32_t>(r.id), kRefIdBits);
}

// The definition word is left as it is: the wire names no definition of a
// shared object's property, so the property message reader drops the message.
TB_GUEST_SIGNED_FUNCTION(SharedObjectRefRead, uint32_t handler, uint32_t stream, uint32_t ref) {
  const int32_t bits = View<LobbyHandler>(base, handler).index_bits;
  // The index is read only to bring the stream to the kind; its value is dropped.
  if (bits > 0) slots::BitStreamRead.Call(ctx, base, stream, static_cast<uint32_t>(bits));
  const uint32_t kind = slots::BitStreamRead.Call(ctx, base, stream, kRefKindBits);
  // Other kinds carry no id on the wire, so reading one would eat bits of the next field; the ref
  // gets id 0 instead.
  const uint32_t id = kind == 0 ? slots::BitStreamRead.Call(ctx, base, stream, kRefIdBits) : 0;
  auto& r = View<SharedObjectDomainRef>(base, ref);
  r.id = static_cast<uint16_t>(id);
  r.kind = static_cast<uint16_t>(kind);
  r.domain = kSharedObjectDomain;
  r.byte8 = 0;
}

// Gives 0 when the ref is not of kind 0, the definition is 0, the id is unknown or the object has
// no property list. Otherwise the definition's index picks the property from the list.
TB_GUEST_SIGNED_FUNCTION(SharedObjectPropertyFind, uint32_t, uint32_t ref, uint32_t definition) {
  uint32_t property = 0;
  const auto& r = View<SharedObjectDomainRef>(base, ref);
  if (r.kind == 0 && definition != 0) {
    const uint32_t object = sd_shared_by_id(ctx, base, r.id);
    if (object != 0 && Shared(base, object).property_list != 0)
      property = slots::PropertyListGet.Call(ctx, base, static_cast<uint32_t>(Shared(base, object).property_list),
                                             static_cast<uint32_t>(View<PropertyDefinition>(base, definition).index.get()));
  }
  return property;
}

// Takes a received value only if object, property and sender are all known and the sender may set
// it. In the other cases the result stays 1 and the value is left unapplied; only
// PropertyReceiveValue can change the result.
TB_GUEST_SIGNED_FUNCTION(SharedObjectPropertyValueApply, uint32_t handler, uint32_t m) {
  const uint32_t owner_ref = m + kMessageOwnerAt;
  const auto& named = View<SharedObjectDomainRef>(base, owner_ref);
  const uint32_t object = named.kind == 0 ? sd_shared_by_id(ctx, base, named.id) : 0;
  // The property is found through the handler's class slot, while the object is looked up
  // separately above because its owner is needed for the sender test.
  const uint32_t property = CallVirtual(ctx, base, handler, kHandlerFindSlot, {owner_ref, Load32(base, m + kMessageDefinitionAt)});
  uint32_t result = 1;
  if (object != 0 && property != 0) {
    const uint32_t sender = slots::SlotPeerGet.Call(ctx, base,
                                                    static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
    if (sender != 0) {
      const uint32_t owner = Shared(base, object).owner;
      // With spare34 at 0 the value may come from the object's owner, or from any peer if the
      // owner is local. Say remote peer A owns the object: a value from B is dropped, one from A
      // is taken. With spare34 set, only a sender marked lobby_owner counts. The owner != 0 test
      // keeps Peer from being asked for record 0.
      const bool allowed = View<Property>(base, property).spare34 == 0
                               ? sender == owner || (owner != 0 && Peer(base, owner).local != 0)
                               : Peer(base, sender).lobby_owner != 0;
      if (allowed) result = slots::PropertyReceiveValue.Call(ctx, base, property, m);
    }
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectsDeleteAll) {
  // The head is read afresh each round instead of following o's next link, since o may already be
  // freed by then. If the head has not moved, the loop stops, as it would otherwise run for ever
  // on the same object.
  for (uint32_t o = Load32(base, kSharedObjectList); o != 0; o = Load32(base, kSharedObjectList)) {
    CallVirtual(ctx, base, o, 0, {1});  // the object's deleting destructor
    if (Load32(base, kSharedObjectList) == o) break;  // a destructor that left it on the list
  }
}

// One message class serves both ways, told apart by the query field. A query is answered on the
// connection it came from and is done with at once, even if no memory was left for an answer. An
// answer goes to sd_presence_answer_apply, which may ask to have it held.
TB_GUEST_SIGNED_FUNCTION(PresenceQueryApply, uint32_t m) {
  auto& q = View<PresenceQueryMessage>(base, m);
  if (q.query != 0) {
    // Present means no more than that the ref resolves to an object on this console.
    const uint8_t present = sd_presence_lookup(ctx, base, m) != 0 ? 1 : 0;
    const uint32_t a = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PresenceQueryMessage)));
    if (a != 0) {
      // The clearing has to come before MessageHeaderDefaults, or it would wipe the header again.
      std::memset(rex::GuestToHost(base, a), 0, sizeof(PresenceQueryMessage));
      MessageHeaderDefaults(base, a, kPresenceMessageClass);
      auto& answer = View<PresenceQueryMessage>(base, a);
      answer.query = 0;
      answer.ref = View<PresenceQueryMessage>(base, m).ref;
      answer.waited = ImageFloat(base, kPresenceWaitStart);
      answer.present = present;
      // The delivery settings are made before the message is handed to the queue.
      slots::NetMessageSetDelivery.Call(ctx, base, a, static_cast<int32_t>(kPropertyResendMs),
                                        static_cast<int32_t>(0xFFFFFFFFu));
      slots::NetMessageQueue.Call(ctx, base, a, static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
    }
    return 1;
  }
  return sd_presence_answer_apply(ctx, base, m);
}

// Destroying a query clears the peer's bit in the object's query set. Destroying an answer leaves
// the bits alone.
TB_GUEST_SIGNED_FUNCTION(PresenceQueryDestroy, uint32_t m) {
  View<NetMessage>(base, m).class_word = kPresenceMessageClass;
  if (View<PresenceQueryMessage>(base, m).query != 0) {
    // Both lookups read fields of m, so they come before the release below.
    const uint32_t object = sd_presence_lookup(ctx, base, m), peer = sd_presence_peer(ctx, base, m);
    if (object != 0 && peer != 0) sd_peer_bit(base, Shared(base, object).query, peer, false);
  }
  View<NetMessage>(base, m).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectPinApply, uint32_t arg1) {
  const uint32_t object = slots::ObjectIdMapLookup.Call(ctx, base,
                                                        arg1 + static_cast<uint32_t>(offsetof(SharedObjectPinMessage, ref)));
  // An unknown object is passed over, and the message still counts as handled.
  if (object != 0) Shared(base, object).pinned = 1;
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(SharedObjectNotifyApply, uint32_t m) {
  const auto& n = View<SharedObjectNotifyMessage>(base, m);
  if (n.ref.kind == 0) {
    const uint32_t mode = n.mode;
    if (const uint32_t object = sd_shared_by_id(ctx, base, n.ref.id)) {
      // Only mode 1 hands on a value, as an address inside m that the object must not keep beyond
      // the message's life. Other modes pass 0.
      const uint32_t value_at = mode == 1 ? m + static_cast<uint32_t>(offsetof(SharedObjectNotifyMessage, value)) : 0;
      CallVirtual(ctx, base, object, kSharedObjectNotifySlot, {mode, value_at});
    }
  }
  // A ref of another kind or an unknown id also ends here, so the notification is dropped, not
  // held for an object that may appear later.
  return 1;
}
