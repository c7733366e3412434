// The property record and setters, wire forms, sync states, lists and the
// receiving side, on the property bench.
#include <cmath>
#include <cstring>

#include "net_transport/bit_stream.h"
#include "property_bench.h"
#include "net_records/properties.h"
#include "net_transport/property_core.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_send.h"
#include "net_transport/property_sync.h"
#include "net_transport/sync_states.h"
#include "net_transport/property_lists.h"
#include "net_transport/lobby_handlers.h"

namespace tb::test {
namespace {

class PropertyCoreTest : public PropertyBench {
 protected:
  // A property owned here (SyncToAll) of a new definition.
  uint32_t Owned(uint32_t cls, uint32_t minimum, uint32_t maximum, uint32_t bits = 8, uint32_t fallback = 0) {
    const uint32_t p = NewProperty(Definition(cls, minimum, maximum, bits, fallback));
    Call(slots::PropertyStateInit, {p, 1, Own()});
    return p;
  }
  uint8_t Byte(uint32_t p) { return ReadU8(p + 12); }
  uint32_t Word(uint32_t p) { return ReadU32(p + 12); }
  uint32_t Value(uint32_t kind, uint32_t word) {
    const uint32_t v = next_record_;
    next_record_ += 16;
    WriteU32(v, kPropertyValueClass);
    WriteU32(v + 4, kind);
    WriteU32(v + 8, word);
    return v;
  }
  // A received value message from `peer` with the sequence and value word.
  uint32_t Incoming(uint32_t peer, uint8_t sequence, uint32_t kind, uint32_t word) {
    const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
    View<NetMessage>(base(), m).connection = Peer(base(), peer).connection;
    auto& v = View<PropertyValueMessage>(base(), m);
    v.sequence = sequence;
    v.value.kind = kind;
    Store32(base(), m + 56, word);
    return m;
  }
};

// ---- Setters ----------------------------------------------------------------

TEST_F(PropertyCoreTest, ByteSettersTakeTheLowByteWithinTheLimits) {
  const uint32_t u = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {u, 300});
  EXPECT_EQ(Byte(u), 44);
  const uint32_t s = Owned(kInt8DefinitionClass, 0x80, 0x7F);
  Call(slots::PropertySetInt8, {s, 0xFF});
  EXPECT_EQ(Byte(s), 0xFF) << "0xFF is -1, within -128..127";
  const uint32_t narrow = Owned(kUInt8DefinitionClass, 1, 4);
  Call(slots::PropertySetUInt8, {narrow, 5});
  EXPECT_EQ(Byte(narrow), 0) << "above the maximum";
  Call(slots::PropertySetUInt8, {narrow, 4});
  EXPECT_EQ(Byte(narrow), 4) << "the maximum itself";
}

TEST_F(PropertyCoreTest, AWordOutsideTheLimitsChangesNothing) {
  const uint32_t p = Owned(kInt32DefinitionClass, static_cast<uint32_t>(-5), 100, 7, 3);
  Call(slots::PropertySetInt32, {p, static_cast<uint32_t>(-6)});
  EXPECT_EQ(Word(p), 3u);
  EXPECT_EQ(changed_->count(), 0u);
  EXPECT_TRUE(Dirty().empty());
  Call(slots::PropertySetInt32, {p, static_cast<uint32_t>(-5)});
  EXPECT_EQ(Word(p), static_cast<uint32_t>(-5)) << "the minimum itself";
  EXPECT_EQ(changed_->count(), 1u);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
  const uint32_t u = Owned(kUInt32DefinitionClass, 10, 0xFFFFFFF0u, 32);
  Call(slots::PropertySetUInt32, {u, 0xFFFFFFFFu});
  EXPECT_EQ(Word(u), 0u) << "unsigned compare: above the maximum";
}

TEST_F(PropertyCoreTest, ABooleanKeepsItsByteAndASecondSetToTheSameIsNoChange) {
  const uint32_t p = Owned(kBoolDefinitionClass, 0, 0, 1);
  Call(slots::PropertySetBool, {p, 2});
  EXPECT_EQ(Byte(p), 2);
  Call(slots::PropertySetBool, {p, 2});
  EXPECT_EQ(changed_->count(), 1u) << "the same value: no notification";
  Call(slots::PropertySetBool, {p, 1});
  EXPECT_EQ(Byte(p), 1);
  EXPECT_EQ(changed_->count(), 2u);
}

TEST_F(PropertyCoreTest, APropertyReceivedFromItsOwnerRefusesEverySet) {
  const uint32_t owner = Remote(3, 4);
  struct Case {
    uint32_t cls;
    const rex::GuestFunctionSlot* setter;
  } cases[] = {{kBoolDefinitionClass, &slots::PropertySetBool},
               {kInt8DefinitionClass, &slots::PropertySetInt8},
               {kUInt8DefinitionClass, &slots::PropertySetUInt8},
               {kInt32DefinitionClass, &slots::PropertySetInt32},
               {kUInt32DefinitionClass, &slots::PropertySetUInt32}};
  for (const Case& c : cases) {
    const uint32_t p = NewProperty(Definition(c.cls, 0, 200, 8));
    for (auto* init : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PropertyStateInit, &slots::PropertyStateInitTable}) {
      Call(*init, {p, 0, owner});
      Call(*c.setter, {p, 7});
      EXPECT_EQ(Word(p) >> (c.cls == kInt32DefinitionClass || c.cls == kUInt32DefinitionClass ? 0 : 24), 0u);
    }
  }
  EXPECT_EQ(changed_->count(), 0u);
  EXPECT_TRUE(Dirty().empty());
}

