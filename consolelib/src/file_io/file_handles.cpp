// Open files of the game: guest handles over host file descriptors.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <mutex>

#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "consolelib/kernel.h"
#include "consolelib/session_service.h"
#include "consolelib/user_services.h"
#include "rex/logging.h"
#include "rex/save_report.h"

namespace tb::fileio {
namespace {

// Gives the guest numeric handles for host files and runs its open, read, write, size, poll and
// close calls on them. OpenFile puts a record in one map under g_mutex, and the later calls find
// the descriptor and position there. A file opened for writing is filled under a temporary name
// beside its target; only the close renames it into place, so a write cut short leaves the old
// file. A failed open, read or write leaves a code for LastError on the calling thread. The guest
// functions at the end unpack registers, call these and store results in guest memory.
struct OpenFileRecord {
  int fd;
  uint64_t position;
  // A file being written: its bytes go to `temporary` until the close.
  bool writing = false;
  // Set by a write that went through whole, even one of 0 bytes; without it the close drops the
  // temporary.
  bool wrote = false;
  // Stays set once a write fails, so a later good write cannot make a file with a gap count as
  // whole.
  bool failed = false;
  std::filesystem::path target, temporary;
  int error = 0;  // errno of the failed write
};

// Guards both g_files and g_next_handle.
std::mutex g_mutex;
std::map<uint32_t, OpenFileRecord> g_files;
uint32_t g_next_handle = 0x10000;
// One per thread, so a failure elsewhere cannot replace the code this thread is about to read.
// Success does not clear it.
thread_local uint32_t t_last_error = 0;

// Call with g_mutex held: it reads the map and moves the counter.
uint32_t new_handle() {
  // Never 0 or the invalid handle, never one in use.
  for (;;) {
    uint32_t h = g_next_handle;
    // Handles go up by 4 and start again at 0x10000 after 0x7FFFFFF0, which keeps them below the
    // event handles' range.
    g_next_handle = g_next_handle >= 0x7FFFFFF0u ? 0x10000 : g_next_handle + 4;
    if (!g_files.count(h)) return h;
  }
}

uint32_t add_record(OpenFileRecord record) {
  std::lock_guard lock(g_mutex);
  const uint32_t handle = new_handle();
  g_files.emplace(handle, std::move(record));
  return handle;
}

uint32_t fail(uint32_t error) {
  t_last_error = error;
  return kInvalidHandle;
}

// The log line and the player's notice of a saved game that was not kept.
void not_saved(const std::filesystem::path& target, const char* step, int cause) {
  // The cause comes in as a value because logging may change errno before the player's notice is
  // made.
  rex::GetLogger("system")->error("Content file {} could not be {}: {}", target.string(), step,
                                  std::strerror(cause));
  rex::ReportNotSaved(user_services::kSavedGameName, target, cause);
}

// Whether the program whose number a temporary's name ends in is gone.
bool writer_gone(std::string_view number) {
  // Nine digits at most keep the number within a 32-bit pid: "1234" passes, while "" and "12a"
  // count as not gone, so their files stay.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(std::string(number)));
  // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means gone; EPERM
  // means it runs under another user.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporaries of target that cut writes left: the old single
// name, and those of programs that are gone and hold no lock on theirs (a
// writer holds its temporary's lock until the close; the number tells
// apart one that closed it and is renaming it). No link is followed.
void remove_left_temporaries(const std::filesystem::path& target, const std::filesystem::path& own) {
  const std::string prefix = target.filename().string() + ".writing";
  std::error_code ec;
  // The error_code forms do not throw on a file system error: a folder that cannot be listed just
  // ends the loop.
  for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path() == own || name.rfind(prefix, 0) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    // For target "a.dat", "a.dat.writing" leaves an empty rest and is tried, "a.dat.writing-1234"
    // is tried only when process 1234 is gone, and "a.dat.writingx" is passed over.
    if (!rest.empty() && (rest[0] != '-' || !writer_gone(rest.substr(1)))) continue;
    // O_NONBLOCK keeps a FIFO of that name from hanging the open.
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A lock held elsewhere makes this fail at once and the file stays. The unlink comes before
    // the close, while the lock is still ours.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

uint32_t open_for_writing(std::string_view guest_path) {
  const auto target = MapContentPath(guest_path);
  if (!target) return fail(kErrorAccessDenied);
  OpenFileRecord record{-1, 0, true, false, false, *target, WritingTemporary(*target)};
  {
    std::lock_guard lock(g_mutex);
    // Two writers of one target in this process would share one temporary name, since it differs
    // only by process number.
    for (const auto& [h, r] : g_files)
      if (r.writing && r.target == *target) return fail(kErrorSharingViolation);
  }
  // A temporary this program's number left by a cut write goes first.
  ::unlink(record.temporary.c_str());
  remove_left_temporaries(record.target, record.temporary);
  // The umask decides what others may do with it (a shared installation's
  // game leaves its users in).
  record.fd = ::open(record.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (record.fd < 0) {
    not_saved(record.target, "written", errno);
    return fail(kErrorAccessDenied);
  }
  ::flock(record.fd, LOCK_EX | LOCK_NB);
  return add_record(std::move(record));
}

// Puts a written file in place; a write that did not go through whole
// leaves the old file.
bool finish_writing(const OpenFileRecord& r) {
  // An open with no write, or with any failed write, must not replace the old file.
  const bool keep = r.wrote && !r.failed;
  int cause = 0;
  // The data is synced before the rename, so the target's name never moves to bytes that the sync
  // reported as failed.
  const bool synced = keep && ::fsync(r.fd) == 0;
  if (keep && !synced) cause = errno;
  const bool closed = ::close(r.fd) == 0;
  // The first failure is the one reported; a close error does not hide an earlier sync error.
  if (!closed && cause == 0) cause = errno;
  if (keep && synced && closed) {
    // The rename swaps the old file for the new one in one step, so a reader of the target finds
    // one or the other whole.
    if (::rename(r.temporary.c_str(), r.target.c_str()) == 0) {
      rex::ReportSaved(user_services::kSavedGameName, r.target);
      return true;
    }
    cause = errno;
  }
  ::unlink(r.temporary.c_str());
  if (keep) {
    not_saved(r.target, "put in place", cause);
  } else if (r.failed) {
    not_saved(r.target, "written", r.error);
  }
  // With keep set, getting here means the file was not put in place, so the answer is false.
  // Otherwise it is the close's result: a failed write was already answered by WriteFile.
  return !keep && closed;
}

// The guest buffer of a transfer, when the whole of it lies in guest space.
uint8_t* guest_buffer(uint8_t* base, uint32_t buffer, uint32_t count) {
  // The sum is made in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass the test.
  if (uint64_t(buffer) + count > rex::kGuestAddressSpace) return nullptr;
  return rex::GuestToHost(base, buffer);
}

}  // namespace

std::filesystem::path WritingTemporary(const std::filesystem::path& target) {
  // The suffix joins the file name itself, as in "a.dat.writing-1234", so the temporary shares the
  // target's folder for the rename. remove_left_temporaries parses this form; change both
  // together.
  std::filesystem::path temporary = target;
  temporary += ".writing-" + std::to_string(::getpid());
  return temporary;
}

uint32_t LastError() { return t_last_error; }
void SetLastError(uint32_t error) { t_last_error = error; }

uint32_t OpenFile(std::string_view guest_path, uint32_t access, uint32_t disposition) {
  // Only this exact pair writes; write access combined with read access or another disposition is
  // refused below.
  if (access == kGenericWrite && disposition == kCreateAlways) return open_for_writing(guest_path);
  // Everything else only reads existing files.
  if (disposition != kOpenExisting || (access & ~kGenericRead) != 0) return fail(kErrorAccessDenied);
  auto path = MapGuestPath(guest_path);
  if (!path) return fail(kErrorFileNotFound);
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(kErrorFileNotFound);
  // The writing flag keeps its default of false, which is what lets ReadFile accept the handle and
  // WriteFile refuse it.
  return add_record(OpenFileRecord{fd, 0});
}

bool ReadFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
              bool positioned, uint32_t* bytes_read) {
  if (bytes_read) *bytes_read = 0;
  int fd;
  uint64_t at;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    if (it == g_files.end() || it->second.writing) {
      t_last_error = kErrorInvalidHandle;
      return false;
    }
    fd = it->second.fd;
    // A positioned read neither uses nor moves the stored position.
    at = positioned ? offset : it->second.position;
  }
  uint8_t* dst = guest_buffer(base, buffer, count);
  if (!dst) {
    t_last_error = kErrorReadFault;
    return false;
  }
  uint32_t done = 0;
  while (done < count) {
    // pread may return less than asked, so the loop goes on from what has arrived; it leaves the
    // descriptor's own offset alone.
    ssize_t n = ::pread(fd, dst + done, count - done, static_cast<off_t>(at + done));
    if (n < 0) {
      t_last_error = kErrorReadFault;
      return false;
    }
    // End of file is a success with a short count: 100 bytes asked with 40 left gives 40, and the
    // next read gives 0.
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytes_read) *bytes_read = done;
  if (!positioned) {
    std::lock_guard lock(g_mutex);
    // Looked up anew, since the lock was let go during the transfer and the record may have left
    // the map.
    auto it = g_files.find(handle);
    if (it != g_files.end()) it->second.position = at + done;
  }
  return true;
}

bool WriteFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
               bool positioned, uint32_t* bytes_written) {
  if (bytes_written) *bytes_written = 0;
  // Held for the whole transfer, because r refers into the map and its flags change at the end.
  std::lock_guard lock(g_mutex);
  auto it = g_files.find(handle);
  if (it == g_files.end() || !it->second.writing) {
    t_last_error = kErrorInvalidHandle;
    return false;
  }
  OpenFileRecord& r = it->second;
  const uint64_t at = positioned ? offset : r.position;
  const uint8_t* src = guest_buffer(base, buffer, count);
  uint32_t done = 0;
  int cause = src ? 0 : EFAULT;
  while (src && done < count) {
    ssize_t n = ::pwrite(r.fd, src + done, count - done, static_cast<off_t>(at + done));
    if (n <= 0) {
      // A write that takes 0 bytes sets no errno and would loop for ever, so it counts as a full
      // disk.
      cause = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  if (bytes_written) *bytes_written = done;
  if (!positioned) r.position = at + done;
  if (done != count) {
    r.error = cause;
    r.failed = true;
    t_last_error = kErrorWriteFault;
    return false;
  }
  r.wrote = true;
  return true;
}

bool CloseHandle(uint32_t handle) {
  OpenFileRecord record{-1, 0};
  {
    std::lock_guard lock(g_mutex);
    auto it = g_files.find(handle);
    // Not a file, so the handle may be an event's; the two ranges do not overlap.
    if (it == g_files.end()) return kernel::CloseEvent(handle);
    // The record leaves the map under the lock, so a second close cannot find it, and the slow
    // sync and rename run without the lock.
    record = std::move(it->second);
    g_files.erase(it);
  }
  if (record.writing) return finish_writing(record);
  return ::close(record.fd) == 0;
}

bool FileSize(uint32_t handle, uint64_t* size) {
  *size = 0;
  std::lock_guard lock(g_mutex);
  auto it = g_files.find(handle);
  struct stat st {};
  // For a file being written this is the temporary's size so far.
  if (it == g_files.end() || ::fstat(it->second.fd, &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

size_t OpenHandleCount() {
  std::lock_guard lock(g_mutex);
  return g_files.size();
}

namespace {

uint64_t overlapped_offset(const uint8_t* base, uint32_t overlapped) {
  if (overlapped == 0) return 0;
  // Widened before the shift: high word 1 and low word 0x200 give 0x100000200.
  return (uint64_t(Load32(base, overlapped + tb::fileio::kOverlappedOffsetHigh)) << 32) |
         Load32(base, overlapped + tb::fileio::kOverlappedOffset);
}

// Transfers finish at once; the record tells the result poll so.
void finish_overlapped(uint8_t* base, uint32_t overlapped, bool ok, uint32_t bytes) {
  if (overlapped == 0) return;
  // Must follow the transfer directly on the same thread, as it reads that thread's last error.
  // Code 30 is stored as 0xC000001E.
  Store32(base, overlapped + tb::fileio::kOverlappedStatus, ok ? 0 : 0xC0000000u | tb::fileio::LastError());
  Store32(base, overlapped + tb::fileio::kOverlappedBytes, bytes);
}

}  // namespace
}  // namespace tb::fileio

TB_GUEST_FUNCTION(SystemFileOpen) {
  const char* path = reinterpret_cast<const char*>(rex::GuestToHost(base, ctx.r3.u32));
  ctx.r3.u64 = tb::fileio::OpenFile(path, ctx.r4.u32, ctx.r7.u32);
}

TB_GUEST_FUNCTION(SystemFileRead) {
  uint32_t handle = ctx.r3.u32, buffer = ctx.r4.u32, count = ctx.r5.u32;
  uint32_t bytes_word = ctx.r6.u32, overlapped = ctx.r7.u32;
  uint32_t got = 0;
  // An overlapped record makes the transfer positioned at the record's offset; without one the 0
  // passed here goes unused.
  bool ok = tb::fileio::ReadFile(base, handle, buffer, count, tb::fileio::overlapped_offset(base, overlapped), overlapped != 0,
                                 &got);
  if (bytes_word) Store32(base, bytes_word, got);
  tb::fileio::finish_overlapped(base, overlapped, ok, got);
  ctx.r3.u64 = ok ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemFileWrite) {
  uint32_t handle = ctx.r3.u32, buffer = ctx.r4.u32, count = ctx.r5.u32;
  uint32_t bytes_word = ctx.r6.u32, overlapped = ctx.r7.u32;
  uint32_t put = 0;
  bool ok = tb::fileio::WriteFile(base, handle, buffer, count, tb::fileio::overlapped_offset(base, overlapped), overlapped != 0,
                                  &put);
  if (bytes_word) Store32(base, bytes_word, put);
  tb::fileio::finish_overlapped(base, overlapped, ok, put);
  ctx.r3.u64 = ok ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemFileOverlappedResult) {
  const uint32_t overlapped = ctx.r4.u32, bytes_word = ctx.r5.u32;
  if (overlapped == 0) {
    tb::fileio::SetLastError(tb::fileio::kErrorInvalidHandle);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t status = Load32(base, overlapped + tb::fileio::kOverlappedStatus);
  if (bytes_word) Store32(base, bytes_word, Load32(base, overlapped + tb::fileio::kOverlappedBytes));
  if (status == tb::fileio::kStatusPending) {
    tb::fileio::SetLastError(tb::fileio::kErrorIoIncomplete);
    ctx.r3.u64 = 0;
    return;
  }
  // Takes the error code back out of the status: 0xC000001E gives 30.
  if (status != 0) tb::fileio::SetLastError(status & 0xFFFF);
  ctx.r3.u64 = status == 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemLastError) { ctx.r3.u64 = tb::fileio::LastError(); }

TB_GUEST_FUNCTION(SystemHandleClose) {
  const uint32_t handle = ctx.r3.u32;
  // Session handles are tried first, and CloseHandle then tries files and events; the first that
  // knows the handle ends the search.
  ctx.r3.u64 = tb::sessions::CloseSessionHandle(handle) || tb::fileio::CloseHandle(handle) ? 1 : 0;
}

TB_GUEST_FUNCTION(SystemFileSize) {
  uint64_t size = 0;
  const bool ok = tb::fileio::FileSize(ctx.r3.u32, &size);
  // The size is split over two words: 0x100000010 stores 1 here and returns 0x10.
  if (ctx.r4.u32 != 0) Store32(base, ctx.r4.u32, ok ? static_cast<uint32_t>(size >> 32) : 0);
  ctx.r3.u64 = ok ? static_cast<uint32_t>(size) : 0xFFFFFFFFu;
}
