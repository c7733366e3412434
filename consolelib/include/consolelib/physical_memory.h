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

}  // namespace tb::physmem

// (size, highest address, alignment (0 = a page), protection) -> block or 0
TB_DECLARE_GUEST(SystemPhysicalAlloc, 0x8235D3D0)
// (block) -> none
TB_DECLARE_GUEST(SystemPhysicalFree, 0x8235D458)
