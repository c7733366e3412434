// The lobby manager, the lobby and peer definitions and the domain handlers
// after the network's own start-up on one or two consoles.
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "net_records/net_object_records.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_transport/property_sync.h"
#include "net_transport/sync_states.h"
#include "support/guest_bench.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_lobby_flags.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_records/peer_slots.h"

namespace tb::test {
namespace {

using netconsoles::Alloc;

// The helpers take a console index and read or call in that console's own memory, because a guest
// address from one console means nothing in another's. Definition and Stream are fixed to console
// 0, so the tests compare their addresses only against console 0.
class LobbyManagerTest : public LobbyConsolesTest {
 protected:
  // Goes through the property's virtual slot instead of reading its stored bytes, so an option
  // whose class answers from the snapshot gives what the game would see.
  uint32_t Value(int i, uint32_t p) { return CallVirtual(M(i).ctx(), B(i), p, kPropertyValueSlot); }
  // The bytes just past console i's manager at m, which its loops over the properties never reach.
  std::vector<uint8_t> PastTheManager(int i, uint32_t m) {
    // Returns a copy of the 64 bytes, so one taken before a call can be compared with one taken
    // after it to catch a loop that runs a property too far.
    return {B(i) + m + kLobbyManagerSize, B(i) + m + kLobbyManagerSize + 64};
  }
  // Asks the block through its own getter, which gives 0 for an index at or past its count.
  uint32_t Definition(uint32_t block, uint32_t k) { return M(0).Call(slots::PropertyBlockGet, {block, k}).u32(); }
  uint32_t Stream() {
    const uint32_t bytes = Alloc(B(0), 64), stream = Alloc(B(0), sizeof(BitStream));
    M(0).Call(slots::BitStreamInit, {stream, bytes, 64});
    return stream;
  }
  // Tries each kind until the property's sync state answers to it. A property with no state
  // records a failure, and kToAll is returned only to give the caller a value; the test fails even
  // where kToAll was expected.
  SyncKind KindOf(int i, uint32_t p) {
    for (SyncKind k : {SyncKind::kToAll, SyncKind::kFromOwner, SyncKind::kToOne, SyncKind::kFromEachPeer,
                       SyncKind::kToEachPeer, SyncKind::kFromOwnerAlt})
      if (PropertySyncAs(B(i), p, k) != 0) return k;
    ADD_FAILURE() << "no sync state";
    return SyncKind::kToAll;
  }
};

TEST_F(LobbyManagerTest, AfterStartUpEveryLobbyPropertyHoldsItsDefault) {
  Start(1, 1);
  const uint32_t m = Lobby(0);
  ASSERT_NE(m, 0u);
  for (uint32_t k = 0; k < kLobbyProperties; ++k) {
    // Only properties 20 and 26 start at something other than zero. The all-ones word of property
    // 26 is its minimum, -1 read as 32 bits.
    const uint32_t expected = k == 20 ? 4 : k == 26 ? 0xFFFFFFFF : 0;
    EXPECT_EQ(Value(0, m + LobbyPropertyOffset(k)), expected) << "property " << k;
  }
  // The snapshot keeps an option at byte k - 10: option 20 is byte 10, and option 11, used by
  // later tests, is byte 1.
  EXPECT_EQ(Load8(B(0), m + kLobbySnapshot + 10), 4);
  // The options take the snapshot's classes, the last of them its limit's.
  const struct {
    uint32_t k, class_word;
  } classes[] = {{9, kLobbyStartPropertyClass},     {10, kSnapshotPropertyClass},
                 {19, kSnapshotPropertyClass},      {20, kSnapshotLimitPropertyClass},
                 {22, kLobbyPhasePropertyClass}};
  for (const auto& c : classes)
    EXPECT_EQ(View<Property>(B(0), m + LobbyPropertyOffset(c.k)).class_word, c.class_word) << "property " << c.k;
  // The host owns them: a set is taken.
  M(0).Call(slots::PropertySetUInt8, {m + LobbyPropertyOffset(20), 2});
  // 2 lies within the property's limits of 1 to 4 and differs from its default of 4, so reading it
  // back proves that the set was stored.
  EXPECT_EQ(Value(0, m + LobbyPropertyOffset(20)), 2u);
}

TEST_F(LobbyManagerTest, TheLobbyHandlerFindsAPropertyByItsDefinitionAndNoneWithoutOne) {
  Start(1, 1);
  const uint32_t d = Definition(kLobbyDefinitionBlock, 20);
  // The definition's index picks the property: definition 20 leads to the property at offset 20 of
  // this console's manager. A null definition gives 0.
  EXPECT_EQ(M(0).Call(slots::LobbyHandlerPropertyGet, {0, 0, d}).u32(), Lobby(0) + LobbyPropertyOffset(20));
  EXPECT_EQ(M(0).Call(slots::LobbyHandlerPropertyGet, {0, 0, 0}).u32(), 0u);
}

// A block that could not grow holds fewer definitions than the peer has
// properties: those past its end are left as they were, not linked to a
// definition at guest address 0.
TEST_F(LobbyManagerTest, PeerPropertiesPastTheirBlocksDefinitionsAreLeftUnlinked) {
  Start(1, 1);
  const uint32_t record = Record(0, 0), list = record + kPeerProperties;
  const uint32_t block = Alloc(B(0), sizeof(PropertyBlock));
  // The copy shares the real block's storage and only its count is cut to 2, so indexes 0 and 1
  // still resolve. The real block keeps its full count, which lets Definition go on answering for
  // the comparison below.
  View<PropertyBlock>(B(0), block) = View<PropertyBlock>(B(0), kPeerDefinitionBlock);
  View<PropertyBlock>(B(0), block).count = 2;
  View<PropertyList>(B(0), list).block = block;
  const uint32_t last = PeerProperty(record, kPeerPropertyCount - 1);
  // Taken before the re-link and required to be non-zero; otherwise the comparison after it could
  // pass with 0 on both sides.
  const uint32_t definition = View<Property>(B(0), last).definition;
  ASSERT_NE(definition, 0u);
  M(0).Call(slots::PeerPropertiesLink, {list});
  EXPECT_EQ(View<Property>(B(0), last).definition, definition);
  EXPECT_EQ(View<Property>(B(0), PeerProperty(record, 1)).definition, Definition(kPeerDefinitionBlock, 1));
}

// The width is the fewest bits that hold the count of values from minimum to maximum: 0 to 124 is
// 125 values in 7 bits, 1 to 4 is 4 values in 2 bits, and -1 to 127 is 129 values in 8 bits.
TEST_F(LobbyManagerTest, DefinitionsAreConfiguredInOrderWithTheirLimitsAndWidths) {
  Start(1, 1);
  struct Case {
    uint32_t k;
    uint32_t fallback, minimum, maximum, bits, variable;
  };
  for (const Case& c : std::initializer_list<Case>{{0, 0, 0, 124, 7, 0},
                                                   {20, 4, 1, 4, 2, 0},
                                                   {22, 0, 0, 2, 2, 0},
                                                   {26, 0xFFFFFFFF, 0xFFFFFFFF, 127, 8, 0},
                                                   {27, 0, 0, 15, 4, 0},
                                                   {91, 0, 0, 0xFFFFFFFF, 32, 1},
                                                   {94, 0, 0, 0xFFFFFFFF, 32, 1},
                                                   {95, 0, 0, 511, 9, 0},
                                                   {158, 0, 0, 511, 9, 0}}) {
    const uint32_t d = Definition(kLobbyDefinitionBlock, c.k);
    // The getter's answer must also be the address worked out from the offset table. The tests use
    // both ways to reach a definition, so they have to agree.
    ASSERT_EQ(d, kLobbyDefinitionBlock + LobbyDefinitionOffset(c.k)) << c.k;
    EXPECT_EQ(View<PropertyDefinition>(B(0), d).index, static_cast<int32_t>(c.k));
    EXPECT_EQ(View<PropertyDefinition>(B(0), d).domain, 0u);
    // Byte and word definitions lay out their limits differently, so the kind decides which view
    // is valid. The default is at offset 24 in both, but is read as one byte or as four.
    if (LobbyDefinitionOf(c.k).kind == kValueUInt8) {
      const auto& b = View<ByteDefinition>(B(0), d);
      EXPECT_EQ(Load8(B(0), d + 24), c.fallback) << c.k;
      EXPECT_EQ(b.minimum, c.minimum) << c.k;
      EXPECT_EQ(b.maximum, c.maximum) << c.k;
      EXPECT_EQ(b.bits, c.bits) << c.k;
    } else {
      const auto& w = View<WordDefinition>(B(0), d);
      EXPECT_EQ(Load32(B(0), d + 24), c.fallback) << c.k;
      EXPECT_EQ(w.minimum, c.minimum) << c.k;
      EXPECT_EQ(w.maximum, c.maximum) << c.k;
      EXPECT_EQ(w.bits, c.bits) << c.k;
      EXPECT_EQ(w.variable, c.variable) << c.k;
    }
  }
  const auto& block = View<PropertyBlock>(B(0), kLobbyDefinitionBlock);
  EXPECT_EQ(block.count, kLobbyProperties);
  // The capacity is more than the count, so the getter has to stop at the count: the index just
  // past the last definition gives 0, although the block has room there.
  EXPECT_EQ(block.capacity, 201u);
  EXPECT_EQ(Definition(kLobbyDefinitionBlock, kLobbyProperties), 0u);
  // The index width follows from the number of definitions. Lobby index 158 does not fit in 7
  // bits, which end at 127, so it takes 8; the 19 peer definitions do not fit in 4 bits, so they
  // take 5.
  EXPECT_EQ(View<LobbyHandler>(B(0), kLobbyDomainHandler).index_bits, 8);
  EXPECT_EQ(View<LobbyHandler>(B(0), kPeerDomainHandler).index_bits, 5);
  EXPECT_EQ(View<LobbyHandler>(B(0), kObjectDomainHandler).index_bits, 0) << "no object definitions yet";
}

// Peer byte limits are signed. Property 5 runs from -1 to 30, which is 32 values in 5 bits;
// properties 14 and 15 run from 0 to 64, which is 65 values and so needs 7.
TEST_F(LobbyManagerTest, PeerDefinitionsTakeTheirLimitsDefaultsAndWidths) {
  Start(1, 1);
  struct Case {
    uint32_t k;
    int32_t fallback, minimum, maximum;
    uint32_t bits;
  };
  for (const Case& c : std::initializer_list<Case>{{2, 0, 0, 2, 2}, {5, -1, -1, 30, 5}, {6, 0, 0, 5, 3},
                                                   {14, 4, 0, 64, 7}, {15, 4, 0, 64, 7}, {17, 0, 0, -1, 32}}) {
    const uint32_t d = Definition(kPeerDefinitionBlock, c.k);
    ASSERT_EQ(d, kPeerDefinitionBlock + PeerDefinitionOffset(c.k)) << c.k;
    EXPECT_EQ(View<PropertyDefinition>(B(0), d).domain, 2u);
    // Property 17 is a word, so the byte view below would read the wrong fields. Only its width is
    // compared here.
    if (c.k == 17) {
      EXPECT_EQ(View<WordDefinition>(B(0), d).bits, c.bits);
      continue;
    }
    const auto& b = View<ByteDefinition>(B(0), d);
    // The sign cast turns a stored 0xFF into -1; without it the byte would compare as 255 and the
    // case for property 5 would fail.
    EXPECT_EQ(static_cast<int8_t>(Load8(B(0), d + 24)), c.fallback) << c.k;
    EXPECT_EQ(static_cast<int8_t>(b.minimum), c.minimum) << c.k;
    EXPECT_EQ(static_cast<int8_t>(b.maximum), c.maximum) << c.k;
    EXPECT_EQ(b.bits, c.bits) << c.k;
  }
  EXPECT_EQ(PeerDefinitionOffset(18), 592u);
  EXPECT_EQ(View<PropertyBlock>(B(0), kPeerDefinitionBlock).count, kPeerDefinitions);
  // Every peer property of this console's record starts at its default.
  const uint32_t own = Record(0, 0);
  // The value comes back in a wider unsigned register, so it is narrowed to a signed byte before
  // it is compared with -1.
  EXPECT_EQ(static_cast<int8_t>(Value(0, PeerProperty(own, 5))), -1);
  EXPECT_EQ(Value(0, PeerProperty(own, 14)), 4u);
  EXPECT_EQ(Value(0, PeerProperty(own, 15)), 4u);
  for (uint32_t k : {0u, 4u, 6u, 16u, 17u, 18u}) EXPECT_EQ(Value(0, PeerProperty(own, k)), 0u) << k;
}

TEST_F(LobbyManagerTest, AFailedAllocationLeavesNoManagerAndTheDomainReady) {
  Start(1, 1);
  // Set after Start, which needs allocations of its own and has already made one manager. The
  // create call below therefore meets the failure, and the manager's address then reads 0 instead
  // of keeping the earlier one.
  fail_allocations_ = 1;
  ASSERT_FALSE(M(0).Call(slots::LobbyManagerCreate).stopped);
  EXPECT_EQ(Lobby(0), 0u);
  // With no manager there is no property left to wait for, so the domain must still report ready.
  // Only the low byte of the result carries the answer.
  EXPECT_EQ(CallVirtual(M(0).ctx(), B(0), kLobbyDomainHandler, kHandlerReadySlot) & 0xFF, 1u);
  // The main step runs here with no manager in place, as it would after a failed creation.
  M(0).Call(slots::LobbyMainStep);
}

TEST_F(LobbyManagerTest, TheLobbyDomainIsReadyWhileNoLobbyPropertyWaitsToAnnounce) {
  Start(1, 1);
  auto ready = [&] { return CallVirtual(M(0).ctx(), B(0), kLobbyDomainHandler, kHandlerReadySlot); };
  // A view of guest memory, so each write to announce_pending is what the next ready call reads.
  // One waiting property is enough to hold back the whole domain.
  auto& p = View<Property>(B(0), Lobby(0) + LobbyPropertyOffset(15));
  EXPECT_EQ(ready(), 1u);
  p.announce_pending = 1;
  EXPECT_EQ(ready(), 0u);
  p.announce_pending = 0;
  EXPECT_EQ(ready(), 1u);
}

TEST_F(LobbyManagerTest, APeerPropertyAddressIsTheIndexIn5BitsThenThePeerIdIn7) {
  Start(1, 1);
  const uint32_t s = Stream();
  const uint32_t ref = Alloc(B(0), sizeof(OwnerReference));
  View<OwnerReference>(B(0), ref).first = 9;
  CallVirtual(M(0).ctx(), B(0), kPeerDomainHandler, kHandlerWriteRefSlot, {s, ref, Definition(kPeerDefinitionBlock, 14)});
  // 5 bits of index and 7 bits of peer id make 12. Only the id and the index are sent; the reader
  // supplies the domain itself.
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(B(0), s)), 12u);
  const uint32_t bytes = View<BitStream>(B(0), s).buffer;
  // Index 14 fills bits 0 to 4 and id 9 starts at bit 5: 14 + 9 * 32 = 302, or 0x12E, so the first
  // byte is 0x2E and the second 0x01.
  EXPECT_EQ(Load8(B(0), bytes) | (Load8(B(0), bytes + 1) << 8), 14u | (9u << 5)) << "least significant bit first";
  // The last peer definition has index 18. Index 19 is the first without one and 31 is the largest
  // that 5 bits can carry; for both the reference is still filled in, and the definition comes out
  // as 0.
  for (uint32_t index : {14u, 19u, 20u, 31u}) {
    const uint32_t r = Stream();
    bitstream::Write(B(0), r, index, 5);
    bitstream::Write(B(0), r, 9, 7);
    // Brings the stream back to its start; without it the read would begin at bit 12, after the
    // fields just written.
    M(0).Call(slots::BitStreamReset, {r});
    const uint32_t out = Alloc(B(0), sizeof(OwnerReference)), definition_at = Alloc(B(0), 4);
    CallVirtual(M(0).ctx(), B(0), kPeerDomainHandler, kHandlerReadRefSlot, {r, out, definition_at});
    EXPECT_EQ(View<OwnerReference>(B(0), out).first, 9u);
    EXPECT_EQ(View<OwnerReference>(B(0), out).domain, 2u);
    EXPECT_EQ(Load32(B(0), definition_at), index < 19 ? Definition(kPeerDefinitionBlock, index) : 0u) << index;
  }
}

