// The bytes of one property message through its class's read and apply: a
// read never passes the bytes given, a message naming no handler or no
// definition is rejected before its value is read, and whatever is applied
// leaves every stored value within its definition's limits.
//
// Input: a byte choosing the class (bit 0: announcement) and the receiving
// state (bits 1-2: from the owner, from each peer, to all, to each peer), a
// byte with the sender's peer index, then the message's wire bytes (class
// id, 2-bit domain, an 8-bit definition index, [sequence], value).
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_wire.h"
#include "net_transport/sync_states.h"
#include "net_transport/property_lists.h"
#include "net_transport/lobby_handlers.h"

namespace {

using namespace tb;

// Runs one message through the real create, read and apply routines against a small fixture built
// at fixed guest addresses. install fills the class tables and replaces a few routines once per
// process, while build remakes the definitions, properties and sync states for each input. The
// entry point then wraps the input in a bit stream, has the message read it, and applies the
// message if the read succeeded. check_values finally compares the stored values with kLimits, the
// same table build took the definitions from. The guest heap cursor and call context are globals
// shared by all of these steps.
constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100;
constexpr uint32_t kBlock = 0x5F010000, kBuffer = 0x5F010100, kList = 0x5F010200, kArray = 0x5F010300;
constexpr uint32_t kDefs = 0x5F020000, kProps = 0x5F030000, kHandlers = 0x5F040000, kHandlerClass = 0x5F040100;
constexpr uint32_t kSender = 0x5F050000, kOwn = 0x5F060000, kRecords = 0x5F070000;
constexpr uint32_t kDefinitions = 5;
constexpr int32_t kConnection = 3;

// Next free address of the guest heap. Nothing is freed one by one; build moves the cursor back to
// kHeap, which drops all that the previous input allocated.
uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Addressed routines no part of this run reaches, standing in for the
// fixture classes' slots.
rex::GuestFunctionSlot& g_read_ref = slots::HandFireEventSend;
rex::GuestFunctionSlot& g_find = slots::PlayerEventSendA;
rex::GuestFunctionSlot& g_nothing = slots::PlayerEventSendB;

// Limits are kept as raw 32-bit words and cls decides how they are read: 0xFD is -3 for the int8
// class, giving the range -3 to 3. A field can hold more patterns than its range has values, as
// with 10 bits (1024 patterns) for 5 to 1000, so a message can carry a value that has to be kept
// out.
struct Limits {
  uint32_t cls, minimum, maximum, bits;
  bool variable;
};
constexpr Limits kLimits[kDefinitions] = {
    {kBoolDefinitionClass, 0, 0, 1, false},
    {kInt8DefinitionClass, 0xFD, 3, 3, false},
    {kUInt8DefinitionClass, 1, 4, 2, false},
    {kInt32DefinitionClass, static_cast<uint32_t>(-100), 100, 32, true},
    {kUInt32DefinitionClass, 5, 1000, 10, false},
};

// Puts a routine's guest address at a byte offset within a class's table, where calls made through
// the class word look it up.
void table(uint8_t* b, uint32_t cls, uint32_t slot, const rex::GuestFunctionSlot& f) { Store32(b, cls + slot, f.guest_address()); }

void install(uint8_t* b) {
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    // Sizes are rounded up to 16 bytes, so a request for 20 moves the cursor by 32. The answer is
    // 0 once the cursor has passed kHeapEnd.
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  // Connection 3 alone resolves to the sender. The message and the sender's record must both carry
  // kConnection for apply to find the peer.
  rex::SetDouble(slots::SlotPeerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.s32 == kConnection ? kSender : 0; });
  rex::SetDouble(slots::NetSessionObjectGetAlias, [](PPCContext& c, uint8_t*) { c.r3.u64 = kOwn; });
  rex::SetDouble(g_nothing, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(g_read_ref, [](PPCContext& c, uint8_t* m) {
    // The arguments are copied out first because SetArguments and the nested call reuse the same
    // registers.
    const uint32_t handler = c.r3.u32, stream = c.r4.u32, ref = c.r5.u32, definition_at = c.r6.u32;
    // Eight bits can name 256 definitions while the block holds five, so an input easily reaches
    // the case of an unknown index.
    const uint32_t index = bitstream::Read(m, stream, 8);
    View<OwnerReference>(m, ref).domain = View<LobbyHandler>(m, handler).domain;
    SetArguments(c, {kBlock, index});
    slots::PropertyBlockGet.CallPlaced(c, m);
    Store32(m, definition_at, c.r3.u32);
  });
  rex::SetDouble(g_find, [](PPCContext& c, uint8_t* m) {
    const uint32_t definition = c.r5.u32;
    // A null definition has no index to read, so it is answered with a null property before the
    // view is taken.
    if (definition == 0) {
      c.r3.u64 = 0;
      return;
    }
    // build stores definition i and property i at the same position of kBuffer and kArray, so the
    // definition's index also finds its property.
    SetArguments(c, {kList, static_cast<uint32_t>(View<PropertyDefinition>(m, definition).index.get())});
    slots::PropertyListGet.CallPlaced(c, m);
  });
  // Static, because SetFunctionTable is handed a raw pointer to this storage and the table must
  // outlive install.
  static std::vector<rex::GuestFunctionPair> functions = rex::BuildFunctionTable();
  rex::SetFunctionTable(functions.data());
  rex::FillIndirectTable(b, functions.data());
  for (uint32_t cls : {kBytePropertyClass, kWordPropertyClass})
    for (uint32_t slot = 4; slot <= 16; slot += 4) table(b, cls, slot, g_nothing);
  table(b, kBytePropertyClass, kPropertyValueSlot, slots::PropertyGetByte);
  table(b, kWordPropertyClass, kPropertyValueSlot, slots::PropertyGetWord);
  table(b, kBoolDefinitionClass, kDefinitionReadSlot, slots::PropertyReadBool);
  table(b, kInt8DefinitionClass, kDefinitionReadSlot, slots::PropertyReadInt8);
  table(b, kUInt8DefinitionClass, kDefinitionReadSlot, slots::PropertyReadUInt8);
  table(b, kInt32DefinitionClass, kDefinitionReadSlot, slots::PropertyReadVarInt);
  table(b, kUInt32DefinitionClass, kDefinitionReadSlot, slots::PropertyReadVarUInt);
  table(b, kSyncToAllBoolClass, kSyncStoreSlot, slots::SyncToAllBoolStore);
  table(b, kSyncToAllBoolClass, kSyncBoolSetSlot, slots::SyncToAllBoolSet);
  table(b, kSyncToAllBoolClass, kSyncBoolGetSlot, slots::SyncToAllBoolGet);
  table(b, kSyncToAllBoolClass, kSyncEqualsSlot, slots::SyncToAllBoolEquals);
  table(b, kSyncToAllInt8Class, kSyncStoreSlot, slots::SyncToAllInt8Store);
  table(b, kSyncToAllInt8Class, kSyncInt8SetSlot, slots::SyncToAllByteSet);
  table(b, kSyncToAllInt8Class, kSyncInt8GetSlot, slots::SyncToAllByteGet);
  table(b, kSyncToAllInt8Class, kSyncEqualsSlot, slots::SyncToAllInt8Equals);
  table(b, kSyncToAllUInt8Class, kSyncStoreSlot, slots::SyncToAllUInt8Store);
  // The two byte classes share the getter and setter, but store and equality are specific to the
  // signed or unsigned type.
  table(b, kSyncToAllUInt8Class, kSyncUInt8SetSlot, slots::SyncToAllByteSet);
  table(b, kSyncToAllUInt8Class, kSyncUInt8GetSlot, slots::SyncToAllByteGet);
  table(b, kSyncToAllUInt8Class, kSyncEqualsSlot, slots::SyncToAllUInt8Equals);
  table(b, kSyncToAllWordClass, kSyncStoreSlot, slots::SyncToAllWordStore);
  table(b, kSyncToAllWordClass, kSyncEqualsSlot, slots::SyncToAllWordEquals);
  table(b, kHandlerClass, kHandlerApplyValueSlot, slots::LobbyHandlerApplyValue);
  table(b, kHandlerClass, kHandlerFindSlot, g_find);
  table(b, kHandlerClass, kHandlerReadRefSlot, g_read_ref);
  // Domains 0 and 1 have a handler; 2 and 3 name none.
  for (uint32_t d = 0; d < 2; ++d) {
    call(b, slots::LobbyHandlerInit, {kHandlers + 16 * d, d});
    // Written after the init call so that the handler ends up with the fixture's class word and
    // its calls go through the entries set above.
    Store32(b, kHandlers + 16 * d, kHandlerClass);
  }
  // The transport's table of connections, for the sender's connection.
  Transport(b).records = kRecords;
  Transport(b).record_count = 64;
}

// The definitions, their properties and their states afresh for one input.
void build(uint8_t* b, uint32_t state_kind) {
  g_next = kHeap;
  Store32(b, kPropertyDirtyHead, 0);
  Store8(b, kLobbyHandlersPending, 1);
  auto& block = View<PropertyBlock>(b, kBlock);
  block.class_word = kPropertyBlockClass;
  block.domain = 1;
  block.count = kDefinitions;
  block.capacity = kDefinitions;
  block.buffer = kBuffer;
  auto& list = View<PropertyList>(b, kList);
  list.block = kBlock;
  list.array = kArray;
  for (uint32_t i = 0; i < kDefinitions; ++i) {
    const Limits& l = kLimits[i];
    const uint32_t d = kDefs + 64 * i, p = kProps + 64 * i;
    // Definitions are 64 bytes apart. Clearing the whole stride leaves fields not set below at
    // zero instead of at the previous input's values.
    std::memset(rex::GuestToHost(b, d), 0, 64);
    auto& h = View<PropertyDefinition>(b, d);
    h.class_word = l.cls;
    h.domain = 1;
    h.index = static_cast<int32_t>(i);
    h.sync_mode = 1;
    h.default_value.class_word = kPropertyValueClass;
    const bool word = l.cls == kInt32DefinitionClass || l.cls == kUInt32DefinitionClass;
    h.default_value.kind = l.cls == kBoolDefinitionClass ? kValueBool
                           : l.cls == kInt8DefinitionClass ? kValueInt8
                           : l.cls == kUInt8DefinitionClass ? kValueUInt8
                           : word && l.cls == kInt32DefinitionClass ? kValueInt32 : kValueUInt32;
    if (word) {
      auto& w = View<WordDefinition>(b, d);
      w.variable = l.variable;
      w.minimum = l.minimum;
      w.maximum = l.maximum;
      w.bits = l.bits;
      // The default is the minimum, not zero: zero lies outside 5 to 1000, and check_values tests
      // all five properties, including those the message never names.
      Store32(b, d + kDefinitionDefaultAt + kValueBytesAt, l.minimum);
    } else {
      auto& x = View<ByteDefinition>(b, d);
      x.minimum = static_cast<uint8_t>(l.minimum);
      x.maximum = static_cast<uint8_t>(l.maximum);
      x.bits = l.bits;
      Store8(b, d + kDefinitionDefaultAt + kValueBytesAt, static_cast<uint8_t>(l.minimum));
    }
    Store32(b, kBuffer + 4 * i, d);
    Store32(b, kArray + 4 * i, p);
    call(b, slots::PropertyRecordInit, {p, h.default_value.kind});
    // Replaces the class word after the record's init, so the property uses the tables filled by
    // install.
    Store32(b, p, word ? kWordPropertyClass : kBytePropertyClass);
    call(b, slots::PropertyLinkInit, {p, 0, d, 0});
    // Indexed by state_kind: 0 from the owner, 1 from each peer, 2 to all, 3 to each peer. Kinds 0
    // and 2 share an init routine and differ in the flag alone, which is 1 for both sending kinds.
    static const rex::GuestFunctionSlot* const inits[] = {&slots::PropertyStateInit, &slots::PropertyStateInitOwned,
                                                          &slots::PropertyStateInit, &slots::PropertyStateInitTable};
    const uint32_t flag = state_kind >= 2 ? 1 : 0;
    call(b, *inits[state_kind], {p, flag, kSender});
  }
}

// Bytes are loaded zero-extended, so an int8 of 0xFD arrives as 253 and has to be narrowed before
// it compares as -3.
int32_t signed_of(uint32_t cls, uint32_t v) {
  return cls == kInt8DefinitionClass ? static_cast<int8_t>(v) : static_cast<int32_t>(v);
}
bool within(const Limits& l, uint32_t v) {
  // The bool entry's limits of 0 and 0 are placeholders, not a range; comparing against them would
  // reject true.
  if (l.cls == kBoolDefinitionClass) return true;
  if (l.cls == kInt8DefinitionClass || l.cls == kInt32DefinitionClass)
    return signed_of(l.cls, v) >= signed_of(l.cls, l.minimum) && signed_of(l.cls, v) <= signed_of(l.cls, l.maximum);
  return v >= l.minimum && v <= l.maximum;
}

// Every value the receiving side keeps for the sender, by state.
void check_values(uint8_t* b, uint32_t state_kind, uint32_t peer_index) {
  for (uint32_t i = 0; i < kDefinitions; ++i) {
    const Limits& l = kLimits[i];
    const bool word = l.cls == kInt32DefinitionClass || l.cls == kUInt32DefinitionClass;
    const uint32_t p = kProps + 64 * i, s = View<Property>(b, p).sync_state;
    auto value_at = [&](uint32_t at) { return word ? Load32(b, at) : Load8(b, at); };
    // The property's own current value is checked in every state, before the per-peer checks can
    // be skipped.
    check(within(l, value_at(p + 12)));
    // The peer index is a raw input byte, up to 255. At or above the limit there is no per-peer
    // entry to look at, and a property without a sync state has no arrays at all.
    if (peer_index >= kPeerIndexLimit || s == 0) continue;
    if (state_kind == 1) check(within(l, value_at(s + kEachPeerValuesAt + 4 * peer_index)));
    if (state_kind == 3) check(within(l, value_at(s + kToEachHeldAt + 4 * peer_index)));
    // In the to-all state byte values are packed one byte apart and words four apart, unlike the
    // two states above, which use a stride of four for both.
    if (state_kind == 2 && l.cls != kBoolDefinitionClass)
      check(within(l, word ? Load32(b, s + kSyncValues + 4 * peer_index) : Load8(b, s + kSyncValues + peer_index)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two header bytes are required. A size of exactly 2 is valid and gives an empty message, which
  // exercises a read from a stream of zero length.
  if (size < 2 || size > 64) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  const bool announcement = data[0] & 1;
  // For example, a first byte of 5 (binary 101) selects an announcement with state kind 2, to all.
  // The upper five bits are ignored.
  const uint32_t state_kind = (data[0] >> 1) & 3;
  const uint32_t peer_index = data[1];
  build(b, state_kind);
  std::memset(rex::GuestToHost(b, kSender), 0, sizeof(PeerRecord));
  std::memset(rex::GuestToHost(b, kOwn), 0, sizeof(PeerRecord));
  Peer(b, kSender).record_index = static_cast<int32_t>(peer_index);
  Peer(b, kSender).connection = kConnection;
  Peer(b, kOwn).local = 1;
  const uint32_t n = static_cast<uint32_t>(size - 2);
  if (n) rex::WriteBytes(b, kData, data + 2, n);
  // The stream gets the exact message length, so its capacity is the bound the position check
  // below relies on.
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, announcement ? slots::PropertyAnnounceMessageCreate : slots::PropertyValueMessageCreate, {});
  check(m != 0);
  call(b, announcement ? slots::PropertyAnnounceMessageRead : slots::PropertyValueMessageRead, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  // Both message classes are viewed through this one type, so definition and owner must lie at the
  // same offsets in each.
  const auto& a = View<PropertyAnnounceMessage>(b, m);
  // A definition is only ever one of the block's.
  check(a.definition == 0 || (a.definition >= kDefs && a.definition < kDefs + 64 * kDefinitions));
  // A failed read ends the run here without an apply; the definition check above has already
  // covered what it left in the message.
  if (bitstream::Failed(s)) return 0;
  check(a.definition != 0 && a.owner.domain < 2);
  // Set after the read, since the connection is not part of the wire bytes but is what leads apply
  // to the sender.
  View<NetMessage>(b, m).connection = kConnection;
  const uint32_t r = call(b, announcement ? slots::PropertyAnnounceApply : slots::PropertyValueApply, {m});
  // Either result is accepted. The stored values are checked in both cases, so a refused message
  // must not leave a bad value behind either.
  check(r <= 1);
  check_values(b, state_kind, peer_index);
  return 0;
}