TEST_F(PropertyCoreTest, EachPeerOwningItsValueSetsOnlyTheLocalSlot) {
  Peer(base(), Own()).record_index = 2;
  const uint32_t p = NewProperty(Definition(kBoolDefinitionClass, 0, 0, 1));
  Call(slots::PropertyStateInitOwned, {p, 0, Own()});
  const uint32_t e = State(p);
  ASSERT_EQ(ReadU32(e), kSyncFromEachPeerClass);
  Call(slots::PropertySetBool, {p, 1});
  EXPECT_EQ(ReadU8(e + 68 + 4 * 2), 1);
  EXPECT_EQ(Byte(p), 0) << "the property's own value stays";
  EXPECT_EQ(changed_->count(), 1u);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
  EXPECT_EQ(Call(slots::PropertyGetByte, {p}).u32(), 1u) << "read through the per-peer slot";
  // Without a local index there is no slot to set.
  Peer(base(), Own()).record_index = 64;
  Call(slots::PropertySetBool, {p, 0});
  EXPECT_EQ(changed_->count(), 1u);
}

TEST_F(PropertyCoreTest, PerPeerSettersWriteThatPeersSlotOnly) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = NewProperty(Definition(kInt8DefinitionClass, 0xF0, 0x10, 8));
  Call(slots::PropertyStateInitTable, {p, 1, Own()});
  Call(slots::PropertySetInt8ForPeer, {p, 0x11, peer});
  EXPECT_EQ(peer_changed_->count(), 0u) << "above the maximum";
  Call(slots::PropertySetInt8ForPeer, {p, 0xF0, peer});
  EXPECT_EQ(ReadU8(State(p) + 76 + 4 * 5), 0xF0);
  EXPECT_EQ(peer_changed_->count(), 1u);
  EXPECT_EQ(Call(slots::PropertyGetByteForPeer, {p, peer}).u32(), 0xF0u);
  EXPECT_EQ(Call(slots::PropertyGetByteForPeer, {p, Own()}).u32(), 0u);
  Peer(base(), peer).record_index = 64;
  Call(slots::PropertySetByteForPeer, {p, 3, peer});
  EXPECT_EQ(peer_changed_->count(), 1u) << "no slot past index 63";
}

TEST_F(PropertyCoreTest, MarkingTwiceListsOnce) {
  const uint32_t a = Owned(kUInt8DefinitionClass, 0, 255), b = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertyMarkDirty, {a});
  Call(slots::PropertyMarkDirty, {a});
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{a})) << "the only one: head, both links 0";
  Call(slots::PropertyMarkDirty, {b});
  Call(slots::PropertyMarkDirty, {a});
  Call(slots::PropertyMarkDirty, {b});
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{b, a})) << "new work goes to the front";
  EXPECT_EQ(P(a).dirty_previous, b);
}

TEST_F(PropertyCoreTest, ValueComparison) {
  const float nan = std::nanf("");
  struct Case {
    uint32_t kind_a, word_a, kind_b, word_b, differs;
  } cases[] = {
      {kValueNone, 0, kValueNone, 0, 1},
      {kValueFloat, std::bit_cast<uint32_t>(nan), kValueFloat, std::bit_cast<uint32_t>(nan), 1},
      {kValueFloat, std::bit_cast<uint32_t>(0.0f), kValueFloat, std::bit_cast<uint32_t>(-0.0f), 0},
      {kValueUInt8, 0x05000000, kValueUInt8, 0x05FFFFFF, 0},
      {kValueUInt8, 0x05000000, kValueInt8, 0x05000000, 1},
      {kValueInt32, 7, kValueInt32, 8, 1},
      {kValueWord, 7, kValueWord, 7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call(slots::PropertyValueDiffers, {Value(c.kind_a, c.word_a), Value(c.kind_b, c.word_b)}).u32(), c.differs)
        << c.kind_a << " " << std::hex << c.word_a << " / " << c.word_b;
}

// ---- Wire forms -------------------------------------------------------------

TEST_F(PropertyCoreTest, WireFormsRoundTrip) {
  struct Case {
    uint32_t cls, minimum, maximum, bits;
    bool variable;
    uint32_t value;   // byte kinds: the first byte
    uint32_t field;   // the first field written
    uint32_t length;  // bits in all
    uint32_t back;    // read back
  } cases[] = {
      {kUInt8DefinitionClass, 1, 4, 2, false, 4, 3, 2, 4},
      {kUInt8DefinitionClass, 1, 4, 2, false, 1, 0, 2, 1},
      {kInt8DefinitionClass, 0x80, 0x7F, 8, false, 0xFF, 0x7F, 8, 0xFF},
      {kInt32DefinitionClass, 0xFFFFFFFF, 127, 8, false, 0xFFFFFFFF, 0, 8, 0xFFFFFFFF},
      {kInt32DefinitionClass, 0xFFFFFFFF, 127, 8, false, 127, 128, 8, 127},
      {kUInt32DefinitionClass, 0, 0xFFFFFFFF, 32, true, 0, 0, 6, 0},
      {kUInt32DefinitionClass, 0, 0xFFFFFFFF, 32, true, 0x80000000, 31, 37, 0x80000000},
      {kInt32DefinitionClass, 0x80000000, 0x7FFFFFFF, 32, true, 0xFFFFFFFF, 0, 6, 0xFFFFFFFF},
      {kInt32DefinitionClass, 0x80000000, 0x7FFFFFFF, 32, true, 1, 1, 7, 1},
      {kBoolDefinitionClass, 0, 0, 1, false, 2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const uint32_t d = Definition(c.cls, c.minimum, c.maximum, c.bits, 0, c.variable);
    const bool word = c.cls == kInt32DefinitionClass || c.cls == kUInt32DefinitionClass;
    const uint32_t v = Value(View<PropertyDefinition>(base(), d).default_value.kind, word ? c.value : c.value << 24);
    const uint32_t s = Stream();
    ASSERT_EQ(CallVirtual(ctx(), base(), d, kDefinitionWriteSlot, {s, v}), 1u);
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), s)), c.length) << std::hex << c.value;
    BitStream& st = View<BitStream>(base(), s);
    st.byte_index = 0;
    st.bit_offset = 0;
    EXPECT_EQ(bitstream::Read(base(), s, c.variable ? 5 : c.bits), c.field) << std::hex << c.value;
    if (c.variable && c.cls == kInt32DefinitionClass) {
      EXPECT_EQ(bitstream::Read(base(), s, c.field + 1), c.value & ((2u << c.field) - 1)) << "the low L + 1 bits";
    }
    st.byte_index = 0;
    st.bit_offset = 0;
    const uint32_t out = Value(kValueNone, 0);
    CallVirtual(ctx(), base(), d, kDefinitionReadSlot, {s, out});
    EXPECT_EQ(word ? ReadU32(out + 8) : ReadU8(out + 8), c.back) << std::hex << c.value;
    EXPECT_EQ(ReadU32(out + 4), View<PropertyDefinition>(base(), d).default_value.kind);
    // A read into no value object takes the same bits.
    st.byte_index = 0;
    st.bit_offset = 0;
    CallVirtual(ctx(), base(), d, kDefinitionReadSlot, {s, 0});
    EXPECT_EQ(bitstream::BitPosition(st), c.length);
  }
}

