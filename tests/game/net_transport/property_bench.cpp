#include "property_bench.h"

#include "game_pools/pools.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/lobby_handlers.h"
#include "stage_objects/id_counters.h"
#include "lobby_control/stage_objects_net.h"
#include "lobby_control/session_control.h"

namespace tb::test {
namespace {

// Addressed routines no test of the properties runs, standing in for the
// slots of the fixture classes.
rex::GuestFunctionSlot* const kOwnStandIns[] = {
    &slots::SessionControlGet,  &slots::MatchResultCollect, &slots::SessionStageStartFlags,
    &slots::SessionStageStartFlagsB, &slots::NetStageStartPlayers, &slots::NetStageObjectsSetup,
    &slots::NetCounterNext,     &slots::NetCounterTableNext, &slots::SequenceCounterNext,
    &slots::NetSetupByteStore,  &slots::RespawnStateSend,   &slots::VoiceStart,
    &slots::VoiceFrameUpdate,   &slots::NetMarkFlagSet,     &slots::NetGameFrameUpdate,
    &slots::LobbyFrameUpdate,   &slots::PlayerHitSend};

}  // namespace

uint32_t PropertyBench::OwnStandIn(DoubleBody body) {
  rex::GuestFunctionSlot* slot = kOwnStandIns[next_own_stand_in_++];
  Double(*slot, std::move(body));
  return slot->guest_address();
}

void PropertyBench::SetUp() {
  PeerBench::SetUp();
  auto bump = [this](PPCContext& c, uint8_t* b) {
    if (fail_allocations_ > 0) {
      --fail_allocations_;
      c.r3.u64 = 0;
      return;
    }
    const uint32_t at = Alloc(c.r3.u32);
    std::memset(rex::GuestToHost(b, at), 0xCD, c.r3.u32);  // the pools do not clear
    c.r3.u64 = at;
  };
  Double(slots::PoolAllocRaw, bump);
  Double(slots::PoolAlloc, bump);
  Double(slots::GameFree);
  Double(slots::PoolFreeDefault);
  // The peer records' lists stay doubles (their owner class is not built);
  // the lists of this bench's owners run the built routines.
  for (auto* s : SlotList{&slots::PropertyListInit, &slots::PropertyListReleaseAll, &slots::PropertyListClear}) {
    PPCFunc* built = s->implementation();
    Double(*s, [built](PPCContext& c, uint8_t* b) {
      if (c.r3.u32 >= kRecords && c.r3.u32 < kStream) built(c, b);
    });
  }
  uint32_t notify[4];
  CallRecorder** recorders[4] = {&peer_received_, &received_, &peer_changed_, &changed_};
  for (int k = 0; k < 4; ++k) {
    notify[k] = OwnStandIn({});
    *recorders[k] = &Double(notify[k]);
  }
  WritePropertyClassTables(base(), notify);
  // Every peer sees every property unless a test says otherwise.
  WriteU32(kScope, kScope + 16);
  WriteU32(kScope + 16 + kScopeTestSlot, OwnStandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = in_scope_ ? 1 : 0; }));
  // The test domain: an owner reference is the definition index in 8 bits.
  const uint32_t handler_class = kHandlers + 64;
  const uint32_t ready = OwnStandIn({});
  ready_ = &Double(ready, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = ready_answer_[View<LobbyHandler>(b, c.r3.u32).domain & 3]; });
  WriteU32(handler_class + kHandlerReadySlot, ready);
  WriteU32(handler_class + kHandlerApplyValueSlot, slots::LobbyHandlerApplyValue.guest_address());
  WriteU32(handler_class + kHandlerWriteRefSlot, OwnStandIn([](PPCContext& c, uint8_t* b) {
    bitstream::Write(b, c.r4.u32, static_cast<uint32_t>(View<PropertyDefinition>(b, c.r6.u32).index.get()), 8);
  }));
  WriteU32(handler_class + kHandlerReadRefSlot, OwnStandIn([](PPCContext& c, uint8_t* b) {
    const uint32_t handler = c.r3.u32, stream = c.r4.u32, ref = c.r5.u32, definition_at = c.r6.u32;
    const uint32_t index = bitstream::Read(b, stream, 8);
    View<OwnerReference>(b, ref).domain = View<LobbyHandler>(b, handler).domain;
    Store32(b, definition_at, slots::PropertyBlockGet.Call(c, b, kTestBlock, index));
  }));
  WriteU32(handler_class + kHandlerFindSlot, OwnStandIn([](PPCContext& c, uint8_t* b) {
    const uint32_t definition = c.r5.u32;
    c.r3.u64 = definition == 0 ? 0 : slots::PropertyListGet.Call(c, b, kTestList,
                                                                 static_cast<uint32_t>(View<PropertyDefinition>(b, definition).index.get()));
  }));
  InstallFunctionTable();
  for (uint32_t d = 0; d < kLobbyDomains; ++d) {
    Call(slots::LobbyHandlerInit, {kHandlers + 12 * d, d});
    WriteU32(kHandlers + 12 * d, handler_class);
  }
  Call(slots::PropertyBlockInit, {kTestBlock, 1, 1});
  WriteU32(kOwnerRef, kPropertyValueClass);
  WriteU32(kOwnerRef + 12, 1);
  // The owner's list; its create slot makes nothing (tests add properties).
  WriteU32(kListClass + kListCreateSlot, OwnStandIn({}));
  InstallFunctionTable();
  WriteU32(kTestList, kListClass);
  // Own peer index 0, taking part.
  Peer(base(), Own()).record_index = 0;
  Peer(base(), Own()).flag_a = 1;
  WriteU32(Own() + kPeerExemptProperty, kBytePropertyClass);
}

