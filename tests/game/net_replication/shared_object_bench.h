#pragma once
// Shared objects over the peer bench: the message classes' tables as the
// image holds them (pointing at the built routines), fixture shared objects
// filed in the object map and linked on the shared-object list, whose class
// slots are recording stand-ins, and remote peers that take part in
// shared-object traffic.
#include <vector>

#include "game/net_transport/peer_bench.h"
#include "support/shared_object_tables.h"
#include "net_replication/shared_objects.h"

namespace tb::test {

class SharedObjectBench : public PeerBench {
 protected:
  static constexpr uint32_t kObjects = 0x5E000000;      // 256 bytes each
  static constexpr uint32_t kObjectClass = 0x5E0F0000;
  static constexpr uint32_t kStream = 0x5E0F3000, kStreamBytes = 0x5E0F3100;
  static constexpr uint32_t kObjectIdAt = 200;          // the fixture object's own id word
  static constexpr uint32_t kHandleAt = 208;            // its map entry {+4 id, +8 object}

  void SetUp() override;

  // A shared object with that id, filed and linked last on the list.
  uint32_t Object(uint32_t id, uint32_t owner = 0, uint32_t sequence = 0);
  SharedObject& O(uint32_t object) { return Shared(base(), object); }
  // A remote peer in shared-object traffic, with its bit index.
  uint32_t Remote(int32_t connection, uint32_t id, uint32_t index);
  // Messages queued on a connection, in queue order.
  std::vector<uint32_t> Queued(int32_t connection);
  uint32_t ClassOf(uint32_t m) { return CallMessageOp(ctx(), base(), m, kMessageOpClassId); }
  // A fresh message of a class from its factory, as if it arrived on `connection`.
  uint32_t Arrived(const rex::GuestFunctionSlot& factory, int32_t connection);
  uint32_t Apply(uint32_t m) { return CallMessageOp(ctx(), base(), m, kMessageOpApply); }
  // A fresh bit stream over 256 bytes.
  uint32_t Stream();
  void FailAllocations(int n) { fail_allocations_ = n; }

  struct OwnerSet {
    uint32_t object, peer, sequence;
  };
  std::vector<OwnerSet> owner_sets_;
  struct Note {
    uint32_t object, mode, value_at;
  };
  std::vector<Note> notes_;
  std::vector<uint32_t> deleted_;
  uint32_t invalid_id_ = 0xFFFFFFFF;
  int fail_allocations_ = 0;
  uint32_t objects_ = 0;
  uint32_t pin_class_id_ = 0, status_class_id_ = 0;
};

}  // namespace tb::test
