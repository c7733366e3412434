// The launcher's thin file layer: folders, renames that must not replace,
// files written and flushed, memory-mapped reading and free disk space.
// Every operation reports failure by its result and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tb::launcher::platform {

namespace fs = std::filesystem;

// Operations that a test can make fail (see SetFaultHook).
enum class FileOp {
  CreateFolder,  // CreateFolders
  OpenWrite,     // OutFile::Open
  Write,         // OutFile::Write
  Sync,          // OutFile::Sync, SyncFile, SyncFolder
  Rename,        // RenameNoReplace, RenameReplace
  Remove,        // RemoveFile, RemoveTree
  OpenRead,      // InFile::Open, MappedFile::Open
  Read,          // InFile::Read
  FreeSpace,     // FreeBytes
};

// A hook asked before each operation; returning true makes that operation
// fail as if the system had refused it (errno EIO, or ENOSPC for writes).
// Tests install one to fail an import at a chosen step. Empty to remove.
using FaultHook = std::function<bool(FileOp op, const fs::path& path)>;
void SetFaultHook(FaultHook hook);

// Attribute tests; links are followed, as a program opening the path would.
bool Exists(const fs::path& path);
bool IsFile(const fs::path& path);    // exists and is not a folder
bool IsFolder(const fs::path& path);
std::optional<uint64_t> FileSize(const fs::path& path);

// Creates the folder and its parents; true when it exists afterwards.
bool CreateFolders(const fs::path& path);
// The same for a folder of a shared installation: each folder it makes gets
// its parent's group and other write bits (not the maker's umask), so every
// user who may write the installation may change what it holds.
bool CreateSharedFolders(const fs::path& path);
// Makes a file readable by all and writable by whoever may write its folder,
// as the lock files are.
void ShareWithFolderUsers(const fs::path& file);
// Removes a file (not a folder); true when it is gone.
bool RemoveFile(const fs::path& path);
// Removes a folder tree without following links; true when nothing is left
// of it, else false with errno the cause of the first removal that failed.
bool RemoveTree(const fs::path& path);
// Removes folder when it is empty, then each parent it leaves empty, up to
// stop (kept, as is everything not below it).
void RemoveEmptyFolders(const fs::path& folder, const fs::path& stop);

// Renames a file or folder, failing when the target exists. Both folders are
// flushed afterwards so the rename survives a power cut.
bool RenameNoReplace(const fs::path& from, const fs::path& to);
// Renames a file over an existing one, flushing the folder afterwards.
bool RenameReplace(const fs::path& from, const fs::path& to);
// Flushes a folder's entries to disk.
bool SyncFolder(const fs::path& folder);
// Flushes a file's data to disk.
bool SyncFile(const fs::path& path);

// A file opened for writing (created or truncated).
class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  OutFile(OutFile&& other) noexcept;
  OutFile& operator=(OutFile&& other) noexcept;

  // exclusive: fail when the file exists already. A file of this user's in a
  // folder others may write (no sticky bit) becomes readable by all and
  // writable by them, as ShareWithFolderUsers makes it, whatever the umask.
  bool Open(const fs::path& path, bool exclusive = false);
  // Writes every byte or fails.
  bool Write(const void* data, size_t length);
  bool Sync();
  // Starts writing the file's data to disk without waiting, so a later
  // flush of the file finds most of it done.
  void StartWriteback();
  bool Close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  fs::path path_;
};

// A file opened for reading.
class InFile {
 public:
  InFile() = default;
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // sequential: hint that the file is read front to back once.
  bool Open(const fs::path& path, bool sequential = true);
  // Bytes read (0 at end of file), or -1 on a read error.
  int64_t Read(void* buffer, size_t length);
  std::optional<uint64_t> Size() const;
  void Close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  fs::path path_;
};

// A read-only mapping of a whole file.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  enum class Status { Ok, CannotOpen, CannotSize, CannotMap };
  Status Open(const fs::path& path);
  void Close();
  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

// Why a write failed, from its errno, as a player reads it: "the disk is
// full", "the disk is read-only" ... Given the place of the write (a file or
// a folder on the disk), a disk that is out of files rather than bytes is
// named as such.
std::string WriteFailureCause(int error, const fs::path& where = {});

// Free bytes of the volume holding path that this user may fill.
std::optional<uint64_t> FreeBytes(const fs::path& path);
// Makes FreeBytes answer this (a nearly full disk in tests); nullopt undoes it.
void SetFreeBytesOverride(std::optional<uint64_t> bytes);

}  // namespace tb::launcher::platform