TEST_F(LobbyManagerTest, OwnerReferencesResolveThroughTheMapsOnly) {
  Start(2, 2);
  const uint32_t ref = Alloc(B(0), sizeof(OwnerReference));
  // The lambda passes the guest address and this view edits the same bytes, so changing a field
  // here redirects the next lookup.
  auto& r = View<OwnerReference>(B(0), ref);
  const uint32_t d14 = Definition(kPeerDefinitionBlock, 14);
  auto find = [&](uint32_t handler, uint32_t d) {
    return CallVirtual(M(0).ctx(), B(0), handler, kHandlerFindSlot, {ref, d});
  };
  // Each console's id is its index in these tests, so id 1 names console 1 and must lead to
  // console 0's record of it.
  r.first = 1;
  EXPECT_EQ(find(kPeerDomainHandler, d14), PeerProperty(Record(0, 1), 14));
  r.first = 5;
  EXPECT_EQ(find(kPeerDomainHandler, d14), 0u) << "an id no peer has";
  // 127 is the largest id that the 7-bit field can carry, and no peer has it either.
  r.first = 127;
  EXPECT_EQ(find(kPeerDomainHandler, d14), 0u);
  // An index past the peer's list.
  const uint32_t past = Alloc(B(0), sizeof(ByteDefinition));
  // A peer's list holds properties 0 to 18, so 19 is the first index past its end. The peer itself
  // is known, which leaves the index as the only reason for the 0.
  View<PropertyDefinition>(B(0), past).index = 19;
  r.first = 1;
  EXPECT_EQ(find(kPeerDomainHandler, past), 0u);
  // Network objects: only kind 2, only an object the map knows.
  r.first = 3;
  // The second field is the reference's kind. Kind 1 is turned away as not an object; kind 2 is
  // looked up, but no object stands under 3, so both end in 0.
  r.second = 1;
  EXPECT_EQ(find(kObjectDomainHandler, d14), 0u);
  r.second = 2;
  EXPECT_EQ(find(kObjectDomainHandler, d14), 0u);
}

