#pragma once
// The console system library's physical memory: blocks for the GPU and for
// write-combined data. Here they come from the system library's default heap,
// page aligned; protection and the highest address are accepted and ignored.
#include <cstdint>

#include "tb_pch.h"

namespace tb::physmem {

inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kProtectReadWrite = 0x04;
inline constexpr uint32_t kProtectWriteCombine = 0x400;

uint32_t Allocate(uint8_t* base, uint32_t size, uint32_t alignment);
void Free(uint8_t* base, uint32_t block);

// The console's physical memory, as the memory status query reports it.
inline constexpr uint32_t kTotalPhysicalBytes = 512u * 1024 * 1024;
inline constexpr uint32_t kMemoryStatusSize = 32;
// Fills the 32-byte status record: length, load in percent, total and
// available physical bytes, page file (none), total and available virtual
// bytes. Available memory is what the system heaps have not taken yet.
void FillMemoryStatus(uint8_t* base, uint32_t record);

}  // namespace tb::physmem

// (size, highest address, alignment (0 = a page), protection) -> block or 0
TB_DECLARE_GUEST(SystemPhysicalAlloc, 0x8235D3D0)
// (block) -> none
TB_DECLARE_GUEST(SystemPhysicalFree, 0x8235D458)
// (address of the 32-byte status record) -> none
TB_DECLARE_GUEST(SystemMemoryStatusQuery, 0x8235D4D0)