uint32_t PropertyBench::Definition(uint32_t cls, uint32_t minimum, uint32_t maximum, uint32_t bits, uint32_t fallback,
                                   bool variable) {
  const uint32_t d = next_record_;
  next_record_ += 64;
  auto& h = View<PropertyDefinition>(base(), d);
  h.class_word = cls;
  h.domain = 4;
  h.index = -1;
  h.sync_mode = 1;
  h.default_value.class_word = kPropertyValueClass;
  const bool word = cls == kInt32DefinitionClass || cls == kUInt32DefinitionClass;
  h.default_value.kind = cls == kBoolDefinitionClass ? kValueBool
                         : cls == kInt8DefinitionClass ? kValueInt8
                         : cls == kUInt8DefinitionClass ? kValueUInt8
                         : cls == kInt32DefinitionClass ? kValueInt32 : kValueUInt32;
  if (word) {
    WriteU32(d + 16 + 8, fallback);
    auto& w = View<WordDefinition>(base(), d);
    w.variable = variable ? 1 : 0;
    w.minimum = minimum;
    w.maximum = maximum;
    w.bits = bits;
  } else {
    WriteU8(d + 16 + 8, static_cast<uint8_t>(fallback));
    auto& x = View<ByteDefinition>(base(), d);
    x.minimum = static_cast<uint8_t>(minimum);
    x.maximum = static_cast<uint8_t>(maximum);
    x.bits = bits;
  }
  Call(slots::PropertyBlockAppend, {kTestBlock, d});
  return d;
}

uint32_t PropertyBench::NewProperty(uint32_t definition) {
  const uint32_t p = next_record_;
  next_record_ += 64;
  const uint32_t kind = View<PropertyDefinition>(base(), definition).default_value.kind;
  Call(slots::PropertyRecordInit, {p, kind});
  WriteU32(p, kind <= kValueUInt8 ? kBytePropertyClass : kWordPropertyClass);
  Call(slots::PropertyLinkInit, {p, kScope, definition, kOwnerRef});
  WriteU32(p + 12, View<PropertyDefinition>(base(), definition).default_value.kind <= kValueUInt8
                       ? ReadU32(definition + 24) & 0xFF000000u
                       : ReadU32(definition + 24));
  // The list's array follows the block; re-made as definitions are added.
  const uint32_t count = View<PropertyBlock>(base(), kTestBlock).count;
  auto& list = View<PropertyList>(base(), kTestList);
  if (list.block == 0 || View<PropertyBlock>(base(), kTestBlock).count > list_capacity_) {
    const uint32_t old = list.array;
    Call(slots::PropertyListInit, {kTestList, kTestBlock, kLobbyManagerContext});
    list_capacity_ = count;
    if (old != 0)
      for (uint32_t i = 0; i + 1 < count; ++i) WriteU32(View<PropertyList>(base(), kTestList).array + 4 * i, ReadU32(old + 4 * i));
  }
  Call(slots::PropertyListSet, {kTestList, p, static_cast<uint32_t>(View<PropertyDefinition>(base(), definition).index.get())});
  return p;
}

uint32_t PropertyBench::Remote(int32_t connection, uint32_t index) {
  const uint32_t r = Join(connection, 10 + index);
  Peer(base(), r).record_index = static_cast<int32_t>(index);
  Peer(base(), r).flag_a = 1;
  WriteU32(r + kPeerExemptProperty, kBytePropertyClass);
  return r;
}

std::vector<uint32_t> PropertyBench::Dirty() {
  std::vector<uint32_t> out;
  for (uint32_t p = DirtyHead(); p != 0 && out.size() < 5000; p = View<Property>(base(), p).dirty_next) out.push_back(p);
  return out;
}

std::vector<uint32_t> PropertyBench::Queued(int32_t connection) {
  std::vector<uint32_t> out;
  for (uint32_t m : ListOf(ListAt(connection, offsetof(ConnectionRecord, send_queue)))) out.push_back(m);
  return out;
}

uint32_t PropertyBench::Stream() {
  std::memset(rex::GuestToHost(base(), kStreamBytes), 0, 256);
  Call(slots::BitStreamInit, {kStream, kStreamBytes, 256});
  return kStream;
}

}  // namespace tb::test