// The two views must mirror each other or a value would have no sender or no receiver. For
// properties 0 to 3 the client sends to one and the host receives from each peer; for 4 and 5 the
// host sends to all and the client receives from the owner.
TEST_F(LobbyManagerTest, PeerBindingsDifferBetweenTheHostAndTheClients) {
  Start(2, 2);
  using K = SyncKind;
  // The host's record of the client, and the client's record of the host.
  const uint32_t on_host = Record(0, 1), on_client = Record(1, 0);
  // Only the first ten entries are given. From 10 on both views expect kFromOwner, which the loop
  // supplies itself, because the entries left out are zero and not a chosen kind.
  const K host_view[19] = {K::kFromEachPeer, K::kFromEachPeer, K::kFromEachPeer, K::kFromEachPeer, K::kToAll,
                           K::kToAll,        K::kFromOwner,    K::kFromOwnerAlt,  K::kToOne,        K::kFromOwner};
  const K client_view[19] = {K::kToOne,    K::kToOne,     K::kToOne,        K::kToOne, K::kFromOwner,
                             K::kFromOwner, K::kFromOwner, K::kFromOwnerAlt, K::kToOne, K::kFromOwner};
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k) {
    const K on_h = k < 10 ? host_view[k] : K::kFromOwner, on_c = k < 10 ? client_view[k] : K::kFromOwner;
    EXPECT_EQ(KindOf(0, PeerProperty(on_host, k)), on_h) << "host, property " << k;
    EXPECT_EQ(KindOf(1, PeerProperty(on_client, k)), on_c) << "client, property " << k;
  }
  // Each console's own record: its properties 6..18 are its own to send.
  EXPECT_EQ(KindOf(1, PeerProperty(Record(1, 1), 6)), K::kToAll);
  // The other half of the pairs above: what this console sends to each peer in property 7 arrives
  // elsewhere as kFromOwnerAlt, and what it receives from each peer in property 8 is sent
  // elsewhere as kToOne.
  EXPECT_EQ(KindOf(1, PeerProperty(Record(1, 1), 7)), K::kToEachPeer);
  EXPECT_EQ(KindOf(1, PeerProperty(Record(1, 1), 8)), K::kFromEachPeer);
  EXPECT_EQ(KindOf(1, PeerProperty(Record(1, 1), 4)), K::kFromOwner) << "the host's to set";
}

