#include "shared_object_bench.h"

#include "net_records/properties.h"
#include "net_core/peer_status_messages.h"
#include "net_records/id_maps.h"
#include "net_transport/bit_stream.h"

namespace tb::test {

void SharedObjectBench::SetUp() {
  PeerBench::SetUp();
  // Taken before the double is installed, so that the double can pass calls on to the built
  // allocator. Looked up later, it would be the double itself.
  PPCFunc* built_alloc = slots::AllocFromPoolZero.implementation();
  Double(slots::AllocFromPoolZero, [this, built_alloc](PPCContext& c, uint8_t* b) {
    // The next fail_allocations_ requests return 0, one fewer each time, then allocation works
    // again.
    if (fail_allocations_ > 0) {
      --fail_allocations_;
      c.r3.u64 = 0;
      return;
    }
    built_alloc(c, b);
  });
  Double(slots::PoolFreeDefault);
  Double(slots::GameFree);
  WriteU32(kObjectClass + 0, StandIn([this](PPCContext& c, uint8_t* b) {
    // Off the list and out of the map, as a shared object's destructor does.
    const uint32_t o = c.r3.u32;
    deleted_.push_back(o);
    // at is the address of a link, first the list head and then the next field of each object
    // passed. The first object is thus unlinked in the same way as a later one, and an object not
    // in the list changes nothing.
    uint32_t at = kSharedObjectList;
    while (Load32(b, at) != 0 && Load32(b, at) != o) at = Load32(b, at) + offsetof(SharedObject, next);
    if (Load32(b, at) == o) Store32(b, at, Shared(b, o).next);
    slots::IdMapEraseObject.Call(c, b, kSharedObjectMap, o + kHandleAt);
  }));
  WriteU32(kObjectClass + kSharedObjectRefSlot, StandIn([](PPCContext& c, uint8_t* b) {
    auto& r = View<SharedObjectRef>(b, c.r3.u32);
    r.kind = 0;
    r.id = Load32(b, c.r4.u32 + kObjectIdAt);
    r.flag = 0;
  }));
  WriteU32(kObjectClass + kSharedObjectSetOwnerSlot, StandIn([this](PPCContext& c, uint8_t* b) {
    owner_sets_.push_back({c.r3.u32, c.r4.u32, c.r5.u32});
    Shared(b, c.r3.u32).owner = c.r4.u32;
    Shared(b, c.r3.u32).sequence = c.r5.u32;
  }));
  WriteU32(kObjectClass + kSharedObjectNotifySlot, StandIn([this](PPCContext& c, uint8_t*) {
    notes_.push_back({c.r3.u32, c.r4.u32, c.r5.u32});
  }));
  InstallFunctionTable();
  WriteF32(kImageMinusOne, -1.0f);
  WriteF32(kConstA80, 0.0f);
  WriteF32(kImageTwo, 2.0f);
  WriteU32(kInvalidIdWord, invalid_id_);
  pin_class_id_ = StandIn(slots::SharedObjectPinMessageClassId);
  status_class_id_ = StandIn(slots::PeerStatusMessageClassId);
  InstallFunctionTable();
  WriteSharedObjectClassTables(base(), pin_class_id_, status_class_id_);
  Peer(base(), Own()).record_index = 0;
  Peer(base(), Own()).flag_c = 1;
  Peer(base(), Own()).id_entry.key = 4;
}

// Objects lie 256 bytes apart and are cleared first, so the next field is 0 and ends the list. The
// map entry inside the object holds its id and the object's own address.
uint32_t SharedObjectBench::Object(uint32_t id, uint32_t owner, uint32_t sequence) {
  const uint32_t o = kObjects + 256 * objects_++;
  std::memset(rex::GuestToHost(base(), o), 0, 256);
  WriteU32(o, kObjectClass);
  O(o).owner = owner;
  O(o).sequence = sequence;
  WriteU32(o + kObjectIdAt, id);
  WriteU32(o + kHandleAt + 4, id);
  WriteU32(o + kHandleAt + 8, o);
  Call(slots::IdMapInsertObject, {kSharedObjectMap, o + kHandleAt});
  // Goes to the end of the list, so a walk meets the objects in the order they were made.
  uint32_t at = kSharedObjectList;
  while (ReadU32(at) != 0) at = ReadU32(at) + offsetof(SharedObject, next);
  WriteU32(at, o);
  return o;
}

uint32_t SharedObjectBench::Remote(int32_t connection, uint32_t id, uint32_t index) {
  const uint32_t r = Join(connection, id);
  Peer(base(), r).record_index = static_cast<int32_t>(index);
  Peer(base(), r).flag_c = 1;
  return r;
}

std::vector<uint32_t> SharedObjectBench::Queued(int32_t connection) {
  return ListOf(ListAt(connection, offsetof(ConnectionRecord, send_queue)));
}

uint32_t SharedObjectBench::Arrived(const rex::GuestFunctionSlot& factory, int32_t connection) {
  const uint32_t m = Call(factory).u32();
  View<NetMessage>(base(), m).connection = connection;
  return m;
}

uint32_t SharedObjectBench::Stream() {
  // Cleared so that no bits of an earlier message are left behind a shorter one.
  std::memset(rex::GuestToHost(base(), kStreamBytes), 0, 256);
  Call(slots::BitStreamInit, {kStream, kStreamBytes, 256});
  return kStream;
}

}  // namespace tb::test
