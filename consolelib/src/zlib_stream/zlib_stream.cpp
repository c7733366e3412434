// Guest zlib streams over the host library.
#include "consolelib/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "rex/logging.h"

namespace tb::zstream {
namespace {

// Held through the whole of inflate, so no other thread can end or replace a stream while it is
// decoding.
std::mutex g_mutex;
// Keyed by the guest address of the stream record. The z_stream sits behind a pointer because
// zlib's internal state points back to it, so it must not move once initialised.
std::map<uint32_t, std::unique_ptr<z_stream>> g_streams;
// Atomic because HeldAllocations reads it without g_mutex.
std::atomic<size_t> g_held{0};

// zlib's own allocation, counted so a state left unreleased shows.
voidpf counted_alloc(voidpf, uInt items, uInt size) {
  voidpf p = std::calloc(items, size);
  if (p) ++g_held;
  return p;
}
void counted_free(voidpf, voidpf p) {
  if (p) --g_held;
  std::free(p);
}

// The longest run from `address` that stays inside guest memory.
uint32_t clip(uint32_t address, uint32_t count) {
  // The subtraction is done in 64 bits. An address 0x100 bytes below the end with a count of
  // 0x1000 gives 0x100.
  const uint64_t room = rex::kGuestAddressSpace - uint64_t(address);
  return static_cast<uint32_t>(std::min<uint64_t>(count, room));
}

}  // namespace

size_t HeldAllocations() { return g_held.load(); }

size_t OpenStreams() {
  std::lock_guard lock(g_mutex);
  return g_streams.size();
}

void Reset() {
  std::lock_guard lock(g_mutex);
  // The map only frees the z_stream itself; zlib's own state goes through inflateEnd, which must
  // come before clear.
  for (auto& [_, s] : g_streams) inflateEnd(s.get());
  g_streams.clear();
}

}  // namespace tb::zstream

using namespace tb::zstream;

TB_GUEST_FUNCTION(ZlibInflateInit) {
  const uint32_t record = ctx.r3.u32;
  if (record == 0 || ctx.r5.u32 != kRecordSize) {
    // Negative zlib codes pass through uint32_t so the upper half of r3 stays 0: -6 becomes
    // 0xFFFFFFFA.
    ctx.r3.u64 = static_cast<uint32_t>(Z_VERSION_ERROR);
    return;
  }
  auto s = std::make_unique<z_stream>();
  *s = {};
  s->zalloc = counted_alloc;
  s->zfree = counted_free;
  std::lock_guard lock(g_mutex);
  // A second init on the same record ends the old stream first, even if the new one then fails.
  if (auto old = g_streams.find(record); old != g_streams.end()) {
    inflateEnd(old->second.get());
    g_streams.erase(old);
  }
  const int status = inflateInit(s.get());
  Store32(base, record + kTotalIn, 0);
  Store32(base, record + kTotalOut, 0);
  Store32(base, record + kMessage, 0);
  // The guest sees its own record address as the state, never a host pointer; later calls find the
  // stream through g_streams, not through this word.
  Store32(base, record + kState, status == Z_OK ? record : 0);
  if (status == Z_OK) g_streams[record] = std::move(s);
  ctx.r3.u64 = static_cast<uint32_t>(status);
}

TB_GUEST_FUNCTION(ZlibInflate) {
  const uint32_t record = ctx.r3.u32;
  const int flush = static_cast<int>(ctx.r4.u32);
  std::lock_guard lock(g_mutex);
  auto it = g_streams.find(record);
  if (it == g_streams.end()) {
    ctx.r3.u64 = static_cast<uint32_t>(Z_STREAM_ERROR);
    return;
  }
  z_stream& s = *it->second;
  const uint32_t in = Load32(base, record + kNextIn), out = Load32(base, record + kNextOut);
  const uint32_t avail_in = clip(in, Load32(base, record + kAvailIn));
  const uint32_t avail_out = clip(out, Load32(base, record + kAvailOut));
  s.next_in = rex::GuestToHost(base, in);
  s.avail_in = avail_in;
  s.next_out = rex::GuestToHost(base, out);
  s.avail_out = avail_out;
  const int status = inflate(&s, flush);
  // inflate counts both avail fields down, so the differences are the bytes moved. They are
  // subtracted from the record's own counts, not the clipped ones: 0x1000 available, clipped to
  // 0x100 and fully used, leaves 0xF00.
  const uint32_t used = avail_in - s.avail_in, made = avail_out - s.avail_out;
  Store32(base, record + kNextIn, in + used);
  Store32(base, record + kAvailIn, Load32(base, record + kAvailIn) - used);
  Store32(base, record + kTotalIn, Load32(base, record + kTotalIn) + used);
  Store32(base, record + kNextOut, out + made);
  Store32(base, record + kAvailOut, Load32(base, record + kAvailOut) - made);
  Store32(base, record + kTotalOut, Load32(base, record + kTotalOut) + made);
  Store32(base, record + kAdler, static_cast<uint32_t>(s.adler));
  ctx.r3.u64 = static_cast<uint32_t>(status);
}

TB_GUEST_FUNCTION(ZlibInflateEnd) {
  const uint32_t record = ctx.r3.u32;
  std::lock_guard lock(g_mutex);
  auto it = g_streams.find(record);
  if (it == g_streams.end()) {
    ctx.r3.u64 = static_cast<uint32_t>(Z_STREAM_ERROR);
    return;
  }
  inflateEnd(it->second.get());
  g_streams.erase(it);
  Store32(base, record + kState, 0);
  ctx.r3.u64 = Z_OK;
}