TEST_F(LobbyManagerTest, TheOptionsReadTheirSnapshotWhileAMatchRuns) {
  Start(1, 1);
  const uint32_t m = Lobby(0), p11 = m + LobbyPropertyOffset(11);
  // Byte 1 of the snapshot belongs to option 11. It is given 7 directly so that it can be told
  // apart from the live value set below.
  Store8(B(0), m + kLobbySnapshot + 1, 7);
  Store8(B(0), kMatchStartedByte, 1);
  // The set reaches the live value even while the match flag is on, but reading still gives the
  // snapshot's 7. The 3 shows only once both flags are clear.
  M(0).Call(slots::PropertySetUInt8, {p11, 3});
  EXPECT_EQ(Value(0, p11), 7u);
  Store8(B(0), kMatchStartedByte, 0);
  // Either flag alone is enough to select the snapshot, so the ended flag is tried with the
  // started one cleared.
  Store8(B(0), kMatchEndedByte, 1);
  EXPECT_EQ(Value(0, p11), 7u);
  Store8(B(0), kMatchEndedByte, 0);
  EXPECT_EQ(Value(0, p11), 3u);
  // The set-up copies the live options into the snapshot, so byte 1 goes from 7 to the live 3.
  M(0).Call(slots::LobbyRecordSetup, {m});
  EXPECT_EQ(Load8(B(0), m + kLobbySnapshot + 1), 3);
  // The slot scan puts the snapshot back to the defaults and does not take the live values: byte 1
  // falls to 0 although option 11 is still 3, and byte 10 returns to 4.
  M(0).Call(slots::LobbySlotScan, {m});
  EXPECT_EQ(Load8(B(0), m + kLobbySnapshot + 1), 0);
  EXPECT_EQ(Load8(B(0), m + kLobbySnapshot + 10), 4);
}

// Read for an owner, an option gives its snapshot only while a match runs
// and only when the owner is this console's record.
// The handlers' broadcast B with a new owner record re-binds both domains'
// properties to it where the image's tables leave the slot to the port: a
// client that becomes the owner binds as the host does.
TEST_F(LobbyManagerTest, BroadcastBRebindsTheLobbyAndPeerPropertiesToTheNewOwner) {
  Start(2, 2);
  // The slots need an address on console 1 before the operations are bound, since the binding
  // attaches its bodies to the addresses it finds there. Only console 1 makes the broadcast, so
  // only its tables are prepared.
  for (uint32_t cls : {kLobbyDomainHandlerClass, kPeerDomainHandlerClass})
    Store32(B(1), cls + kHandlerCallBSlot, FreeCodeAddress(B(1)));
  BindLobbyDomainOperations(B(1));
  const uint32_t host_record = Record(1, 0), m = Lobby(1);
  // Checks the client's binding first, so that kToAll after the broadcast shows a change and not
  // the state from the start.
  ASSERT_EQ(KindOf(1, PeerProperty(host_record, 4)), SyncKind::kFromOwner);
  const std::vector<uint8_t> past = PastTheManager(1, m);
  M(1).Call(slots::LobbyHandlersCallB, {Record(1, 1)});
  EXPECT_EQ(PastTheManager(1, m), past) << "the rebind stops at the last property";
  EXPECT_EQ(KindOf(1, PeerProperty(host_record, 4)), SyncKind::kToAll) << "as the host's view of its peers";
  // Compared with what the real host holds for its own peer and lobby, so the expectation follows
  // the host's binding rules instead of repeating them.
  EXPECT_EQ(KindOf(1, PeerProperty(host_record, 0)), KindOf(0, PeerProperty(Record(0, 1), 0)));
  // Samples the first lobby property, one option and property 158 near the end of the table; the
  // copy of the bytes past the manager covers a rebind that goes too far.
  for (uint32_t k : {0u, 11u, 158u})
    EXPECT_EQ(KindOf(1, m + LobbyPropertyOffset(k)), KindOf(0, Lobby(0) + LobbyPropertyOffset(k))) << k;
}

TEST_F(LobbyManagerTest, AnOptionReadForAnOwnerTakesTheSnapshotOnlyForThisConsole) {
  Start(2, 2);
  const uint32_t m = Lobby(0), p11 = m + LobbyPropertyOffset(11);
  const uint32_t own = Record(0, 0), other = Record(0, 1);
  M(0).Call(slots::PropertySetUInt8, {p11, 3});
  Store8(B(0), m + kLobbySnapshot + 1, 7);
  // This goes through the option's own class, which may choose the snapshot; the call below it
  // uses the plain getter, which reads only the live value. Comparing the two shows when the
  // snapshot is chosen.
  auto for_owner = [&](uint32_t owner) { return CallVirtual(M(0).ctx(), B(0), p11, kPropertyValueForPeerSlot, {owner}); };
  auto ordinary = [&](uint32_t owner) { return M(0).Call(slots::PropertyGetByteForPeer, {p11, owner}).u32(); };
  // If the live value were also 7, the checks below could not tell it from the snapshot.
  ASSERT_NE(ordinary(own), 7u);
  EXPECT_EQ(for_owner(own), ordinary(own)) << "no match: the live value";
  for (uint32_t flag : {kMatchStartedByte, kMatchEndedByte}) {
    Store8(B(0), flag, 1);
    EXPECT_EQ(for_owner(own), 7u) << std::hex << flag;
    EXPECT_EQ(for_owner(other), ordinary(other)) << "another console's record";
    Store8(B(0), flag, 0);
  }
  // The lobby's property classes are deleted as the property base is.
  const uint32_t s3 = m + LobbyPropertyOffset(3);
  // Flags of 0 leave the storage alone. The property lies inside the manager, so it has no
  // allocation of its own to free, and its bytes can still be read to see the base class and the
  // cleared sync state.
  EXPECT_EQ(M(0).Call(slots::LobbyPropertyRecordDelete, {s3, 0}).u32(), s3);
  EXPECT_EQ(View<Property>(B(0), s3).class_word, kPropertyBaseClass);
  EXPECT_EQ(View<Property>(B(0), s3).sync_state, 0u);
}

TEST_F(LobbyManagerTest, SuspendingValuesSparesTheHandshakeAndThePeersOtherProperties) {
  Start(1, 1);
  const uint32_t m = Lobby(0), own = Record(0, 0);
  const std::vector<uint8_t> past = PastTheManager(0, m);
  // An argument of 0 suspends the domain's values and 1 resumes them.
  CallVirtual(M(0).ctx(), B(0), kLobbyDomainHandler, kHandlerCallASlot, {0});
  EXPECT_EQ(PastTheManager(0, m), past) << "the last property is the last suspended";
  CallVirtual(M(0).ctx(), B(0), kPeerDomainHandler, kHandlerCallASlot, {0});
  // Properties 21 to 23 must keep flowing while the others are held, because the consoles use them
  // for the handshake itself.
  for (uint32_t k = 0; k < kLobbyProperties; ++k)
    EXPECT_EQ(View<Property>(B(0), m + LobbyPropertyOffset(k)).suspended, k >= 21 && k <= 23 ? 0 : 1) << k;
  // Only properties 0 to 5 of a peer are suspended; 6 to 18 are the peer's own to send and go on
  // as before.
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k)
    EXPECT_EQ(View<Property>(B(0), PeerProperty(own, k)).suspended, k < 6 ? 1 : 0) << k;
  CallVirtual(M(0).ctx(), B(0), kLobbyDomainHandler, kHandlerCallASlot, {1});
  EXPECT_EQ(View<Property>(B(0), m + LobbyPropertyOffset(0)).suspended, 0);
}

