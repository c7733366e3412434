/*
 * Moves peer records between a free list and the list of records in use, and walks the latter with
 * an iterator that can pass over local and non-live records. SlotTake pops and restarts a record,
 * SlotListLink then makes it the newest, and SlotListUnlink has to come before SlotFreeListPush
 * because both lists share the record's next field. Each peer also heads a list of players linked
 * through fields inside the player objects. The list header is shared by all of this code, which
 * takes no lock itself.
 */
#include "net_records/peer_slots.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"

using namespace tb;

namespace {

void skip_local(uint8_t* base, SlotIterator& it) {
  while (it.current != 0 && Peer(base, it.current).local != 0) it.current = Peer(base, it.current).next;
}

// Steps through SafeIterAdvance instead of following next directly, so that mode 1 goes on
// skipping local records between two live ones.
void skip_not_live(PPCContext& ctx, uint8_t* base, uint32_t iterator) {
  auto& it = View<SlotIterator>(base, iterator);
  if (it.all_states != 0) return;
  while (it.current != 0 && Peer(base, it.current).live_state != kPeerLive)
    slots::SafeIterAdvance.Call(ctx, base, iterator);
}

}  // namespace

namespace tb {

void BindSlotIteratorOperations(uint8_t* base) {
  BindTableEntry(base, kSlotIteratorClass + kSlotIteratorAttachSlot, slots::SafeIterFirst, &ThroughSlot<slots::SafeIterFirst>);
}

void ForEachLivePeer(PPCContext& ctx, uint8_t* base, uint32_t mode, const std::function<void(uint32_t)>& f) {
  WalkLivePeers(ctx, base, mode, [&](uint32_t record) {
    f(record);
    // The constant true means f cannot end the walk; a caller that needs to stop early uses
    // WalkLivePeers.
    return true;
  });
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(NetSessionObjectGet) { return PeerList(base).local; }
TB_GUEST_SIGNED_FUNCTION(NetSessionObjectGetAlias) { return PeerList(base).local; }

TB_GUEST_SIGNED_FUNCTION(LobbyManagerGet) { return Load32(base, kLobbyManagerPtr); }

TB_GUEST_SIGNED_FUNCTION(SlotListLink, uint32_t r) {
  auto& list = PeerList(base);
  auto& record = Peer(base, r);
  const uint32_t old = list.newest;
  if (old != 0) Peer(base, old).next = r;
  list.newest = r;
  record.previous = old;
  record.next = 0;
  if (list.oldest == 0) list.oldest = r;
  list.count += 1;
  // The local byte is read only at linking, so it has to be set beforehand, as SlotTake does.
  if (record.local != 0) list.local = r;
}

TB_GUEST_SIGNED_FUNCTION(SlotListUnlink, uint32_t r) {
  auto& list = PeerList(base);
  auto& record = Peer(base, r);
  const uint32_t next = record.next, previous = record.previous;
  if (previous != 0) Peer(base, previous).next = next;
  if (next != 0) Peer(base, next).previous = previous;
  if (list.oldest == r) list.oldest = next;
  if (list.newest == r) list.newest = previous;
  record.next = 0;
  record.previous = 0;
  // No other record is searched for: the local peer stays 0 until a record with its local byte set
  // is linked.
  if (list.local == r) list.local = 0;
  list.count -= 1;
}

TB_GUEST_SIGNED_FUNCTION(SlotFreeListPush, uint32_t r) {
  auto& list = PeerList(base);
  const uint32_t old = list.free;
  list.free = r;
  // With an empty free list the record's next is left alone, so it must arrive as 0, as
  // SlotListUnlink leaves it; SlotTake would otherwise make a stale link the new free head.
  if (old != 0) Peer(base, r).next = old;
}

TB_GUEST_SIGNED_FUNCTION(SlotTake, uint8_t local, int32_t connection) {
  auto& list = PeerList(base);
  const uint32_t r = list.free;
  if (r == 0) {
    return 0;
  }
  auto& record = Peer(base, r);
  record.local = local;
  record.connection = connection;
  // The record leaves the free list before its restart runs, and it is on neither list when
  // returned.
  list.free = record.next;
  record.next = 0;
  // Slot 1 of the record's class: the restart.
  CallRoutine(ctx, base, Load32(base, record.class_word + 4), {r});
  return r;
}

TB_GUEST_SIGNED_FUNCTION(SafeIterAttach, uint32_t it_address, uint32_t arg2) {
  auto& it = View<SlotIterator>(base, it_address);
  it.mode = arg2;
  it.current = PeerList(base).oldest;
  if (it.mode == 1) skip_local(base, it);
}

TB_GUEST_SIGNED_FUNCTION(SafeIterAdvance, uint32_t it_address) {
  auto& it = View<SlotIterator>(base, it_address);
  // Needs a current record, not 0. The link is read at this moment, so a record that
  // SlotListUnlink has just cleared ends the walk here.
  it.current = Peer(base, it.current).next;
  if (it.mode == 1) skip_local(base, it);
}

TB_GUEST_SIGNED_FUNCTION(ObjectFlagSetNotify, uint32_t object, uint32_t argument, uint32_t flag_word) {
  // Only the low byte counts: 0x100 is stored and passed on as 0, which on an iterator means live
  // records only. The store precedes the call because SafeIterFirst reads the flag.
  const uint8_t flag = static_cast<uint8_t>(flag_word);
  View<SlotIterator>(base, object).all_states = flag;
  SetArguments(ctx, {object, argument, flag});
  rex::CallIndirect(ctx, base, Load32(base, Load32(base, object) + kSlotIteratorAttachSlot));
}

TB_GUEST_SIGNED_FUNCTION(SafeIterFirst, uint32_t iterator, uint32_t mode) {
  slots::SafeIterAttach.Call(ctx, base, iterator, mode);
  skip_not_live(ctx, base, iterator);
}

TB_GUEST_SIGNED_FUNCTION(SafeIterNext, uint32_t iterator) {
  slots::SafeIterAdvance.Call(ctx, base, iterator);
  skip_not_live(ctx, base, iterator);
}

TB_GUEST_SIGNED_FUNCTION(ChildListAppend, uint32_t parent, uint32_t child) {
  auto& peer = Peer(base, parent);
  auto& links = View<ChildLinks>(base, child + kChildLinksOffset);
  // A player still on a list, this one or another peer's (a host change
  // that hands it over again), leaves it first: linked twice, it would close
  // the lists into a ring that no walk of the players gets out of.
  if (const uint32_t owner = links.owner; owner != 0) slots::ChildListRemove.Call(ctx, base, owner, child);
  // Read after the removal above, which can move the tail: appending B again to A, B first makes A
  // the last player, and B then links behind A.
  const uint32_t old = peer.last_player;
  if (old != 0) View<ChildLinks>(base, old + kChildLinksOffset).next = child;
  links.previous = old;
  peer.last_player = child;
  links.next = 0;
  if (peer.first_player == 0) peer.first_player = child;
  links.owner = parent;
  return parent;
}

// The parent must be the child's present owner, since only that peer's first and last player are
// corrected.
TB_GUEST_SIGNED_FUNCTION(ChildListRemove, uint32_t parent, uint32_t child) {
  auto& peer = Peer(base, parent);
  auto& links = View<ChildLinks>(base, child + kChildLinksOffset);
  const uint32_t next = links.next, previous = links.previous;
  if (previous != 0) View<ChildLinks>(base, previous + kChildLinksOffset).next = next;
  if (next != 0) View<ChildLinks>(base, next + kChildLinksOffset).previous = previous;
  if (peer.first_player == child) peer.first_player = next;
  if (peer.last_player == child) peer.last_player = previous;
  links.previous = 0;
  links.next = 0;
  links.owner = 0;
}

TB_GUEST_SIGNED_FUNCTION(ListIterBegin, uint32_t arg1, uint32_t arg2) {
  auto& it = View<ChildListIterator>(base, arg1);
  it.parent = arg2;
  it.current = Peer(base, arg2).first_player;
  return it.current;
}

TB_GUEST_SIGNED_FUNCTION(ListIterNext, uint32_t arg1) {
  auto& it = View<ChildListIterator>(base, arg1);
  // ChildListRemove clears this link, so a walk that removes its current player has to fetch the
  // next one first.
  it.current = View<ChildLinks>(base, it.current + kChildLinksOffset).next;
  return it.current;
}

// The peer records' own reads and writes, which every network layer asks.
TB_GUEST_SIGNED_FUNCTION(PeerSlotSelect, uint32_t r, uint32_t out) {
  const auto& p = Peer(base, r);
  uint32_t selector = p.local_base_selector;
  // While a time base is pending the other of the two is chosen: selector 0 becomes 1, so out
  // receives 1 and local_bases[1] is returned.
  if (p.pending_time_base != 0) selector = 1 - selector;
  Store32(base, out, selector);
  return p.local_bases[selector & 1];
}

TB_GUEST_SIGNED_FUNCTION(PeerSlotWordGet, uint32_t arg1,
                         uint32_t arg2) { return Peer(base, arg1).remote_bases[arg2 & 1]; }

// The three goes into the connect retry count; live_state is not touched.
TB_GUEST_SIGNED_FUNCTION(PeerStateSetThree, uint32_t arg1) { Peer(base, arg1).connect_retries = 3; }

TB_GUEST_SIGNED_FUNCTION(PeerFindById, uint32_t arg1) {
  const uint32_t ref = slots::IdMapFind.Call(ctx, base, kPeerIdMap, arg1);
  // Offset 8 matches the object word of a PeerRefNode, the record that the id entry names.
  return ref != 0 ? Load32(base, ref + 8) : 0;
}

TB_GUEST_SIGNED_FUNCTION(PeerFlagSet, uint32_t arg1, uint8_t arg2) {
  Peer(base, arg1).flag_a = arg2;
  return arg2;
}