// ---- Sync states ------------------------------------------------------------

TEST_F(PropertyCoreTest, EachSetUpBuildsOneKindWithItsPerPeerSlots) {
  const uint32_t owner = Remote(3, 5);
  struct Case {
    const rex::GuestFunctionSlot* init;
    uint32_t flag, cls;
    SyncKind kind;
  } cases[] = {
      {&slots::PropertyStateInit, 1, kSyncToAllWordClass, SyncKind::kToAll},
      {&slots::PropertyStateInit, 0, kSyncOwnerClass, SyncKind::kFromOwner},
      {&slots::PropertyStateInitOwned, 1, kSyncToOneClass, SyncKind::kToOne},
      {&slots::PropertyStateInitOwned, 0, kSyncFromEachPeerClass, SyncKind::kFromEachPeer},
      {&slots::PropertyStateInitTable, 1, kSyncToEachPeerClass, SyncKind::kToEachPeer},
      {&slots::PropertyStateInitTable, 0, kSyncOwnerTableClass, SyncKind::kFromOwnerAlt},
  };
  const SyncKind all[] = {SyncKind::kToAll, SyncKind::kFromOwner, SyncKind::kToOne,
                          SyncKind::kFromEachPeer, SyncKind::kToEachPeer, SyncKind::kFromOwnerAlt};
  for (const Case& c : cases) {
    const uint32_t p = NewProperty(Definition(kInt32DefinitionClass, 0, 1000, 10, 77));
    WriteU32(p + 12, 5);
    Call(*c.init, {p, c.flag, owner});
    const uint32_t s = State(p);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(ReadU32(s), c.cls);
    EXPECT_EQ(Word(p), 77u) << "the definition's default copied in";
    for (SyncKind k : all) EXPECT_EQ(SyncStateAs(base(), s, k) != 0, k == c.kind);
    switch (c.kind) {
      case SyncKind::kToAll:
        for (uint32_t i : {0u, 63u}) EXPECT_EQ(ReadU32(s + 76 + 4 * i), 77u);
        break;
      case SyncKind::kFromOwner:
      case SyncKind::kFromOwnerAlt: EXPECT_EQ(ReadU32(s + 4), owner); break;
      case SyncKind::kToOne: EXPECT_EQ(ReadU32(s + 12), 77u); break;
      case SyncKind::kFromEachPeer:
        for (uint32_t i : {0u, 63u}) EXPECT_EQ(ReadU32(s + 68 + 4 * i), 77u);
        break;
      case SyncKind::kToEachPeer:
        for (uint32_t i : {0u, 63u}) EXPECT_EQ(ReadU32(s + 332 + 4 * i), 77u);
        EXPECT_EQ(ReadU32(s + 588), 77u);
        break;
    }
  }
}

TEST_F(PropertyCoreTest, ByteToAllStatesHoldTheDefaultPerPeer) {
  const uint32_t b = NewProperty(Definition(kBoolDefinitionClass, 0, 0, 1, 1));
  Call(slots::PropertyStateInit, {b, 1, Own()});
  ASSERT_EQ(ReadU32(State(b)), kSyncToAllBoolClass);
  for (uint32_t i : {0u, 31u, 63u}) EXPECT_EQ(CallVirtual(ctx(), base(), State(b), kSyncBoolGetSlot, {i}), 1u);
  const uint32_t u = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8, 9));
  Call(slots::PropertyStateInit, {u, 1, Own()});
  const uint32_t s = State(u);
  EXPECT_EQ(CallVirtual(ctx(), base(), s, kSyncUInt8GetSlot, {63}), 9u);
  for (int k = 0; k < 255; ++k) CallVirtual(ctx(), base(), s, kSyncSeqBumpSlot, {7});
  EXPECT_EQ(CallVirtual(ctx(), base(), s, kSyncSeqGetSlot, {7}), 255u);
  CallVirtual(ctx(), base(), s, kSyncSeqBumpSlot, {7});
  EXPECT_EQ(CallVirtual(ctx(), base(), s, kSyncSeqGetSlot, {7}), 0u) << "255 wraps to 0";
}