TEST_F(LobbyManagerTest, TheCounterPropertyRunsFromMinusOneThroughThirtyBackToZero) {
  Start(1, 1);
  const uint32_t own = Record(0, 0);
  // The property starts at -1, so one step takes it to 0, and the record notes that its counter
  // has advanced.
  M(0).Call(slots::PeerSlotNumberSet, {own});
  EXPECT_EQ(Value(0, PeerProperty(own, 5)), 0u);
  EXPECT_EQ(Peer(B(0), own).counter_advanced, 1);
  // 30 is the property's maximum. The next step gives 0 and not 31, which its 5 bits could not
  // carry, nor -1, which is only the value before the first step.
  M(0).Call(slots::PropertySetInt8, {PeerProperty(own, 5), 30});
  M(0).Call(slots::PeerSlotNumberSet, {own});
  EXPECT_EQ(Value(0, PeerProperty(own, 5)), 0u);
}

// A changed property resets the numbers of the peer its owner reference
// names; a reference of another kind, or none, resets nothing.
TEST_F(LobbyManagerTest, AChangedPeerPropertyResetsItsOwnersNumbers) {
  Start(2, 2);
  const uint32_t peer = Record(0, 1), two = PeerProperty(peer, 2);
  // A property that stands alone, in no peer's list. Its owner reference is all that can lead to
  // the peer, which is what the routine is meant to follow.
  const uint32_t property = Alloc(B(0), sizeof(Property)), ref = Alloc(B(0), sizeof(OwnerReference));
  auto& r = View<OwnerReference>(B(0), ref);
  r.first = 1;
  // Sets both numbers to non-zero again before each call, so a zero afterwards was written by this
  // call. The assert leaves only the lambda, not the test.
  auto changed = [&](uint32_t kind, uint32_t owner_ref) {
    M(0).Call(slots::PropertySetInt8, {two, 1});
    Peer(B(0), peer).counter_clear = 9;
    r.domain = kind;
    View<Property>(B(0), property).owner_ref = owner_ref;
    ASSERT_FALSE(M(0).Call(slots::PeerNumbersResetOnChange, {property}).stopped);
  };
  changed(kPeerRefKindPeer, ref);
  EXPECT_EQ(Value(0, two), 0u);
  EXPECT_EQ(Peer(B(0), peer).counter_clear, 0);
  // The reference still holds id 1, which is a known peer, but kind 4 is not the peer kind, so the
  // id must not be used.
  changed(4, ref);
  EXPECT_EQ(Value(0, two), 1u);
  EXPECT_EQ(Peer(B(0), peer).counter_clear, 9);
  changed(kPeerRefKindPeer, 0);
  EXPECT_EQ(Peer(B(0), peer).counter_clear, 9);
}

TEST_F(LobbyManagerTest, APeerWithoutTheLobbyStateIsWaitedForFiveSeconds) {
  Start(2, 2);
  const uint32_t peer = Record(kHost, 1);
  // Read once and used for both wait times; no frame runs in between, so the differences stay
  // exact.
  const uint32_t now = M(kHost).Call(slots::NetTimeCachedGet).u32();
  EXPECT_EQ(M(kHost).Call(slots::PeerLobbyStateTest, {peer}).u32(), 0u) << "not waiting";
  Peer(B(kHost), peer).wait_flag = 1;
  // The limit counts as reached at exactly 5000: 4999 still answers 0 and 5000 answers 1. The wait
  // flag must be set too, as the first check shows.
  Peer(B(kHost), peer).wait_start = now - 4999;
  EXPECT_EQ(M(kHost).Call(slots::PeerLobbyStateTest, {peer}).u32(), 0u);
  Peer(B(kHost), peer).wait_start = now - 5000;
  EXPECT_EQ(M(kHost).Call(slots::PeerLobbyStateTest, {peer}).u32(), 1u);
}

TEST_F(LobbyManagerTest, TheDropPropertyGoesOnlyToPeersThatKnowTheDroppedOne) {
  Start(3, 3);
  const uint32_t dropped = Record(kHost, 1), staying = Record(kHost, 2);
  const uint32_t drop = PeerProperty(dropped, 4), list = dropped + kPeerProperties;
  // The arguments are the property list, the property and the record of the peer it would go to;
  // the answer is 1 when it may be sent.
  auto filter = [&](int i, uint32_t l, uint32_t p, uint32_t target) {
    return M(i).Call(slots::PeerPropertySendFilter, {l, p, target}).u32();
  };
  EXPECT_EQ(filter(kHost, list, PeerProperty(dropped, 0), staying), 1u);
  EXPECT_EQ(filter(kHost, list, drop, staying), 0u) << "console 2 has not told the host it knows console 1";
  EXPECT_EQ(filter(1, Record(1, 1) + kPeerProperties, PeerProperty(Record(1, 1), 4), Record(1, 2)), 1u) << "off the host";
  // Past the introduction a peer's own properties go to everybody.
  Peer(B(kHost), dropped).flag_a = 0;
  // Property 6 is one of a peer's own. The host passes it on only while the record's flag_a is
  // set, so the flag is cleared first and then restored for the steps below.
  EXPECT_EQ(filter(kHost, list, PeerProperty(dropped, 6), staying), 0u);
  Peer(B(kHost), dropped).flag_a = 1;
  EXPECT_EQ(filter(kHost, list, PeerProperty(dropped, 6), staying), 1u);

  // The host drops console 1: agreed once console 2 holds the drop.
  EXPECT_EQ(M(kHost).Call(slots::PeerDropAgreedTest, {dropped}).u32(), 1u) << "no drop under way";
  // Raising the drop starts the wait: console 2 neither knows console 1 as far as the host can
  // tell nor holds the new value, so agreement goes from 1 to 0.
  M(kHost).Call(slots::PropertySetBool, {drop, 1});
  EXPECT_EQ(M(kHost).Call(slots::PeerDropAgreedTest, {dropped}).u32(), 0u);
  // A staying peer whose own link is being retried is not waited for.
  Peer(B(kHost), staying).retry_started = 1;
  EXPECT_EQ(M(kHost).Call(slots::PeerDropAgreedTest, {dropped}).u32(), 1u) << "console 2's link is retried";
  Peer(B(kHost), staying).retry_started = 0;
  EXPECT_EQ(M(kHost).Call(slots::PeerDropAgreedTest, {dropped}).u32(), 0u);
  // Console 2 reports that it knows console 1 through property 0 of its record. That travels to
  // the host, opens the filter for the drop, and the drop then travels back to console 2.
  M(2).Call(slots::PropertySetBool, {PeerProperty(Record(2, 1), 0), 1});
  // The frames must cover both legs, one after the other: the report to the host first, then the
  // drop to console 2 and its confirmation.
  for (int f = 0; f < 30; ++f) Frame();
  EXPECT_EQ(filter(kHost, list, drop, staying), 1u);
  EXPECT_EQ(Value(2, PeerProperty(Record(2, 1), 4)), 1u);
  EXPECT_EQ(M(kHost).Call(slots::PeerDropAgreedTest, {dropped}).u32(), 1u);
}

