#pragma once
// The transport's bench: a started transport (64 records, 44-byte slots, 94
// classes) over a bump heap, a scripted time base, and doubles of the
// console's socket calls so the records' tests open no host socket.
#include <vector>

#include "consolelib/net_library.h"
#include "consolelib/time_base.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "support/guest_bench.h"

namespace tb::test {

class TransportBench : public GuestBench {
 protected:
  static constexpr uint32_t kHeap = 0x60000000;
  // A message class table whose destroy and on-queued operations are
  // recording doubles.
  static constexpr uint32_t kClassTable = 0x5F000000;
  static constexpr uint32_t kMessages = 0x5F100000;

  void SetUp() override;
  void TearDown() override;

  // Ticks of the console's time base for a time in microseconds.
  static uint64_t Ticks(uint64_t us) { return us * console::kTicksPerPeriod / console::kPeriodMicroseconds; }
  void SetTime(uint64_t us) { console::ScriptTimeBase(base(), Ticks(us)); }

  uint32_t Alloc(uint32_t size);
  // A 40-byte message of the bench's class at slot n, with its queue key.
  uint32_t Message(uint32_t n, int32_t key = 0);
  ConnectionRecord& Record(int32_t i) { return Connection(base(), i); }
  TransportBlock& Block() { return Transport(base()); }
  StatsBlock& Stats(int32_t i) { return Record(i).stats; }
  StatsBlock& Global() { return View<StatsBlock>(base(), kGlobalStats); }
  // Messages of a list, first to last.
  std::vector<uint32_t> ListOf(uint32_t list);
  uint32_t ListAt(int32_t i, size_t offset) { return ConnectionAddress(base(), i) + static_cast<uint32_t>(offset); }
  int32_t Open() { return Call(slots::ConnectionOpen).s32(); }

  CallRecorder* destroyed_ = nullptr;
  CallRecorder* queued_ = nullptr;
  CallRecorder* unregistered_ = nullptr;
  uint32_t connect_status_ = netlib::kConnectConnected;
  uint32_t next_ = kHeap;
};

}  // namespace tb::test