TEST_F(PropertyCoreTest, SwitchingToEachPeerKeepsTheOwnersCurrentValueAndDoesNotMark) {
  const uint32_t owner = Remote(3, 5);
  const uint32_t p = NewProperty(Definition(kInt32DefinitionClass, 0, 1000, 10, 77));
  Call(slots::PropertyStateInitOwned, {p, 1, owner});
  WriteU32(p + 12, 500);
  Call(slots::PropertyStateSwitchOwned, {p, 0, owner});
  const uint32_t s = State(p);
  ASSERT_EQ(ReadU32(s), kSyncFromEachPeerClass);
  EXPECT_EQ(ReadU32(s + 68 + 4 * 5), 500u);
  EXPECT_EQ(ReadU32(s + 68 + 4 * 4), 77u);
  EXPECT_TRUE(Dirty().empty());
  // To a receiving state with a value that is not the default: announced.
  Call(slots::PropertyStateSwitch, {p, 0, owner});
  EXPECT_EQ(P(p).announce_pending, 1);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
}

TEST_F(PropertyCoreTest, ForgettingAPeerReleasesOnlyStatesThatDependOnIt) {
  const uint32_t owner = Remote(3, 5), other = Remote(4, 6);
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  Call(slots::PropertyStateInit, {p, 0, owner});
  Call(slots::PropertyForgetPeer, {p, other});
  EXPECT_NE(State(p), 0u);
  Call(slots::PropertyForgetPeer, {p, owner});
  EXPECT_EQ(State(p), 0u);
  // Release on a property with no state, off the list: nothing changes.
  Call(slots::PropertyStateRelease, {p});
  EXPECT_EQ(State(p), 0u);
  EXPECT_TRUE(Dirty().empty());
  // On a property this console sends, the peer's queued value goes, the state stays.
  const uint32_t sent = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {sent, 9});
  Call(slots::LobbyPropertyTick, {owner});
  const std::vector<uint32_t> queued = Queued(3);
  ASSERT_EQ(queued.size(), 1u);
  Call(slots::PropertyForgetPeer, {sent, other});
  EXPECT_EQ(destroyed_->count(), 0u);
  Call(slots::PropertyForgetPeer, {sent, owner});
  ASSERT_EQ(destroyed_->count(), 1u);
  EXPECT_EQ(destroyed_->last().r[0], queued[0]);
  EXPECT_NE(State(sent), 0u);
  // A state sending to one peer is released only when that peer goes.
  const uint32_t one = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  Call(slots::PropertyStateInitOwned, {one, 1, owner});
  ASSERT_NE(SyncStateAs(base(), State(one), SyncKind::kToOne), 0u);
  Call(slots::PropertyForgetPeer, {one, other});
  EXPECT_NE(State(one), 0u);
  Call(slots::PropertyForgetPeer, {one, owner});
  EXPECT_EQ(State(one), 0u);
}

TEST_F(PropertyCoreTest, AFailedStateAllocationLeavesThePropertyUnsynchronised) {
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  FailAllocations(1);
  Call(slots::PropertyStateSwitch, {p, 1, Own()});
  EXPECT_EQ(State(p), 0u);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p})) << "still scheduled";
  Call(slots::PropertySetUInt8, {p, 3});
  EXPECT_EQ(Byte(p), 0);
}

TEST_F(PropertyCoreTest, NoSetUpWritesThroughAStateThatCouldNotBeAllocated) {
  const uint32_t owner = Remote(3, 5);
  const rex::GuestFunctionSlot* inits[] = {&slots::PropertyStateInit,   &slots::PropertyStateInitOwned,
                                           &slots::PropertyStateInitTable, &slots::PropertyStateSwitch,
                                           &slots::PropertyStateSwitchOwned, &slots::PropertyStateSwitchTable};
  const std::vector<uint8_t> page0(rex::GuestToHost(base(), 0), rex::GuestToHost(base(), 0) + 64);
  for (const auto* init : inits)
    for (uint32_t flag : {0u, 1u}) {
      const uint32_t p = NewProperty(Definition(kInt32DefinitionClass, 0, 1000, 10, 77));
      FailAllocations(1);
      Call(*init, {p, flag, owner});
      EXPECT_EQ(State(p), 0u) << init->name() << " " << flag;
      EXPECT_TRUE(std::equal(page0.begin(), page0.end(), rex::GuestToHost(base(), 0)))
          << init->name() << " " << flag << ": nothing written at address 0";
      FailAllocations(0);
    }
}

// ---- Blocks and lists -------------------------------------------------------

TEST_F(PropertyCoreTest, ABlockGrowsByAQuarterAndEightKeepingItsOrder) {
  const uint32_t block = next_record_;
  next_record_ += 32;
  Call(slots::PropertyBlockInit, {block, 2, 64});
  std::vector<uint32_t> defs;
  for (int i = 0; i < 9; ++i) {
    defs.push_back(next_record_);
    next_record_ += 32;
    Call(slots::PropertyBlockAppend, {block, defs.back()});
    if (i == 0) {
      EXPECT_EQ(View<PropertyBlock>(base(), block).capacity, 8u);
    }
  }
  const auto& b = View<PropertyBlock>(base(), block);
  EXPECT_EQ(b.capacity, 18u);
  EXPECT_EQ(b.count, 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(Call(slots::PropertyBlockGet, {block, i}).u32(), defs[i]);
    EXPECT_EQ(View<PropertyDefinition>(base(), defs[i]).index, static_cast<int32_t>(i));
    EXPECT_EQ(View<PropertyDefinition>(base(), defs[i]).domain, 2u);
  }
  EXPECT_EQ(Call(slots::PropertyBlockGet, {block, 9}).u32(), 0u);
}

