/*
 * Keeps the doubly linked dirty list consistent when a property leaves it, and turns a peer record
 * into an index that callers can range-check.
 */
#pragma once
// Small steps the property files share: taking a property off the dirty
// list, and a peer's index.
#include "net_records/properties.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"

namespace tb {

// The head test is needed for a sole entry, whose two links are both 0.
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
  // Clearing both links makes OnDirtyList answer false, so a second unlink does nothing.
  p.dirty_next = 0;
  p.dirty_previous = 0;
}

// A peer of 0 gives kPeerIndexLimit, which fails the callers' range tests.
inline uint32_t PeerIndexOf(uint8_t* base, uint32_t peer) {
  return peer != 0 ? static_cast<uint32_t>(Peer(base, peer).record_index.get()) : kPeerIndexLimit;
}

}  // namespace tb
