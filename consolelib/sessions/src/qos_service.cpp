// The network library's quality-of-service calls: a host keeps the data it
// answers probes with per session, a lookup fills a result record in guest
// memory for each host it names, and the record completes at the next pump.
// Consoles of one process find each other's listeners here.
#include <map>
#include <mutex>
#include <vector>

#include "consolelib/net_qos.h"
#include "consolelib/session_service.h"
#include "consolelib/system_heap.h"
#include "rex/logging.h"

namespace tb::sessions {
namespace {

constexpr uint32_t kEnable = 1, kDisable = 2, kSetData = 4;
constexpr uint32_t kEntryBytes = 24, kHeaderBytes = 8;
constexpr uint8_t kComplete = 0x01, kContacted = 0x02, kDataReceived = 0x08;

// The switch and the data are set independently: a listener can hold data while off, and be on
// with no data.
struct Listener {
  bool on = false;
  std::vector<uint8_t> data;
};

// An empty id list marks a lookup that has completed. It stays in the list so that release_lookup
// can still find its guest record.
struct Lookup {
  const uint8_t* console;
  uint32_t record;
  std::vector<SessionId> ids;
};

struct Qos {
  std::mutex mutex;
  std::map<SessionId, Listener> listeners;
  std::vector<Lookup> lookups;
  QosLink link;
};

// Made on first use and never destroyed, so calls during program exit still find the mutex and the
// lists.
Qos& qos() {
  static auto* q = new Qos;
  return *q;
}

// The sum is made in 64 bits so that it cannot wrap: 8 bytes at 0xFFFFFFF8 end exactly at the
// limit and pass, 9 bytes fail.
bool range_ok(uint32_t address, uint64_t size) { return address != 0 && uint64_t{address} + size <= 0x100000000ull; }

SessionId id_at(const uint8_t* base, uint32_t address) {
  SessionId id;
  rex::ReadBytes(base, address, id.data(), id.size());
  return id;
}

}  // namespace

void SetQosLink(const QosLink& link) {
  auto& q = qos();
  std::lock_guard lock(q.mutex);
  q.link = link;
}

void PumpQos(uint8_t* base) {
  auto& q = qos();
  std::lock_guard lock(q.mutex);
  for (Lookup& l : q.lookups) {
    if (l.console != base || l.ids.empty()) continue;
    const uint32_t n = static_cast<uint32_t>(l.ids.size());
    // The data slots follow all entries, 64 bytes for each host. With two hosts the entries are at
    // +8 and +32, the slots at +56 and +120.
    const uint32_t data_area = l.record + kHeaderBytes + kEntryBytes * n;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t e = l.record + kHeaderBytes + kEntryBytes * k;
      auto it = q.listeners.find(l.ids[k]);
      // A host that does not listen gets this flag alone; its other fields keep the zeros written
      // when the record was made.
      uint8_t flags = kComplete;
      if (it != q.listeners.end() && it->second.on) {
        flags |= kContacted;
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(it->second.data.size(), kQosMostData));
        const uint32_t data = data_area + kQosMostData * k;
        if (size != 0) rex::WriteBytes(base, data, it->second.data.data(), size);
        if (size != 0) flags |= kDataReceived;
        Store16(base, e + 6, static_cast<uint16_t>(size));
        Store32(base, e + 8, size != 0 ? data : 0);
        Store16(base, e + 14, static_cast<uint16_t>(std::min<uint32_t>(q.link.round_trip_ms, 0xFFFF)));
        Store32(base, e + 16, q.link.up_bits);
        Store32(base, e + 20, q.link.down_bits);
      }
      Store8(base, e, flags);
    }
    // The second header word, set to the number of hosts at the start, goes to 0 after the entries
    // are filled, so a guest that waits for 0 finds them ready.
    Store32(base, l.record + 4, 0);
    l.ids.clear();
  }
}

void ResetQos() {
  auto& q = qos();
  std::lock_guard lock(q.mutex);
  q.listeners.clear();
  q.lookups.clear();
  q.link = {};
}

}  // namespace tb::sessions

using namespace tb::sessions;

TB_GUEST_FUNCTION(__imp__XNetQosListen) {
  const uint32_t id = ctx.r3.u32, data = ctx.r4.u32, size = ctx.r5.u32, flags = ctx.r7.u32;
  if (!range_ok(id, 8) || size > kQosMostData || (size != 0 && !range_ok(data, size))) {
    ctx.r3.u64 = kBadParameter;
    return;
  }
  auto& q = qos();
  std::lock_guard lock(q.mutex);
  // The first call for a session id makes its listener, switched off and without data, whatever
  // flags it carries.
  Listener& l = q.listeners[id_at(base, id)];
  // Without this flag the old data stays; with it and size 0 the data is emptied.
  if (flags & kSetData) {
    l.data.assign(size, 0);
    if (size != 0) rex::ReadBytes(base, data, l.data.data(), size);
  }
  if (flags & kEnable) l.on = true;
  // Disable is applied after enable, so it wins when both flags are given.
  if (flags & kDisable) l.on = false;
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__XNetQosLookup) {
  const uint32_t n = ctx.r3.u32, ids = ctx.r5.u32;
  const uint32_t out = StackArgument(base, ctx, 12);
  if (n == 0 || n > kQosMostHosts || !range_ok(ids, uint64_t{n} * 4) || !range_ok(out, 4)) {
    ctx.r3.u64 = kBadParameter;
    return;
  }
  // The ids are checked and copied before memory is allocated, so a bad address leaves nothing to
  // free, and the guest may change its lists once the call returns.
  std::vector<SessionId> list;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t at = Load32(base, ids + 4 * k);
    if (!range_ok(at, 8)) {
      ctx.r3.u64 = kBadParameter;
      return;
    }
    list.push_back(id_at(base, at));
  }
  // For two hosts this is 8 + (24 + 64) * 2 = 184 bytes.
  const uint32_t bytes = kHeaderBytes + (kEntryBytes + kQosMostData) * n;
  const uint32_t record = tb::sysheap::Allocate(base, tb::sysheap::DefaultHeap(base), 0, bytes);
  if (record == 0) {
    ctx.r3.u64 = kOutOfMemory;
    return;
  }
  std::memset(rex::GuestToHost(base, record), 0, bytes);
  Store32(base, record, n);
  Store32(base, record + 4, n);
  Store32(base, out, record);
  auto& q = qos();
  std::lock_guard lock(q.mutex);
  q.lookups.push_back({base, record, std::move(list)});
  ctx.r3.u64 = 0;
}

namespace {

// The library's release frees the host lookups' records through this.
bool release_lookup(uint8_t* base, uint32_t record) {
  // False means the record is not a lookup of this console held here. The console is compared too,
  // because two consoles can use the same guest address.
  auto& q = tb::sessions::qos();
  std::lock_guard lock(q.mutex);
  const size_t before = q.lookups.size();
  std::erase_if(q.lookups, [&](const tb::sessions::Lookup& l) { return l.console == base && l.record == record; });
  if (q.lookups.size() == before) return false;
  tb::sysheap::Free(base, tb::sysheap::DefaultHeap(base), 0, record);
  return true;
}
// Initializing this constant registers the release function at program start; the value itself has
// no other use.
const bool g_release_set = (tb::netlib::SetOtherQosRelease(&release_lookup), true);

}  // namespace

TB_GUEST_FUNCTION(VoiceMuteQuery) {
  if (const uint32_t result = ctx.r5.u32; result != 0 && range_ok(result, 4)) Store32(base, result, 0);
  ctx.r3.u64 = 0;
}
