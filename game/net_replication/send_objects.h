#pragma once
// Send objects: replicated objects that the per-frame send step writes to
// the peers, each keeping the time it last went to each peer.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSendTimeSlots = 8;

struct SendObject {
  be<uint32_t> class_word;                   // +0
  be<uint32_t> next;                         // +4 toward the list's end
  be<uint32_t> previous;                     // +8
  be<uint32_t> state;                        // +12 kSendObjectNew until first sent
  be<uint32_t> sent_at[kSendTimeSlots];      // +16 network ms, by peer id
  be<uint32_t> budgeted;                     // +48 0: written to every served peer
};
static_assert(sizeof(SendObject) == 52 && offsetof(SendObject, budgeted) == 48);

struct SendObjectList {
  be<uint32_t> head;
  be<uint32_t> tail;
};

inline constexpr uint32_t kSendObjectList = 0x8307E89C;
inline constexpr uint32_t kSendObjectClass = 0x820196EC;
inline constexpr uint32_t kSendObjectNew = 4;
// Class slots (bytes): once a frame before the peers; write to a peer;
// (object, peer) -> byte, non-zero when it wants to go to that peer.
inline constexpr uint32_t kSendObjectPrepareSlot = 8;
inline constexpr uint32_t kSendObjectWriteSlot = 12;
inline constexpr uint32_t kSendObjectWantsSlot = 20;

// Peer ids run to 127 but an object keeps eight send times: an id of 8 or
// more shares the entry of id mod 8 rather than reaching past the eight.
inline constexpr uint32_t SendTimeSlot(uint32_t peer_id) { return peer_id % kSendTimeSlots; }

inline SendObjectList& SendObjects(uint8_t* base) { return View<SendObjectList>(base, kSendObjectList); }

}  // namespace tb

// () -> the send object list's head word.
TB_DECLARE_GUEST_SIGNED(NetObjectRecordAddrA, 0x82165FB8, uint32_t())
// (object) -> object: the base part made and appended to the list, new,
// budgeted, every send time now.
TB_DECLARE_GUEST_SIGNED(SendObjectInit, 0x82165FC8, uint32_t(uint32_t))
// (object): off the list, its links cleared.
TB_DECLARE_GUEST_SIGNED(SendObjectUnlink, 0x82166068, void(uint32_t))
// (object, time, peer record): the time it last went to that peer.
TB_DECLARE_GUEST_SIGNED(WordStoreAt, 0x821660E0, void(uint32_t, uint32_t, uint32_t))
// ({peer record, now}, object A, object B) -> 1 when A went to the peer
// longer ago than B.
TB_DECLARE_GUEST_SIGNED(SendTimeCompare, 0x821660F8, uint32_t(uint32_t, uint32_t, uint32_t))
