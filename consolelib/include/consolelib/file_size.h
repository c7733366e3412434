#pragma once
// The system library's file size query over the open files of file_io.h.
#include <cstdint>

#include "tb_pch.h"

namespace tb::fileio {
// The size of an open file; false for a handle that is not open.
bool FileSize(uint32_t handle, uint64_t* size);
}  // namespace tb::fileio

// (handle, address of the high word or 0) -> low word of the size, or
// 0xFFFFFFFF for a bad handle.
TB_DECLARE_GUEST(SystemFileSize, 0)
