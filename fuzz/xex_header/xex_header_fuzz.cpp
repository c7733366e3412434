// Any bytes as a console executable: the header is either refused with a
// reason or gives an image that lies inside the file's bounds it claims.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rex/xex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  rex::XexParseResult result = rex::ParseXexHeader(file);
  if (!result.info) {
    if (result.error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const rex::XexInfo& info = *result.info;
  if (!result.error.empty()) __builtin_trap();
  if (info.data_offset < 24 || info.data_offset > size) __builtin_trap();
  return 0;
}
