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
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tb_pch.h"

namespace tb::fileio {

inline constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kOpenExisting = 3;

// The overlapped record of a positioned read (20 bytes).
inline constexpr uint32_t kOverlappedOffset = 8;
inline constexpr uint32_t kOverlappedOffsetHigh = 12;
inline constexpr uint32_t kOverlappedSize = 20;

// The folder that "game:" names; empty until set, and then every open fails.
void SetGameDataRoot(const std::filesystem::path& root);
std::filesystem::path GameDataRoot();

// The host file a guest path names, or nothing when it names none inside
// the root.
std::optional<std::filesystem::path> MapGuestPath(std::string_view guest_path);

// Host forms of the guest calls below.
uint32_t OpenFile(std::string_view guest_path, uint32_t access, uint32_t disposition);
// Reads into guest memory; false for a bad handle or a failed read. A read
// at or past the end of the file succeeds with fewer bytes.
bool ReadFile(uint8_t* base, uint32_t handle, uint32_t buffer, uint32_t count, uint64_t offset,
              bool positioned, uint32_t* bytes_read);
bool CloseHandle(uint32_t handle);
// Handles still open (for tests).
size_t OpenHandleCount();

}  // namespace tb::fileio

// (path, access, share mode, security attributes, disposition, attributes,
// template) -> handle or 0xFFFFFFFF
TB_DECLARE_GUEST(SystemFileOpen, 0x8235D008)
// (handle, buffer, count, address of the bytes-read word or 0, overlapped
// record or 0) -> nonzero on success
TB_DECLARE_GUEST(SystemFileRead, 0x8235D200)
// (handle) -> nonzero on success
TB_DECLARE_GUEST(SystemHandleClose, 0x8235D388)
