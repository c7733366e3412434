#pragma once
// The peer records' list: the records in use on one doubly linked list from
// the oldest to the newest, the unused ones on a free list, the walks over
// them and each peer's list of players. The record itself belongs to the
// network core; the fields the list code touches are named here so both
// sides read one layout.
#include <functional>

#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kPeerIdInvalid = 0xFFFFFFFF;
inline constexpr uint32_t kPeerLive = 2;
inline constexpr uint32_t kPeerRefLive = 2;
inline constexpr uint32_t kPeerRefStale = 4;

// key = peer id, object = the record; kind 1 for the id entry, 2/4 for the
// self reference.
struct PeerRefNode {
  be<uint32_t> class_word;
  be<uint32_t> key;
  be<uint32_t> object;
  be<uint32_t> kind;
};
static_assert(sizeof(PeerRefNode) == 16);

struct PeerRecord {
  be<uint32_t> class_word;          // +0
  be<uint32_t> next;                // +4 toward the newest; the free list's link
  be<uint32_t> previous;            // +8
  uint8_t local;                    // +12 this console's own record
  uint8_t pad13[3];
  be<int32_t> connection;           // +16 -1 for this console
  be<uint32_t> first_player;        // +20
  be<uint32_t> last_player;         // +24
  be<uint32_t> live_state;          // +28 2 while the peer takes part
  be<float> float_a;                // +32
  uint8_t lobby_owner;              // +36
  uint8_t pad37[3];
  be<uint64_t> peer_key;            // +40
  PeerRefNode id_entry;             // +48 key +52 is the peer id
  be<int32_t> record_index;         // +64
  be<uint32_t> send_time;           // +68
  be<uint32_t> seen_time;           // +72
  uint8_t seen;                     // +76
  uint8_t pad77[3];
  be<uint32_t> pending_heartbeat;   // +80
  be<float> latency;                // +84
  be<int32_t> hand_over_state;      // +88
  uint8_t state_byte;               // +92
  uint8_t time_base_flipped;        // +93
  uint8_t pad94[2];
  be<uint32_t> local_base_selector; // +96
  be<uint32_t> local_bases[2];      // +100
  be<uint32_t> pending_time_base;   // +108
  be<uint32_t> time_base_delivered; // +112
  uint8_t remote_base_received;     // +116
  uint8_t pad117[3];
  be<uint32_t> remote_base_selector;  // +120
  be<uint32_t> remote_bases[2];     // +124
  uint8_t flag_a;                   // +132
  uint8_t flag_b;                   // +133
  uint8_t flag_c;                   // +134
  uint8_t pad135;
  be<int32_t> connect_retries;      // +136
  be<int32_t> retry_started;        // +140
  uint8_t wait_flag;                // +144
  uint8_t pad145[3];
  be<uint32_t> wait_start;          // +148
  uint8_t registration_acked;       // +152
  uint8_t pad153[3];
  be<int32_t> send_budget;          // +156 bits per second
  be<float> floats_bc[2];           // +160
  be<uint32_t> restart_time;        // +168
  be<uint32_t> word172;             // +172
  be<int32_t> countdown_active;     // +176
  be<float> countdown;              // +180
  be<float> idle_time;              // +184
  be<float> session_time;           // +188
  uint8_t two_bytes[2];             // +192
  uint8_t pad194[2];
  be<float> send_interval_factor;   // +196
  be<uint32_t> state_words[2];      // +200
  be<uint32_t> counted_vote;        // +208
  be<uint32_t> vote_seen_time;      // +212
  uint8_t id_list_selector;         // +216
  uint8_t counter_advanced;         // +217
  uint8_t counter_byte;             // +218
  uint8_t pad219;
  be<uint32_t> counter_word;        // +220
  uint8_t counter_clear;            // +224
  uint8_t pad225[3];
  PeerRefNode self_ref;             // +228 kind +240: 2 active, 4 not
  uint8_t properties[1004];         // +244 the peer's property list
  be<uint32_t> owner;               // +1248
  uint8_t check_byte;               // +1252
  uint8_t pad1253[3];
  be<float> last_float;             // +1256
  uint8_t pad1260[4];
};
static_assert(offsetof(PeerRecord, id_entry) == 48 && offsetof(PeerRecord, send_time) == 68);
static_assert(offsetof(PeerRecord, flag_a) == 132 && offsetof(PeerRecord, countdown_active) == 176);
static_assert(offsetof(PeerRecord, send_interval_factor) == 196 && offsetof(PeerRecord, counter_clear) == 224);
static_assert(offsetof(PeerRecord, self_ref) == 228 && offsetof(PeerRecord, owner) == 1248);
static_assert(sizeof(PeerRecord) == 1264);

inline constexpr uint32_t kPeerProperties = offsetof(PeerRecord, properties);

// The peer list: the first four words are the list header the walks read.
struct PeerSlotList {
  be<uint32_t> local;   // last record linked with its local byte set
  be<uint32_t> oldest;  // walks start here
  be<uint32_t> newest;
  be<uint32_t> count;
  be<uint32_t> free;    // first unused record
};
static_assert(sizeof(PeerSlotList) == 20);