TEST_F(LobbyManagerTest, TheLobbyPassesWaitForThePeersToHoldTheHostsValues) {
  Start(2, 2);
  const uint32_t m = Lobby(kHost), peer = Record(kHost, 1);
  auto pass_b = [&] { return M(kHost).Call(slots::LobbyPropertyPassB, {m, peer}).u32(); };
  auto ready = [&](int i) { return M(i).Call(slots::AllPeersReadyCheck, {Lobby(i)}).u32(); };
  auto flag_clear = [&] { return M(kHost).Call(slots::AllPeersMatchFlagClearTest, {m}).u32(); };
  EXPECT_EQ(pass_b(), 1u);
  EXPECT_EQ(ready(kHost), 1u);
  EXPECT_EQ(flag_clear(), 1u);
  // One option of the twelve, one entry of the tables, one peer's match flag.
  M(kHost).Call(slots::PropertySetUInt8, {m + LobbyPropertyOffset(15), 9});
  M(kHost).Call(slots::PropertySetUInt32, {m + LobbyPropertyOffset(100), 300});
  M(kHost).Call(slots::PropertySetByteForPeer, {m + kPeerMatchFlagProperty, 1, peer});
  EXPECT_EQ(pass_b(), 0u);
  EXPECT_EQ(ready(kHost), 0u);
  EXPECT_EQ(ready(1), 1u) << "a console that does not host does not wait";
  EXPECT_EQ(flag_clear(), 0u);
  // With flag_a cleared the peer is skipped and its set match flag no longer counts. It is put
  // back at once so that the frames below treat the peer normally.
  Peer(B(kHost), peer).flag_a = 0;
  EXPECT_EQ(flag_clear(), 1u) << "a peer not taking part is passed over";
  Peer(B(kHost), peer).flag_a = 1;
  for (int f = 0; f < 20; ++f) Frame();
  EXPECT_EQ(pass_b(), 1u);
  EXPECT_EQ(ready(kHost), 1u);
  // The flag test asks for more than delivery: the client now holds the value, but the value is 1,
  // and only a delivered 0 satisfies it.
  EXPECT_EQ(flag_clear(), 0u) << "held, but set";
  M(kHost).Call(slots::PropertySetByteForPeer, {m + kPeerMatchFlagProperty, 0, peer});
  for (int f = 0; f < 20; ++f) Frame();
  EXPECT_EQ(flag_clear(), 1u);

  // The tables go back to their defaults on the host only: the byte ones
  // (first and last) and the word ones.
  for (uint32_t k : {kObjectStateFirst, kHoldTimeFirst - 1})
    M(kHost).Call(slots::PropertySetUInt8, {m + LobbyPropertyOffset(k), 3});
  // The snapshot flag is raised by hand so that its clearing can be seen. The client's half below
  // shows that the flag is cleared on either console, while the values are reset only on the host.
  Store8(B(kHost), m + kLobbySnapshotFlag, 1);
  M(kHost).Call(slots::SessionPropertiesReset, {m});
  for (uint32_t k : {kObjectStateFirst, kHoldTimeFirst - 1})
    EXPECT_EQ(Value(kHost, m + LobbyPropertyOffset(k)), 0u) << k;
  EXPECT_EQ(Value(kHost, m + LobbyPropertyOffset(100)), 0u);
  EXPECT_EQ(Load8(B(kHost), m + kLobbySnapshotFlag), 0);
  Store8(B(1), Lobby(1) + kLobbySnapshotFlag, 1);
  M(1).Call(slots::SessionPropertiesReset, {Lobby(1)});
  // 300 reached the client during the frames above. It stays, because the client does not own the
  // tables and must wait for the host to send the reset.
  EXPECT_EQ(Value(1, Lobby(1) + LobbyPropertyOffset(100)), 300u);
  EXPECT_EQ(Load8(B(1), Lobby(1) + kLobbySnapshotFlag), 0);

  // A copy of the host's manager with a word property just past its end,
  // holding other than the fallback read past the last definition: the word
  // table is reset from its first entry to its last, and no further.
  uint8_t* const b = B(kHost);
  // Room for one more property right after the manager, so that a loop running one entry too far
  // would land on a plausible property and change it.
  const uint32_t copy = Alloc(b, kLobbyManagerSize + sizeof(Property)), after = copy + kLobbyManagerSize;
  std::memcpy(b + copy, b + m, kLobbyManagerSize);
  std::memcpy(b + after, b + m + LobbyPropertyOffset(kHoldTimeFirst), sizeof(Property));
  const uint32_t value_at = kPropertyValueAt + kValueBytesAt;
  // An overrun would take its fallback from the slot after the last definition. The complement of
  // a word never equals that word, so such a write is certain to change these bytes.
  Store32(b, after + value_at, ~Load32(b, kLobbyDefinitionBlock + LobbyDefinitionOffset(kLobbyProperties) + 24));
  // The first and last word entries are both given 5; a loop that starts late or ends early leaves
  // one of them unchanged.
  for (uint32_t k : {kHoldTimeFirst, kLobbyProperties - 1}) Store32(b, copy + LobbyPropertyOffset(k) + value_at, 5);
  const std::vector<uint8_t> past = PastTheManager(kHost, copy);
  M(kHost).Call(slots::SessionPropertiesReset, {copy});
  for (uint32_t k : {kHoldTimeFirst, kLobbyProperties - 1})
    EXPECT_EQ(Value(kHost, copy + LobbyPropertyOffset(k)), 0u) << k;
  EXPECT_EQ(PastTheManager(kHost, copy), past) << "the reset stops at the last property";
}

TEST_F(LobbyManagerTest, TheObjectDomainTakesTheWidthItsBlockNeedsAndKeepsALargerOne) {
  Start(1, 1);
  auto& h = View<LobbyHandler>(B(0), kObjectDomainHandler);
  // Preparing the domain calls the block through its class table, so the block gets a small table
  // whose prepare entry does nothing. That leaves the count set by the test as the only input to
  // the width.
  const uint32_t prepare = BindHost(B(0), +[](PPCContext&, uint8_t*) {});
  Store32(B(0), kObjectDefinitionBlock, Alloc(B(0), 16));
  Store32(B(0), Load32(B(0), kObjectDefinitionBlock) + kBlockPrepareSlot, prepare);
  // The width is the smallest number of bits whose range covers the count: one definition needs
  // none, 128 still fit in 7, and 129 need 8.
  for (auto [count, bits] : {std::pair{1u, 0}, {2u, 1}, {100u, 7}, {128u, 7}, {129u, 8}}) {
    // The width never shrinks, so it is cleared before each count; otherwise a case could pass on
    // the width left by an earlier one.
    h.index_bits = 0;
    View<PropertyBlock>(B(0), kObjectDefinitionBlock).count = count;
    M(0).Call(slots::NetObjectDomainPrepare, {kObjectDomainHandler});
    EXPECT_EQ(h.index_bits, bits) << count;
  }
  // Two definitions need a single bit, but the width is still 8 from the last case and must stay
  // there.
  View<PropertyBlock>(B(0), kObjectDefinitionBlock).count = 2;
  M(0).Call(slots::NetObjectDomainPrepare, {kObjectDomainHandler});
  EXPECT_EQ(h.index_bits, 8);
}