TEST_F(PropertyCoreTest, ABlockThatCannotGrowStaysAsItWas) {
  const uint32_t block = next_record_;
  next_record_ += 32;
  Call(slots::PropertyBlockInit, {block, 0, 1});
  const uint32_t d = next_record_;
  next_record_ += 32;
  WriteU32(d + 8, 0xFFFFFFFF);
  FailAllocations(1);
  Call(slots::PropertyBlockAppend, {block, d});
  EXPECT_EQ(View<PropertyBlock>(base(), block).count, 0u);
  EXPECT_EQ(View<PropertyBlock>(base(), block).buffer, 0u);
  EXPECT_EQ(View<PropertyDefinition>(base(), d).index, -1) << "not appended";
}

TEST_F(PropertyCoreTest, ListAccessAndWalks) {
  const uint32_t a = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  const uint32_t b = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  EXPECT_EQ(Call(slots::PropertyListGet, {kTestList, 1}).u32(), b);
  EXPECT_EQ(Call(slots::PropertyListGet, {kTestList, 2}).u32(), 0u) << "index = count";
  EXPECT_EQ(Call(slots::NoneFlaggedTest, {kTestList}).u32(), 1u);
  P(b).announce_pending = 1;
  EXPECT_EQ(Call(slots::NoneFlaggedTest, {kTestList}).u32(), 0u);
  Call(slots::PropertyListDiscardPending, {kTestList});
  EXPECT_EQ(P(b).announce_pending, 0) << "cleared with no message under way";
  Call(slots::PropertyStateInit, {a, 1, Own()});
  Call(slots::PropertyMarkDirty, {a});
  Call(slots::PropertyListReleaseAll, {kTestList});
  EXPECT_EQ(State(a), 0u);
  EXPECT_TRUE(Dirty().empty());
  EXPECT_EQ(Call(slots::PropertyListGet, {kTestList, 0}).u32(), 0u);
}

TEST_F(PropertyCoreTest, AListWithoutAnArrayHasNoProperties) {
  NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  const uint32_t list = next_record_;
  next_record_ += 32;
  WriteU32(list, kListClass);
  FailAllocations(1);
  Call(slots::PropertyListInit, {list, kTestBlock, 0});
  EXPECT_EQ(View<PropertyList>(base(), list).array, 0u);
  Call(slots::PropertyListSet, {list, 0x5E001000, 0});
  EXPECT_EQ(Call(slots::PropertyListGet, {list, 0}).u32(), 0u);
  EXPECT_EQ(Call(slots::NoneFlaggedTest, {list}).u32(), 1u);
  Call(slots::PropertyListDiscardPending, {list});
  Call(slots::PropertyListReleaseAll, {list});
}

TEST_F(PropertyCoreTest, AClearedListIsLeftAsTheBaseInitLeavesOneAndFreesItsArrayOnce) {
  NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  const uint32_t list = next_record_;
  next_record_ += 32;
  WriteU32(list, kListClass);
  Call(slots::PropertyListInit, {list, kTestBlock, 0x77});
  const uint32_t array = View<PropertyList>(base(), list).array;
  ASSERT_NE(array, 0u);
  CallRecorder& freed = Double(slots::GameFree);
  Call(slots::PropertyListClear, {list});
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], array);
  const auto& l = View<PropertyList>(base(), list);
  EXPECT_EQ(l.class_word.get(), kListClass);
  EXPECT_EQ(l.block.get(), 0u) << "a rebuild before the next init finds no definitions";
  EXPECT_EQ(l.context.get(), 0u);
  EXPECT_EQ(l.array.get(), 0u);
  Call(slots::PropertyListClear, {list});
  EXPECT_EQ(freed.count(), 1u) << "nothing left to free";
}

TEST_F(PropertyCoreTest, TheDeletingDestructorsLeaveTheBaseClassAndFreeTheRecordOnlyWhenAsked) {
  CallRecorder& freed = Double(slots::GameFree);
  for (uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    // A block with its buffer of definitions.
    const uint32_t block = next_record_;
    next_record_ += 32;
    Call(slots::PropertyBlockInit, {block, 2, 4});
    Call(slots::PropertyBlockAppend, {block, Definition(kUInt8DefinitionClass, 0, 255, 8)});
    const uint32_t buffer = View<PropertyBlock>(base(), block).buffer;
    ASSERT_NE(buffer, 0u);
    WriteU32(block, 0xCDCDCDCD);
    freed.calls.clear();
    EXPECT_EQ(Call(slots::PropertyBlockDelete, {block, flags}).u32(), block);
    EXPECT_EQ(ReadU32(block), kPropertyBlockClass);
    EXPECT_EQ(View<PropertyBlock>(base(), block).buffer, 0u);
    ASSERT_EQ(freed.count(), 1u + flags);
    EXPECT_EQ(freed.calls[0].r[0], buffer);
    if (flags) {
      EXPECT_EQ(freed.calls[1].r[0], block);
    }

    // A list with its array.
    const uint32_t list = next_record_;
    next_record_ += 32;
    WriteU32(list, kListClass);
    Call(slots::PropertyListInit, {list, kTestBlock, 0});
    const uint32_t array = View<PropertyList>(base(), list).array;
    ASSERT_NE(array, 0u);
    freed.calls.clear();
    EXPECT_EQ(Call(slots::IndexArrayDelete, {list, flags}).u32(), list);
    EXPECT_EQ(ReadU32(list), kPropertyListBaseClass);
    EXPECT_EQ(View<PropertyList>(base(), list).array, 0u);
    ASSERT_EQ(freed.count(), 1u + flags);
    EXPECT_EQ(freed.calls[0].r[0], array);
    if (flags) {
      EXPECT_EQ(freed.calls[1].r[0], list);
    }

    // A property puts back its own base class and its value's.
    const uint32_t property = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
    WriteU32(property, 0xCDCDCDCD);
    P(property).value.class_word = 0xCDCDCDCD;
    freed.calls.clear();
    EXPECT_EQ(Call(slots::PropertyDelete, {property, flags}).u32(), property);
    EXPECT_EQ(ReadU32(property), kPropertyBaseClass);
    EXPECT_EQ(P(property).value.class_word.get(), kPropertyValueClass);
    ASSERT_EQ(freed.count(), flags);
    if (flags) {
      EXPECT_EQ(freed.calls[0].r[0], property);
    }

    // A lobby handler owns nothing else.
    const uint32_t handler = next_record_;
    next_record_ += 32;
    WriteU32(handler, 0xCDCDCDCD);
    freed.calls.clear();
    EXPECT_EQ(Call(slots::LobbyHandlerDelete, {handler, flags}).u32(), handler);
    EXPECT_EQ(ReadU32(handler), kLobbyHandlerBaseClass);
    ASSERT_EQ(freed.count(), flags);
    if (flags) {
      EXPECT_EQ(freed.calls[0].r[0], handler);
    }

    // The property messages go back to the pool they came from.
    CallRecorder& pooled = Double(slots::PoolFreeDefault);
    for (auto [create, destroy] : {std::pair{&slots::PropertyValueMessageCreate, &slots::PropertyValueMessageDelete},
                                   {&slots::PropertyAnnounceMessageCreate, &slots::PropertyAnnounceMessageDelete}}) {
      const uint32_t m = Call(*create).u32();
      ASSERT_NE(m, 0u);
      pooled.calls.clear();
      EXPECT_EQ(Call(*destroy, {m, flags}).u32(), m);
      EXPECT_EQ(View<NetMessage>(base(), m).class_word.get(), kMessageBaseClass);
      ASSERT_EQ(pooled.count(), flags);
      if (flags) {
        EXPECT_EQ(pooled.calls[0].r[0], m);
      }
    }
  }
}