inline constexpr uint32_t kPeerSlotList = 0x8307E7F8;

// On the caller's stack for one walk.
struct SlotIterator {
  be<uint32_t> class_word;
  be<uint32_t> mode;     // 1 skips records with the local byte
  be<uint32_t> current;  // 0 at the end
  uint8_t all_states;    // 0: only records in the live state
  uint8_t pad13[3];
};
static_assert(sizeof(SlotIterator) == 16);
inline constexpr uint32_t kSlotIteratorClass = 0x820188A4;
inline constexpr uint32_t kSlotIteratorBaseClass = 0x82018894;

struct ChildListIterator {
  be<uint32_t> class_word;
  be<uint32_t> parent;
  be<uint32_t> current;
};

// Links of a network player on its peer's list.
struct ChildLinks {
  be<uint32_t> owner;
  be<uint32_t> next;
  be<uint32_t> previous;
};
// Where they sit in a network object: owner +12, then the list's links.
inline constexpr uint32_t kChildLinksOffset = 12;

inline PeerSlotList& PeerList(uint8_t* base) { return View<PeerSlotList>(base, kPeerSlotList); }
inline PeerRecord& Peer(uint8_t* base, uint32_t record) { return View<PeerRecord>(base, record); }

// The iterator class's operation 1, the attach to the list that
// ObjectFlagSetNotify runs.
inline constexpr uint32_t kSlotIteratorAttachSlot = 4;
// Binds the attach where the image's iterator class names it.
void BindSlotIteratorOperations(uint8_t* base);

// A walk in host code through SafeIterFirst and SafeIterNext, its iterator
// in a guest frame: f(record) for every live record (mode 1 skips this
// console's), so removal under the walk behaves as in the game's walks.
void ForEachLivePeer(PPCContext& ctx, uint8_t* base, uint32_t mode, const std::function<void(uint32_t)>& f);

}  // namespace tb

// () -> this console's own record on the list, 0 when none.
TB_DECLARE_GUEST_SIGNED(NetSessionObjectGet, 0x82164500, uint32_t())
// () -> the same record, through the second copy of this accessor.
TB_DECLARE_GUEST_SIGNED(NetSessionObjectGetAlias, 0x82151C68, uint32_t())
// (record): linked as the newest; the local peer when its local byte is set.
TB_DECLARE_GUEST_SIGNED(SlotListLink, 0x82164510, void(uint32_t))
// (record): unlinked; both its links cleared.
TB_DECLARE_GUEST_SIGNED(SlotListUnlink, 0x82164568, void(uint32_t))
// (record): the first unused record.
TB_DECLARE_GUEST_SIGNED(SlotFreeListPush, 0x821645F0, void(uint32_t))
// (local byte, connection) -> the first unused record, restarted, or 0.
TB_DECLARE_GUEST_SIGNED(SlotTake, 0, uint32_t(uint8_t, int32_t))
// (iterator, mode); (iterator).
TB_DECLARE_GUEST_SIGNED(SafeIterAttach, 0x82164728, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SafeIterAdvance, 0x82164770, void(uint32_t))
// (iterator with class word and all-states byte set, mode): current := the
// first wanted record; (iterator): the next one. Without all-states only
// records in the live state are wanted.
TB_DECLARE_GUEST_SIGNED(SafeIterFirst, 0x82152C88, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SafeIterNext, 0x82152D08, void(uint32_t))
// (object, argument, flag byte): the flag stored in the object's flag byte
// (an iterator's all-states byte), then its operation 1 with all three.
TB_DECLARE_GUEST_SIGNED(ObjectFlagSetNotify, 0, void(uint32_t, uint32_t, uint32_t))
// (parent, child) -> parent: the child appended to the parent's players.
TB_DECLARE_GUEST_SIGNED(ChildListAppend, 0, uint32_t(uint32_t, uint32_t))
// (parent, child): unlinked, its links and owner cleared.
TB_DECLARE_GUEST_SIGNED(ChildListRemove, 0, void(uint32_t, uint32_t))
// (iterator, parent) -> first child; (iterator) -> next child, 0 at the end.
TB_DECLARE_GUEST_SIGNED(ListIterBegin, 0x821647B8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ListIterNext, 0x821647C8, uint32_t(uint32_t))

namespace tb {

// A walk that allocates nothing: f(record) for every wanted record of a
// SafeIterFirst / SafeIterNext walk (mode 0: every member, this console's
// included); f answers false to stop.
template <typename F>
void WalkLivePeers(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& f) {
  GuestFrame frame(ctx, sizeof(SlotIterator));
  const uint32_t iterator = frame.locals();
  auto& it = View<SlotIterator>(base, iterator);
  it.class_word = kSlotIteratorClass;
  it.all_states = 0;
  slots::SafeIterFirst.Call(ctx, base, iterator, mode);
  while (it.current != 0) {
    if (!f(static_cast<uint32_t>(it.current))) break;
    slots::SafeIterNext.Call(ctx, base, iterator);
  }
  it.class_word = kSlotIteratorBaseClass;
}

}  // namespace tb
