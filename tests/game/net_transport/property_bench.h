#pragma once
// Properties over a started transport and peer layer: the classes' tables as
// the image holds them (fixture data pointing at the built routines), a test
// owner domain whose handler names a property by its definition index, and
// a scope object that lets every peer see every property. Notifications and
// the handler's own slots are recording stand-ins.
#include <vector>

#include "game/net_transport/peer_bench.h"
#include "support/property_tables.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"

namespace tb::test {

class PropertyBench : public PeerBench {
 protected:
  static constexpr uint32_t kRecords = 0x5E000000;    // definitions, properties, owners
  static constexpr uint32_t kScope = 0x5E0F0000;      // the scope object and its table
  static constexpr uint32_t kHandlers = 0x5E0F1000;   // four handlers, one class table
  static constexpr uint32_t kTestBlock = 0x5E0F2000;  // the test domain's definitions
  static constexpr uint32_t kTestList = 0x5E0F2100;   // its one owner's list
  static constexpr uint32_t kOwnerRef = 0x5E0F2200;
  static constexpr uint32_t kListClass = 0x5E0F2300;
  static constexpr uint32_t kStream = 0x5E0F3000, kStreamBytes = 0x5E0F3100;

  void SetUp() override;

  // A definition of `cls` with limits and width; appended to the test block.
  uint32_t Definition(uint32_t cls, uint32_t minimum, uint32_t maximum, uint32_t bits, uint32_t fallback = 0,
                      bool variable = false);
  // A property of the definition in the test owner's list, no state yet.
  uint32_t NewProperty(uint32_t definition);
  Property& P(uint32_t p) { return View<Property>(base(), p); }
  uint32_t State(uint32_t p) { return P(p).sync_state; }
  // A remote peer with a connection and peer index, taking part in sync.
  uint32_t Remote(int32_t connection, uint32_t index);
  uint32_t DirtyHead() { return ReadU32(kPropertyDirtyHead); }
  std::vector<uint32_t> Dirty();
  // Messages queued on a connection, in queue order.
  std::vector<uint32_t> Queued(int32_t connection);
  void FailAllocations(int n) { fail_allocations_ = n; }
  // A fresh bit stream over 256 bytes.
  uint32_t Stream();

  CallRecorder* changed_ = nullptr;      // slot +16
  CallRecorder* peer_changed_ = nullptr; // slot +12
  CallRecorder* received_ = nullptr;     // slot +8
  CallRecorder* peer_received_ = nullptr;// slot +4
  CallRecorder* ready_ = nullptr;        // handler slot +24
  uint8_t ready_answer_[4] = {1, 1, 1, 1};
  bool in_scope_ = true;
  uint32_t next_record_ = kRecords;
  int fail_allocations_ = 0;
  uint32_t list_capacity_ = 0;
  size_t next_own_stand_in_ = 0;
  uint32_t OwnStandIn(DoubleBody body);
};

}  // namespace tb::test
