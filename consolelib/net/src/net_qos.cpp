// The bandwidth probe's answers and the link status, per console.
#include "consolelib/net_qos.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "consolelib/net_library.h"
#include "consolelib/system_heap.h"
#include "rex/logging.h"

namespace tb::netlib {
namespace {

// pending is a subset of blocks: lookups add to both, and a release removes from both, so
// CompleteQosLookups never writes to a block already freed.
struct ConsoleQos {
  QosServiceAnswer answer;
  bool link_up = true;
  std::set<uint32_t> blocks;
  std::set<uint32_t> pending;
};

// Guards the map and every record in it. It is not recursive, so code holding it must not call the
// functions below that take it.
std::mutex g_qos_lock;
std::map<const uint8_t*, ConsoleQos> g_qos;

// Fills the single entry that directly follows the block's header, then clears the header's
// pending count. An unmeasured answer still shows 4 probes sent, but 0 received and zero rates.
// Callers hold g_qos_lock.
void measure(uint8_t* base, uint32_t block, const QosServiceAnswer& a) {
  const uint32_t entry = block + sizeof(QosResults);
  Store8(base, entry + offsetof(QosEntry, flags), a.unmeasured ? 0 : kQosComplete);
  Store16(base, entry + offsetof(QosEntry, probes_sent), 4);
  Store16(base, entry + offsetof(QosEntry, probes_received), a.unmeasured ? 0 : 4);
  Store16(base, entry + offsetof(QosEntry, rtt_min_ms), 1);
  Store16(base, entry + offsetof(QosEntry, rtt_median_ms), 1);
  Store32(base, entry + offsetof(QosEntry, up_bits_per_second), a.unmeasured ? 0 : a.up_bits_per_second);
  Store32(base, entry + offsetof(QosEntry, down_bits_per_second), a.unmeasured ? 0 : a.down_bits_per_second);
  Store32(base, block + offsetof(QosResults, pending), 0);
}

}  // namespace

void SetQosServiceAnswer(const uint8_t* base, const QosServiceAnswer& answer) {
  std::lock_guard lock(g_qos_lock);
  g_qos[base].answer = answer;
}

// Uses the answer in force now, not the one at lookup time, so SetQosServiceAnswer can still
// change the outcome of waiting lookups.
void CompleteQosLookups(uint8_t* base) {
  std::lock_guard lock(g_qos_lock);
  ConsoleQos& c = g_qos[base];
  for (uint32_t block : c.pending) measure(base, block, c.answer);
  c.pending.clear();
}

size_t LiveQosResults(const uint8_t* base) {
  std::lock_guard lock(g_qos_lock);
  auto it = g_qos.find(base);
  return it == g_qos.end() ? 0 : it->second.blocks.size();
}

void SetEthernetLink(const uint8_t* base, bool up) {
  std::lock_guard lock(g_qos_lock);
  g_qos[base].link_up = up;
}

// Drops only the records. A block still held by the guest is then unknown to
// __imp__XNetQosRelease, which passes it to the other release if one is set.
void ForgetQos(const uint8_t* base) {
  std::lock_guard lock(g_qos_lock);
  g_qos.erase(base);
}

namespace {
std::atomic<QosRecordRelease> g_other_release{nullptr};
}  // namespace

void SetOtherQosRelease(QosRecordRelease release) { g_other_release = release; }
QosRecordRelease OtherQosRelease() { return g_other_release; }

}  // namespace tb::netlib

using namespace tb::netlib;

// A refusal comes before the check of the out address, and either failure returns before anything
// is allocated.
TB_GUEST_FUNCTION(__imp__XNetQosServiceLookup) {
  const uint32_t out = ctx.r5.u32;
  std::lock_guard lock(g_qos_lock);
  ConsoleQos& c = g_qos[base];
  if (c.answer.refuse != 0) {
    ctx.r3.u64 = c.answer.refuse;
    return;
  }
  if (out == 0) {
    ctx.r3.u64 = kWsaEFault;
    return;
  }
  const uint32_t block =
      tb::sysheap::Allocate(base, tb::sysheap::DefaultHeap(base), 0, kQosResultsSize);
  if (block == 0) {
    ctx.r3.u64 = kWsaEFault;
    return;
  }
  // The clearing must precede the stores below; until measure runs, the entry reads as zeros with
  // one lookup pending.
  rex::FillBytes(base, block, 0, kQosResultsSize);
  Store32(base, block + offsetof(QosResults, count), 1);
  Store32(base, block + offsetof(QosResults, pending), 1);
  c.blocks.insert(block);
  if (c.answer.immediate)
    measure(base, block, c.answer);
  else
    c.pending.insert(block);
  Store32(base, out, block);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__XNetQosRelease) {
  // r3 carries both the argument and the result, so the block is read before the result overwrites
  // it.
  const uint32_t block = ctx.r3.u32;
  ctx.r3.u64 = 0;
  {
    std::lock_guard lock(g_qos_lock);
    ConsoleQos& c = g_qos[base];
    if (c.blocks.erase(block) != 0) {
      c.pending.erase(block);
      tb::sysheap::Free(base, tb::sysheap::DefaultHeap(base), 0, block);
      return;
    }
  }
  // Reached only for a block not recorded here. The inner scope has ended the lock, so the other
  // release may call back into this code.
  if (const auto other = tb::netlib::OtherQosRelease()) other(base, block);
}

TB_GUEST_FUNCTION(__imp__XNetGetEthernetLinkStatus) {
  std::lock_guard lock(g_qos_lock);
  auto it = g_qos.find(base);
  // Up, 100 Mbit/s, full duplex; 0 when the link is down.
  ctx.r3.u64 = it == g_qos.end() || it->second.link_up ? 0x01 : 0x00;
}

TB_GUEST_FUNCTION(__imp__XNetGetDebugXnAddr) { tb::slots::__imp__XNetGetTitleXnAddr.Call(ctx, base); }