// ---- Receiving --------------------------------------------------------------

TEST_F(PropertyCoreTest, TheSequenceWindowAcceptsOnlyNewerValues) {
  const uint32_t owner = Remote(3, 5);
  struct Case {
    uint8_t last, sequence;
    bool accepted;
  } cases[] = {{250, 5, true}, {5, 5, false}, {5, 133, false}, {5, 132, true}, {0, 1, true}};
  for (const Case& c : cases) {
    const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
    Call(slots::PropertyStateInit, {p, 0, owner});
    WriteU8(State(p) + 8, c.last);
    EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, Incoming(owner, c.sequence, kValueUInt8, 0x2A000000)}).u32(), 1u);
    EXPECT_EQ(Byte(p), c.accepted ? 0x2A : 0) << int{c.last} << " then " << int{c.sequence};
    EXPECT_EQ(ReadU8(State(p) + 8), c.accepted ? c.sequence : c.last);
  }
}

TEST_F(PropertyCoreTest, OnlyTheRecordedOwnerIsHeardAndASuspendedPropertyHoldsTheMessage) {
  const uint32_t owner = Remote(3, 5), other = Remote(4, 6);
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  Call(slots::PropertyStateInitTable, {p, 0, owner});
  EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, Incoming(other, 1, kValueUInt8, 0x07000000)}).u32(), 1u);
  EXPECT_EQ(Byte(p), 0);
  P(p).suspended = 1;
  const uint32_t m = Incoming(owner, 1, kValueUInt8, 0x07000000);
  EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, m}).u32(), 0u) << "refused, to be tried again";
  EXPECT_EQ(ReadU8(State(p) + 8), 0) << "the window did not move";
  P(p).suspended = 0;
  EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, m}).u32(), 1u);
  EXPECT_EQ(Byte(p), 7);
  EXPECT_EQ(received_->count(), 1u);
}

TEST_F(PropertyCoreTest, AReceivedValueOutsideTheLimitsIsDroppedAndCounted) {
  const uint32_t owner = Remote(3, 5);
  const uint32_t p = NewProperty(Definition(kUInt8DefinitionClass, 1, 4, 2));
  Call(slots::PropertyStateInit, {p, 0, owner});
  const uint64_t before = PropertyDrops().out_of_limits;
  EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, Incoming(owner, 1, kValueUInt8, 0x05000000)}).u32(), 1u);
  EXPECT_EQ(Byte(p), 0);
  EXPECT_EQ(PropertyDrops().out_of_limits, before + 1);
  EXPECT_EQ(received_->count(), 0u);
  EXPECT_EQ(Call(slots::PropertyReceiveValue, {p, Incoming(owner, 2, kValueUInt8, 0x04000000)}).u32(), 1u);
  EXPECT_EQ(Byte(p), 4) << "the maximum passes";
  // Each peer's own value is checked the same way.
  const uint32_t q = NewProperty(Definition(kInt32DefinitionClass, 0, 9, 4));
  Call(slots::PropertyStateInitOwned, {q, 0, owner});
  Call(slots::PropertyReceiveValue, {q, Incoming(owner, 1, kValueInt32, 10)});
  EXPECT_EQ(ReadU32(State(q) + 68 + 4 * 5), 0u);
  Call(slots::PropertyReceiveValue, {q, Incoming(owner, 2, kValueInt32, 9)});
  EXPECT_EQ(ReadU32(State(q) + 68 + 4 * 5), 9u);
  EXPECT_EQ(peer_received_->count(), 1u);
}

