// Named mutexes between launcher processes: a lock file held with flock,
// in the user's runtime folder (one user's sessions) or at a path of the
// caller's choosing (every user of a shared folder). The lock goes with the
// process, so a crashed launcher never leaves one behind. flock rather than
// fcntl locks: an flock belongs to the open file, so a descriptor kept
// across exec keeps it for the new program, and it works for every user who
// may read the file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tb::launcher::platform {

// Folder of the lock files: $XDG_RUNTIME_DIR, else a private folder in /tmp.
// Tests point it elsewhere; empty restores the default.
void SetLockFolder(const std::filesystem::path& folder);
std::filesystem::path LockFolder();

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;

  enum class Status { Owned, AlreadyHeld, Failed };
  // Takes the mutex; AlreadyHeld when another process (or handle) owns it.
  Status Create(const std::string& name);
  // The same with a lock file of the caller's choosing, such as one inside
  // the installation that every session and user sees. A file it makes gets
  // its folder's group and other write bits, so whoever may write the folder
  // may take it; a user who may only read the file still locks it (flock
  // needs no write access). A file that exists but cannot be opened at all
  // is another user's, held as far as this one can tell: AlreadyHeld.
  // A lock file that is a link or a folder is Failed (errno ELOOP or
  // EISDIR), as is anything else that is not a plain file (EINVAL; a FIFO is
  // opened without waiting for a writer); a missing one that cannot be made
  // keeps the make's errno.
  Status CreateAt(const std::filesystem::path& file);
  // The same lock file shared: any number of holders, none while another
  // owns it with CreateAt (AlreadyHeld).
  Status ShareAt(const std::filesystem::path& file);
  void Release();
  bool owned() const { return fd_ >= 0; }
  // Replaces the lock file's text while the mutex is owned (CreateAt only);
  // false when this user may not write the file.
  bool Note(std::string_view text);
  // Lets the lock outlive an exec of this process: the descriptor (returned,
  // -1 when none is held) loses close-on-exec, so the new program holds it.
  int KeepAcrossExec();
  // Closes this process's descriptor without unlocking, so a program that
  // inherited it keeps the lock (an unlock would end it for both).
  void CloseCopy();

  // True when some process holds the mutex now.
  static bool IsHeld(const std::string& name);
  // The same for a lock file taken with CreateAt; a file that exists but
  // cannot be opened counts as held.
  static bool IsHeldAt(const std::filesystem::path& file);
  // True when any process holds the lock file, shared or not.
  static bool IsTakenAt(const std::filesystem::path& file);
  // True when the lock file is there but this user may not open it at all
  // (CreateAt and ShareAt count it as held).
  static bool IsClosedAt(const std::filesystem::path& file);

 private:
  Status take(int fd, int how);
  int fd_ = -1;
};

}  // namespace tb::launcher::platform