// The definition's index goes first at the handler's width, down to one bit,
// and none at width 0; the reader steps over the same width.
TEST_F(LobbyManagerTest, AnObjectReferenceLeadsWithTheDefinitionIndexAtTheHandlersWidth) {
  Start(1, 1);
  auto& h = View<LobbyHandler>(B(0), kObjectDomainHandler);
  const uint32_t ref = Alloc(B(0), sizeof(OwnerReference)), definition = Alloc(B(0), sizeof(PropertyDefinition));
  View<PropertyDefinition>(B(0), definition).index = 1;
  for (int32_t bits : {0, 1, 3}) {
    h.index_bits = bits;
    View<OwnerReference>(B(0), ref).first = 9;
    View<OwnerReference>(B(0), ref).second = 1;
    const uint32_t s = Stream();
    EXPECT_EQ(CallVirtual(M(0).ctx(), B(0), kObjectDomainHandler, kHandlerWriteRefSlot, {s, ref, definition}), 1u);
    // For this kind the stream holds only the index and a 2-bit kind; the 9 in the first field is
    // not sent.
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(B(0), s)), 2u + static_cast<uint32_t>(bits)) << bits;
    const uint32_t bytes = View<BitStream>(B(0), s).buffer;
    // The index 1 sits in the low bits and the kind 1 follows it: width 3 gives 1 + 8 = 9, width 1
    // gives 1 + 2 = 3, and width 0 leaves only the kind, 1.
    EXPECT_EQ(Load8(B(0), bytes), (bits > 0 ? 1u : 0u) | (1u << bits)) << bits;
    M(0).Call(slots::BitStreamReset, {s});
    const uint32_t out = Alloc(B(0), sizeof(OwnerReference)), definition_at = Alloc(B(0), 4);
    // A marker the reader must leave alone. If it wrote 0 or a definition for this kind, the last
    // check of the loop would see it.
    Store32(B(0), definition_at, 0x5A5A5A5A);
    CallVirtual(M(0).ctx(), B(0), kObjectDomainHandler, kHandlerReadRefSlot, {s, out, definition_at});
    EXPECT_EQ(View<OwnerReference>(B(0), out).second, 1u) << bits;
    EXPECT_EQ(View<OwnerReference>(B(0), out).domain, 1u) << bits;
    EXPECT_EQ(Load32(B(0), definition_at), 0x5A5A5A5Au) << "only an object's reference names a definition";
  }
  // An object's reference names the block's definition at the index read, the
  // first one where the width is 0.
  auto& block = View<PropertyBlock>(B(0), kObjectDefinitionBlock);
  block.buffer = Alloc(B(0), 8);
  block.count = 2;
  // Two made-up addresses stand in the block's array; the reader only hands them back, so nothing
  // has to exist behind them.
  Store32(B(0), block.buffer, 0xD0D00000);
  Store32(B(0), block.buffer + 4, 0xD0D00001);
  for (int32_t bits : {0, 1}) {
    h.index_bits = bits;
    // For the object kind the first field is sent as well, so 9 must come back. Index 1 at width 1
    // selects the second entry; at width 0 no index is written and the first entry is used.
    View<OwnerReference>(B(0), ref).second = kNetRefKindObject;
    View<OwnerReference>(B(0), ref).first = 9;
    const uint32_t s = Stream();
    CallVirtual(M(0).ctx(), B(0), kObjectDomainHandler, kHandlerWriteRefSlot, {s, ref, definition});
    M(0).Call(slots::BitStreamReset, {s});
    const uint32_t out = Alloc(B(0), sizeof(OwnerReference)), definition_at = Alloc(B(0), 4);
    CallVirtual(M(0).ctx(), B(0), kObjectDomainHandler, kHandlerReadRefSlot, {s, out, definition_at});
    EXPECT_EQ(View<OwnerReference>(B(0), out).first, 9u) << bits;
    EXPECT_EQ(Load32(B(0), definition_at), bits == 0 ? 0xD0D00000u : 0xD0D00001u) << bits;
  }
}

// Property 16 goes back to its default on the local peer's list only, and
// only the local peer's list is asked whether every peer holds it.
TEST_F(LobbyManagerTest, TheRoundFlagIsResetAndTestedOnTheLocalPeersListOnly) {
  Start(2, 2);
  const uint32_t own = Record(0, 0) + kPeerProperties, other = Record(0, 1) + kPeerProperties;
  // Writes the stored byte directly on both records. The remote peer's property is not this
  // console's to set, so an ordinary set could not be relied on to prepare it.
  for (int j : {0, 1}) View<Property>(B(0), PeerProperty(Record(0, j), 16)).value.bytes[0] = 1;
  ASSERT_EQ(Value(0, PeerProperty(Record(0, 0), 16)), 1u);
  ASSERT_EQ(Value(0, PeerProperty(Record(0, 1), 16)), 1u);
  M(0).Call(slots::LobbyPropertyFlagSet, {other});
  EXPECT_EQ(Value(0, PeerProperty(Record(0, 1), 16)), 1u) << "a remote peer's flag is its own";
  M(0).Call(slots::LobbyPropertyFlagSet, {own});
  EXPECT_EQ(Value(0, PeerProperty(Record(0, 0), 16)), 0u);
  // The remote list answers 1 without being asked about its flag, which is still set at this
  // point.
  EXPECT_EQ(M(0).Call(slots::LobbyAgreementTest, {other}).u32(), 1u);
}

// The domain routines on their own: the doubles record what each hands on and
// the class word the record carries at that moment.
class LobbyDomainCallsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    destroyed_ = &Double(slots::PropertyDestroy);
    list_base_ = &Double(slots::PropertyListBaseDestroy, [this](PPCContext& c, uint8_t* b) {
      // The class word is read during the call because a destructor may write a different one
      // afterwards; a look once the routine has returned would miss the order.
      class_then_ = Load32(b, c.r3.u32);
    });
    block_ = &Double(slots::PropertyBlockDestroy, [this](PPCContext& c, uint8_t* b) { class_then_ = Load32(b, c.r3.u32); });
    handler_base_ = &Double(slots::LobbyHandlerBaseInit, [this](PPCContext& c, uint8_t* b) {
      class_then_ = Load32(b, c.r3.u32);
    });
    freed_ = &Double(slots::GameFree);
    // Comes after the doubles are set, since it puts them in the table that the calls go through.
    InstallFunctionTable();
  }
  // Empties the recorders between cases of a loop, so counts and the noted class word belong to
  // one call only.
  void Clear() {
    for (CallRecorder* r : {destroyed_, list_base_, block_, handler_base_, freed_}) r->calls.clear();
    class_then_ = 0;
  }
  static constexpr uint32_t kAt = 0x5E800000;
  CallRecorder *destroyed_, *list_base_, *block_, *handler_base_, *freed_;
  uint32_t class_then_ = 0;
};

TEST_F(LobbyDomainCallsTest, TheManagerDestroysItsPropertiesLastToFirstAndIsFreedOnlyWithBitZero) {
  for (uint32_t flags : {0u, 1u}) {
    Clear();
    // A filler that is no class, so the class word seen by the list's base destroy must have been
    // written by the delete itself.
    WriteU32(kAt, 0xCDCDCDCD);
    EXPECT_EQ(Call(slots::LobbyManagerDelete, {kAt, flags}).u32(), kAt);
    ASSERT_EQ(destroyed_->count(), kLobbyProperties);
    EXPECT_EQ(destroyed_->calls.front().r[0], kAt + LobbyPropertyOffset(kLobbyProperties - 1));
    // Call i destroys property n - 1 - i, where n is the number of properties. Call n - 21 is
    // therefore property 20, which checks the order in the middle as well as at both ends.
    EXPECT_EQ(destroyed_->calls[kLobbyProperties - 21].r[0], kAt + LobbyPropertyOffset(20));
    EXPECT_EQ(destroyed_->calls.back().r[0], kAt + LobbyPropertyOffset(0));
    ASSERT_EQ(list_base_->count(), 1u);
    EXPECT_EQ(list_base_->last().r[0], kAt);
    // The manager's own class is put back before the base part is destroyed.
    EXPECT_EQ(class_then_, kLobbyManagerClass);
    // The flags are 0 or 1 here, so they double as the expected number of frees.
    ASSERT_EQ(freed_->count(), flags);
    if (flags != 0) {
      EXPECT_EQ(freed_->last().r[0], kAt);
    }
  }
}

