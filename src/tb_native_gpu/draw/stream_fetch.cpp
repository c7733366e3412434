/*
 * Counts fetch slots down from 95, so slot 95 is stream 0 and slot 80 is stream 15.
 */
#include "tb_native_gpu/draw/stream_fetch.h"

namespace tb::native {

std::optional<uint32_t> StreamOfFetchSlot(uint32_t slot, size_t streams) {
  if (slot > kLastStreamFetchSlot) return std::nullopt;
  const uint32_t stream = kLastStreamFetchSlot - slot;
  if (stream >= streams) return std::nullopt;
  return stream;
}

}  // namespace tb::native
