#pragma once
#include <cstdint>

namespace rex {

// Console status codes; 0x40000000 and above are failures.
using X_STATUS = uint32_t;
inline constexpr X_STATUS X_STATUS_SUCCESS = 0x00000000;
inline constexpr X_STATUS X_STATUS_UNSUCCESSFUL = 0xC0000001;
inline constexpr X_STATUS X_STATUS_INVALID_PARAMETER = 0xC000000D;
inline constexpr X_STATUS X_STATUS_NO_SUCH_FILE = 0xC000000F;
inline constexpr X_STATUS X_STATUS_NO_MEMORY = 0xC0000017;
inline constexpr X_STATUS X_STATUS_INVALID_IMAGE_FORMAT = 0xC000007B;
inline constexpr X_STATUS X_STATUS_NOT_SUPPORTED = 0xC00000BB;
inline constexpr X_STATUS X_STATUS_IMAGE_NOT_AT_BASE = 0xC0000303;  // private to the loader

inline constexpr bool XFailed(X_STATUS status) { return status >= 0x40000000u; }

}  // namespace rex