TEST_F(LobbyDomainCallsTest, DefinitionBlocksGiveEveryDefinitionBackItsBaseClasses) {
  const struct {
    rex::GuestFunctionSlot& destroy;
    uint32_t count, block_class;
    uint32_t (*offset)(uint32_t);
  } blocks[] = {{slots::LobbyDefinitionBlockDestroy, kLobbyProperties, kLobbyDefinitionBlockClass, &LobbyDefinitionOffset},
                {slots::PeerDefinitionBlockDestroy, kPeerDefinitions, kPeerDefinitionBlockClass, &PeerDefinitionOffset}};
  const uint32_t value_at = static_cast<uint32_t>(offsetof(PropertyDefinition, default_value));
  for (const auto& k : blocks) {
    Clear();
    // The filler covers every definition and 64 bytes beyond the last, so the check after the loop
    // can show that the destroy stopped there.
    rex::FillBytes(base(), kAt, 0xCD, k.offset(k.count - 1) + sizeof(PropertyDefinition) + 64);
    Call(k.destroy, {kAt});
    ASSERT_EQ(block_->count(), 1u);
    EXPECT_EQ(block_->last().r[0], kAt);
    EXPECT_EQ(class_then_, k.block_class);
    for (uint32_t i = 0; i < k.count; ++i) {
      EXPECT_EQ(ReadU32(kAt + k.offset(i)), kDefinitionBaseClass) << k.count << " " << i;
      // A definition holds a value with a class word of its own, so each one has two class words
      // to restore.
      EXPECT_EQ(ReadU32(kAt + k.offset(i) + value_at), kPropertyValueClass) << k.count << " " << i;
    }
    EXPECT_EQ(ReadU32(kAt + k.offset(k.count - 1) + sizeof(PropertyDefinition)), 0xCDCDCDCDu) << "past the last one";
  }
  for (uint32_t flags : {0u, 1u}) {
    Clear();
    rex::FillBytes(base(), kAt, 0xCD, sizeof(PropertyDefinition));
    // Deleting a single definition resets the same two class words; bit 0 of the flags then
    // decides whether its storage is freed. The address is returned either way.
    EXPECT_EQ(Call(slots::PropertyDefinitionDelete, {kAt, flags}).u32(), kAt);
    EXPECT_EQ(ReadU32(kAt), kDefinitionBaseClass);
    EXPECT_EQ(ReadU32(kAt + value_at), kPropertyValueClass);
    EXPECT_EQ(freed_->count(), flags);
  }
}

// All three deletes share one pattern: write the handler's own class, call the base routine on the
// same address, then free only with bit 0. The class word noted inside the double proves the order
// of the first two.
TEST_F(LobbyDomainCallsTest, EachDomainHandlerTakesItsOwnClassBeforeTheBaseOnesReset) {
  const struct {
    rex::GuestFunctionSlot& remove;
    uint32_t handler_class;
  } handlers[] = {{slots::LobbyDomainHandlerDelete, kLobbyDomainHandlerClass},
                  {slots::PeerDomainHandlerDelete, kPeerDomainHandlerClass},
                  {slots::NetObjectDomainHandlerDelete, kObjectDomainHandlerClass}};
  for (const auto& k : handlers) {
    for (uint32_t flags : {0u, 1u}) {
      Clear();
      WriteU32(kAt, 0xCDCDCDCD);
      EXPECT_EQ(Call(k.remove, {kAt, flags}).u32(), kAt);
      ASSERT_EQ(handler_base_->count(), 1u);
      EXPECT_EQ(handler_base_->last().r[0], kAt);
      EXPECT_EQ(class_then_, k.handler_class) << std::hex << k.handler_class;
      ASSERT_EQ(freed_->count(), flags);
      if (flags != 0) {
        EXPECT_EQ(freed_->last().r[0], kAt);
      }
    }
  }
}

TEST_F(LobbyDomainCallsTest, TheObjectHandlerIsCleanOnlyWhileNoObjectsListIsFlagged) {
  constexpr uint32_t kObjects = 0x5E810000;
  // Three objects of any class; the second has no property list.
  std::vector<uint32_t> objects;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t o = kObjects + 0x1000 * i;
    // The lists are at 0x800 within each object. The second object gets none, so the walk has to
    // skip it and still reach the third.
    View<NetRecord>(base(), o).property_list = i == 1 ? 0 : o + 0x800;
    objects.push_back(o);
  }
  size_t walk = 0;
  Double(slots::NetObjectQueryFirst, [&](PPCContext& c, uint8_t* b) {
    // The walk starts only if the query asks for any type with a zero in r4. With other arguments
    // it finds nothing, and the count of lists asked below would fail.
    walk = c.r4.u32 == 0 && c.r6.u32 == kNetObjectTypeAny ? 0 : objects.size();
    View<NetObjectQuery>(b, c.r3.u32).filter = 0;
    View<NetObjectQuery>(b, c.r3.u32).current = walk < objects.size() ? objects[walk] : 0;
  });
  Double(slots::NetObjectQueryNext, [&](PPCContext& c, uint8_t* b) {
    ++walk;
    View<NetObjectQuery>(b, c.r3.u32).current = walk < objects.size() ? objects[walk] : 0;
  });
  uint32_t flagged = 0;
  // Answers 0 for the list held in flagged and 1 for the others. The variable is captured by
  // reference, so the loop below can move the flag without a new double; the initial 0 matches no
  // list.
  auto& asked = Double(slots::NoneFlaggedTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == flagged ? 0 : 1; });
  // Installed again because these doubles were added after SetUp had already filled the table.
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::NetObjectHandlerCleanTest).u32(), 1u);
  ASSERT_EQ(asked.count(), 2u) << "the objects with a list";
  EXPECT_EQ(asked.calls[0].r[0], kObjects + 0x800);
  // The third object is at 0x2000 from the first, so its list is at 0x2800. The order of the calls
  // follows the order of the walk.
  EXPECT_EQ(asked.calls[1].r[0], kObjects + 0x2800);
  for (uint32_t list : {kObjects + 0x800, kObjects + 0x2800}) {
    asked.calls.clear();
    flagged = list;
    EXPECT_EQ(Call(slots::NetObjectHandlerCleanTest).u32(), 0u) << std::hex << list;
    // With the first list flagged it is the only one asked; with the third object's list flagged
    // both are asked. In either case the last question concerns the flagged list.
    EXPECT_EQ(asked.last().r[0], list) << "asking stops at the flagged one";
  }
}

}  // namespace
}  // namespace tb::test
