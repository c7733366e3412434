// Named mutexes between launcher processes of one user: a lock file held
// with flock in the user's runtime folder. The lock goes with the process,
// so a crashed launcher never leaves one behind.
#pragma once

#include <filesystem>
#include <string>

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
  // the installation that every session sees.
  Status CreateAt(const std::filesystem::path& file);
  void Release();
  bool owned() const { return fd_ >= 0; }

  // True when some process holds the mutex now.
  static bool IsHeld(const std::string& name);
  // The same for a lock file taken with CreateAt.
  static bool IsHeldAt(const std::filesystem::path& file);

 private:
  Status take(int fd);
  int fd_ = -1;
};

}  // namespace tb::launcher::platform
