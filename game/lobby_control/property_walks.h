#pragma once
// Small steps the property files share: a walk over the peer list that
// allocates nothing, and taking a property off the dirty list.
#include "net_records/properties.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"

namespace tb {

// f(record) for every wanted record of a SafeIterFirst / SafeIterNext walk
// (mode 0: every member, this console's included); f answers false to stop.
template <typename F>
void WalkLivePeers(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& f) {
  GuestFrame frame(ctx, sizeof(SlotIterator));
  const uint32_t iterator = frame.locals();
  auto& it = View<SlotIterator>(base, iterator);
  it.class_word = kSlotIteratorClass;
  it.all_states = 0;
  CallGuest(ctx, base, slots::SafeIterFirst, {iterator, mode});
  while (it.current != 0) {
    if (!f(static_cast<uint32_t>(it.current))) break;
    CallGuest(ctx, base, slots::SafeIterNext, {iterator});
  }
  it.class_word = kSlotIteratorBaseClass;
}

inline bool OnDirtyList(const uint8_t* base, uint32_t property) {
  const auto& p = View<Property>(const_cast<uint8_t*>(base), property);
  return p.dirty_next != 0 || p.dirty_previous != 0 || Load32(base, kPropertyDirtyHead) == property;
}

inline void UnlinkDirty(uint8_t* base, uint32_t property) {
  if (!OnDirtyList(base, property)) return;
  auto& p = View<Property>(base, property);
  const uint32_t next = p.dirty_next, previous = p.dirty_previous;
  if (Load32(base, kPropertyDirtyHead) == property) Store32(base, kPropertyDirtyHead, next);
  if (next != 0) View<Property>(base, next).dirty_previous = previous;
  if (previous != 0) View<Property>(base, previous).dirty_next = next;
  p.dirty_next = 0;
  p.dirty_previous = 0;
}

inline uint32_t PeerIndexOf(uint8_t* base, uint32_t peer) {
  return peer != 0 ? static_cast<uint32_t>(Peer(base, peer).record_index.get()) : kPeerIndexLimit;
}

}  // namespace tb
