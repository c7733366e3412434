// Open files of the game: guest handles over host file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "consolelib/file_io.h"
#include "consolelib/file_size.h"

namespace tb::fileio {
namespace {

struct OpenFileRecord {
  int fd;
  uint64_t position;
};

std::mutex g_mutex;
std::map<uint32_t, OpenFileRecord> g_files;
uint32_t g_next_handle = 0x10000;

uint32_t new_handle() {
  // Never 0 or the invalid handle, never one in use.
  for (;;) {
    uint32_t h = g_next_handle;
    g_next_handle = g_next_handle >= 0x7FFFFFF0u ? 0x10000 : g_next_handle + 4;
    if (!g_files.count(h)) return h;
  }
}

}  // namespace

uint32_t OpenFile(std::string_view guest_path, uint32_t access, uint32_t disposition) {
  // The game only reads existing files.
  if (disposition != kOpenExisting || (access & ~kGenericRead) != 0) return kInvalidHandle;
  auto path = MapGuestPath(guest_path);
  if (!path) return kInvalidHandle;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kInvalidHandle;
  std::lock_guard lock(g_mutex);
  uint32_t handle = new_handle();
  g_files[handle] = OpenFileRecord{fd, 0};
  return handle;
}

bool ReadFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
              bool positioned, uint32_t* bytes_read) {
  if (bytes_read) *bytes_read = 0;
  int fd;
  uint64_t at;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    if (it == g_files.end()) return false;
    fd = it->second.fd;
    at = positioned ? offset : it->second.position;
  }
  // The buffer must lie in the guest space.
  if (uint64_t(buffer) + count > rex::kGuestAddressSpace) return false;
  uint8_t* dst = rex::GuestToHost(base, buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, dst + done, count - done, static_cast<off_t>(at + done));
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytes_read) *bytes_read = done;
  if (!positioned) {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    if (it != g_files.end()) it->second.position = at + done;
  }
  return true;
}

bool CloseHandle(uint32_t handle) {
  int fd;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    if (it == g_files.end()) return false;
    fd = it->second.fd;
    g_files.erase(it);
  }
  return ::close(fd) == 0;
}

bool FileSize(uint32_t handle, uint64_t* size) {
  *size = 0;
  std::lock_guard lock(g_mutex);
  auto it = g_files.find(handle);
  struct stat st {};
  if (it == g_files.end() || ::fstat(it->second.fd, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

size_t OpenHandleCount() {
  std::lock_guard lock(g_mutex);
  return g_files.size();
}

}  // namespace tb::fileio

TB_GUEST_FUNCTION(SystemFileOpen) {
  const char* path = reinterpret_cast<const char*>(rex::GuestToHost(base, ctx.r3.u32));
  ctx.r3.u64 = tb::fileio::OpenFile(path, ctx.r4.u32, ctx.r7.u32);
}

TB_GUEST_FUNCTION(SystemFileRead) {
  uint32_t handle = ctx.r3.u32, buffer = ctx.r4.u32, count = ctx.r5.u32;
  uint32_t bytes_word = ctx.r6.u32, overlapped = ctx.r7.u32;
  uint64_t offset = 0;
  if (overlapped)
    offset = (uint64_t(Load32(base, overlapped + tb::fileio::kOverlappedOffsetHigh)) << 32) |
             Load32(base, overlapped + tb::fileio::kOverlappedOffset);
  uint32_t got = 0;
  bool ok = tb::fileio::ReadFile(base, handle, buffer, count, offset, overlapped != 0, &got);
  if (bytes_word) Store32(base, bytes_word, got);
  ctx.r3.u64 = ok ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemHandleClose) { ctx.r3.u64 = tb::fileio::CloseHandle(ctx.r3.u32) ? 1 : 0; }

TB_GUEST_FUNCTION(SystemFileSize) {
  uint64_t size = 0;
  const bool ok = tb::fileio::FileSize(ctx.r3.u32, &size);
  if (ctx.r4.u32 != 0) Store32(base, ctx.r4.u32, ok ? static_cast<uint32_t>(size >> 32) : 0);
  ctx.r3.u64 = ok ? static_cast<uint32_t>(size) : 0xFFFFFFFFu;
}