TEST_F(PropertyCoreTest, HeldValueTests) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  Call(slots::PropertyPeerOutstandingSet, {p, 0, 1});
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, Own()}).u32(), 1u) << "this console, outstanding or not";
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, peer}).u32(), 0u);
  CallVirtual(ctx(), base(), State(p), kSyncStoreSlot, {5, p + 4});
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, peer}).u32(), 1u);
  Peer(base(), peer).flag_a = 0;
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, peer}).u32(), 0u) << "not taking part";
  P(p).early = 1;
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, peer}).u32(), 1u) << "early: the values decide";
  Call(slots::PropertyPeerOutstandingSet, {p, 5, 1});
  EXPECT_EQ(Call(slots::PropertyPeerHoldsValue, {p, peer}).u32(), 0u) << "a value on its way";
}

TEST_F(PropertyCoreTest, TheAllPeersTestSkipsExemptAndNonParticipatingPeers) {
  const uint32_t a = Remote(3, 5), b = Remote(4, 6);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  EXPECT_EQ(Call(slots::AllPeersPropertyTest, {p}).u32(), 0u);
  WriteU8(a + kPeerExemptProperty + 12, 1);
  Peer(base(), b).flag_a = 0;
  EXPECT_EQ(Call(slots::AllPeersPropertyTest, {p}).u32(), 1u);
  EXPECT_EQ(Call(slots::AllPeersSyncedTest, {p}).u32(), 0u) << "the synced test asks every peer";
}

TEST_F(PropertyCoreTest, AnAnnouncementMarksOnlyWhenThePeerLacksTheCurrentValue) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  WriteU8(p + 12, 9);
  WriteU8(kLobbyHandlersPending, 1);
  auto announce = [&](uint8_t value) {
    const uint32_t m = Call(slots::PropertyAnnounceMessageCreate).u32();
    View<NetMessage>(base(), m).connection = 3;
    View<PropertyAnnounceMessage>(base(), m).value.kind = kValueUInt8;
    WriteU8(m + 56, value);
    return Call(slots::PropertyReceiveAnnouncement, {p, m}).u32();
  };
  EXPECT_EQ(announce(9), 1u);
  EXPECT_TRUE(Dirty().empty());
  EXPECT_EQ(CallVirtual(ctx(), base(), State(p), kSyncUInt8GetSlot, {5}), 9u);
  announce(3);
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
  EXPECT_EQ(Call(slots::PropertyPeerHeldByte, {p, peer}).u32(), 3u);
  WriteU8(kLobbyHandlersPending, 0);
  announce(4);
  EXPECT_EQ(Call(slots::PropertyPeerHeldByte, {p, peer}).u32(), 3u) << "dropped while nothing is pending";
}

TEST_F(PropertyCoreTest, APeerResetMarksOnlyAValueOtherThanTheDefault) {
  const uint32_t peer = Remote(3, 5);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255, 8, 4);
  CallVirtual(ctx(), base(), State(p), kSyncSeqBumpSlot, {5});
  Call(slots::PropertyPeerOutstandingSet, {p, 5, 1});
  Call(slots::PropertyPeerReset, {p, peer});
  EXPECT_TRUE(Dirty().empty()) << "the value is the default";
  EXPECT_EQ(CallVirtual(ctx(), base(), State(p), kSyncSeqGetSlot, {5}), 0u);
  EXPECT_EQ(Call(slots::PropertyPeerOutstandingTest, {p, peer}).u32(), 0u);
  WriteU8(p + 12, 6);
  Call(slots::PropertyPeerReset, {p, peer});
  EXPECT_EQ(Dirty(), (std::vector<uint32_t>{p}));
}

TEST_F(PropertyCoreTest, AQueuedValueIsFoundAndCancelledOnlyOnThePeersOwnConnection) {
  const uint32_t peer = Remote(3, 5), other = Remote(4, 6);
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertySetUInt8, {p, 9});
  Call(slots::LobbyPropertyTick, {peer});
  const std::vector<uint32_t> queued = Queued(3);
  ASSERT_EQ(queued.size(), 1u);
  auto find = [&](uint32_t who) { return Call(slots::PropertyQueuedValueFind, {p, who}).u32(); };
  EXPECT_EQ(find(peer), queued[0]);
  EXPECT_EQ(find(other), 0u) << "nothing outstanding";
  Call(slots::PropertyPeerOutstandingSet, {p, 6, 1});
  EXPECT_EQ(find(other), 0u) << "nothing queued on its connection";
  // A peer whose link is gone names no record: nothing to find or cancel.
  for (const int32_t gone : {-1, 64}) {
    Peer(base(), peer).connection = gone;
    EXPECT_EQ(find(peer), 0u) << "connection " << gone;
    Call(slots::PropertyQueuedValueCancel, {p, peer});
  }
  EXPECT_EQ(destroyed_->count(), 0u);
  Peer(base(), peer).connection = 3;
  Call(slots::PropertyQueuedValueCancel, {p, peer});
  ASSERT_EQ(destroyed_->count(), 1u);
  EXPECT_EQ(destroyed_->last().r[0], queued[0]);
}

TEST_F(PropertyCoreTest, ClearingOutstandingNeedsAQueuedMessageWithAnAddressee) {
  const uint32_t p = Owned(kUInt8DefinitionClass, 0, 255);
  Call(slots::PropertyPeerOutstandingSet, {p, 5, 1});
  const uint32_t m = Call(slots::PropertyValueMessageCreate).u32();
  View<NetMessage>(base(), m).connection = 3;
  Call(slots::PropertyOutstandingClear, {p, m});
  EXPECT_EQ(Call(slots::PropertyAnyOutstandingTest, {p}).u32(), 1u) << "addressee -1";
  View<PropertyValueMessage>(base(), m).peer_index = 5;
  Call(slots::PropertyOutstandingClear, {p, m});
  EXPECT_EQ(Call(slots::PropertyAnyOutstandingTest, {p}).u32(), 0u);
}

