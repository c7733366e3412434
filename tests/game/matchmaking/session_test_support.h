#pragma once
// The session record's bench: a record at a free guest address whose class
// table reaches the port's operations, the session service stand-in with a
// fresh directory, user 0 signed in online, and guest routines the tests
// bind at addresses of their own (allocation, free, callbacks).
#include <vector>

#include "consolelib/session_service.h"
#include "consolelib/user_services.h"
#include "matchmaking/session_calls.h"
#include "net_transport/net_state.h"
#include "support/guest_bench.h"

namespace tb::test {

inline constexpr uint32_t kRecord = 0x50000000, kOther = 0x50001000, kScratch = 0x50010000;
inline constexpr uint32_t kHeapBase = 0x51000000;
// Routines of the tests, at addresses nothing declares.
inline constexpr uint32_t kTableEntries = 0x82410100, kAllocate = 0x82410200, kFree = 0x82410204,
                          kCallback = 0x82410208;
inline constexpr uint64_t kUser0 = 0x0009000000000A01ull, kUser1 = 0x0009000000000A02ull;

struct CallbackCall {
  uint32_t record, context, success;
};

class SessionBench : public GuestBench {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame: the service polls once, then the record's driver runs.
  void Frame(uint32_t record = kRecord);
  // The call with every argument, those past 8 on the stack.
  uint32_t CallArgs(rex::GuestFunctionSlot& slot, const std::vector<uint32_t>& args);
  // Host through the service: presence and statistics set, 4 public slots.
  void Host(uint32_t record = kRecord, uint32_t user = 0);
  SessionRecord& Record(uint32_t record = kRecord) { return SessionAt(base(), record); }
  void Bind(uint32_t address, PPCFunc* f);
  // The nth allocation through kAllocate from now (1: the next) answers 0.
  void FailAllocation(uint32_t nth);

 public:
  static std::vector<CallbackCall>& Callbacks();
  static std::vector<uint32_t>& Freed();
};

}  // namespace tb::test
