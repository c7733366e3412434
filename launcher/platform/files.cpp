/*
 * Wraps the Linux file calls the launcher needs: tests and removals, durable renames, reading,
 * writing, mapping and free space. Most operations first ask the shared fault hook through
 * injected, which can make them fail as the system would, with errno set. Writers open an OutFile,
 * write, sync and close it, and then rename it into place; the renames sync folders but not the
 * file's contents. WriteFailureCause turns an errno value into words for the player.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace tb::launcher::platform {

namespace {

// Guards both the hook and the free-space override further down.
std::mutex g_hook_mutex;
FaultHook g_hook;

bool injected(FileOp op, const fs::path& path, int error = EIO) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  // The hook runs with the mutex held, so it must not call back into functions here that take it,
  // or the thread would wait for itself.
  if (g_hook && g_hook(op, path)) {
    errno = error;
    return true;
  }
  return false;
}

bool stat_path(const fs::path& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

int open_retry(const char* path, int flags, mode_t mode = 0) {
  // O_CLOEXEC keeps the descriptor from passing into a program started later by exec.
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

fs::path parent_or_dot(const fs::path& path) {
  // A bare file name has an empty parent path, which stat and open would refuse; "." names the
  // same folder.
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// A file of ours in a folder that others may write (a shared
// installation's) is readable by all and writable by those others,
// whatever this user's umask: their game reads and saves it too. A folder
// with the sticky bit (/tmp) shares nothing.
void share_in_open_folder(int fd, const fs::path& path) {
  struct stat folder;
  struct stat file;
  if (!stat_path(parent_or_dot(path), folder) || (folder.st_mode & S_ISVTX) != 0) return;
  const mode_t open = folder.st_mode & 0022;
  if (open == 0 || ::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
  // Bits are only added. In a folder of mode 0775 a file made as 0600 becomes 0664; in a 0755
  // folder the function has returned already.
  const mode_t wanted = (file.st_mode & 07777) | 0644 | open;
  if (wanted != (file.st_mode & 07777)) ::fchmod(fd, wanted);
}

}  // namespace

void SetFaultHook(FaultHook hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_hook = std::move(hook);
}

bool Exists(const fs::path& path) {
  struct stat st;
  return stat_path(path, st);
}

bool IsFile(const fs::path& path) {
  struct stat st;
  // Anything that exists and is not a folder counts, devices and pipes included. Links are
  // followed.
  return stat_path(path, st) && !S_ISDIR(st.st_mode);
}

bool IsFolder(const fs::path& path) {
  struct stat st;
  return stat_path(path, st) && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FileSize(const fs::path& path) {
  struct stat st;
  if (!stat_path(path, st) || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool CreateFolders(const fs::path& path) {
  if (injected(FileOp::CreateFolder, path)) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // What counts is that the folder is there now, whoever made it, so the error code only matters
  // when it is not.
  if (IsFolder(path)) return true;
  errno = ec ? ec.value() : ENOTDIR;
  return false;
}

bool CreateSharedFolders(const fs::path& path) {
  // The missing folders are noted before creation, since afterwards they can't be told from those
  // that were there and must keep their modes.
  std::vector<fs::path> missing;
  for (fs::path f = path; !f.empty() && !Exists(f); f = f.parent_path()) {
    missing.push_back(f);
    if (f == f.parent_path()) break;
  }
  if (!CreateFolders(path)) return false;
  // The list runs from the deepest folder up, so it is walked backwards: each folder gets its mode
  // before its child copies the write bits from it.
  for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
    struct stat parent;
    struct stat made;
    if (!stat_path(parent_or_dot(*f), parent) || !stat_path(*f, made)) continue;
    // The set-group bit the folder took from its parent stays.
    ::chmod(f->c_str(), (made.st_mode & 07000) | 0755 | (parent.st_mode & 0022));
  }
  return true;
}

void ShareWithFolderUsers(const fs::path& file) {
  struct stat folder;
  if (!stat_path(parent_or_dot(file), folder)) return;
  ::chmod(file.c_str(), 0644 | (folder.st_mode & 0022));
}

bool RemoveFile(const fs::path& path) {
  if (injected(FileOp::Remove, path)) return false;
  if (IsFolder(path)) return false;
  // A file that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RemoveTree(const fs::path& path) {
  if (injected(FileOp::Remove, path)) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (!ec) return true;
  errno = ec.value();
  return false;
}

void RemoveEmptyFolders(const fs::path& folder, const fs::path& stop) {
  // Climbs one folder at a time. With stop /g and folder /g/a/b it tries /g/a/b, then /g/a, and
  // ends at /g itself. rmdir refuses a folder that still holds something, which ends the climb
  // too.
  for (fs::path f = folder.lexically_normal(); f.has_relative_path(); f = f.parent_path()) {
    const fs::path inside = f.lexically_relative(stop.lexically_normal());
    if (inside.empty() || inside == "." || *inside.begin() == "..") return;
    if (injected(FileOp::Remove, f) || ::rmdir(f.c_str()) != 0) return;
  }
}

bool SyncFolder(const fs::path& folder) {
  if (injected(FileOp::Sync, folder)) return false;
  int fd = open_retry(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  // close may change errno, so the sync's own error is kept across it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

bool SyncFile(const fs::path& path) {
  if (injected(FileOp::Sync, path)) return false;
  int fd = open_retry(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fdatasync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (injected(FileOp::Rename, from)) return false;
  // The flag makes the test for an existing target and the rename one step in the kernel.
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the flag: test first. The launcher holds the
    // installation's setup mutex, so no one else creates the target meanwhile.
    struct stat st;
    // lstat does not follow links, so even a link that points nowhere counts as an existing
    // target.
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
      return false;
    }
    rc = ::rename(from.c_str(), to.c_str());
  }
  if (rc != 0) return false;
  // The sync results are ignored on purpose of the return value: the rename has happened, and
  // false would tell the caller that the file is still at its old path.
  SyncFolder(parent_or_dot(to));
  if (parent_or_dot(from) != parent_or_dot(to)) SyncFolder(parent_or_dot(from));
  return true;
}

bool RenameReplace(const fs::path& from, const fs::path& to) {
  if (injected(FileOp::Rename, from)) return false;
  // rename swaps the name in one step, so another program opening the target finds either the old
  // file or the new one.
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolder(parent_or_dot(to));
  return true;
}

// OutFile

OutFile::~OutFile() { Close(); }

OutFile::OutFile(OutFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  // Only one object may own the descriptor; without this both destructors would close it.
  other.fd_ = -1;
}

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

bool OutFile::Open(const fs::path& path, bool exclusive) {
  Close();
  if (injected(FileOp::OpenWrite, path)) return false;
  // Exclusive opening fails with EEXIST when the file is there; otherwise an existing file is
  // emptied.
  int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  fd_ = open_retry(path.c_str(), flags, 0644);
  path_ = path;
  if (fd_ < 0) return false;
  share_in_open_folder(fd_, path);
  return true;
}

bool OutFile::Write(const void* data, size_t length) {
  if (fd_ < 0) return false;
  if (length != 0 && injected(FileOp::Write, path_, ENOSPC)) return false;
  const char* p = static_cast<const char*>(data);
  // write may take only part of the data. If it takes 6,000 of 10,000 bytes, the next round starts
  // 6,000 further on with 4,000 left.
  while (length > 0) {
    ssize_t n = ::write(fd_, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool OutFile::Sync() {
  if (fd_ < 0) return false;
  if (injected(FileOp::Sync, path_)) return false;
  return ::fdatasync(fd_) == 0;
}

void OutFile::StartWriteback() {
  // Offset 0 and length 0 mean the whole file. This only starts the writing and waits for nothing,
  // so Sync is still needed before the data can be relied on.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool OutFile::Close() {
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  // Linux gives the descriptor up even when close reports an error, so it is forgotten either way;
  // a second close could hit a file opened since.
  fd_ = -1;
  return ok;
}

// InFile

InFile::~InFile() { Close(); }

bool InFile::Open(const fs::path& path, bool sequential) {
  Close();
  if (injected(FileOp::OpenRead, path)) return false;
  fd_ = open_retry(path.c_str(), O_RDONLY);
  if (fd_ < 0) return false;
  struct stat st;
  // Opening a folder for reading succeeds on Linux, so it has to be turned away here. errno is set
  // after Close, which could change it.
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    Close();
    errno = EISDIR;
    return false;
  }
  if (sequential) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  path_ = path;
  return true;
}

// Reads until the buffer is full or the file ends, so a count below length means the end was
// reached. An error gives -1 even when some bytes had already arrived.
int64_t InFile::Read(void* buffer, size_t length) {
  if (fd_ < 0) return -1;
  if (injected(FileOp::Read, path_)) return -1;
  char* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::read(fd_, p + got, length - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

std::optional<uint64_t> InFile::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

void InFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// MappedFile

MappedFile::~MappedFile() { Close(); }

MappedFile::Status MappedFile::Open(const fs::path& path) {
  Close();
  if (injected(FileOp::OpenRead, path)) return Status::CannotOpen;
  fd_ = open_retry(path.c_str(), O_RDONLY);
  if (fd_ < 0) return Status::CannotOpen;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return Status::CannotSize;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file is Ok with a null data pointer; callers must
  // look at the size first.
  if (size_ == 0) return Status::Ok;
  void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (view == MAP_FAILED) {
    Close();
    return Status::CannotMap;
  }
  ::madvise(view, size_, MADV_SEQUENTIAL);
  data_ = static_cast<const uint8_t*>(view);
  return Status::Ok;
}

void MappedFile::Close() {
  // munmap needs the mapped length, so size_ is reset only after it.
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

namespace {
std::optional<uint64_t> g_free_override;
}  // namespace

void SetFreeBytesOverride(std::optional<uint64_t> bytes) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_free_override = bytes;
}

namespace {

// Whether the disk holding path (or its nearest existing folder) has free
// bytes but no free file entries left.
bool out_of_files(const fs::path& path) {
  for (fs::path p = path; !p.empty(); p = p.parent_path()) {
    struct statvfs st;
    // Climbs until statvfs answers, as the path itself may not exist yet. File systems without a
    // fixed number of file entries can report zero in total, and f_files > 0 keeps those from
    // looking used up.
    if (::statvfs(p.c_str(), &st) == 0) return st.f_files > 0 && st.f_favail == 0 && st.f_bavail > 0;
    if (p == p.parent_path()) break;
  }
  return false;
}

}  // namespace

std::string WriteFailureCause(int error, const fs::path& where) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      // ENOSPC is also what the system reports when file entries run out while bytes are still
      // free, so the two are told apart here.
      if (!where.empty() && out_of_files(where)) return "the disk has no room for more files";
      return "the disk is full";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "you may not write in this folder";
    case EIO:
      return "the disk reported an input/output error";
    case EBUSY:
    case ETXTBSY:
      return "a file is in use";
    default:
      return std::generic_category().message(error);
  }
}

std::optional<uint64_t> FreeBytes(const fs::path& path) {
  if (injected(FileOp::FreeSpace, path)) return std::nullopt;
  {
    // injected has released the mutex by now; taking it earlier would block, as it is not
    // recursive.
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    if (g_free_override) return g_free_override;
  }
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts what ordinary users may still take, in units of f_frsize: 1,000 units of 4,096
  // give 4,096,000 bytes. Both are widened first so the product is worked out in 64 bits.
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

}  // namespace tb::launcher::platform
