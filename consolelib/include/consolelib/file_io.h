#pragma once
// The console system library's file functions, answered from the host file
// system below the game data root (the console's "game:" device).
//
// A guest path is "game:\dir\name" (or "d:\dir\name", or a bare relative
// name); it maps below the root with "\" and "/" as separators. A path that
// would leave the root (a ".." part, an absolute or drive part, a link that
// points outside) is refused as a missing file. Names match the host's
// files case-insensitively where the exact spelling does not exist, as the
// console's file system does.
//
// A save content opened under a root name (user_services.h) is a device of
// its own while it stays open: "<root>:\name" is the file "name" in the
// content's folder, one plain name and nothing deeper. Only such files are
// written: a file created for writing fills a temporary file that takes the
// name when its handle closes, after its bytes reach the disk, so a cut write
// leaves the old file whole. A handle that closes before any write went
// through, or after one failed or came up short, leaves the old file too.
// Each program writes a temporary of its own (WritingTemporary): two games
// of one installation saving one file at once each put a whole file in
// place, and neither takes the other's temporary.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tb_pch.h"

namespace tb::fileio {

inline constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;

// Last-error codes of the file calls.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorWriteFault = 29;
inline constexpr uint32_t kErrorReadFault = 30;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorIoIncomplete = 996;
inline constexpr uint32_t kErrorIoPending = 997;

// The overlapped record of a positioned read or write (20 bytes): +0 the
// status (0 done, kStatusPending while running), +4 the bytes moved.
inline constexpr uint32_t kOverlappedStatus = 0;
inline constexpr uint32_t kOverlappedBytes = 4;
inline constexpr uint32_t kOverlappedOffset = 8;
inline constexpr uint32_t kOverlappedOffsetHigh = 12;
inline constexpr uint32_t kOverlappedSize = 20;
inline constexpr uint32_t kStatusPending = 0x103;

// The folder that "game:" names; empty until set, and then every open fails.
void SetGameDataRoot(const std::filesystem::path& root);
std::filesystem::path GameDataRoot();

// The host file a guest path names, or nothing when it names none inside
// the root.
std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path);
// The file a "<root>:\name" path names in the content open under the root,
// whether or not it exists; nothing for any other path.
std::optional<std::filesystem::path> MapContentPath(std::string_view guest_path);

// The temporary this program writes target's bytes to until the close.
std::filesystem::path WritingTemporary(const std::filesystem::path& target);

// Host forms of the guest calls below. Failures set the calling thread's
// last error.
uint32_t OpenFile(std::string_view guest_path, uint32_t access, uint32_t disposition);
// Reads into guest memory; false for a bad handle or a failed read. A read
// at or past the end of the file succeeds with fewer bytes.
bool ReadFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
              bool positioned, uint32_t* bytes_read);
// Writes from guest memory; false for a bad handle or a failed or short write.
bool WriteFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
               bool positioned, uint32_t* bytes_written);
// Closes a file (putting a written one in place) or an event.
bool CloseHandle(uint32_t handle);
uint32_t LastError();
void SetLastError(uint32_t error);
// Handles still open (for tests).
size_t OpenHandleCount();

}  // namespace tb::fileio

// (path, access, share mode, security attributes, disposition, attributes,
// template) -> handle or 0xFFFFFFFF
TB_DECLARE_GUEST(SystemFileOpen, 0x8235D008)
// (handle, buffer, count, address of the bytes-read word or 0, overlapped
// record or 0) -> nonzero on success
TB_DECLARE_GUEST(SystemFileRead, 0x8235D200)
// (handle, buffer, count, address of the bytes-written word or 0, overlapped
// record or 0) -> nonzero on success; done at once, the record says so.
TB_DECLARE_GUEST(SystemFileWrite, 0)
// (handle, overlapped record, address of the byte-count word, wait) ->
// nonzero when the read or write succeeded; 0 with last error 996 while it
// runs, else with its error.
TB_DECLARE_GUEST(SystemFileOverlappedResult, 0)
// () -> the calling thread's last error.
TB_DECLARE_GUEST(SystemLastError, 0)
// (handle) -> nonzero on success: a file or an event.
TB_DECLARE_GUEST(SystemHandleClose, 0x8235D388)