TEST_F(PropertyCoreTest, TheOneSyncedTestHoldsForAnEachPeerStateAndNotForOneSentToAll) {
  const uint32_t each = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  Call(slots::PropertyStateInitOwned, {each, 0, Own()});
  ASSERT_EQ(ReadU32(State(each)), kSyncFromEachPeerClass);
  EXPECT_EQ(Call(slots::PropertyOneSyncedTest, {each}).u32(), 1u);
  const uint32_t all = Owned(kUInt8DefinitionClass, 0, 255);
  EXPECT_EQ(Call(slots::PropertyOneSyncedTest, {all}).u32(), 0u) << "sent to all, not to one";
  const uint32_t none = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  EXPECT_EQ(Call(slots::PropertyOneSyncedTest, {none}).u32(), 0u) << "no state at all";
}

TEST_F(PropertyCoreTest, AWordToAllStateReadsAndWritesEachPeersSlotByIndexModuloSixtyFour) {
  const uint32_t p = Owned(kInt32DefinitionClass, 0, 1000, 10, 77);
  const uint32_t s = State(p);
  ASSERT_EQ(ReadU32(s), kSyncToAllWordClass);
  auto slot = [&](uint32_t i) { return ReadU32(s + 76 + 4 * i); };
  Call(slots::SyncToAllWordSet, {s, 64 + 5, 0x11223344});
  EXPECT_EQ(slot(5), 0x11223344u);
  EXPECT_EQ(slot(4), 77u);
  EXPECT_EQ(slot(6), 77u);
  EXPECT_EQ(Call(slots::SyncToAllWordGet, {s, 5}).u32(), 0x11223344u);
  EXPECT_EQ(Call(slots::SyncToAllWordGet, {s, 63}).u32(), 77u);
  Call(slots::SyncToAllWordSetFloat, {s, 63}, {2.5});
  EXPECT_EQ(ReadU32(s + 76 + 4 * 63), 0x40200000u) << "2.5 as a float";
  EXPECT_EQ(Call(slots::SyncToAllWordGetFloat, {s, 127}).f32(), 2.5f);
  Call(slots::SyncToAllWordSetByte, {s, 7, 0x1AB});
  EXPECT_EQ(slot(7), 0xAB00004Du) << "the first byte only";
  EXPECT_EQ(Call(slots::SyncToAllWordGetByte, {s, 64 + 7}).u32(), 0xABu);
  Call(slots::SyncToAllWordMarkStale, {s, 64 + 8, Value(kValueInt32, 0xFFFFFFFF)});
  EXPECT_EQ(slot(8), 0u) << "the peer's slot made unlike the value: one more, wrapping";
  Call(slots::SyncToAllWordMarkStale, {s, 9, Value(kValueInt32, 41)});
  EXPECT_EQ(slot(9), 42u);
}

TEST_F(PropertyCoreTest, MarkingAByteToAllSlotStaleStoresAValueUnlikeTheCurrentOne) {
  struct Case {
    uint32_t cls, kind;
    const rex::GuestFunctionSlot* mark;
    uint32_t get_slot, current, stale;
  };
  const Case cases[] = {
      {kBoolDefinitionClass, kValueBool, &slots::SyncToAllBoolMarkStale, kSyncBoolGetSlot, 1, 0},
      {kBoolDefinitionClass, kValueBool, &slots::SyncToAllBoolMarkStale, kSyncBoolGetSlot, 0, 1},
      {kInt8DefinitionClass, kValueInt8, &slots::SyncToAllInt8MarkStale, kSyncInt8GetSlot, 0x7F, 0x80},
      {kUInt8DefinitionClass, kValueUInt8, &slots::SyncToAllUInt8MarkStale, kSyncUInt8GetSlot, 0xFF, 0x00},
      {kUInt8DefinitionClass, kValueUInt8, &slots::SyncToAllUInt8MarkStale, kSyncUInt8GetSlot, 9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << ", value " << c.current);
    const uint32_t p = NewProperty(Definition(c.cls, 0, 255, 8, c.kind == kValueBool ? 1 : 5));
    Call(slots::PropertyStateInit, {p, 1, Own()});
    const uint32_t s = State(p);
    Call(*c.mark, {s, 6, Value(c.kind, c.current << 24)});
    EXPECT_EQ(CallVirtual(ctx(), base(), s, c.get_slot, {6}), c.stale);
    EXPECT_EQ(CallVirtual(ctx(), base(), s, c.get_slot, {5}), c.kind == kValueBool ? 1u : 5u) << "the next peer keeps the default";
  }
}

TEST_F(PropertyCoreTest, OnlyAToOneStateHasAnOutstandingValueOfItsOwn) {
  // Whatever lies at the bottom of memory is not taken for a state's flag.
  const uint8_t kept = ReadU8(8);
  WriteU8(8, 1);
  const uint32_t to_all = Owned(kUInt8DefinitionClass, 0, 255, 8);
  EXPECT_EQ(Call(slots::PropertyOneOutstandingTest, {to_all}).u32(), 0u);
  const uint32_t to_one = NewProperty(Definition(kUInt8DefinitionClass, 0, 255, 8));
  Call(slots::PropertyStateInitOwned, {to_one, 1, Remote(3, 5)});
  EXPECT_EQ(Call(slots::PropertyOneOutstandingTest, {to_one}).u32(), 0u);
  Call(slots::PropertyOneOutstandingSet, {to_one, 1});
  EXPECT_EQ(Call(slots::PropertyOneOutstandingTest, {to_one}).u32(), 1u);
  WriteU8(8, kept);
}

}  // namespace
}  // namespace tb::test
